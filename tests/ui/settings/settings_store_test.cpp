/*
 * Drives the settings store from file text to typed values and back. Loading passes each known
 * value through its spec's coercion; one bad value rejects the whole file, which is then moved
 * aside or, if named on the command line, left alone. Keys without a spec stay pending until
 * something registers them, and saving writes them back. The remaining tests cover which store a
 * run gets and when a change is announced. Tests that touch files use a temporary folder; the
 * others stay in memory.
 */
#include "src/ui/settings/settings_store.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "src/ui/settings/settings_table.h"
#include "src/ui/settings/sound_levels.h"
#include "tests/engine/io/temp_dir.h"

using korvane::SettingsLoadResult;
using korvane::SettingSpec;
using korvane::SettingsStore;
using korvane::SettingsTable;
using korvane::SettingValue;

namespace {

// The whole result of a refused file, compared as one value: not ok, plus the text key of the
// notice for the player. A good load equals a default-made SettingsLoadResult.
const SettingsLoadResult REJECTED{false, "settings.notice.reset"};

// A value of the key's type other than its default that the spec accepts.
SettingValue other_value(const SettingSpec& spec) {
    // Options come first, because a key with a list accepts nothing outside it whatever its type.
    // The last option differs from the default as long as the default is not listed last.
    if (!spec.options.empty()) return spec.options.back();
    if (auto b = std::get_if<bool>(&spec.default_value)) return !*b;
    // An integer key without options needs a minimum here, as it is read unchecked; the minimum
    // lies on the step by definition. Decimals fall through to 0.25.
    if (std::holds_alternative<int64_t>(spec.default_value)) return static_cast<int64_t>(*spec.min);
    return 0.25;
}

// A missing file reads as a marker text, so a failed comparison shows what happened instead of
// stopping on an empty optional.
std::string read(const std::string& path) { return kv::read_file(path).value_or("<missing>"); }

// GoogleTest makes a new fixture for each test, so files never carry over. The folder is declared
// before the path because members are initialised in that order and the path is built from it.
struct StoreTest : testing::Test {
    kv_test::TempDir dir;
    std::string path = dir.file("korvane_settings.cfg");

