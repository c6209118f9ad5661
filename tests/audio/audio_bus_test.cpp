// The five buses and the volume rows, heard on the mixer's output.

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "src/audio/audio_bus_registry.h"
#include "src/audio/audio_manager.h"
#include "tests/audio/sound_folder.h"

namespace korvane::test {
namespace {

using Buses = SoundTest;

// One constant-level player per bus, so each bus can be heard alone.
struct BusProbe {
    kv::AudioPlayer player;
    explicit BusProbe(const char* bus) {
        // The constant 0.5 is also the reference passed to heard_db(0.5), so a reading is the
        // total gain in dB between the player and the output: 0 means unchanged, -3.0 means the
        // Music bus at its design level.
        player.set_stream(kv_test::dc_stream(0.5f));
        player.set_bus(bus);
        player.play();
    }
};

TEST_F(Buses, EnsureBusesAppendsTheFourBusesInOrderAtTheirDesignLevels) {
    AudioManager::ensure_buses();
    const char* names[] = {"Master", "Music", "SFX", "Ambience", "Interface"};
    const double levels[] = {0.0, -3.0, 0.0, -3.0, -3.0};
    ASSERT_EQ(server().bus_count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(server().bus_name(i), names[i]);
        // Master is the end of the chain, so only the buses after it are checked for a send.
        if (i > 0) {
            EXPECT_EQ(server().bus_send(i), "Master") << names[i];
        }
        // The probe lives for one pass of the loop, so the next bus is measured without this one
        // sounding under it.
        BusProbe probe(names[i]);
        EXPECT_NEAR(heard_db(0.5), levels[i], 0.01) << names[i];
    }
    EXPECT_EQ(AudioManager::design_db("Master"), 0.0);
    // A name outside the five buses gets 0 dB instead of an error.
    EXPECT_EQ(AudioManager::design_db("Elsewhere"), 0.0);
}

TEST_F(Buses, EnsureBusesLeavesAnExistingBusAndResetBringsItBack) {
    // Music is made by hand first, so ensure_buses has to find it by name and add only the three
    // others: Master, Music and those make five.
    server().add_bus();
    server().set_bus_name(1, "Music");
    server().set_bus_volume_db(1, -10.0);
    server().set_bus_volume_db(0, -2.0);
    AudioManager::ensure_buses();
    EXPECT_EQ(server().bus_index("Music"), 1);
    EXPECT_EQ(server().bus_count(), 5);
    BusProbe music("Music");
    // The gains along the chain add up in dB: -10 on Music and -2 on Master, which shows that
    // ensure_buses overwrote neither level.
    EXPECT_NEAR(heard_db(0.5), -12.0, 0.01);
    AudioManager::reset_bus_levels();
    // The same probe is still playing; Master is back at 0 and Music at -3.
    EXPECT_NEAR(heard_db(0.5), -3.0, 0.01);
}

TEST_F(Buses, VolumeSettingsAreHeardOnTopOfTheDesignLevel) {
    AudioManager::ensure_buses();
    struct Case {
        const char* id;
        const char* bus;
        double v;
        double heard_db;
    };
    // The expected level is the design level plus 20*log10(v): 0.5 on Music gives -3 - 6.02 =
    // -9.02. Zero counts as -80 dB, hence -83, and values outside 0 to 1 are clamped, so 2.0 is
    // heard as 1.0 and -1.0 as 0.
    const Case cases[] = {
        {"music", "Music", 0.0, -83.0},          {"music", "Music", 0.5, -9.02},    {"music", "Music", 1.0, -3.0},
        {"effects", "SFX", 0.25, -12.04},        {"general", "Master", 0.5, -6.02}, {"ambience", "Ambience", 2.0, -3.0},
        {"interface", "Interface", -1.0, -83.0},
    };
    for (const Case& c : cases) {
        // Without this reset the rows would add up: the Master cut of -6.02 from the "general"
        // case would pull the "ambience" case after it down to -9.02.
        AudioManager::reset_bus_levels();
        BusProbe probe(c.bus);
        ASSERT_TRUE(AudioBusRegistry::apply_linear(c.id, c.v)) << c.id;
        EXPECT_NEAR(heard_db(0.5), c.heard_db, 0.01) << c.id << " " << c.v;
        EXPECT_NEAR(bus_db(c.bus), c.heard_db, 0.01) << c.id << " " << c.v;
    }
}

TEST_F(Buses, UnknownRowOrMissingBusChangesNothing) {
    EXPECT_FALSE(AudioBusRegistry::apply_linear("music", 0.5)); // no Music bus yet
    AudioManager::ensure_buses();
    EXPECT_FALSE(AudioBusRegistry::apply_linear("nonsense", 0.0));
    // The refused call must leave each bus at its design level, not just return false.
    for (int i = 0; i < server().bus_count(); ++i)
        EXPECT_EQ(server().bus_volume_db(i), AudioManager::design_db(server().bus_name(i)));
    EXPECT_TRUE(AudioBusRegistry::find("nonsense").empty());
    EXPECT_EQ(AudioBusRegistry::design_db("nonsense"), 0.0);
}

TEST_F(Buses, RowsKeepTheirOrderAndRegisteredRowsCarryTheirOwnDesignLevel) {
    // The id "general" is already taken, so the row is refused and the list stays as it was.
    EXPECT_FALSE(AudioBusRegistry::register_row("general", "x", "Master", 1.0));
    // The default of 3.0 is stored as 1.0, and -8.0 replaces the -3 dB that the row would
    // otherwise share with its Interface bus.
    ASSERT_TRUE(AudioBusRegistry::register_row("voices", "settings.sound.voices", "Interface", 3.0, -8.0));
    std::vector<std::string> ids;
    for (const AudioBusRegistry::Row& r : AudioBusRegistry::entries())
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"general", "music", "effects", "ambience", "interface", "voices"}));
    const AudioBusRegistry::Row music = AudioBusRegistry::find("music");
    EXPECT_EQ(music.label_key, "settings.sound.music");
    EXPECT_EQ(music.bus, "Music");
    EXPECT_EQ(AudioBusRegistry::key("music"), "sound/music");
    EXPECT_EQ(AudioBusRegistry::find("voices").default_linear, 1.0);
    EXPECT_EQ(AudioBusRegistry::design_db("voices"), -8.0);
    EXPECT_EQ(AudioBusRegistry::design_db("music"), -3.0);
    // Half volume takes 6.02 dB off the row's own level: -8 - 6.02 = -14.02.
    EXPECT_NEAR(AudioBusRegistry::level_db("voices", 0.5), -14.02, 0.01);
    AudioBusRegistry::reset();
    EXPECT_TRUE(AudioBusRegistry::find("voices").empty());
    EXPECT_EQ(AudioBusRegistry::entries().size(), 5u);
}

TEST_F(Buses, ApplyAllReadsEachRowsSettingAndFallsBackToItsDefault) {
    AudioManager::ensure_buses();
    std::vector<std::string> asked;
    // The callback stands in for the settings store: it records the keys in the order asked, and
    // nullopt makes the row use its default.
    AudioBusRegistry::apply_all([&](const std::string& key) -> std::optional<double> {
        asked.push_back(key);
        if (key == "sound/music") return 0.5;
        if (key == "sound/general") return 0.1;
        return std::nullopt;
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"sound/general", "sound/music", "sound/effects", "sound/ambience",
                                               "sound/interface"}));
    BusProbe probe("Music");
    // Master at 0.1 gives -20 dB, and Music at 0.5 gives -3 - 6.02 = -9.02.
    EXPECT_NEAR(heard_db(0.5), -20.0 - 9.02, 0.01);
    // bus_db reads the bus's own volume, so the -20 dB on Master does not show here; SFX fell back
    // to full volume.
    EXPECT_NEAR(bus_db("SFX"), 0.0, 1e-9);
}

} // namespace
} // namespace korvane::test
