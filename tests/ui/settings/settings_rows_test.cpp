// Settings rows over the game's store: value texts and what sliders write, refused values
// re-shown, the confirmed action, and the bindings rows (one waiting row, Escape, conflicts
// and their swap, pad slots, a pointer press on the waiting slot).

#include "src/ui/settings/settings_rows.h"

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/v_box.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_registry.h"
#include "tests/ui/settings/settings_rig.h"

namespace korvane::test {
namespace {

using Rows = SettingsRows;

// Rows under test sit in a 1280 x 720 box below the scene root, so they have a real tree, layout
// and focus around them, and they share the rig's in-memory store.
struct RowsRig : SettingsRig {
    RowsRig() {
        column = session.tree().root()->add_new_child<kv::VBox>("Column");
        column->set_size({1280.f, 720.f});
    }
    // The raw pointer is read before the move, because the unique_ptr is empty afterwards. The
    // column owns the row from then on, so the pointer serves while the row stays in the tree. The
    // frame run here lets the row settle before a test presses anything.
    template <class T> T* add(std::unique_ptr<T> row) {
        T* r = row.get();
        column->add_child(std::move(row));
        frame();
        return r;
    }
    // For "horn" the entry's label key is "controls.action.horn" and its action is plain "horn",
    // the same name the Keybindings calls take.
    Rows::BindingsRow* bindings(const std::string& action) {
        return add(Rows::bindings_row(SettingsEntry::bindings("controls.action." + action, action), store_ptr()));
    }
    kv::VBox* column = nullptr;
};

TEST(SettingsRows, SlidersShowPercentTextsAndWriteTheirDefaultsType) {
    RowsRig rig;
    // Entries are picked by position, so each one's key is asserted first: a reordered registry
    // stops the test here instead of testing the wrong slider.
    const SettingsEntry scale = SettingsRegistry::image_page()->entries[1];
    ASSERT_EQ(scale.key, "image/ui_scale");
    const SettingsEntry music = SettingsRegistry::sound_entries()[1];
    ASSERT_EQ(music.key, "sound/music");

    auto* whole = rig.add(Rows::slider_row(scale, rig.store_ptr()));
    // The value goes into the store behind the row's back, and the label has to follow it. The
    // expected texts hold a no-break space before the percent sign, so a plain space would fail.
    rig.store().set_value("image/ui_scale", int64_t(80));
    EXPECT_EQ(whole->value_label->text(), "80\u00a0%");
    // The slider works in doubles but this setting's default is an integer, so 120.0 has to be
    // stored as int64_t(120). A SettingValue compares its held type as well as its number, and a
    // stored 120.0 would fail the check below.
    whole->slider->set_value(120.0);
    EXPECT_EQ(whole->value_label->text(), "120\u00a0%");
    EXPECT_EQ(rig.store().get_value("image/ui_scale"), SettingValue(int64_t(120)));

    // This setting is a fraction: 0.35 is shown as 35 % and stays a double in the store. The type
    // is asserted before std::get, which throws on another type, and the number is compared with a
    // margin for floating-point rounding.
    auto* real = rig.add(Rows::slider_row(music, rig.store_ptr()));
    real->slider->set_value(0.35);
    EXPECT_EQ(real->value_label->text(), "35\u00a0%");
    const std::optional<SettingValue> stored = rig.store().get_value("sound/music");
    ASSERT_TRUE(stored && std::holds_alternative<double>(*stored));
    EXPECT_NEAR(std::get<double>(*stored), 0.35, 1e-9);

    // A range outside 0..1 without the percent flag shows the rounded number.
    EXPECT_EQ(Rows::SliderRow::value_text(SettingsEntry::slider("x", "", 60.0, 50.0, 100.0, 1.0), 74.6), "75");
}

TEST(SettingsRows, ARefusedValueNeverStaysOnScreen) {
    RowsRig rig;
    // Two keys with their own checks are added to the store. The first refuses "c", although the
    // row below still offers it as an option.
    rig.store().register_key("test/pick", SettingValue(std::string("a")),
                             [](const SettingValue& v) { return v != SettingValue(std::string("c")); });
    // The check allows up to 100 while the slider below runs to 140, so 120 can be reached on the
    // control and is still refused by the store. The type is tested first because std::get throws
    // on a value that is not an int64_t.
    rig.store().register_key("test/level", SettingValue(int64_t(50)), [](const SettingValue& v) {
        return std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) <= 100;
    });
    const std::vector<SettingValue> abc = {std::string("a"), std::string("b"), std::string("c")};
    auto* options =
        rig.add(Rows::options_row(SettingsEntry::choice("test/pick", "", std::string("a"), abc), rig.store_ptr()));
    auto* slider = rig.add(Rows::slider_row(
        SettingsEntry::slider("test/level", "", int64_t(50), 0.0, 140.0, 10.0, true), rig.store_ptr()));