    void write(const std::string& text) { ASSERT_TRUE(kv::write_file_atomic(path, text)); }
};

TEST(SettingSpecTest, CoercionFollowsTypeRangeStepAndTolerance) {
    const SettingSpec& scale = SettingsTable::spec("image/ui_scale");
    const SettingSpec& volume = SettingsTable::spec("sound/music");
    const SettingSpec& flag = SettingsTable::spec("image/reduced_motion");
    const SettingSpec& preset = SettingsTable::spec("image/preset");
    SettingSpec below_zero; // integer without a minimum: the step counts from 0
    below_zero.default_value = int64_t(0);
    below_zero.step = 10;
    // An empty "out" means the value is refused. The spec is held by reference, so whatever it
    // refers to has to outlive the table.
    struct Case {
        const char* what;
        const SettingSpec& spec;
        SettingValue in;
        std::optional<SettingValue> out;
    };
    // The scale goes in steps of 10, so 120 passes and 85 does not. Decimals count as integers
    // when close enough: 120.0000001 is 1e-7 away and becomes 120, while 120.00001 is 1e-5 away
    // and is refused. 1e300 must be refused before any cast, since it does not fit an int64_t.
    // Integers widen to decimals (1 becomes 1.0) but never turn into a bool.
    const Case cases[] = {
        {"integer", scale, int64_t(120), int64_t(120)},
        {"whole decimal", scale, 120.0, int64_t(120)},
        {"decimal within the tolerance", scale, 120.0000001, int64_t(120)},
        {"half", scale, 120.5, std::nullopt},
        {"just outside the tolerance", scale, 120.00001, std::nullopt},
        {"off the step", scale, int64_t(85), std::nullopt},
        {"below the range", scale, int64_t(70), std::nullopt},
        {"above the range", scale, int64_t(150), std::nullopt},
        {"text for an integer", scale, std::string("100"), std::nullopt},
        {"huge decimal", scale, 1e300, std::nullopt},
        {"integer for a decimal", volume, int64_t(1), 1.0},
        {"not a number", volume, std::nan(""), std::nullopt},
        {"decimal above the range", volume, 1.0001, std::nullopt},
        {"bool", flag, true, true},
        {"integer for a bool", flag, int64_t(1), std::nullopt},
        {"listed option", preset, std::string("low"), std::string("low")},
        {"unlisted option", preset, std::string("ultra"), std::nullopt},
        {"negative on the step", below_zero, int64_t(-10), int64_t(-10)},
        {"negative off the step", below_zero, int64_t(-5), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.spec.coerce(c.in), c.out) << c.what;
}

TEST_F(StoreTest, EveryBuiltInKeyABindingAndAnyTextRoundTrip) {
    SettingsStore store;
    // No file exists yet. The call is still needed, because it gives the store the path that
    // save() writes to later.
    store.load(path);
    // Quotes, a backslash, a line feed, a tab and a carriage return: characters that would break a
    // line-based quoted format if they were written unescaped.
    const std::string tricky = "il a dit \"stop\"\\ puis\nsalut\ttab\r";
    // The key must be registered before set_value, which refuses names it does not know.
    store.register_key("profile/name", std::string(""));
    std::map<std::string, SettingValue> wanted;
    for (const SettingsTable::Row& row : SettingsTable::rows())
        wanted[row.key] = other_value(row.spec);
    wanted["controls/horn.key"] = int64_t(SDL_SCANCODE_J);
    wanted["profile/name"] = tricky;
    for (const auto& [key, value] : wanted)
        ASSERT_TRUE(store.set_value(key, value)) << key;
    ASSERT_TRUE(store.save());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check: the meta section comes first.
    EXPECT_EQ(read(path).rfind("[meta]\nversion=1\n", 0), 0u) << read(path);

    SettingsStore again;
    ASSERT_EQ(again.load(path), SettingsLoadResult{});
    // Registered after the load on purpose: the text waits as pending and is adopted now, so the
    // round trip covers that path too.
    again.register_key("profile/name", std::string(""));
    for (const auto& [key, value] : wanted)
        EXPECT_EQ(again.get_value(key), value) << key;
}

TEST_F(StoreTest, WrittenFileIsSortedWithMetaFirstAndUnknownKeysKept) {
    // Sections and keys are out of order, the scale is written as a decimal, and two keys have no
    // spec. Saving must sort the first, write 120.0 as 120, and keep the unknown ones unchanged.
    write("[zone]\nb=2\na=\"x\"\n[career]\nlevel=3\n[image]\nui_scale=120.0\n[controls]\nflying.key=5\n");
    SettingsStore store;
    ASSERT_EQ(store.load(path), SettingsLoadResult{}); // no meta: version 0
    EXPECT_EQ(store.get_value("image/ui_scale"), SettingValue(int64_t(120)));
    // Pending and known are separate states: the store keeps the text from the file but does not
    // count the key as its own.
    EXPECT_TRUE(store.is_pending("career/level"));
    EXPECT_TRUE(store.is_pending("controls/flying.key"));
    EXPECT_FALSE(store.has_key("career/level"));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(read(path), "[meta]\nversion=1\n\n[career]\nlevel=3\n\n[controls]\nflying.key=5\n\n"
                          "[image]\nui_scale=120\n\n[zone]\na=\"x\"\nb=2\n");

    // With nothing stored, the file still gets its meta section, so a later load finds a version.
    SettingsStore empty;
    empty.load(dir.file("none_yet.cfg"));
    ASSERT_TRUE(empty.save());
    EXPECT_EQ(read(empty.path), "[meta]\nversion=1\n");
}

TEST_F(StoreTest, VersionsZeroAndOneAreReadOthersRejected) {
    struct Case {
        const char* meta;
        bool ok;
    };
    // No version counts as 0. The version must be a true integer: 1.0 is refused here, although an
    // ordinary integer setting would accept 120.0.
    const Case cases[] = {
        {"", true},
        {"[meta]\nversion=0\n", true},
        {"[meta]\nversion=1\n", true},
        {"[meta]\nversion=2\n", false},
        {"[meta]\nversion=-1\n", false},
        {"[meta]\nversion=\"1\"\n", false},
        {"[meta]\nversion=1.0\n", false},
    };
    for (const Case& c : cases) {
        kv::LogCapture log;
        write(std::string(c.meta) + "[touch]\nsize=120\n");
        SettingsStore store;
        EXPECT_EQ(store.load(path).ok, c.ok) << c.meta;
        // The file says 120 and the default is 100, so the number tells whether the file was used
        // or dropped.
        EXPECT_EQ(store.get_value("touch/size"), SettingValue(int64_t(c.ok ? 120 : 100))) << c.meta;
    }
}

// Every way a default file is rejected: the store answers defaults, asks for the notice,
// and the file is moved aside, as it was, with a warning that says where.
TEST_F(StoreTest, RejectedFileIsMovedAsideBeforeTheReset) {
    // Each text spoils the file in a different way. In the last one the music level is above 1
    // while the text size is valid, and the check for "normal" below proves that the valid value
    // is dropped too.
    const char* files[] = {
        "[image]\nui_scale=85\n",                             // one bad value
        "[image]\nui_scale=120.5\n",                          // not an integer
        "[meta]\nversion=1\n[image]\ntext_size=\"gr",         // truncated mid-value
        "[meta]\nversion=1\n[ima",                            // truncated mid-header
        "[controls]\nhorn.key=\"H\"\n",                       // a binding holding text
        "[sound]\nmusic=1.5\n[image]\ntext_size=\"grand\"\n", // good values do not save a bad file
    };
    for (const char* text : files) {
        write(text);
        kv::LogCapture log;
        SettingsStore store;
        EXPECT_EQ(store.load(path), REJECTED) << text;
        EXPECT_EQ(store.get_value("image/text_size"), SettingValue(std::string("normal"))) << text;
        EXPECT_FALSE(kv::file_exists(path)) << text;
        // The copy must match the original byte for byte, so that the player's settings can still
        // be recovered by hand.
        EXPECT_EQ(read(path + ".bad"), text);
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, path + ".bad")) << text;
        // The store stays a saving one: once the bad file is out of the way, its path is free for
        // new settings.
        EXPECT_FALSE(store.ephemeral);
        // The next save writes a fresh file and leaves the rejected one alone.
        ASSERT_TRUE(store.set_value("image/ui_scale", int64_t(90)));
        ASSERT_TRUE(store.save());
        EXPECT_EQ(read(path + ".bad"), text);
    }
}

