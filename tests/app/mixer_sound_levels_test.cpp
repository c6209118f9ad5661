// The settings' sound levels as installed by the game: the registry's rows, and levels
// that reach the mixer's buses.

#include "src/app/mixer_sound_levels.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "src/audio/audio_bus_registry.h"
#include "tests/support/audio_probe.h"

namespace {

TEST(MixerSoundLevels, RowsAreTheRegistrysAndLevelsAreHeardOnTheirBus) {
    kv::AudioServer& server = kv::AudioServer::instance();
    server.reset();
    korvane::AudioBusRegistry::reset();
    // The expected list is compared in order, so the row registered here has to come last, after
    // the five rows present without it.
    ASSERT_TRUE(korvane::AudioBusRegistry::register_row("voices", "settings.sound.voices", "Interface", 0.5));
    korvane::MixerSoundLevels levels;
    std::vector<std::string> ids;
    for (const korvane::SoundLevels::Row& r : levels.rows())
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"general", "music", "effects", "ambience", "interface", "voices"}));
    EXPECT_EQ(levels.find("voices")->default_linear, 0.5);

    EXPECT_FALSE(levels.apply_linear("music", 0.5)); // no buses yet
    levels.ensure_buses();
    kv::AudioPlayer probe;
    probe.set_stream(kv_test::dc_stream(0.5f));
    probe.set_bus("Music");
    probe.play();
    ASSERT_TRUE(levels.apply_linear("music", 0.0));
    // The first block after a level change is dropped and only the next is measured. Level 0 gives
    // a floor, not digital silence: -83 dB lies 80 dB under the -3 dB heard after the levels are
    // reset.
    server.mix(128);
    EXPECT_NEAR(kv_test::level_db(server.mix(256), 0.5), -83.0, 0.01);
    levels.reset_bus_levels();
    server.mix(128);
    EXPECT_NEAR(kv_test::level_db(server.mix(256), 0.5), -3.0, 0.01);
    // The registry and the server are shared by the whole process, so the extra row and the buses
    // must not reach another test.
    korvane::AudioBusRegistry::reset();
    server.reset();
}

} // namespace
