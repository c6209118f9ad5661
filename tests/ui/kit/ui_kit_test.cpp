// The widget kit: built controls, focus chains, sound wiring, the input tests and hints.

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/v_box.h"
#include "src/core/input_setup.h"
#include "src/ui/kit/key_glyphs.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {
namespace {

// Codes stand for key positions, not printed letters: the labeler set in SetUp answers "A" for
// KEY_Q.
constexpr int KEY_E = 8, KEY_Q = 20, KEY_DOWN = 81, KEY_UP = 82, KEY_LEFT = 80, KEY_BACKSPACE = 42;
constexpr int PAD_A = 0;

// GoogleTest makes a new fixture for each test, so the tree and tokens start fresh. The input map
// and the key labeler live outside it and have to be reset by hand.
class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes bindings left by earlier tests in the same process, so that only those of
        // register_actions apply.
        kv::InputMap::instance().clear();
        InputSetup::register_actions();
        gui = tree.root()->add_new_child<kv::Gui>();
        menu = tree.root()->add_new_child<kv::VBox>("Menu");
        // Fixed answers make the key names independent of the machine's keyboard layout: code 8 is
        // "key8", and KEY_Q is "A".
        KeyGlyphs::set_key_labeler(
            [](int code) { return code == KEY_Q ? std::string("A") : std::string("key") + std::to_string(code); });
    }
    void TearDown() override {
        // Without these two resets, the fake labels and the bindings would carry over into later
        // tests.
        KeyGlyphs::set_key_labeler(nullptr);
        kv::InputMap::instance().clear();
    }
    void send(kv::InputEvent e) { tree.dispatch_input(e); }
    kv::SceneTree tree;
    // Both are plain pointers to nodes added under the tree's root; the fixture never deletes them
    // itself.
    kv::Gui* gui = nullptr;
    kv::VBox* menu = nullptr;
    // Default-constructed, not built from a brand: tests that depend on the height, a colour or
    // the profile set those fields themselves.
    Tokens tokens;
};