TEST_F(StoreTest, FileNamedOnTheCommandLineIsNeverMovedNorOverwritten) {
    const std::string text = "[image]\nui_scale=85\n";
    write(text);
    kv::LogCapture log;
    // The path comes from the command line this time, and load() without an argument uses the one
    // the store was made with.
    auto store = SettingsStore::for_run(path, false);
    EXPECT_EQ(store->load(), REJECTED);
    // Instead of moving the file, the store turns itself into a memory-only one. Setting and
    // saving still report success, so callers need no special case, but the file keeps its text
    // and no ".bad" copy appears.
    EXPECT_TRUE(store->ephemeral);
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 1);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "keeps its settings in memory"));
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(90)));
    EXPECT_TRUE(store->save());
    EXPECT_EQ(store->get_value("image/ui_scale"), SettingValue(int64_t(90)));
    EXPECT_EQ(read(path), text);
    EXPECT_FALSE(kv::file_exists(path + ".bad"));
}

TEST_F(StoreTest, NewestRejectedFileIsKept) {
    kv::LogCapture log;
    write("[image]\nui_scale=85\n");
    // Each store is a temporary that is gone at the end of its line. Both values are off the step,
    // so both files are rejected, and the second replaces the first under the same ".bad" name.
    SettingsStore().load(path);
    write("[image]\nui_scale=95\n");
    SettingsStore().load(path);
    EXPECT_EQ(read(path + ".bad"), "[image]\nui_scale=95\n");
}

TEST(SettingsStoreTest, RunChoosesTheStore) {
    struct Case {
        std::string flag;
        bool scripted;
        bool ephemeral;
        std::string path;
        bool named;
    };
    const std::string def = SettingsStore::default_path();
    // "none" keeps settings in memory, and so does a scripted run, which also ignores a named
    // file: the last case gets the default path and is not marked as named.
    const Case cases[] = {
        {"", false, false, def, false},          {"other/s.cfg", false, false, "other/s.cfg", true},
        {"none", false, true, def, false},       {"", true, true, def, false},
        {"other/s.cfg", true, true, def, false},
    };
    for (const Case& c : cases) {
        auto store = SettingsStore::for_run(c.flag, c.scripted);
        EXPECT_EQ(store->ephemeral, c.ephemeral) << c.flag << c.scripted;
        EXPECT_EQ(store->path, c.path) << c.flag << c.scripted;
        EXPECT_EQ(store->named_file, c.named) << c.flag << c.scripted;
    }
    // Just the file name is compared, since the folder depends on the machine.
    EXPECT_EQ(kv::path_file_name(def), "korvane_settings.cfg");
}

