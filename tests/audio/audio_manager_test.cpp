// The world sound node: effect pool, impacts, horn, rain, ambience and the pause duck of
// the music, heard on the mixer's output.

#include "src/audio/audio_manager.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "src/vehicle/car_controller.h"
#include "tests/audio/sound_folder.h"
#include "tests/fixtures/session_harness.h"

namespace korvane::test {
namespace {

class WorldSound : public SoundTest {
protected:
    SessionHarness h; // first: the session loads its own resources before the sound folder takes over
    SoundFolder sounds;

    // Silent ambience and rain unless a test writes its own.
    WorldSound() {
        sounds.dc("ambience_city", 0.f);
        sounds.dc("rain_loop", 0.f);
    }
    AudioManager* add_manager() { return h.tree().root()->add_new_child<AudioManager>(); }
    // Frames of 1/60 s, paused or not, as the main loop runs them.
    void run(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60.0)); ++i)
            h.tree().process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    // A constant-level player on the music bus to listen to it.
    std::unique_ptr<kv::AudioPlayer> music_probe() {
        auto p = std::make_unique<kv::AudioPlayer>();
        p->set_stream(kv_test::dc_stream(0.5f));
        p->set_bus(AudioManager::BUS_MUSIC);
        p->play();
        return p;
    }
};

TEST_F(WorldSound, TheNinthEffectTakesOverTheFirstPlayerAndTheTenthTheSecond) {
    sounds.dc("impact_light", 0.1f);
    AudioManager* m = add_manager();
    const std::vector<kv::AudioPlayer*>& pool = m->sfx_players();
    ASSERT_EQ(pool.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m->play_sfx("impact_light"), pool[size_t(i)]) << i;
    server().mix(1000);
    EXPECT_EQ(m->play_sfx("impact_light"), pool[0]);
    EXPECT_EQ(pool[0]->playback_position_frames(), 0); // cut and restarted
    EXPECT_EQ(pool[1]->playback_position_frames(), 1000);
    EXPECT_EQ(m->play_sfx("impact_light"), pool[1]);
    // Once one has finished, it is the first idle player that is taken.
    pool[4]->stop();
    EXPECT_EQ(m->play_sfx("impact_light"), pool[4]);
}

TEST_F(WorldSound, ImpactsOfTheSessionPlayAtTheirStrengthsLevel) {
    sounds.dc("impact_light", 0.5f);
    sounds.dc("impact_heavy", 0.5f);
    AudioManager* m = add_manager();
    struct Case {
        double speed_loss;
        const char* sound;
        double heard_db;
    };
    const Case cases[] = {
        {8.0, "impact_heavy", -2.0},  {24.0, "impact_heavy", 1.0},  {40.0, "impact_heavy", 1.0},
        {5.0, "impact_light", -7.27}, {2.5, "impact_light", -10.0}, {7.99, "impact_light", -4.01},
    };
    for (const Case& c : cases) {
        h.game().report_impact(c.speed_loss);
        EXPECT_EQ(m->last_sfx, c.sound) << c.speed_loss;
        EXPECT_TRUE(m->is_sfx_playing(c.sound));
        EXPECT_NEAR(heard_db(0.5), c.heard_db, 0.01) << c.speed_loss;
        for (kv::AudioPlayer* p : m->sfx_players())
            p->stop();
    }
    EXPECT_NEAR(AudioManager::impact_volume_db(16.0, true), -0.5, 1e-9);
}

TEST_F(WorldSound, RainFollowsItsLevelOnTheAmbienceBus) {
    sounds.dc("rain_loop", 0.5f);
    AudioManager* m = add_manager();
    struct Case {
        double level;
        bool playing;
        double heard_db; // rain level plus the Ambience bus
    };
    const Case cases[] = {{0.002, false, 0.0}, {1.0, true, -9.0}, {0.5, true, -15.02},
                          {3.0, true, -9.0},   {0.0, false, 0.0}, {0.1, true, -29.0}};
    for (const Case& c : cases) {
        m->set_rain(c.level);
        EXPECT_EQ(m->is_rain_playing(), c.playing) << c.level;
        if (!c.playing) {
            EXPECT_EQ(m->rain_volume_db_now(), AudioManager::SILENT_DB);
            EXPECT_EQ(kv_test::mean_level(server().mix(256)), 0.0) << c.level;
            continue;
        }
        EXPECT_NEAR(heard_db(0.5), c.heard_db, 0.01) << c.level;
    }
}

TEST_F(WorldSound, RainComesFromTheEveningAndStopsAtEachSessionStart) {
    sounds.dc("rain_loop", 0.5f);
    AudioManager* m = add_manager();
    h.game().start_shift();
    EXPECT_FALSE(m->is_rain_playing());
    h.game().debug_force_time_left(5.0); // late in the evening: the rain has come
    const double rain = h.game().evening_sample().rain;
    ASSERT_GT(rain, 0.5);
    EXPECT_TRUE(m->is_rain_playing());
    EXPECT_NEAR(m->rain_volume_db_now(), AudioManager::rain_volume_db(rain), 1e-9);
    EXPECT_NEAR(heard_db(0.5), AudioManager::rain_volume_db(rain) - 3.0, 0.01);
    h.game().start_shift();
    EXPECT_FALSE(m->is_rain_playing());
}