    // Reads the look of the three segments in order. The chosen one wears the primary style and
    // the others the ghost style, so {G, P, G} means "b" is shown as chosen.
    const auto styles = [&] {
        std::vector<std::string> out;
        for (kv::Button* b : options->segments)
            out.push_back(b->theme_type_variation());
        return out;
    };
    const std::string P = BrandTheme::BUTTON_PRIMARY, G = BrandTheme::BUTTON_GHOST;
    EXPECT_EQ(styles(), (std::vector<std::string>{P, G, G}));
    options->segments[1]->activate();
    EXPECT_EQ(styles(), (std::vector<std::string>{G, P, G}));
    options->segments[2]->activate(); // refused: "b" stays chosen
    EXPECT_EQ(styles(), (std::vector<std::string>{G, P, G}));
    EXPECT_EQ(options->active_segment(), options->segments[1]);

    slider->slider->set_value(120.0); // refused: back to the stored 50
    EXPECT_DOUBLE_EQ(slider->slider->value(), 50.0);
    EXPECT_EQ(slider->value_label->text(), "50\u00a0%");
}

TEST(SettingsRows, AConfirmedActionArmsFirstAndDisarmsWhenTheFocusLeaves) {
    RowsRig rig;
    int runs = 0;
    // The callback counts its runs, which separates a press that merely arms the row (still 0)
    // from the one that confirms (1).
    auto* row = rig.add(Rows::action_row(SettingsEntry::action(
                                             "controls.reset", [&](SettingsEntry::Screen*) { ++runs; }, true),
                                         rig.store_ptr()));
    // A second row whose one purpose here is to take the focus away from the action row.
    auto* other = rig.add(Rows::toggle_row(SettingsEntry::toggle("image/reduced_motion", "x", false), rig.store_ptr()));

    row->button->grab_focus();
    row->button->activate();
    EXPECT_TRUE(row->is_armed());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(row->cancel_button->visible());
    EXPECT_EQ(row->button->theme_type_variation(), BrandTheme::BUTTON_PRIMARY);
    // The second press on the same button runs the action and puts the row back to rest, so a
    // third press would arm it again and not run it.
    row->button->activate();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(row->is_armed());
    EXPECT_FALSE(row->cancel_button->visible());

    // "Annuler" disarms and gives the focus back; the focus leaving the row disarms it.
    row->button->activate();
    // Moving to the cancel button stays inside the row, so it must not count as the focus leaving;
    // otherwise the row would disarm before the button could be pressed. The frame gives a delayed
    // disarm time to show itself.
    row->cancel_button->grab_focus();
    rig.frame();
    EXPECT_TRUE(row->is_armed());
    row->cancel_button->activate();
    rig.frame();
    EXPECT_FALSE(row->is_armed());
    EXPECT_TRUE(row->button->has_focus());
    row->button->activate();
    // The focus goes to another row while this one is armed. It disarms without running, so the
    // count is still 1 at the end.
    other->check->grab_focus();
    rig.frame();
    EXPECT_FALSE(row->is_armed());
    EXPECT_EQ(row->button->theme_type_variation(), BrandTheme::BUTTON_GHOST);
    EXPECT_EQ(runs, 1);
}

TEST(SettingsRows, OneBindingsRowWaitsAndEscapeOnlyCancels) {
    RowsRig rig;
    auto* horn = rig.bindings("horn");
    auto* recover = rig.bindings("recover");
    EXPECT_EQ(horn->key_button->text(), "Clavier\u00a0: H");

    // Starting a wait changes the slot's text and style, and the row becomes the one that
    // waiting_row() returns for the whole game.
    horn->key_button->activate();
    EXPECT_EQ(Rows::BindingsRow::waiting_row(), horn);
    EXPECT_EQ(horn->key_button->text(), "Clavier\u00a0: Appuie sur une touche…");
    EXPECT_EQ(horn->key_button->theme_type_variation(), BrandTheme::BUTTON_PRIMARY);
    // A wait started on another row ends the first one, even though this slot is for the pad and
    // the other was for a key. The horn's text returns to its unchanged binding.
    recover->pad_button->activate();
    EXPECT_EQ(Rows::BindingsRow::waiting_row(), recover);
    EXPECT_FALSE(horn->is_waiting());
    EXPECT_EQ(horn->key_button->text(), "Clavier\u00a0: H");

    // Escape ends the wait without binding anything: the pad slot keeps PAD_Y and a note tells the
    // player why the key is reserved.
    rig.key(SC_ESCAPE);
    EXPECT_FALSE(recover->is_waiting());
    EXPECT_EQ(Rows::BindingsRow::waiting_row(), nullptr);
    EXPECT_TRUE(recover->note_label->visible());
    EXPECT_EQ(recover->note_label->text(), "Échap sert à la pause et au retour.");
    EXPECT_EQ(Keybindings::slot_button("recover"), PAD_Y);

    // A key while the pad slot waits is swallowed and the wait goes on; a button binds.
    recover->pad_button->activate();
    EXPECT_FALSE(recover->note_label->visible());
    rig.key(SC_J);
    EXPECT_TRUE(recover->is_waiting());
    EXPECT_EQ(Keybindings::slot_key("recover"), SC_R);
    rig.pad(5);
    EXPECT_FALSE(recover->is_waiting());
    EXPECT_EQ(Keybindings::slot_button("recover"), 5);

    // A row that leaves the tree stops waiting for the whole game.
    horn->key_button->activate();
    // waiting_row() is static and outlives any single row. If leaving the tree did not clear it,
    // it would go on naming a row that is no longer shown.
    rig.column->remove_child(horn);
    EXPECT_EQ(Rows::BindingsRow::waiting_row(), nullptr);
}

TEST(SettingsRows, AKeyAnotherActionHoldsOffersTheSwap) {
    RowsRig rig;
    auto* horn = rig.bindings("horn");
    auto* recover = rig.bindings("recover");
    // R is the default key of "recover", so pressing it for the horn is a conflict. The wait ends,
    // but nothing is bound until the player answers: the horn still has H and the focus moves to
    // the swap button.
    horn->key_button->activate();
    rig.key(SC_R);
    EXPECT_FALSE(horn->is_waiting());
    ASSERT_TRUE(horn->confirm_box->visible());
    EXPECT_EQ(horn->confirm_label->text(), "Cette touche sert déjà à «\u00a0Redresser la voiture\u00a0».");
    EXPECT_EQ(rig.focus(), horn->swap_button);
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_H);

