// The main menu: what each world lists and focuses, the quick list, the order of the start
// signals, registry changes, settings, quitting and the back inputs.

#include "src/ui/menus/main_menu.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {
namespace {

// A menu on the rig, with every start signal and session start recorded in order.
struct MenuRig : ScreenRig {
    // By default the menu runs on the pc profile in the grid world. The signals are connected
    // after the first frame, and the lambdas hold this rig's address, so a rig must stay where it
    // was built.
    explicit MenuRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"},
                     kv::Platform* platform = nullptr)
        : ScreenRig(std::move(args), platform) {
        menu = add_screen<MainMenu>(MainMenu::SCENE_PATH);
        frame();
        // All the signals write into one list, which makes the order between the menu's signals
        // and the game's visible to a test.
        menu->service_requested.connect([this] { starts.push_back("service_requested"); });
        menu->free_requested.connect([this] { starts.push_back("free_requested"); });
        menu->start_requested().connect([this] { starts.push_back("start_requested"); });
        // The mode is read while the signal is being sent. A shift is recorded with its mode, any
        // other session as plain "shift_started".
        game().shift_started.connect([this](int64_t) {
            starts.push_back(game().mode() == GameState::Mode::SHIFT ? "shift_started(SHIFT)" : "shift_started");
        });
    }
    // The texts as the player reads them, in the order of the menu's buttons and for the list now
    // showing, main or quick.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [id, button] : menu->entry_buttons())
            out.push_back(plain(button->text()));
        return out;
    }
    // The interface is cast down to the concrete registry and dereferenced at once, so this needs
    // a Ui whose menu entries really are a MenuEntries.
    MenuEntries& registry() { return *dynamic_cast<MenuEntries*>(ui->menu_entries.get()); }

    // Not owned here: the screen belongs to the tree.
    MainMenu* menu = nullptr;
    // Grows over the life of the rig and is not cleared between activations.
    std::vector<std::string> starts;
};

TEST(MainMenu, EachWorldListsItsEntriesInOrderAndFocusesTheFirst) {
    struct Case {
        const char* district;
        bool mobile;
        std::vector<std::string> texts;
        const char* focus;
        bool credits;
    };
    // The grid world has a single start entry and no credits. The district has the quick list and
    // free driving, and on a mobile platform it loses the quit entry.
    const std::vector<Case> cases = {
        {"grid", false, {"Commencer le service", "Paramètres", "Quitter"}, "Entry_start", false},
        {"douala_b", false, {"Partie rapide", "Mode libre", "Paramètres", "Quitter"}, "Entry_quick", true},
        {"douala_b", true, {"Partie rapide", "Mode libre", "Paramètres"}, "Entry_quick", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.district) + (c.mobile ? " mobile" : ""));
        // Declared before the rig and so destroyed after it: the rig is given a pointer to this
        // platform.
        MobilePlatform mobile;
        MenuRig rig({"--profile=pc", std::string("--district=") + c.district}, c.mobile ? &mobile : nullptr);
        EXPECT_EQ(rig.texts(), c.texts);
        EXPECT_EQ(rig.focused(), c.focus);
        EXPECT_EQ(rig.menu->credits_label() != nullptr, c.credits);
        EXPECT_FALSE(rig.menu->in_quick_list());
    }
}

