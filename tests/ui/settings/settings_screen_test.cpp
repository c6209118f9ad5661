// The settings screen over the game's registry and store: its pages and rows, the focus
// grid, a rebinding made with keys alone, the licence view and the back chain, rebuilding
// at a new text size, closing, and the menu and pause overlay reaching it.

#include "src/ui/settings/settings_screen.h"

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_page.h"
#include "src/ui/settings/settings_registry.h"
#include "src/ui/settings/settings_rows.h"
#include "tests/ui/settings/settings_rig.h"

namespace korvane::test {
namespace {

// Names of the rows in view, from top to bottom, so that a comparison checks their order as well
// as their presence.
std::vector<std::string> row_names(const SettingsScreen& s) {
    std::vector<std::string> out;
    for (const auto& c : s.rows->children())
        out.push_back(c->name());
    return out;
}

// Visible texts of the page buttons in list order, for comparing with the translated page titles.
std::vector<std::string> page_texts(const SettingsScreen& s) {
    std::vector<std::string> out;
    for (const auto& [id, b] : s.page_buttons)
        out.push_back(b->text());
    return out;
}

// First focusable control of a row, counted from 0. The groups are asked for again on each call,
// so the answer follows a page that has been refilled. An index past the last row throws, and an
// empty group is not expected.
kv::Control* first_of(const SettingsScreen& s, size_t row) { return s.focus_groups().at(row).front(); }

TEST(SettingsScreen, TheControlsPageListsEveryBindingThenTheTouchRows) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("controls");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "SettingsScreen");
    EXPECT_EQ(s->layer(), 60);
    EXPECT_EQ(rig.session.tree().first_node_in_group("settings_screen"), s);
    EXPECT_EQ(page_texts(*s), (std::vector<std::string>{"Image", "Son", "Commandes", "À propos"}));
    // Exactly one button may look pressed: the comparison is true for "controls" and false for the
    // other pages.
    for (const auto& [id, b] : s->page_buttons)
        EXPECT_EQ(b->is_pressed(), id == "controls") << id;
    std::vector<std::string> expected;
    for (const char* action : Keybindings::LISTED)
        expected.push_back(std::string("Row_") + action);
    std::vector<std::string> names = row_names(*s);
    // Asserted before any row is picked by number: 14 bindings at 0 to 13, then the reset action,
    // a toggle, two sliders and the steering options at 14 to 18. The list is then cut to 14 for
    // the comparison with LISTED.
    ASSERT_EQ(names.size(), 19u);
    names.resize(14);
    EXPECT_EQ(names, expected);
    const auto& rows = s->rows->children();
    auto* reset = dynamic_cast<SettingsRows::ActionRow*>(rows[14].get());
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->button->text(), "Rétablir");
    EXPECT_NE(dynamic_cast<SettingsRows::ToggleRow*>(rows[15].get()), nullptr);
    EXPECT_NE(dynamic_cast<SettingsRows::SliderRow*>(rows[16].get()), nullptr);
    EXPECT_NE(dynamic_cast<SettingsRows::SliderRow*>(rows[17].get()), nullptr);
    EXPECT_NE(dynamic_cast<SettingsRows::OptionsRow*>(rows[18].get()), nullptr);
    EXPECT_EQ(static_cast<SettingsRows::RowBase*>(rows[18].get())->entry.key, "touch/steering");
    EXPECT_EQ(rig.focused(), "PageButton3"); // the current page's button
}

