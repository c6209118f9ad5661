// The sweep's operations of the main menu, the pause overlay, the summary and the settings
// screen's pages.
#include <cmath>

#include <SDL2/SDL_gamecontroller.h>

#include "engine/core/format.h"
#include "engine/platform/input_injector.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/harness/ui_sweep.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/menu_entries.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/menus/summary_screen.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

namespace {

using Method = InputDriver::Method;

GameState* game() { return GameState::instance(); }

// Mouse and touch press at a point on the screen; the other methods move a focus and need other
// steps on a slider.
bool pointer(const InputDriver& d) { return d.method == Method::MOUSE || d.method == Method::TOUCH; }

// Null when no menu is up and when the screen is not the main menu, so it must be read again after
// each wait that may have changed screens.
MainMenu* menu(UiSweep& s) { return dynamic_cast<MainMenu*>(s.menu_screen()); }

// Finds an entry by its id, not by its label. An unknown id or a missing menu gives null, which
// the callers pass straight on to press_or_fail.
kv::Button* entry_button(MainMenu* m, const std::string& id) {
    if (m == nullptr) return nullptr;
    for (const auto& [entry_id, button] : m->entry_buttons())
        if (entry_id == id) return button;
    return nullptr;
}

PauseOverlay* pause_overlay(UiSweep& s) {
    Hud* h = s.hud();
    return h != nullptr ? dynamic_cast<PauseOverlay*>(h->pause_overlay_node()) : nullptr;
}

// A session of that mode runs in the driving view, the menu gone.
bool session_runs(UiSweep& s, GameState::Mode mode) {
    GameState* g = game();
    // All conditions must hold together. A session that started behind a menu still on screen
    // fails, and so does one with something open over the driving view.
    return g != nullptr && g->shift() && g->mode() == mode && s.menu_screen() == nullptr && SweepSteps::is_driving();
}

kv::Task nothing(UiSweep&, InputDriver&, std::string* r) {
    *r = "";
    co_return;
}

// Writes *r only when nothing was sent, and says nothing about the effect of a press; callers
// check that themselves. failure is a reference read after the co_await, so a text built in the
// call must be awaited in that same expression to stay alive.
kv::Task press_or_fail(UiSweep& s, kv::Control* control, std::string* r, const std::string& failure) {
    bool sent = false;
    co_await s.steps.press(control, &sent);
    if (!sent) *r = failure;
}

// --- menus ---

kv::Task open_quick(UiSweep& s, InputDriver& d, std::string* r) {
    co_await press_or_fail(s, entry_button(menu(s), "quick"), r,
                           kv::str_format("%s could not press « Partie rapide »", d.name()));
    if (!r->empty()) co_return;
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    MainMenu* m = menu(s);
    // Sending the press is not enough: the sub-list has to be open, otherwise the next lookup
    // would search the wrong list.
    if (m == nullptr || !m->in_quick_list()) *r = "« Partie rapide » did not open its sub-list";
}

kv::Task op_menu_main(UiSweep& s, InputDriver& d, std::string* r) {
    if (menu(s) == nullptr) {
        *r = "Boot has no menu";
        co_return;
    }
    co_await open_quick(s, d, r);
    if (!r->empty()) co_return;
    // Leaving the sub-list is part of the test: the step goes in and back out before it starts the
    // free mode. The condition also accepts a menu that is gone; the entry lookup after it then
    // finds nothing to press.
    co_await s.steps.back_until(
        1,
        [&s] {
            MainMenu* m = menu(s);
            return m == nullptr || !m->in_quick_list();
        },
        r, [&s]() -> kv::Control* { return entry_button(menu(s), MainMenu::BACK_ID); });
    if (!r->empty()) co_return;
    co_await press_or_fail(s, entry_button(menu(s), "free"), r,
                           kv::str_format("%s could not press « Mode libre »", d.name()));
    // Gives the session some frames to start. Whether it did is for session_runs to say in the
    // expectation.
    if (r->empty()) co_await s.frames(6);
}

kv::Task op_menu_quick(UiSweep& s, InputDriver& d, std::string* r) {
    MainMenu* m = menu(s);
    if (m == nullptr) {
        *r = "Boot has no menu";
        co_return;
    }
    // Leaves the sub-list by code, so that open_quick can go in by input wherever the menu was.
    m->activate_entry(MainMenu::BACK_ID);
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // The count restarts here because the expectation allows at most 2 inputs: one for « Partie
    // rapide » and one for « Service ». Anything counted earlier would use up that budget.
    d.events_sent = 0;
    co_await open_quick(s, d, r);
    if (!r->empty()) co_return;
    co_await press_or_fail(s, entry_button(menu(s), MenuEntries::QUICK_SERVICE), r,
                           kv::str_format("%s could not press « Service »", d.name()));
    if (r->empty()) co_await s.frames(6);
}

// --- pause and summary ---

kv::Task op_pause(UiSweep& s, InputDriver& d, std::string* r) {
    // Unpaused by code first. The pause input could otherwise end a pause already on, or the check
    // below could pass without it.
    if (GameState* g = game()) g->set_paused(false);
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    co_await s.show_buttons_for_mouse(d);
    if (!d.pause()) {
        *r = kv::str_format("%s has no input that pauses", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // Checked before the overlay is used, so a pause that did not take is not reported as a button
    // that could not be pressed.
    if (game() == nullptr || !game()->paused()) {
        *r = kv::str_format("the %s input did not pause the game", d.name());
        co_return;
    }
    PauseOverlay* o = pause_overlay(s);
    // A missing overlay is passed on as a null control.
    co_await press_or_fail(s, o != nullptr ? o->settings_button() : nullptr, r,
                           kv::str_format("%s could not press « Paramètres »", d.name()));
    if (r->empty()) co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_pause(UiSweep& s) {
    PauseOverlay* o = pause_overlay(s);
    auto* screen = o != nullptr ? dynamic_cast<SettingsScreen*>(o->settings_screen()) : nullptr;
    // A screen that is queued for deletion still exists until it is removed, so the pointer alone
    // proves nothing; it must also be visible.
    if (screen == nullptr || screen->is_queued_for_deletion() || !screen->visible())
        return "« Paramètres » opened no settings screen";
    return "";
}

kv::Task un_pause(UiSweep& s, InputDriver&, std::string* r) {
    // Depth 2 because two layers are open: the settings screen and the pause overlay beneath it.
    co_await s.steps.back_until(
        2, [] { return SweepSteps::is_driving(); }, r,
        [&s]() -> kv::Control* {
            PauseOverlay* o = pause_overlay(s);
            if (o == nullptr) return nullptr;
            auto* screen = dynamic_cast<SettingsScreen*>(o->settings_screen());
            // Picks the button of the topmost layer at each step. While the settings screen shows,
            // that is its back button; once it is closing or hidden, the overlay's resume button
            // takes over.
            if (screen != nullptr && !screen->is_queued_for_deletion() && screen->visible()) return screen->back_button;
            return o->resume_button();
        });
}

kv::Task op_summary(UiSweep& s, InputDriver& d, std::string* r) {
    auto* summary = s.entry() != nullptr ? dynamic_cast<SummaryScreen*>(s.entry()->summary()) : nullptr;
    if (summary == nullptr) {
        *r = "Boot shows no summary";
        co_return;
    }
    // The button is taken from the summary just checked, and no frames pass in between.
    co_await press_or_fail(s, summary->replay_button(), r, kv::str_format("%s could not press « Rejouer »", d.name()));
    if (r->empty()) co_await s.frames(6);
}

std::string ex_summary(UiSweep& s) {
    // The summary must be gone and a Service must be running; either alone could hold after a
    // press that half worked.
    if (s.entry()->summary() != nullptr) return "the summary is still there";
    if (game() == nullptr || !game()->shift() || game()->mode() != GameState::Mode::SERVICE)
        return "« Rejouer » did not start a Service";
    return "";
}

// --- settings ---

template <class Row> Row* find_row(kv::Node* under, const std::function<bool(Row&)>& wanted) {
    if (under == nullptr) return nullptr;
    for (const auto& child : under->children()) {
        if (auto* row = dynamic_cast<Row*>(child.get()); row != nullptr && wanted(*row)) return row;
        if (Row* deeper = find_row<Row>(child.get(), wanted)) return deeper;
    }
    return nullptr;
}

// The root of the searches below. Null without a settings screen, which find_row accepts.
kv::Node* rows_of(UiSweep& s) {
    SettingsScreen* screen = s.settings_screen();
    return screen != nullptr ? screen->rows : nullptr;
}

// A string setting comes back as it is, another type as its config text. An unset key and a
// missing store both give an empty text.
std::string setting_text(const std::string& key) {
    auto store = Keybindings::store();
    auto v = store ? store->get_value(key) : std::nullopt;
    if (!v) return "";
    if (auto* text = std::get_if<std::string>(&*v)) return *text;
    return kv::ConfigFile::value_to_text(*v);
}

kv::Task close_settings(UiSweep& s, InputDriver&, std::string* r, int depth) {
    // Done when the screen no longer exists, not merely when it is hidden.
    co_await s.steps.back_until(
        depth, [&s] { return s.settings_screen() == nullptr; }, r,
        [&s]() -> kv::Control* {
            SettingsScreen* screen = s.settings_screen();
            if (screen == nullptr) return nullptr;
            // With the text view open its own back button comes first; the next step then finds
            // the view closed and takes the screen's button.
            return screen->is_text_view_open() ? screen->text_back_button : screen->back_button;
        });
}

// Depth 1 for pages that open nothing further; the variant below has 2 for the licence view on top
// of the settings screen.
kv::Task close_settings_1(UiSweep& s, InputDriver& d, std::string* r) { co_await close_settings(s, d, r, 1); }
kv::Task close_settings_2(UiSweep& s, InputDriver& d, std::string* r) { co_await close_settings(s, d, r, 2); }

kv::Task op_settings_image(UiSweep& s, InputDriver& d, std::string* r) {
    auto* row = find_row<SettingsRows::OptionsRow>(
        rows_of(s), [](SettingsRows::OptionsRow& candidate) { return candidate.entry.key == Hud::DENSITY_SETTING; });
    if (row == nullptr) {
        *r = "the Image page has no HUD density row";
        co_return;
    }
    kv::Button* minimal = nullptr;
    for (kv::Button* b : row->segments) {
        // The segment is recognised by the option value attached to it, not by its caption, so a
        // change of wording does not break the lookup. Null buttons, missing values and values
        // that are not strings are skipped.
        const auto* option = b != nullptr ? b->meta_as<SettingValue>(SettingsRows::META_OPTION) : nullptr;
        const auto* text = option != nullptr ? std::get_if<std::string>(option) : nullptr;
        if (text != nullptr && *text == Hud::DENSITY_MINIMAL) minimal = b;
    }
    if (minimal == nullptr) {
        *r = "the density row has no « minimal » segment";
        co_return;
    }
    co_await press_or_fail(s, minimal, r, kv::str_format("%s could not press the segment", d.name()));
    if (r->empty()) co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_settings_image(UiSweep&) {
    // Reads the stored setting and not the look of the segment, so a button that lights up without
    // saving fails.
    const std::string v = setting_text(Hud::DENSITY_SETTING);
    return v == Hud::DENSITY_MINIMAL ? "" : kv::str_format("the setting is '%s', not minimal", v.c_str());
}

kv::Task op_settings_sound(UiSweep& s, InputDriver& d, std::string* r) {
    auto* row = find_row<SettingsRows::SliderRow>(rows_of(s), [](SettingsRows::SliderRow&) { return true; });
    // Both notes are overwritten even when no row is found, so the expectation cannot go by a
    // slider from an earlier run.
    s.noted_control = row != nullptr ? row->slider : nullptr;
    // The token lets the expectation learn whether the control still exists without touching the
    // pointer. An empty weak_ptr already counts as expired.
    s.noted_alive = s.noted_control != nullptr ? s.noted_control->lifetime().token() : std::weak_ptr<void>();
    if (row == nullptr || row->slider == nullptr) {
        *r = "the Son page has no slider";
        co_return;
    }
    kv::HSlider* slider = row->slider;
    s.noted = slider->value();
    if (pointer(d)) {
        co_await press_or_fail(s, slider, r, kv::str_format("%s could not press the slider", d.name()));
        if (!r->empty()) co_return;
    } else {
        co_await s.steps.focus(slider);
        // Moves away from the lower end so that the step has room. With a minimum of 0 and a step
        // of 0.1, a value of 0.5 goes left; a value of 0 or 0.1 goes right, as a move left from 0
        // could change nothing.
        const bool room_left = slider->value() > slider->min_value() + slider->step();
        if (!d.move_select(room_left ? "left" : "right")) {
            *r = kv::str_format("%s cannot move a slider", d.name());
            co_return;
        }
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_settings_sound(UiSweep& s) {
    // The lifetime is tested before the cast, because dynamic_cast reads the object and must not
    // run on a deleted control.
    auto* slider = s.noted_alive.expired() ? nullptr : dynamic_cast<kv::HSlider*>(s.noted_control);
    // The values are floating point, so a difference below 1e-6 counts as no move.
    if (slider == nullptr || !SweepSteps::pressable(slider) || std::abs(slider->value() - s.noted) < 1e-6)
        return "the slider did not move";
    return "";
}

SettingsRows::BindingsRow* horn_row(UiSweep& s) {
    return find_row<SettingsRows::BindingsRow>(rows_of(s),
                                               [](SettingsRows::BindingsRow& row) { return row.action == "horn"; });
}

kv::Task op_settings_controls(UiSweep& s, InputDriver& d, std::string* r) {
    const bool pad = d.method == Method::GAMEPAD;
    // Mouse and touch share the keyboard slot; only the gamepad tests its own.
    const std::string slot = pad ? Keybindings::DEVICE_PAD : Keybindings::DEVICE_KEY;
    SettingsRows::BindingsRow* row = horn_row(s);
    if (row == nullptr) {
        *r = "the Commandes page has no « Klaxon » row";
        co_return;
    }
    // The label is noted before the slot is pressed, since a slot waiting for a key is meant to
    // end up with the binding it began with.
    s.noted_text = Keybindings::slot_label("horn", slot);
    co_await press_or_fail(s, pad ? row->pad_button : row->key_button, r,
                           kv::str_format("%s could not press the slot", d.name()));
    if (!r->empty()) co_return;
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // The row is looked up again after the frames, and this fresh pointer is the one used for the
    // second press further down.
    if ((row = horn_row(s)) == nullptr || !row->is_waiting()) {
        *r = "the slot did not wait for a key";
        co_return;
    }
    // End the wait without a new binding.
    if (d.method == Method::KEYBOARD) {
        // The keyboard's pause input ends the wait. Its result is not looked at, because
        // ex_settings_controls fails if the slot still waits.
        d.pause();
    } else if (pad) {
        // The horn's own pad button: a rebinding to the same button.
        kv::InputInjector::instance().push(InputDriver::pad_event(SDL_CONTROLLER_BUTTON_X, true));
        // Press and release go to the injector directly, past the driver, so the count is raised
        // by hand: the pair counts as one input.
        kv::InputInjector::instance().push(InputDriver::pad_event(SDL_CONTROLLER_BUTTON_X, false));
        ++d.events_sent;
    } else {
        // A pointer has no key to offer, so it presses the waiting slot a second time.
        co_await press_or_fail(s, row->key_button, r, kv::str_format("%s could not press the slot again", d.name()));
        if (!r->empty()) co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_settings_controls(UiSweep& s) {
    SettingsRows::BindingsRow* row = horn_row(s);
    if (row == nullptr || row->is_waiting()) return "the slot still waits for a key";
    // An expectation is not handed the driver, so the method comes from the steps. It has to
    // choose the same slot as the operation, or two different labels would be compared.
    const bool pad = s.steps.driver != nullptr && s.steps.driver->method == Method::GAMEPAD;
    const std::string now = Keybindings::slot_label("horn", pad ? Keybindings::DEVICE_PAD : Keybindings::DEVICE_KEY);
    // The wait must end with the binding untouched; a changed label means that an input meant to
    // end it was recorded as a new key.
    if (now != s.noted_text)
        return kv::str_format("the binding changed from %s to %s", s.noted_text.c_str(), now.c_str());
    return "";
}

kv::Task op_settings_about(UiSweep& s, InputDriver& d, std::string* r) {
    // Takes the first action row in tree order, whatever it does, so the licence button has to
    // stay the first one on the page.
    auto* row = find_row<SettingsRows::ActionRow>(rows_of(s), [](SettingsRows::ActionRow&) { return true; });
    if (row == nullptr || row->button == nullptr) {
        *r = "the À propos page has no licence button";
        co_return;
    }
    co_await press_or_fail(s, row->button, r, kv::str_format("%s could not press the licence button", d.name()));
    if (r->empty()) co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_settings_about(UiSweep& s) {
    SettingsScreen* screen = s.settings_screen();
    // The operation has waited for the view by now; a closed settings screen fails like a view
    // that did not open.
    return screen != nullptr && screen->is_text_view_open() ? "" : "the licence view did not open";
}

} // namespace

std::map<std::string, UiSweep::Ops> UiSweep::screen_ops() {
    // Operations that start a session are paired with nothing, as there is no screen to back out
    // of. The settings pages close the screen they were run on, so each has to be reached afresh.
    return {
        {"menu_main",
         {op_menu_main,
          [](UiSweep& s) {
              return session_runs(s, GameState::Mode::FREE) ? "" : "« Mode libre » did not start a Free session";
          },
          nothing}},
        {"menu_quick",
         {op_menu_quick,
          [](UiSweep& s) -> std::string {
              if (!session_runs(s, GameState::Mode::SERVICE)) return "« Service » did not start a Service";
              // The budget is tested after the session check, and skipped when no driver is set.
              return s.steps.driver != nullptr ? at_most(*s.steps.driver, 2) : "";
          },
          nothing}},
        {"pause", {op_pause, ex_pause, un_pause}},
        {"summary", {op_summary, ex_summary, nothing}},
        {"settings_image", {op_settings_image, ex_settings_image, close_settings_1}},
        {"settings_sound", {op_settings_sound, ex_settings_sound, close_settings_1}},
        {"settings_controls", {op_settings_controls, ex_settings_controls, close_settings_1}},
        {"settings_about", {op_settings_about, ex_settings_about, close_settings_2}},
    };
}

} // namespace korvane
