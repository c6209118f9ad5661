// Every world the game makes is heard: the grid town and the default district, made from
// the scenes as the game registers them, carry their sound nodes, and the engine note
// that comes out of the mixer follows the car's speed in both.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_player_3d.h"
#include "engine/scene/scene_registry.h"
#include "src/app/cli_flags.h"
#include "src/app/game_assembly.h"
#include "src/audio/engine_sound.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"
#include "tests/audio/sound_folder.h"
#include "tests/fixtures/session_harness.h"
#include "tests/support/douala_bundle.h"

namespace korvane::test {
namespace {

constexpr double ENGINE_HZ = 441.0;

std::string source_dir() {
    const char* s = std::getenv("KORVANE_SOURCE_DIR");
    return s ? s : ".";
}

class HeardWorld : public SoundTest {
protected:
    // The world of that scene path, made and assembled as the game does; the sound files are
    // a lone engine note (the other sounds are missing and stay silent).
    WorldRoot* open(const char* scene_path, std::vector<std::string> args) {
        CliFlags::set_test_args(std::move(args));
        sounds_ = std::make_unique<SoundFolder>();
        sounds_->sine("engine_loop", ENGINE_HZ);
        // The game's own resources (tariffs, the facade shader) beside the test sounds.
        std::filesystem::create_directory_symlink(source_dir() + "/resources", sounds_->root() + "/resources");
        GameAssembly::register_scenes(h_.tree().registry());
        std::unique_ptr<kv::Node> scene = h_.tree().registry().instantiate(scene_path);
        if (!scene) return nullptr;
        auto* world = static_cast<WorldRoot*>(h_.tree().root()->add_child(std::move(scene)));
        return world->built ? world : nullptr;
    }
    void TearDown() override {
        CliFlags::set_test_args({});
        WorldRoot::set_scene_parts(nullptr);
        SoundTest::TearDown();
    }
    void drive_at_full_throttle(CarController& car, int steps) {
        car.set_input_source(CarInputSource::callable([] {
            CarInput in;
            in.throttle = 1.0;
            return in;
        }));
        for (int i = 0; i < steps; ++i) {
            h_.tree().physics_step(SessionHarness::STEP_S);
            h_.tree().process_frame(SessionHarness::STEP_S, SessionHarness::STEP_S);
        }
    }
    // The engine's note at the car's speed, measured on the mixed output.
    void expect_the_note_of(const WorldRoot& world) {
        ASSERT_NE(world.find_child("AudioManager"), nullptr);
        ASSERT_NE(world.find_child("MusicDirector"), nullptr);
        ASSERT_NE(world.get_node("CameraRig/Camera/Listener"), nullptr);
        ASSERT_NE(world.car, nullptr);
        auto* engine = world.car->find_child_as<EngineSound>(EngineSound::NODE_NAME);
        ASSERT_NE(engine, nullptr);
        const double idle_hz = ENGINE_HZ * EngineSound::PITCH_MIN;
        server().mix(256);
        EXPECT_NEAR(kv_test::frequency_hz(server().mix(22050)), idle_hz, 2.0);
        drive_at_full_throttle(*world.car, 90);
        EXPECT_GT(world.car->speed, 2.0);
        EXPECT_NEAR(engine->player()->pitch_scale(), EngineSound::pitch_for_speed(world.car->speed), 1e-9);
        server().mix(256);
        const double heard = kv_test::frequency_hz(server().mix(22050));
        EXPECT_NEAR(heard, ENGINE_HZ * EngineSound::pitch_for_speed(world.car->speed), 2.0);
        EXPECT_GT(heard, idle_hz + 20.0);
    }

    SessionHarness h_;
    std::unique_ptr<SoundFolder> sounds_;
};

TEST_F(HeardWorld, TheGridTownsEngineNoteFollowsTheCarsSpeed) {
    WorldRoot* world = open(WorldRoot::SCENE_PATH, {"--district=grid"});
    ASSERT_NE(world, nullptr);
    expect_the_note_of(*world);
}

TEST_F(HeardWorld, DoualasEngineNoteFollowsTheCarsSpeed) {
    REQUIRE_DOUALA_BUNDLE();
    WorldRoot* world = open(WorldRoot::DISTRICT_SCENE_PATH, {"--district-path=" + douala_bundle_dir()});
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->district_builder, nullptr);
    expect_the_note_of(*world);
}

} // namespace
} // namespace korvane::test