    // The swap exchanges both keys in one step: horn goes from H to R and recover from R to H, so
    // neither action is left without a key. Both rows refresh their texts, and after a frame the
    // focus is back on the slot that started it.
    horn->swap_button->activate();
    rig.frame();
    EXPECT_FALSE(horn->confirm_box->visible());
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_R);
    EXPECT_EQ(Keybindings::slot_key("recover"), SC_H);
    EXPECT_EQ(horn->key_button->text(), "Clavier\u00a0: R");
    EXPECT_EQ(recover->key_button->text(), "Clavier\u00a0: H");
    EXPECT_EQ(rig.focus(), horn->key_button);

    // "Annuler" leaves both bindings as they are.
    recover->key_button->activate();
    rig.key(SC_R);
    ASSERT_TRUE(recover->confirm_box->visible());
    recover->cancel_button->activate();
    rig.frame();
    EXPECT_FALSE(recover->confirm_box->visible());
    EXPECT_EQ(Keybindings::slot_key("recover"), SC_H);
    EXPECT_EQ(rig.focus(), recover->key_button);
}

TEST(SettingsRows, DrivingPadSlotsAreOffAndAPointerPressEndsTheWait) {
    RowsRig rig;
    // These four actions keep their key slot but have the pad slot disabled. The focus group must
    // leave the disabled button out, or arrow keys could land on a control that does nothing.
    for (const char* action : {"accelerate", "brake", "steer_left", "steer_right"}) {
        auto* row = rig.bindings(action);
        EXPECT_TRUE(row->pad_button->disabled()) << action;
        EXPECT_EQ(row->focus_group(), std::vector<kv::Control*>{row->key_button}) << action;
    }
    auto* horn = rig.bindings("horn");
    EXPECT_EQ(horn->focus_group(), (std::vector<kv::Control*>{horn->key_button, horn->pad_button}));
    // The first click starts the wait and the second, on the same slot, ends it. A pointer press
    // is never taken as a binding, so the horn keeps H.
    rig.click(horn->key_button);
    EXPECT_TRUE(horn->is_waiting());
    rig.click(horn->key_button);
    EXPECT_FALSE(horn->is_waiting());
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_H);
    // Offered to a row that does not wait, an event binds nothing.
    horn->try_rebind(kv::InputEvent::key(SC_J, true));
    EXPECT_EQ(Keybindings::slot_key("horn"), SC_H);
}

} // namespace
} // namespace korvane::test