TEST_F(WorldSound, PauseDucksTheMusicAndAQuickResumeFadesBackFromWhereItGot) {
    add_manager();
    AudioManager::reset_bus_levels();
    auto probe = music_probe();
    h.game().set_paused(true);
    run(0.1);
    EXPECT_NEAR(heard_db(0.5), -6.0, 0.02); // half way from -3 to -9
    h.game().set_paused(false);             // resumed within the fade
    run(0.1);
    EXPECT_NEAR(heard_db(0.5), -4.5, 0.02); // from the level reached back toward -3
    run(0.2);
    EXPECT_NEAR(heard_db(0.5), -3.0, 0.01);

    h.game().set_paused(true);
    run(0.3);
    EXPECT_NEAR(heard_db(0.5), -9.0, 0.01);
    h.game().set_paused(false);
    run(0.1);
    EXPECT_NEAR(heard_db(0.5), -6.0, 0.02);
    h.game().set_paused(true); // paused again in the middle of the fade back
    run(0.3);
    EXPECT_NEAR(heard_db(0.5), -9.0, 0.01); // six below the level before the first pause
    h.game().set_paused(false);
    run(0.05);
    EXPECT_NEAR(heard_db(0.5), -7.5, 0.02);
    run(0.3);
    EXPECT_NEAR(heard_db(0.5), -3.0, 0.01);
}

TEST_F(WorldSound, AMusicVolumeSetWhilePausedSurvivesTheResume) {
    add_manager();
    AudioManager::reset_bus_levels();
    auto probe = music_probe();
    h.game().set_paused(true);
    run(0.5);
    ASSERT_TRUE(AudioBusRegistry::apply_linear("music", 0.25)); // the player moves the slider
    EXPECT_NEAR(heard_db(0.5), -15.04, 0.01);
    h.game().set_paused(false);
    run(0.5);
    EXPECT_NEAR(heard_db(0.5), -15.04, 0.01);
    EXPECT_FALSE(dynamic_cast<AudioManager*>(h.tree().root()->find_child("AudioManager"))->music_ducked());
}

TEST_F(WorldSound, TheHornIsBoundOnceHoweverOftenTheCarIsBound) {
    sounds.dc("horn", 0.5f);
    AudioManager* m = add_manager();
    CarController car;
    m->bind_car(&car);
    m->bind_car(&car);
    car.horn_pressed.emit();
    int playing = 0;
    for (kv::AudioPlayer* p : m->sfx_players())
        playing += p->is_playing() ? 1 : 0;
    EXPECT_EQ(playing, 1);
    EXPECT_NEAR(heard_db(0.5), -4.0, 0.01); // the horn's trim, once
}

TEST_F(WorldSound, ASoundThatDoesNotLoadWarnsOnceAndTheOthersPlay) {
    sounds.dc("impact_light", 0.5f);
    sounds.dc("ambience_city", 0.f);
    ASSERT_TRUE(kv::write_file_atomic(sounds.file("horn"), "not a sound"));
    std::filesystem::remove(sounds.file("rain_loop"));
    kv::LogCapture log;
    AudioManager* m = add_manager();
    EXPECT_EQ(m->play_sfx("horn"), nullptr);
    m->play_horn();
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2); // the horn and the rain (no file)
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "AudioManager: could not load horn"));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "AudioManager: could not load rain_loop"));
    EXPECT_NE(m->play_sfx("impact_light"), nullptr);
    EXPECT_EQ(m->play_sfx("no_such_sound"), nullptr); // outside the catalogue: silently
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2);
    m->set_rain(1.0);
    EXPECT_FALSE(m->is_rain_playing());
}

TEST(WorldSoundAlone, WithoutASessionTheAmbiencePlays) {
    kv::AudioServer::instance().reset();
    SoundFolder sounds;
    sounds.dc("ambience_city", 0.5f);
    sounds.dc("rain_loop", 0.f);
    kv::SceneTree tree;
    auto* m = tree.root()->add_new_child<AudioManager>();
    EXPECT_EQ(m->state, nullptr);
    EXPECT_TRUE(m->is_ambience_playing());
    kv::AudioServer::instance().mix(128);
    // Ambience -7 dB on the Ambience bus at -3 dB.
    EXPECT_NEAR(kv_test::level_db(kv::AudioServer::instance().mix(256), 0.5), -10.0, 0.01);
    kv::AudioServer::instance().reset();
}

TEST(SoundCatalogue, LoopingSoundsLoopOverTheWholeSampleAndEffectsPlayOnce) {
    SoundFolder sounds;
    sounds.dc("rain_loop", 0.1f, 1234);
    sounds.dc("horn", 0.1f, 99);
    std::shared_ptr<kv::AudioStream> rain = AudioManager::make_stream("rain_loop");
    std::shared_ptr<kv::AudioStream> horn = AudioManager::make_stream("horn");
    ASSERT_TRUE(rain && horn);
    EXPECT_EQ(rain->loop_mode, kv::AudioStream::LoopMode::FORWARD);
    EXPECT_EQ(rain->loop_begin, 0);
    EXPECT_EQ(rain->loop_end, 1234);
    EXPECT_EQ(AudioManager::frame_count(*rain), 1234);
    EXPECT_EQ(horn->loop_mode, kv::AudioStream::LoopMode::NONE);
    // Each call hands out a private copy.
    EXPECT_NE(AudioManager::make_stream("rain_loop"), rain);
}

} // namespace
} // namespace korvane::test