TEST(MainMenu, EachEntryAnnouncesItsStartBeforeTheSessionBegins) {
    struct Case {
        const char* district;
        std::vector<std::string> path; // entries activated in turn
        std::vector<std::string> starts;
    };
    // Requests for service or free driving come first, then the general start signal, then the
    // session. A shift has no signal of its own, so its list begins with start_requested.
    const std::vector<Case> cases = {
        {"grid", {"start"}, {"start_requested", "shift_started(SHIFT)"}},
        {"douala_b", {"quick", "shift"}, {"start_requested", "shift_started(SHIFT)"}},
        // Without a district world loaded the session falls back to a shift, after the signals.
        {"douala_b", {"quick", "service"}, {"service_requested", "start_requested", "shift_started(SHIFT)"}},
        {"douala_b", {"free"}, {"free_requested", "start_requested", "shift_started(SHIFT)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        MenuRig rig({"--profile=pc", std::string("--district=") + c.district});
        kv::LogCapture log(false);
        // Every step of the path must be accepted, as the inner entries exist only once "quick"
        // has opened its list.
        for (const std::string& id : c.path)
            EXPECT_TRUE(rig.menu->activate_entry(id)) << id;
        // A second press before the menu is freed starts nothing more.
        EXPECT_FALSE(rig.menu->activate_entry(c.path.back()));
        // The whole list is compared, so a signal too many fails as surely as one out of order.
        EXPECT_EQ(rig.starts, c.starts);
    }
}

TEST(MainMenu, TheQuickListOpensOnServiceAndClosesBackOnQuick) {
    MenuRig rig({"--profile=pc", "--district=douala_b"});
    // Enter acts on the focused entry, which is "quick" when the menu has just opened.
    rig.key(KEY_ENTER);
    EXPECT_TRUE(rig.menu->in_quick_list());
    EXPECT_EQ(rig.texts(), (std::vector<std::string>{"Service", "Shift 3 min", "Retour"}));
    EXPECT_EQ(rig.focused(), "Entry_service");
    // "free" belongs to the main list. An entry is looked for in the list on screen, so its id
    // alone is not enough.
    EXPECT_FALSE(rig.menu->activate_entry("free")) << "not in the list now showing";

    // Escape, Backspace and the "secondary" action close it silently; "Retour" and the
    // system's back request with the back cue.
    struct Way {
        const char* name;
        // Takes the rig as a parameter, so the same five ways can be run one after another on one
        // menu.
        std::function<void(MenuRig&)> close;
        bool cue;
    };
    const std::vector<Way> ways = {
        {"escape", [](MenuRig& r) { r.key(KEY_ESCAPE); }, false},
        {"backspace", [](MenuRig& r) { r.key(KEY_BACKSPACE); }, false},
        {"secondary", [](MenuRig& r) { r.key(KEY_Q); }, false},
        {"retour", [](MenuRig& r) { r.menu->back_button()->pressed.emit(); }, true},
        {"system back", [](MenuRig& r) { EXPECT_TRUE(r.ui->handle_back()); }, true},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // The first way closes the list that Enter opened above; the later ones find it closed and
        // open it again.
        if (!rig.menu->in_quick_list()) rig.menu->activate_entry("quick");
        rig.frame();
        // The play count runs on over all the ways, so each way is judged by the difference: 1
        // with the cue, 0 without.
        const int backs = rig.cues()->play_count("back");
        w.close(rig);
        rig.frame();
        EXPECT_FALSE(rig.menu->in_quick_list());
        EXPECT_EQ(rig.focused(), "Entry_quick");
        EXPECT_EQ(rig.cues()->play_count("back") - backs, w.cue ? 1 : 0);
    }
    // False hands the back request on: with no list left to close, the menu has no use for it.
    EXPECT_FALSE(rig.ui->handle_back()) << "the main list leaves the back request alone";
}

TEST(MainMenu, RegisteredEntriesSortByOrderThenIdAndKeepTheFocus) {
    MenuRig rig({"--profile=pc", "--district=douala_b"});
    // The focus is moved off the first entry, since a rebuilt menu focuses its first entry anyway
    // and a lost focus would go unnoticed.
    rig.key(KEY_DOWN);
    ASSERT_EQ(rig.focused(), "Entry_free");
    int runs = 0;
    // Both new entries have order 100, the same as "quick", so the id decides among the three:
    // alpha, quick, zeta.
    EXPECT_TRUE(rig.registry().register_entry("zeta", "menu.settings", 100, [&] { ++runs; }));
    EXPECT_TRUE(rig.registry().register_entry("alpha", "menu.settings", 100));
    // A taken id is refused even with another text and order, and the first registration stands.
    // An empty id is refused as well.
    EXPECT_FALSE(rig.registry().register_entry("alpha", "menu.quit", 5)) << "taken";
    EXPECT_FALSE(rig.registry().register_entry("", "menu.quit", 5)) << "empty";
    rig.frame();
    std::vector<std::string> ids;
    for (const auto& [id, button] : rig.menu->entry_buttons())
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"alpha", "quick", "zeta", "free", "settings", "quit"}));
    // The focus goes with the entry and not with the position: "free" moved from second place to
    // fourth.
    EXPECT_EQ(rig.focused(), "Entry_free");

    // A handler runs once and the menu does nothing more.
    EXPECT_TRUE(rig.menu->activate_entry("zeta"));
    // With a handler of its own the entry is done once the handler has run: no list opens and no
    // start signal is sent.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(rig.menu->in_quick_list());
    EXPECT_TRUE(rig.starts.empty());

    // A hidden entry cannot be activated; a value already set changes nothing.
    bool shown = true;
    // The last argument is a condition asked again at activation. It was true at registration and
    // false afterwards, and the later answer counts.
    rig.registry().register_entry("maybe", "menu.quit", 150, {}, [&] { return shown; });
    shown = false;
    EXPECT_FALSE(rig.registry().activate("maybe"));
    // Counted from here on, so the registrations above are left out. Setting the world it already
    // has sends nothing, and of the two removals just the first, which finds its entry, sends a
    // change.
    int changes = 0;
    rig.registry().changed.connect([&] { ++changes; });
    rig.registry().set_grid_world(false);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(rig.registry().unregister("zeta"));
    EXPECT_FALSE(rig.registry().unregister("zeta"));
    EXPECT_EQ(changes, 1);
}

