/*
 * Checks that a changed setting takes effect at once while the save to disk waits for a pause in
 * the changes. The applier listens to the installed store, runs the matching effect and restarts a
 * countdown that the tests move on by hand with advance, so no real time passes. When the
 * countdown ends, or flush is called, the store is written to a file in a temporary folder. Other
 * tests cover failed saves, stores kept in memory, a change of store and command line values.
 */
#include "src/ui/settings/settings_applier.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/io/file_io.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/sound_levels.h"
#include "tests/engine/io/temp_dir.h"

using korvane::SettingsApplier;
using korvane::SettingsStore;
using korvane::SettingValue;

namespace {

constexpr double DEBOUNCE_S = 0.5;

// The ui_scale effect only records its argument, so scales lists in order each scale that was
// applied after the constructor ran.
struct ApplierTest : testing::Test {
    kv_test::TempDir dir;
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    SettingsApplier applier{DEBOUNCE_S};
    std::vector<int64_t> scales;

    ApplierTest() {
        store->load(dir.file("korvane_settings.cfg"));
        applier.install(store);
        applier.effects.ui_scale = [this](int64_t p) { scales.push_back(p); };
    }
    // A missing file reads as empty text, so a search in it finds nothing instead of failing.
    std::string file() const { return kv::read_file(store->path).value_or(""); }
};

TEST_F(ApplierTest, ThreeQuickChangesWriteTheFileOnceHalfASecondAfterTheLast) {
    // The changes fall at 0, 0.1 and 0.2 s, and the loop ends at 0.3 s. After the next step 0.69 s
    // have passed since the first change, so a countdown that did not restart would have written
    // the file by then. Another 0.02 s makes 0.51 s since the last change.
    for (int64_t scale : {90, 110, 120}) {
        ASSERT_TRUE(store->set_value("image/ui_scale", scale));
        applier.advance(0.1);
    }
    EXPECT_EQ(scales, (std::vector<int64_t>{90, 110, 120}));
    applier.advance(0.39); // 0.49 s after the third change
    EXPECT_FALSE(kv::file_exists(store->path));
    applier.advance(0.02);
    EXPECT_NE(file().find("ui_scale=120"), std::string::npos);
    EXPECT_FALSE(applier.dirty());
    EXPECT_FALSE(applier.timer_running());

    // Nothing is written again without a change.
    ASSERT_TRUE(kv::remove_file(store->path));
    applier.advance(10.0);
    applier.flush();
    EXPECT_FALSE(kv::file_exists(store->path));
}

TEST_F(ApplierTest, FlushWritesAPendingChangeAtOnce) {
    ASSERT_TRUE(store->set_value("touch/size", int64_t(120)));
    applier.advance(0.1);
    EXPECT_TRUE(applier.flush());
    EXPECT_NE(file().find("size=120"), std::string::npos);
    EXPECT_FALSE(applier.timer_running());
}

TEST_F(ApplierTest, AFailedSaveKeepsTheChangesPendingAndWarnsOnce) {
    // The settings folder cannot be made: a file stands where it should be.
    const std::string blocker = dir.file("blocked");
    ASSERT_TRUE(kv::write_file_atomic(blocker, "x"));
    // Only the path changes; the applier still listens to the same store, so its next save goes to
    // the blocked place.
    store->path = blocker + "/korvane_settings.cfg";
    kv::LogCapture log;
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(90)));
    applier.advance(DEBOUNCE_S);
    EXPECT_TRUE(applier.dirty());
    EXPECT_FALSE(applier.timer_running()); // no retry loop
    // A new change starts the countdown again and leads to a second failed save; flush makes the
    // third. All three together give one warning.
    ASSERT_TRUE(store->set_value("touch/size", int64_t(120)));
    applier.advance(DEBOUNCE_S);
    EXPECT_FALSE(applier.flush());
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 1);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "could not be saved"));

    // Once the folder can be made, the next save writes both changes.
    ASSERT_TRUE(kv::remove_file(blocker));
    EXPECT_TRUE(applier.flush());
    EXPECT_FALSE(applier.dirty());
    const std::string text = file();
    EXPECT_NE(text.find("ui_scale=90"), std::string::npos);
    EXPECT_NE(text.find("size=120"), std::string::npos);
}