TEST_F(Kit, ListEntriesCarryTheirIdAndShowTheAccentBarOnlyWhileFocused) {
    tokens.reference_height = 720;
    tokens.colors["accent"] = {1, 0.5f, 0, 1};
    auto* a = static_cast<kv::Button*>(menu->add_child(UiKit::list_entry("resume", "Reprendre", tokens)));
    auto* b = static_cast<kv::Button*>(menu->add_child(UiKit::list_entry("quit", "Quitter", tokens)));
    EXPECT_EQ(a->name(), "Entry_resume");
    ASSERT_NE(a->meta_as<std::string>(UiKit::META_ENTRY_ID), nullptr);
    EXPECT_EQ(*a->meta_as<std::string>(UiKit::META_ENTRY_ID), "resume");
    EXPECT_EQ(a->alignment(), kv::HAlign::LEFT);
    EXPECT_FLOAT_EQ(a->custom_minimum_size().y, float(tokens.target_min_px()));
    auto* bar = dynamic_cast<kv::ColorRect*>(kv::Control::find(a, "AccentBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->visible());
    a->grab_focus();
    // The bar's size is read only after this layout. Its visibility needs none: when b takes the
    // focus below, the bar is hidden at once.
    gui->layout();
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(bar->color(), tokens.color("accent"));
    EXPECT_FLOAT_EQ(bar->size().x, 2.016f); // 0.0028 of 720
    EXPECT_EQ(bar->size().y, a->size().y);
    b->grab_focus();
    EXPECT_FALSE(bar->visible());
}

// The main window's tokens are built for 720 px; on a phone whose window is taller, a list
// entry still gets the touch minimum of the window it is shown in (11 % of 1080 px).
TEST_F(Kit, OnAPhoneAnEntryIsAtLeastTheTouchMinimumOfItsWindow) {
    // Deliberately taller than the reference height set next, so the two possible minimums differ.
    gui->set_size({2400, 1080});
    tokens.reference_height = 720;
    auto* entry = static_cast<kv::Button*>(menu->add_child(UiKit::list_entry("resume", "Reprendre", tokens)));
    // On PC the window's height plays no part: the result stays at the tokens' own minimum even
    // though the window is 1080 px high.
    tokens.profile_kind = UiProfile::Kind::PC;
    EXPECT_FLOAT_EQ(UiKit::target_min_px(entry, tokens), float(tokens.target_min_px()));
    tokens.profile_kind = UiProfile::Kind::PHONE;
    EXPECT_FLOAT_EQ(float(tokens.target_min_px()), 0.11f * 720.f);
    // 0.11 * 1080 = 118.8, given as the whole pixel 119, whereas the tokens' own 79.2 stays
    // unrounded.
    EXPECT_FLOAT_EQ(UiKit::target_min_px(entry, tokens), 119.f);
    UiKit::size_list_entry(entry, tokens);
    EXPECT_FLOAT_EQ(entry->custom_minimum_size().y, 119.f);
    // Without a control there is no window to measure, so the tokens' value is used even on a
    // phone.
    EXPECT_FLOAT_EQ(UiKit::target_min_px(nullptr, tokens), float(tokens.target_min_px()));
}

TEST_F(Kit, ListFocusNeverLeavesTheListByArrows) {
    std::vector<kv::Button*> buttons;
    for (const char* t : {"Un", "Deux", "Trois"})
        buttons.push_back(static_cast<kv::Button*>(menu->add_child(UiKit::button(t))));
    auto* outside = tree.root()->add_new_child<kv::Button>("Outside", "x");
    // Stands beside the list, where a sideways arrow could reach it if the list's focus were not
    // wired.
    outside->set_position({600, 0});
    UiKit::wire_list_focus(buttons);
    tree.process_frame(0.016, 0.016);
    buttons[0]->grab_focus();
    // Starting from the first button, Up stays at 0, three Downs give 1, 2 and 2 again since the
    // list does not wrap, both sideways keys stay at 2, and the last Up returns to 1.
    struct Step {
        int key;
        int expect;
    } steps[] = {{KEY_UP, 0}, {KEY_DOWN, 1}, {KEY_DOWN, 2}, {KEY_DOWN, 2}, {79, 2}, {KEY_LEFT, 2}, {KEY_UP, 1}};
    for (const Step& s : steps) {
        send(kv::InputEvent::key(s.key, true));
        // The release makes each repeated Down a press of its own.
        send(kv::InputEvent::key(s.key, false));
        EXPECT_EQ(gui->focus_owner(), buttons[size_t(s.expect)]) << s.key;
    }
}

TEST_F(Kit, SoundsAreWiredOncePerControlHoweverOftenAsked) {
    auto* b = static_cast<kv::Button*>(menu->add_child(UiKit::button("Un")));
    // Counted first, so the check measures only what wire_sounds adds.
    size_t before = b->pressed.connection_count();
    UiKit::wire_sounds(menu);
    UiKit::wire_sounds(menu); // a rebuild asks again
    EXPECT_EQ(b->pressed.connection_count(), before + 1);
    // This mark on the control is what lets a later pass skip it.
    EXPECT_TRUE(b->has_meta(UiKit::META_SOUNDS_WIRED));
    auto* late = static_cast<kv::Button*>(menu->add_child(UiKit::button("Deux")));
    // Walks the whole menu again: the new button gets no press connection, and the one already
    // wired keeps exactly one.
    UiKit::wire_sounds(menu, false); // without the press cue
    EXPECT_EQ(late->pressed.connection_count(), 0u);
    EXPECT_EQ(b->pressed.connection_count(), before + 1);
}

TEST_F(Kit, BuildersGiveTheAskedShapes) {
    auto l = UiKit::label("Akwa", "LABEL_TITLE", kv::HAlign::CENTER, true);
    EXPECT_EQ(l->theme_type_variation(), "LABEL_TITLE");
    EXPECT_EQ(l->vertical_alignment(), kv::VAlign::CENTER);
    EXPECT_TRUE(l->wrap());
    // Labels let the pointer through, while the button below stops it; a label that stopped it
    // could block clicks on a control underneath.
    EXPECT_EQ(l->mouse_filter, kv::MouseFilter::IGNORE);
    auto bar = UiKit::bar(true);
    EXPECT_EQ(bar->theme_type_variation(), "BAR_URGENT");
    EXPECT_EQ(bar->value(), 1.0);
    EXPECT_EQ(UiKit::bar(false)->theme_type_variation(), "BAR_THIN");
    EXPECT_EQ(UiKit::button("x", "BUTTON_PRIMARY")->mouse_filter, kv::MouseFilter::STOP);
    auto sp = UiKit::spacer(10, 4, true);
    EXPECT_EQ(sp->combined_minimum_size(), glm::vec2(10, 4));
    EXPECT_EQ(sp->h_size_flags(), kv::SIZE_EXPAND_FILL);
    struct Case {
        const char* name;
        const char* shown;
    } avatars[] = {{"", " "}, {"amina", "A"}, {"\u00e9tienne", "\u00c9"}, {"Kofi", "K"}};
    for (const Case& c : avatars) {
        auto av = UiKit::avatar(c.name);
        EXPECT_EQ(av->theme_type_variation(), "PANEL_RAISED");
        EXPECT_EQ(av->combined_minimum_size(), glm::vec2(52, 52));
        auto* text = dynamic_cast<kv::Label*>(av->child(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.shown) << c.name;
        EXPECT_EQ(text->theme_type_variation(), "LABEL_BODY");
    }
}

TEST_F(Kit, BackAndAcceptTestsAndHints) {
    kv::InputEvent back = kv::InputEvent::key(KEY_BACKSPACE, true);
    EXPECT_TRUE(UiKit::is_back_event(back));
    // Holding the key down must not count as going back again and again, so repeats are refused,
    // as is the release further down.
    back.echo = true;
    EXPECT_FALSE(UiKit::is_back_event(back));
    EXPECT_TRUE(UiKit::is_back_event(kv::InputEvent::key(KEY_Q, true))); // "secondary"
    EXPECT_TRUE(UiKit::is_back_event(kv::InputEvent::key(41, true)));    // Escape: pause and ui_cancel
    EXPECT_FALSE(UiKit::is_back_event(kv::InputEvent::key(KEY_Q, false)));
    EXPECT_FALSE(UiKit::is_back_event(kv::InputEvent::key(KEY_E, true)));

    auto* scope = tree.root()->add_new_child<kv::VBox>("Card");
    auto* inside = static_cast<kv::Button*>(scope->add_child(UiKit::button("Accepter")));
    auto* other = static_cast<kv::Button*>(menu->add_child(UiKit::button("Autre")));
    int presses = 0;
    inside->pressed.connect([&] { presses++; });
    // Toggle mode makes a flipped state visible, so the check below can tell a direct press signal
    // from an ordinary click.
    inside->set_toggle_mode(true);
    tree.process_frame(0.016, 0.016);
    inside->grab_focus();
    kv::InputEvent accept = kv::InputEvent::key(KEY_E, true);
    // Needs a press of the accept key, the focus inside scope and an enabled control. The refusals
    // below break one of these conditions at a time.
    EXPECT_TRUE(UiKit::accept_presses_focus(accept, scope));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(inside->is_pressed()); // pressed directly: a toggle is not flipped
    EXPECT_FALSE(UiKit::accept_presses_focus(kv::InputEvent::key(KEY_Q, true), scope));
    other->grab_focus();
    EXPECT_FALSE(UiKit::accept_presses_focus(accept, scope)); // focus outside the scope
    // Focus goes back inside the scope first, so that being disabled is the only reason left to
    // refuse.
    inside->grab_focus();
    inside->set_disabled(true);
    EXPECT_FALSE(UiKit::accept_presses_focus(accept, scope));
    // Still one: the refused calls must not only return false but also emit no press.
    EXPECT_EQ(presses, 1);

    EXPECT_EQ(UiKit::key_glyph("no_such_action"), "");
    EXPECT_EQ(UiKit::key_glyph("accept_ride"), "key8");
    // The second argument asks for the gamepad's name. This "A" comes from the pad button, not
    // from the labeler, which gives the same letter for KEY_Q below.
    EXPECT_EQ(UiKit::key_glyph("accept_ride", true), "A");
    EXPECT_EQ(UiKit::key_glyph("secondary"), "A"); // the labeler's AZERTY answer for the Q key
    EXPECT_EQ(UiKit::hint_text("Accepter", "accept_ride", true), "Accepter [A]");
    // With no event left the action has no glyph, and the hint drops its brackets instead of
    // showing an empty pair.
    kv::InputMap::instance().action_erase_events("camera");
    EXPECT_EQ(UiKit::hint_text("Vue", "camera"), "Vue");
    (void)PAD_A;
}

} // namespace
} // namespace korvane