TEST(MainMenu, SettingsOpenOnceAndGiveTheFocusBackWhenClosed) {
    MenuRig rig;
    rig.session.tree().registry().register_scene(Ui::SETTINGS_SCENE,
                                                 [] { return std::make_unique<FakeSettingsScreen>(); });
    EXPECT_TRUE(rig.menu->activate_entry("settings"));
    // The second activation is accepted too, yet the group still holds one screen: an open screen
    // is not opened twice.
    EXPECT_TRUE(rig.menu->activate_entry("settings"));
    EXPECT_EQ(rig.session.tree().nodes_in_group("settings_screen").size(), 1u);
    auto* screen = dynamic_cast<FakeSettingsScreen*>(rig.menu->settings_screen());
    ASSERT_NE(screen, nullptr);
    rig.key(KEY_ESCAPE); // left to the settings screen
    // Escape must not close the screen over the menu's head; that happens when the screen itself
    // goes back.
    EXPECT_NE(rig.menu->settings_screen(), nullptr);
    screen->go_back();
    // The frame lets the closing finish before the menu's pointer and the focus are read.
    rig.frame();
    EXPECT_EQ(rig.menu->settings_screen(), nullptr);
    EXPECT_EQ(rig.focused(), "Entry_settings");
}

// No scene is registered here, so opening fails. The entry still counts as activated, and the
// warning is the one sign of the failure.
TEST(MainMenu, WithoutASettingsScreenTheEntryWarnsAndTheMenuStays) {
    MenuRig rig;
    // Capturing starts before the activation, or the warning would be missed.
    kv::LogCapture log(false);
    EXPECT_TRUE(rig.menu->activate_entry("settings"));
    EXPECT_EQ(rig.menu->settings_screen(), nullptr);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "MainMenu: the settings screen is not available"));
}