TEST(SettingsScreen, TheFocusGridLinksPagesRowsAndBack) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("image");
    kv::Button* image = s->page_button("image");
    ASSERT_EQ(rig.focus(), image);
    // Index of the last row that takes the focus, which is also the number of Down presses from
    // the first row to it.
    const size_t last = s->focus_groups().size() - 1;

    rig.key(SC_RIGHT); // into the first row: the preset's chosen option
    EXPECT_EQ(rig.focus(), first_of(*s, 0));
    EXPECT_EQ(rig.focused(), "Option_auto");
    rig.key(SC_RIGHT);
    EXPECT_EQ(rig.focused(), "Option_normal");
    rig.key(SC_UP); // above the first row: the current page
    EXPECT_EQ(rig.focus(), image);
    rig.key(SC_RIGHT);
    rig.key(SC_LEFT); // left of a row's first control: the current page
    EXPECT_EQ(rig.focus(), image);
    rig.key(SC_RIGHT);
    // Starting on row 0, pressing Down "last" times ends exactly on the last row; a row that
    // swallowed a press or was skipped would show up here.
    rig.key(SC_DOWN, int(last));
    EXPECT_EQ(rig.focus(), first_of(*s, last));
    rig.key(SC_DOWN); // below the last row: back
    EXPECT_EQ(rig.focus(), s->back_button);
    // Up from the back button goes to the last page button and not to the last row, although Down
    // from that row led here. The back button belongs to the page list's column.
    rig.key(SC_UP);
    EXPECT_EQ(rig.focus(), s->page_buttons.back().second);
    rig.key(SC_DOWN);
    EXPECT_EQ(rig.focus(), s->back_button);

    // Down the page list; from any page button right enters that page's first row.
    s->page_button("sound")->grab_focus();
    rig.frame();
    rig.key(SC_RIGHT);
    EXPECT_EQ(rig.focus(), first_of(*s, 0));
    EXPECT_EQ(s->current_page_id, "image");
    // Pressing the current page again keeps it pressed and its rows.
    kv::Node* first_row = s->rows->children().front().get();
    image->grab_focus();
    rig.key(SC_RETURN);
    EXPECT_TRUE(image->is_pressed());
    EXPECT_EQ(s->rows->children().front().get(), first_row);
    // One step down from "image" is "sound", and this time Return switches the page and releases
    // the old button.
    rig.key(SC_DOWN);
    rig.key(SC_RETURN);
    EXPECT_EQ(s->current_page_id, "sound");
    EXPECT_FALSE(image->is_pressed());
}

TEST(SettingsScreen, KeysAloneRebindTheHornAndKeybindingsReportsIt) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("controls");
    rig.key(SC_RIGHT);
    // Five steps from the first row, index 0, lead to index 5, the horn, following the order in
    // the note beside this line.
    rig.key(SC_DOWN, 5); // accelerate, brake, steer_left, steer_right, handbrake, horn
    EXPECT_EQ(rig.focused(), "Slot_key");
    // The slot button sits three levels below its row, so this chain checks which row has the
    // focus. A change to the row's inner layout needs a change here too.
    EXPECT_EQ(rig.focus()->parent()->parent()->parent()->name(), "Row_horn");
    rig.key(SC_RETURN);
    ASSERT_NE(SettingsRows::BindingsRow::waiting_row(), nullptr);
    // No other action holds J, so it is bound at once, without the swap question.
    rig.key(SC_J);
    EXPECT_EQ(SettingsRows::BindingsRow::waiting_row(), nullptr);
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_J);
    // The new key has to reach three places: the Keybindings lookup, the store under
    // "controls/horn.key" as an integer scancode, and the input map that turns events into
    // actions.
    EXPECT_EQ(rig.store().get_value("controls/horn.key"), SettingValue(int64_t(SC_J)));
    kv::InputMap& map = kv::InputMap::instance();
    EXPECT_TRUE(map.event_is_action_pressed(kv::InputEvent::key(SC_J, true), "horn"));
    // The old key must stop working as well; adding J without removing H would leave two keys on
    // the horn.
    EXPECT_FALSE(map.event_is_action_pressed(kv::InputEvent::key(SC_H, true), "horn"));

    // Escape while waiting cancels the wait and leaves the screen open.
    rig.key(SC_RETURN);
    rig.key(SC_ESCAPE);
    EXPECT_FALSE(s->is_closed());
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_J);
    // "Rétablir", pressed twice, restores the defaults.
    auto* reset = dynamic_cast<SettingsRows::ActionRow*>(s->rows->children()[14].get());
    reset->button->grab_focus();
    rig.frame();
    // The first press arms the reset and changes nothing, so the horn still has J. The second
    // confirms and brings back H. E works here as an accept key, just as Return does above.
    rig.key(SC_E);
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_J);
    rig.key(SC_E);
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_H);
}