TEST_F(ApplierTest, InMemoryChangesApplyButNeverSave) {
    // The same three kinds of change, scale, sound and key, go through one store to three
    // different receivers: the effect, the sound levels and the input map.
    kv::InputMap map;
    korvane::BuiltinSoundLevels levels;
    korvane::SoundLevels::install(&levels);
    auto memory = SettingsStore::for_run("", true);
    memory->load();
    korvane::Keybindings::attach(memory, &map);
    applier.install(memory);

    ASSERT_TRUE(memory->set_value("image/ui_scale", int64_t(130)));
    ASSERT_TRUE(memory->set_value("sound/music", 0.5));
    ASSERT_TRUE(memory->set_value("controls/horn.key", int64_t(SDL_SCANCODE_J)));
    EXPECT_EQ(scales, std::vector<int64_t>{130});
    // One changed level is applied alone; the other sound rows are not sent again.
    EXPECT_EQ(levels.applied_, (std::vector<std::pair<std::string, double>>{{"music", 0.5}}));
    EXPECT_TRUE(map.action_get_events("horn").front() == kv::InputBinding::key(SDL_SCANCODE_J));
    EXPECT_FALSE(applier.dirty());
    EXPECT_FALSE(applier.timer_running());
    // With nothing pending, flush reports success without writing.
    EXPECT_TRUE(applier.flush());
    EXPECT_FALSE(kv::file_exists(memory->path));

    // The map and the levels are locals of this test, handed over by address to static holders, so
    // they are detached before they go out of scope.
    korvane::Keybindings::attach(nullptr);
    korvane::SoundLevels::install(nullptr);
}

TEST_F(ApplierTest, InstallingAnotherStoreDropsTheOldOnesUnsavedChanges) {
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(90)));
    auto other = std::make_shared<SettingsStore>();
    other->ephemeral = true;
    // Installing moves the listening to the new store and clears the pending state that came from
    // the old one. Scales stays at 90, as neither this call nor the old store's later change adds
    // to it.
    applier.install(other);
    EXPECT_FALSE(applier.dirty());
    EXPECT_FALSE(applier.timer_running());
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(110))); // no longer listened to
    EXPECT_EQ(scales, std::vector<int64_t>{90});
}

TEST_F(ApplierTest, CommandLineWinsAtStartOnly) {
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(100)));
    ASSERT_TRUE(store->set_value("image/text_size", std::string("grand")));
    ASSERT_TRUE(store->set_value("image/reduced_motion", true));
    // A scale and a text size given on the command line replace the stored 100 and grand. Reduced
    // motion has no such argument and always comes from the store. A scale of 0 leaves the stored
    // one in place.
    EXPECT_EQ(SettingsApplier::display_settings(store.get(), 120, "tres_grand"),
              (SettingsApplier::Display{120, "tres_grand", true}));
    EXPECT_EQ(SettingsApplier::display_settings(store.get(), 0, ""), (SettingsApplier::Display{100, "grand", true}));
    EXPECT_EQ(SettingsApplier::display_settings(nullptr, 0, ""), SettingsApplier::Display{});

    // A change in the game applies as chosen and is stored; the switch wins again next time.
    scales.clear();
    ASSERT_TRUE(store->set_value("image/ui_scale", int64_t(90)));
    EXPECT_EQ(scales, std::vector<int64_t>{90});
    applier.flush();
    // A second store that loads the written file plays the next start: it reads 90 from disk, yet
    // the command line's 120 is what gets shown.
    SettingsStore next;
    next.load(store->path);
    EXPECT_EQ(next.get_value("image/ui_scale"), SettingValue(int64_t(90)));
    EXPECT_EQ(SettingsApplier::display_settings(&next, 120, "").ui_scale_percent, 120);
}

TEST_F(ApplierTest, SoundSettingsApplyEveryRowWithItsStoredLevel) {
    korvane::BuiltinSoundLevels levels;
    korvane::SoundLevels::install(&levels);
    ASSERT_TRUE(store->set_value("sound/ambience", 0.2));
    // The change above was already applied and recorded by the installed applier. The reset drops
    // that record, so the list below holds just the five rows of the full pass, in their order.
    levels.reset_bus_levels();
    SettingsApplier::apply_sound_settings(store.get());
    EXPECT_EQ(levels.applied_,
              (std::vector<std::pair<std::string, double>>{
                  {"general", 1.0}, {"music", 1.0}, {"effects", 1.0}, {"ambience", 0.2}, {"interface", 1.0}}));
    korvane::SoundLevels::install(nullptr);
}

} // namespace