TEST(MainMenu, QuitEndsTheGameWithCodeZeroUnlessTheMenuKeepsTheTree) {
    MenuRig rig;
    int asked = 0;
    rig.menu->quit_requested.connect([&] { ++asked; });
    // With the flag off, the menu announces the wish to quit and leaves the tree running, so
    // whoever listens can decide.
    rig.menu->quits_tree = false;
    EXPECT_TRUE(rig.menu->activate_entry("quit"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(rig.session.tree().quit_requested());
    rig.menu->quits_tree = true;
    // The same entry works a second time: unlike a start, a quit request does not shut the menu to
    // further presses.
    EXPECT_TRUE(rig.menu->activate_entry("quit"));
    EXPECT_TRUE(rig.session.tree().quit_requested());
    EXPECT_EQ(rig.session.tree().exit_code(), 0);
}

TEST(MainMenu, ThePointerMovesTheFocusToTheEntryUnderIt) {
    MenuRig rig({"--profile=pc", "--district=douala_b"});
    // Positions must be laid out before a button's rectangle is read.
    rig.gui->layout();
    const kv::Rect2 r = rig.menu->entry_button("settings")->global_rect();
    // A point 5 px inside the left edge and halfway down, well within the entry.
    rig.send(kv::InputEvent::mouse_motion(r.position.x + 5.f, r.position.y + r.size.y * 0.5f, 0.f, 0.f));
    EXPECT_EQ(rig.focused(), "Entry_settings");
    rig.send(kv::InputEvent::mouse_motion(1200.f, 700.f, 0.f, 0.f));
    EXPECT_EQ(rig.focused(), "Entry_settings") << "away from the entries the focus stays";
}

// Squeezing follows from the height: at 260 px the column has no room for every description, and
// just the focused entry, "quick", keeps its own.
TEST(MainMenu, ASqueezedColumnShowsOnlyTheFocusedDescription) {
    MenuRig rig({"--profile=pc", "--district=douala_b"});
    EXPECT_FALSE(rig.menu->is_squeezed());
    rig.gui->set_size({1280.f, 260.f});
    rig.frame();
    // The layout between the two frames applies the new size, and the second frame lets the menu
    // answer to it.
    rig.gui->layout();
    rig.frame();
    EXPECT_TRUE(rig.menu->is_squeezed());
    EXPECT_TRUE(rig.menu->entry_descriptions().at("quick")->is_visible_in_tree());
    EXPECT_FALSE(rig.menu->entry_descriptions().at("free")->is_visible_in_tree());
}

TEST(MainMenu, OnThePhoneProfileOnlyTheFocusedEntrysDescriptionShows) {
    {
        MenuRig rig({"--profile=phone", "--district=douala_b"});
        // Held by reference and read again after the key press, so the checks see the labels as
        // they are then.
        const auto& desc = rig.menu->entry_descriptions();
        // Two entries have a description, "quick" and "free". The size is asserted first, as at()
        // throws on a missing id.
        ASSERT_EQ(desc.size(), 2u);
        EXPECT_TRUE(desc.at("quick")->is_visible_in_tree());
        EXPECT_FALSE(desc.at("free")->is_visible_in_tree());
        rig.key(KEY_DOWN);
        EXPECT_FALSE(desc.at("quick")->is_visible_in_tree());
        EXPECT_TRUE(desc.at("free")->is_visible_in_tree());
    }
    MenuRig pc({"--profile=pc", "--district=douala_b"});
    // On the pc profile there is room, so each description shows whatever the focus.
    for (const auto& [id, label] : pc.menu->entry_descriptions())
        EXPECT_TRUE(label->is_visible_in_tree()) << id;
}

// On the phone a press moves the focus, and with it the one description shown: the entry
// pressed must not slide away from under the finger before the release.
TEST(MainMenu, OnThePhoneProfileAPressedEntryActivatesThoughTheFocusMovesTheDescriptions) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        MenuRig rig({"--profile=phone", "--district=douala_b"});
        // With the district in use the free session really starts, so its record below is the
        // plain "shift_started" and not the fallback to a shift.
        rig.use_district();
        // Laid out anew at each call, since entries move when a description appears or goes. An
        // unknown id gives a point off the screen, so the tap misses and the checks after it fail.
        auto centre = [&](const std::string& id) {
            rig.gui->layout();
            kv::Button* b = rig.menu->entry_button(id);
            return b != nullptr ? b->global_rect().center() : glm::vec2(-1.f);
        };
        // Sends one press or release, by finger or by mouse button, at the same point for both, so
        // each step is tried with both kinds of input.
        auto point = [&](glm::vec2 at, bool pressed) {
            rig.session.tree().dispatch_input(touch ? kv::InputEvent::touch(0, pressed, at.x, at.y)
                                                    : kv::InputEvent::mouse_button(1, pressed, at.x, at.y));
        };
        // Pressed and let go at the same point, as a finger does.
        auto tap = [&](const std::string& id) {
            // The point is worked out once, before the press. Asking again for the release would
            // follow an entry that had slid away and hide the very fault this test looks for.
            const glm::vec2 at = centre(id);
            point(at, true);
            point(at, false);
            rig.frame();
        };
        tap("quick");
        ASSERT_TRUE(rig.menu->in_quick_list());
        tap(MainMenu::BACK_ID); // the focus leaves « Service » and its description
        ASSERT_FALSE(rig.menu->in_quick_list());
        rig.frame();

        // Held down, the descriptions keep still; once let go they follow the focus.
        const auto& desc = rig.menu->entry_descriptions();
        const glm::vec2 at = centre("free");
        // The press has moved the focus to "free", but its description must wait. If it appeared
        // now and that of "quick" went, "free" would shift under the finger.
        point(at, true);
        EXPECT_TRUE(desc.at("quick")->is_visible_in_tree());
        EXPECT_FALSE(desc.at("free")->is_visible_in_tree());
        point(at, false);
        rig.frame();
        // The release still lands on "free", and one tap gives exactly one start.
        EXPECT_EQ(rig.starts, (std::vector<std::string>{"free_requested", "start_requested", "shift_started"}));
    }
}

} // namespace
} // namespace korvane::test
