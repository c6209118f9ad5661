// The engine sound: pitch from the speed and eased volume from the throttle, heard on
// the mixer's output; silent while paused.

#include "src/audio/engine_sound.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player_3d.h"
#include "src/audio/world_sounds.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"
#include "tests/audio/sound_folder.h"
#include "tests/fixtures/session_harness.h"

namespace korvane::test {
namespace {

// Checks how a car's speed and throttle become the pitch and loudness of its engine loop, first as
// bare formulas and then on the mixer's output. The mixer tests write a constant or sine file as
// engine_loop, add an EngineSound to a tree, feed it through update_from_car and measure the mixed
// buffer. Pausing the session silences the sound, while a tree with no session keeps it audible
// even when paused. The last test builds a whole world and lets physics steps do the feeding.
TEST(EngineSoundRules, PitchFollowsTheSpeedAndVolumeTheThrottle) {
    struct Pitch {
        double speed;
        double pitch;
    };
    for (const Pitch& c : {Pitch{0.0, 0.7}, Pitch{13.0, 1.75}, Pitch{26.0, 2.8}, Pitch{40.0, 2.8}, Pitch{-3.0, 0.7}})
        EXPECT_NEAR(EngineSound::pitch_for_speed(c.speed), c.pitch, 1e-12) << c.speed;
    struct Volume {
        double throttle;
        double db;
    };
    // Linear in dB over an 11 dB range and clamped at both ends: half throttle gives -14 + 11 *
    // 0.5 = -8.5, and a throttle of 2 stays at -3.
    for (const Volume& c :
         {Volume{0.0, -14.0}, Volume{0.5, -8.5}, Volume{1.0, -3.0}, Volume{2.0, -3.0}, Volume{-1.0, -14.0}})
        EXPECT_NEAR(EngineSound::volume_db_for_throttle(c.throttle), c.db, 1e-12) << c.throttle;
}

// The members are built before SetUp resets the mixer, so the engine node must be added in the
// test body, after its sound file is written.
class Engine : public SoundTest {
protected:
    SessionHarness h;
    SoundFolder sounds;

    EngineSound* add_engine() { return h.tree().root()->add_new_child<EngineSound>(); }
};

TEST_F(Engine, ThePitchIsHeardAtTheSpeedsFrequency) {
    sounds.sine("engine_loop", 441.0);
    EngineSound* e = add_engine();
    for (double speed : {0.0, 13.0, 26.0}) {
        e->update_from_car(speed, 1.0);
        server().mix(256);
        EXPECT_NEAR(kv_test::frequency_hz(server().mix(22050)), 441.0 * EngineSound::pitch_for_speed(speed), 2.0)
            << speed;
    }
}

TEST_F(Engine, FullThrottleFromIdleReachesFullLevelWithinThirtySteps) {
    sounds.dc("engine_loop", 0.5f);
    EngineSound* e = add_engine();
    EXPECT_NEAR(heard_db(0.5), -14.0, 0.01);
    // Each step covers 12% of the remaining way to the target, so after 30 steps the gap is 11 *
    // 0.88^30, about 0.24 dB, just inside the 0.25 allowed.
    for (int i = 0; i < 30; ++i)
        e->update_from_car(10.0, 1.0);
    EXPECT_NEAR(heard_db(0.5), -3.0, 0.25);
    EXPECT_GT(heard_db(0.5), -3.25);
    e->update_from_car(10.0, 1.0);
    EXPECT_NEAR(e->eased_volume_db(), -3.0 - 11.0 * std::pow(0.88, 31), 1e-9);
}

TEST_F(Engine, SilentWhilePausedAndBackAtTheEasedLevelOnResume) {
    sounds.dc("engine_loop", 0.5f);
    EngineSound* e = add_engine();
    for (int i = 0; i < 10; ++i)
        e->update_from_car(5.0, 1.0);
    const double eased = e->eased_volume_db();
    h.game().set_paused(true);
    EXPECT_LT(heard_db(0.5), -79.0);
    e->update_from_car(20.0, 1.0); // still eased, never heard
    EXPECT_LT(heard_db(0.5), -79.0);
    h.game().set_paused(false);
    // The single update made during the pause still counts, so the level resumes one easing step
    // further on, not where it was when the pause began.
    EXPECT_NEAR(heard_db(0.5), eased + 0.12 * (-3.0 - eased), 0.01);
}

TEST(EngineSoundAlone, WithoutASessionTheEnginePlaysAndNeverGoesSilent) {
    kv::AudioServer::instance().reset();
    SoundFolder sounds;
    sounds.dc("engine_loop", 0.5f);
    kv::SceneTree tree;
    auto* e = tree.root()->add_new_child<EngineSound>();
    EXPECT_EQ(e->state, nullptr);
    ASSERT_TRUE(e->player()->is_playing());
    // Only the tree is paused here. With no session to follow, the sound stays at its idle level
    // of -14 dB.
    tree.set_paused(true);
    tree.process_frame(0.0, 1.0 / 60);
    kv::AudioServer::instance().mix(128);
    EXPECT_NEAR(kv_test::level_db(kv::AudioServer::instance().mix(256), 0.5), -14.0, 0.01);
    kv::AudioServer::instance().reset();
}

// With the game's own sound files (or none, on a machine not set up): the world is built
// from the game folder.
TEST(WorldSoundNodes, TheWorldsCarDrivesItsEngineSound) {
    kv::AudioServer::instance().reset();
    SessionHarness h;
    std::unique_ptr<WorldRoot> world = WorldRoot::make_grid_scene();
    WorldSounds::attach(*world);
    WorldSounds::attach(*world); // a second time adds nothing
    ASSERT_NE(world->find_child("AudioManager"), nullptr);
    ASSERT_NE(world->find_child("MusicDirector"), nullptr);
    EXPECT_EQ(world->find_child("AudioManager2"), nullptr);
    auto* car = world->find_child_as<CarController>("PlayerCar");
    ASSERT_NE(car, nullptr);
    auto* engine = car->find_child_as<EngineSound>("EngineSound");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(car->find_child("EngineSound2"), nullptr);
    // The tree takes ownership of the world in the next call, so a plain pointer is kept for the
    // later checks.
    WorldRoot* w = world.get();
    h.tree().root()->add_child(std::move(world));
    ASSERT_TRUE(w->built);
    EXPECT_NE(w->get_node("CameraRig/Camera/Listener"), nullptr);
    // Full throttle: each physics step hands the car's speed to the engine's pitch.
    car->set_input_source(CarInputSource::callable([] {
        CarInput in;
        in.throttle = 1.0;
        return in;
    }));
    for (int i = 0; i < 90; ++i)
        h.tree().physics_step(1.0 / 60);
    EXPECT_GT(car->speed, 2.0);
    // The pitch is not eased: it must match the speed at which the last step ended.
    EXPECT_NEAR(engine->player()->pitch_scale(), EngineSound::pitch_for_speed(car->speed), 1e-9);
    EXPECT_GT(engine->eased_volume_db(), -4.0);
    kv::AudioServer::instance().reset();
}

} // namespace
} // namespace korvane::test