TEST(SettingsStoreTest, SetValueAnnouncesOnlyRealChanges) {
    SettingsStore store;
    store.ephemeral = true;
    std::vector<std::string> seen;
    store.changed.connect([&](const std::string& key, const SettingValue&) { seen.push_back(key); });
    // 100 is the default already: the call succeeds, but nothing is stored and nobody is told.
    EXPECT_TRUE(store.set_value("image/ui_scale", int64_t(100)));
    EXPECT_FALSE(store.is_stored("image/ui_scale"));
    EXPECT_FALSE(store.set_value("image/ui_scale", int64_t(85)));
    EXPECT_FALSE(store.set_value("no/such_key", int64_t(1)));
    // 110.0 is turned into 110 and announced. Setting 110 again succeeds silently, so the list
    // ends with a single entry, and the two refused calls add none.
    EXPECT_TRUE(store.set_value("image/ui_scale", 110.0));
    EXPECT_TRUE(store.set_value("image/ui_scale", int64_t(110)));
    EXPECT_EQ(seen, std::vector<std::string>{"image/ui_scale"});
    EXPECT_EQ(store.get_value("no/such_key"), std::nullopt);
}

TEST(SettingsStoreTest, ResetAnnouncesOnlyKeysThatDifferedFromTheirDefault) {
    SettingsStore store;
    store.ephemeral = true;
    ASSERT_TRUE(store.set_value("controls/horn.key", int64_t(SDL_SCANCODE_J)));
    ASSERT_TRUE(store.set_value("controls/camera.key", int64_t(SDL_SCANCODE_K)));
    ASSERT_TRUE(store.set_value("controls/camera.key", int64_t(-1))); // stored, equal to the default
    ASSERT_TRUE(store.set_value("image/ui_scale", int64_t(90)));
    std::vector<std::pair<std::string, SettingValue>> seen;
    // Connected after the values are set, so the list holds what the reset announces and nothing
    // from the preparation.
    store.changed.connect([&](const std::string& key, const SettingValue& v) { seen.emplace_back(key, v); });
    store.reset_defaults("controls");
    // Only the horn went from a scancode back to -1. The camera was already at -1: it is no longer
    // stored, but is not announced. The image group is outside the reset and keeps its 90.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, SettingValue>>{{"controls/horn.key", int64_t(-1)}}));
    EXPECT_FALSE(store.is_stored("controls/camera.key"));
    EXPECT_EQ(store.get_value("image/ui_scale"), SettingValue(int64_t(90)));
}

TEST_F(StoreTest, ValuesOfKeysRegisteredLaterArePendingThenAdopted) {
    // A sound table that gains a row when the flag is set, standing for a level that becomes known
    // after the file was read.
    struct WithRadio : korvane::BuiltinSoundLevels {
        bool radio = false;
        std::vector<Row> rows() const override {
            auto r = BuiltinSoundLevels::rows();
            if (radio) r.push_back({"radio", "settings.sound.radio", 0.5});
            return r;
        }
    } levels;
    // The installed pointer is global and refers to a local object, so the last line of the test
    // must remove it before the object goes away.
    korvane::SoundLevels::install(&levels);
    write("[sound]\nradio=0.25\n[career]\nlevel=3\nrank=\"x\"\n");
    SettingsStore store;
    ASSERT_TRUE(store.load(path).ok);
    EXPECT_EQ(store.get_value("sound/radio"), std::nullopt);
    levels.radio = true;
    // No register call is needed for sound levels: asking for the key is enough once the table
    // lists it. The answer is 0.25 from the file and not the row's default of 0.5.
    EXPECT_EQ(store.get_value("sound/radio"), SettingValue(0.25));
    EXPECT_FALSE(store.is_pending("sound/radio"));
    store.register_key("career/level", int64_t(1));
    store.register_key("career/rank", int64_t(0)); // the text does not pass: dropped
    // The file's 3 wins over the registered default of 1, while the unusable rank falls back to
    // its default and leaves the pending list.
    EXPECT_EQ(store.get_value("career/level"), SettingValue(int64_t(3)));
    EXPECT_EQ(store.get_value("career/rank"), SettingValue(int64_t(0)));
    EXPECT_FALSE(store.is_pending("career/rank"));
    korvane::SoundLevels::install(nullptr);
}

} // namespace