TEST(SettingsScreen, TheLicenceViewClosesFirstThenTheScreenOnce) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("about");
    // The screen stays in the tree after closing, so its state and its signal count can still be
    // read further down.
    s->free_on_close = false;
    int closed = 0;
    s->closed().connect([&] { ++closed; });
    kv::Button* licence = nullptr;
    // The licence button is looked for by row type instead of by position. The last action row on
    // the page is the one kept, and its text is checked below to make sure it is the right one.
    for (const auto& row : s->rows->children())
        if (auto* a = dynamic_cast<SettingsRows::ActionRow*>(row.get())) licence = a->button;
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->text(), "Texte de la licence");
    licence->grab_focus();
    rig.key(SC_RETURN);
    ASSERT_TRUE(s->is_text_view_open());
    EXPECT_EQ(rig.focus(), s->text_back_button);
    EXPECT_EQ(s->text_title_label->text(), "Texte de la licence");
    EXPECT_NE(s->text_label->text().find("SIL Open Font License"), std::string::npos);
    EXPECT_NE(s->text_label->text().find("OpenStreetMap"), std::string::npos);
    EXPECT_FALSE(s->scroll->visible());
    rig.key(SC_DOWN); // the text scrolls; the focus stays on "Retour"
    EXPECT_GT(s->text_scroll->scroll(), 0.f);
    EXPECT_EQ(rig.focus(), s->text_back_button);

    // Back works one level at a time. The first step leaves the text view and returns the focus to
    // the button that opened it; the closed signal has not fired yet.
    rig.key(SC_ESCAPE);
    EXPECT_FALSE(s->is_text_view_open());
    EXPECT_EQ(rig.focus(), licence);
    EXPECT_EQ(closed, 0);
    // With no text view open, the next back key closes the screen itself. Backspace and Escape
    // both serve for this.
    rig.key(SC_BACKSPACE);
    EXPECT_TRUE(s->is_closed());
    EXPECT_FALSE(s->visible());
    EXPECT_EQ(closed, 1);
    // Closing again is harmless: go_back() still answers true, and the signal count stays at 1, so
    // a listener never handles the same closing twice.
    s->close();
    EXPECT_TRUE(s->go_back());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(s->is_inside_tree()); // kept: free_on_close is off
    EXPECT_EQ(SettingsScreen::licence_text().empty(), false);
}

TEST(SettingsScreen, ALargerTextRebuildsTheScreenAndKeepsTheFocusedRow) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("image");
    kv::Button* old_page = s->page_button("image");
    // The font size is copied as a number now because the rebuild replaces the label it comes
    // from.
    const int body_before = static_cast<kv::Label*>(kv::Control::find(s->rows, "**/Name"))->font_size();
    rig.key(SC_RIGHT);
    // Rows on this page start with the preset and the interface scale, so two steps down reach the
    // text size at index 2.
    rig.key(SC_DOWN, 2); // the text size row
    ASSERT_EQ(rig.focused(), "Option_normal");
    kv::Control* old_first = rig.focus();
    rig.key(SC_RIGHT);
    rig.key(SC_RETURN); // "Grand"
    EXPECT_EQ(rig.store().get_value("image/text_size"), SettingValue(std::string("grand")));
    EXPECT_NE(s->page_button("image"), old_page);
    EXPECT_GT(static_cast<kv::Label*>(kv::Control::find(s->rows, "**/Name"))->font_size(), body_before);
    // After the rebuild the focus is found again by row, not by control: it lands on the first
    // option, "normal", although "grand" is what was pressed and stored. The address check
    // confirms that this is a new button.
    EXPECT_EQ(rig.focus(), first_of(*s, 2));
    EXPECT_NE(rig.focus(), old_first);
    EXPECT_EQ(rig.focused(), "Option_normal");

    // Reduced motion rebuilds nothing.
    kv::Node* first_row = s->rows->children().front().get();
    // Another key of the same "image" group changes. The first row is the same object afterwards,
    // so a rebuild depends on the key and not on the group.
    rig.store().set_value("image/reduced_motion", true);
    rig.frame();
    EXPECT_EQ(s->rows->children().front().get(), first_row);
}

