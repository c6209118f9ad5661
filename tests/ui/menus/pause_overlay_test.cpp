// The pause overlay: the entries each session shows, what each does and in which order, the
// back inputs, disabling, and the window's focus loss.

#include "src/ui/menus/pause_overlay.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {
namespace {

// Drives a real pause overlay inside a test session and checks the game's paused flag, what the
// overlay shows and where the focus sits. The base rig sets up the session, hub and scene registry
// first, so the overlay can then be created by its path. Tests pause through a key, a window
// notice or the game itself. The game's paused flag and the overlay's is_paused are separate
// states: disabling a shown overlay clears only the second.
struct PauseRig : ScreenRig {
    explicit PauseRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"})
        : ScreenRig(std::move(args)) {
        overlay = add_screen<PauseOverlay>(PauseOverlay::SCENE_PATH);
        frame();
    }
    PauseOverlay* overlay = nullptr;
};

TEST(PauseOverlay, EachSessionListsItsEntriesAndFocusesResume) {
    struct Case {
        const char* name;
        const char* profile;
        bool service;
        // Forces touch as the last input device. On the pc profile that adds "recover", which the
        // phone profile lists without it.
        bool touched;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"shift on a computer", "--profile=pc", false, false, {"resume", "settings", "menu"}},
        {"service", "--profile=pc", true, false, {"resume", "settings", "end_service", "menu"}},
        {"shift on a phone", "--profile=phone", false, false, {"resume", "settings", "recover", "menu"}},
        {"service after a touch", "--profile=pc", true, true, {"resume", "settings", "end_service", "recover", "menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig rig({c.profile, "--district=grid"});
        if (c.service) rig.use_district();
        if (c.touched) rig.ui->input_device.force(InputDeviceTracker::Device::TOUCH);
        c.service ? rig.game().start_service() : rig.game().start_shift();
        EXPECT_FALSE(rig.overlay->is_visible_in_tree());
        rig.game().set_paused(true); // a key would make the keyboard the last device
        rig.frame();
        EXPECT_TRUE(rig.overlay->is_paused());
        EXPECT_EQ(rig.overlay->shown_entries(), c.entries);
        EXPECT_EQ(rig.focused(), "Entry_resume");
        // The chain runs over the shown entries only, and stops at both ends.
        for (size_t i = 1; i < c.entries.size(); ++i)
            rig.key(KEY_DOWN);
        // Focus starts on the first entry, so n entries take n - 1 presses: resume, settings, menu
        // needs two. A hidden entry left in the chain would leave the focus short of the last one.
        EXPECT_EQ(rig.focused(), "Entry_" + c.entries.back());
        rig.key(KEY_DOWN);
        EXPECT_EQ(rig.focused(), "Entry_" + c.entries.back());
    }
}

TEST(PauseOverlay, AcceptPressesTheFocusedEntry) {
    PauseRig rig;
    rig.game().start_shift();
    rig.key(KEY_ESCAPE);
    // E presses whatever has the focus, so the check after it means something only if that is
    // resume.
    ASSERT_EQ(rig.focused(), "Entry_resume");
    rig.key(KEY_E);
    EXPECT_FALSE(rig.game().paused());
}

TEST(PauseOverlay, PausePausesAndResumesWhileTheOtherBackInputsOnlyResume) {
    struct Case {
        const char* name;
        int key;
        bool pauses;
    };
    const std::vector<Case> cases = {
        {"Escape", KEY_ESCAPE, true},
        {"P", KEY_P, true},
        {"Backspace", KEY_BACKSPACE, false},
        {"secondary", KEY_Q, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig rig;
        rig.game().start_shift();
        const int backs = rig.cues()->play_count("back");
        // One call sends the press and its release; an overlay that acted on both would pause and
        // resume at once.
        rig.key(c.key);
        EXPECT_EQ(rig.game().paused(), c.pauses);
        EXPECT_EQ(rig.cues()->play_count("back"), backs) << "pausing plays nothing";
        // Already so after Escape or P. For Backspace and Q it makes the pause that their first
        // press must not, so the second press starts from the same state in each case.
        rig.game().set_paused(true);
        rig.frame();
        rig.key(c.key);
        EXPECT_FALSE(rig.game().paused());
        EXPECT_FALSE(rig.overlay->is_visible_in_tree());
        EXPECT_EQ(rig.cues()->play_count("back"), backs + 1) << "resuming by input plays the back cue";
    }
}

TEST(PauseOverlay, EntriesResumeBeforeLeavingAndAfterEndingOrRecovering) {
    struct Case {
        const char* entry;
        bool service;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"resume", false, {"paused(false)"}},
        {"menu", false, {"paused(false)", "no session"}},
        {"end_service", true, {"shift_ended", "paused(false)"}},
        {"recover", false, {"recover", "paused(false)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        PauseRig rig({"--profile=phone", "--district=grid"});
        if (c.service) rig.use_district();
        c.service ? rig.game().start_service() : rig.game().start_shift();
        rig.game().set_paused(true);
        rig.frame();
        std::vector<std::string> events;
        // Connected after the setup's own pause, which therefore stays out of the list.
        rig.game().paused_changed.connect([&](bool p) {
            events.push_back(p ? "paused(true)" : "paused(false)");
            // Catches a menu entry that leaves before it resumes: the session would be gone here
            // and again after the press, giving "no session" twice instead of once. For
            // end_service it also requires shift() to be non-null still when the game resumes.
            if (!p && rig.game().shift() == nullptr) events.push_back("no session");
        });
        rig.game().shift_ended.connect([&](std::shared_ptr<ShiftSummary>) { events.push_back("shift_ended"); });
        rig.overlay->recover_requested.connect([&] { events.push_back("recover"); });
        rig.overlay->entry_button(c.entry)->pressed.emit();
        if (std::string(c.entry) == "menu" && rig.game().shift() == nullptr) events.push_back("no session");
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(rig.game().paused());
        EXPECT_FALSE(rig.overlay->is_paused());
    }
}

TEST(PauseOverlay, DisabledItStillShowsButItsInputAndTheFocusLossDoNothing) {
    PauseRig rig;
    rig.game().start_shift();
    rig.overlay->set_enabled(false);
    rig.key(KEY_ESCAPE);
    rig.session.tree().window_notice.emit(kv::WindowNotice::FOCUS_OUT);
    EXPECT_FALSE(rig.game().paused());

    rig.game().set_paused(true);
    // No frame runs in between: the overlay follows the game's pause at once, even while disabled.
    EXPECT_TRUE(rig.overlay->is_paused());
    rig.key(KEY_ESCAPE);
    EXPECT_TRUE(rig.game().paused()) << "its own input is off";
    rig.overlay->set_enabled(true);
    rig.key(KEY_ESCAPE);
    EXPECT_FALSE(rig.game().paused());

    // Disabling while shown hides it without resuming the game.
    rig.game().set_paused(true);
    // Unlike the pause above, which came while disabled and did show the overlay, here the switch
    // to disabled meets one already shown.
    rig.overlay->set_enabled(false);
    EXPECT_FALSE(rig.overlay->is_paused());
    EXPECT_FALSE(rig.overlay->is_visible_in_tree());
    EXPECT_TRUE(rig.game().paused());
}

TEST(PauseOverlay, LosingTheWindowFocusPausesARunningSessionOnce) {
    PauseRig rig;
    rig.session.tree().window_notice.emit(kv::WindowNotice::FOCUS_OUT);
    EXPECT_FALSE(rig.game().paused()) << "no session runs";
    rig.game().start_shift();
    int changes = 0;
    // Counts the signals, because a second FOCUS_OUT that paused again would leave the flag just
    // as true. The count is read before the resume, which is a change of its own.
    rig.game().paused_changed.connect([&](bool) { ++changes; });
    rig.session.tree().window_notice.emit(kv::WindowNotice::FOCUS_OUT);
    rig.session.tree().window_notice.emit(kv::WindowNotice::FOCUS_OUT);
    EXPECT_TRUE(rig.game().paused());
    EXPECT_TRUE(rig.overlay->is_paused());
    EXPECT_EQ(changes, 1);
    // The system's back request resumes it.
    rig.session.tree().window_notice.emit(kv::WindowNotice::GO_BACK_REQUEST);
    EXPECT_FALSE(rig.game().paused());
}

TEST(PauseOverlay, SettingsOpenAboveItAndGoWhenTheGameResumes) {
    PauseRig rig;
    // Comes before the first press, so that opening the settings builds the fake, whose go_back
    // the test calls.
    rig.session.tree().registry().register_scene(Ui::SETTINGS_SCENE,
                                                 [] { return std::make_unique<FakeSettingsScreen>(); });
    rig.game().start_shift();
    rig.game().set_paused(true);
    rig.frame();
    rig.overlay->settings_button()->pressed.emit();
    rig.overlay->settings_button()->pressed.emit();
    EXPECT_EQ(rig.session.tree().nodes_in_group("settings_screen").size(), 1u);
    rig.key(KEY_ESCAPE);
    EXPECT_TRUE(rig.game().paused()) << "Escape is left to the settings screen";
    dynamic_cast<FakeSettingsScreen*>(rig.overlay->settings_screen())->go_back();
    rig.frame();
    // The focus returns to the entry that opened the settings, not to resume as on a fresh pause.
    EXPECT_EQ(rig.focused(), "Entry_settings");

    rig.overlay->settings_button()->pressed.emit();
    ASSERT_NE(rig.overlay->settings_screen(), nullptr);
    rig.game().set_paused(false);
    rig.frame();
    EXPECT_EQ(rig.overlay->settings_screen(), nullptr);
    // A null pointer alone would not prove that the screen left the tree; the group lookup would
    // find one the overlay had merely forgotten.
    EXPECT_TRUE(rig.session.tree().nodes_in_group("settings_screen").empty());
}

} // namespace
} // namespace korvane::test