TEST(SettingsScreen, RegistryChangesRefillThePagesAndKeepTheShownOne) {
    SettingsRig rig;
    SettingsScreen* s = rig.open("sound");
    // An unknown page id is refused and the page in view stays as it was.
    EXPECT_FALSE(s->open_page("nope"));
    EXPECT_EQ(s->current_page_id, "sound");
    EXPECT_FALSE(s->open_career_page(std::string("sound"))); // a device page
    SettingsRegistry* registry = static_cast<UiSettings&>(*rig.ui->settings).registry();
    // The order value 250 puts the new page between "sound" and "controls", hence index 2 in the
    // button list below.
    auto extra = SettingsPage::make("extra", "settings.page.extra", 250);
    extra->entries.push_back(SettingsEntry::toggle("extra/on", "x", false));
    ASSERT_TRUE(registry->register_page(extra));
    // The refill is looked at one frame after registration. Buttons are then looked up again by
    // id, as old pointers may not survive it.
    rig.frame();
    EXPECT_EQ(s->page_buttons.size(), 5u);
    EXPECT_EQ(s->page_buttons[2].first, "extra");
    EXPECT_EQ(s->current_page_id, "sound");
    EXPECT_TRUE(s->page_button("sound")->is_pressed());
    EXPECT_EQ(s->focus_groups().size(), 5u);
    // The new page's row writes the device store, which learnt its key.
    ASSERT_TRUE(s->open_page("extra"));
    auto* row = dynamic_cast<SettingsRows::ToggleRow*>(s->rows->children().front().get());
    ASSERT_NE(row, nullptr);
    row->check->activate();
    EXPECT_EQ(rig.store().get_value("extra/on"), SettingValue(true));
    EXPECT_EQ(row->check->text(), "Activé");
}

TEST(SettingsScreen, TheMenuAndThePauseOverlayOpenTheRealScreen) {
    SettingsRig rig;
    auto made = rig.session.tree().registry().instantiate(MainMenu::SCENE_PATH);
    auto* menu = dynamic_cast<MainMenu*>(rig.session.tree().root()->add_child(std::move(made)));
    rig.frame();
    ASSERT_TRUE(menu->activate_entry("settings"));
    rig.frame();
    auto* screen = dynamic_cast<SettingsScreen*>(menu->settings_screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.focused(), "PageButton");
    // Escape closes the settings and not the menu. The menu drops its pointer, the group is empty,
    // and the focus returns to the entry that opened the screen.
    rig.key(SC_ESCAPE);
    EXPECT_EQ(menu->settings_screen(), nullptr);
    EXPECT_TRUE(rig.session.tree().nodes_in_group("settings_screen").empty());
    EXPECT_EQ(rig.focused(), "Entry_settings");
    // The menu is removed, and a frame run, before the pause overlay is made, so the second half
    // starts without another screen competing for the focus.
    menu->queue_free();
    rig.frame();

    // From the pause: the game stays paused under the screen and after it.
    made = rig.session.tree().registry().instantiate(PauseOverlay::SCENE_PATH);
    auto* pause = dynamic_cast<PauseOverlay*>(rig.session.tree().root()->add_child(std::move(made)));
    rig.game().start_shift();
    rig.game().set_paused(true);
    rig.frame();
    ASSERT_TRUE(pause->activate_entry("settings"));
    rig.frame();
    ASSERT_NE(dynamic_cast<SettingsScreen*>(pause->settings_screen()), nullptr);
    rig.key(SC_DOWN); // the pause keeps its own focus grid to itself
    EXPECT_EQ(rig.focused(), "PageButton2");
    // One Escape must close just the settings. If the overlay handled the same key as well, the
    // game would resume behind the player's back.
    rig.key(SC_ESCAPE);
    EXPECT_EQ(pause->settings_screen(), nullptr);
    EXPECT_TRUE(rig.game().paused());
    EXPECT_EQ(rig.focused(), "Entry_settings");
}

TEST(SettingsScreen, TheLicenceActionOutsideAScreenOpensOneOnTheAboutPage) {
    SettingsRig rig;
    rig.game().start_shift();
    // A static call with no settings screen open: it has to make one, go to the "about" page and
    // open the text view by itself. Nothing is returned here, so the screen is found through its
    // group.
    SettingsScreen::show_licence();
    rig.frame();
    auto* s = dynamic_cast<SettingsScreen*>(rig.session.tree().first_node_in_group("settings_screen"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->current_page_id, "about");
    EXPECT_TRUE(s->is_text_view_open());
    // Opening the licence this way during a shift does not pause the game.
    EXPECT_FALSE(rig.game().paused());
    EXPECT_EQ(rig.focus(), s->text_back_button);
}

} // namespace
} // namespace korvane::test
