/*
 * Turns a scripted player's intents into input events for one chosen method. The tap intents pass
 * a key, a pad button and a control to one dispatcher, which uses only the one its method needs;
 * holds, raw clicks and the system back request have their own paths. A pointer press goes from
 * control to centre point to window point before it is sent. The lookups share one stored HUD,
 * guarded by a lifetime token, so it must be set before a pointer can find a HUD control.
 */
#include "src/harness/input_driver.h"

#include <cmath>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/platform/input_injector.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/margin_container.h"
#include "src/harness/touch_sim.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/ui/touch/touch_controls.h"

namespace korvane {

namespace {

constexpr int LEFT_BUTTON = 1;
// Stands for a missing key as well as a missing pad button; intent_ refuses both.
constexpr int NO_KEY = -1;

void inject(const kv::InputEvent& e) { kv::InputInjector::instance().push(e); }

// NO_POINT is infinite in both coordinates, so this test is how a target that could not be placed
// is recognised.
bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool shown(const kv::Control* c) { return c != nullptr && c->is_inside_tree() && c->is_visible_in_tree(); }

// Null if the hub, the screen or the shell itself is not there; callers check before using it.
PhoneShell* phone_shell() {
    Ui* hub = Ui::instance();
    if (hub == nullptr) return nullptr;
    auto* screen = dynamic_cast<PhoneScreen*>(hub->phone_screen());
    return screen != nullptr ? screen->shell : nullptr;
}

} // namespace

// The ids double as touch button names in hold(). Both steer entries drive one axis with opposite
// signs, while each trigger has its own.
const std::array<InputDriver::Hold, 4> InputDriver::HOLDS = {{
    {"gas", SDL_SCANCODE_UP, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.f},
    {"brake", SDL_SCANCODE_DOWN, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.f},
    {"steer_left", SDL_SCANCODE_LEFT, SDL_CONTROLLER_AXIS_LEFTX, -1.f},
    {"steer_right", SDL_SCANCODE_RIGHT, SDL_CONTROLLER_AXIS_LEFTX, 1.f},
}};

const char* InputDriver::method_name(Method m) {
    switch (m) {
    case Method::KEYBOARD:
        return "keyboard";
    case Method::MOUSE:
        return "mouse";
    case Method::GAMEPAD:
        return "gamepad";
    case Method::TOUCH:
        return "touch";
    }
    return "keyboard";
}

// --- events ---

kv::InputEvent InputDriver::key_event(int scancode, bool pressed) { return kv::InputEvent::key(scancode, pressed); }

kv::InputEvent InputDriver::pad_event(int button, bool pressed) {
    kv::InputEvent e = kv::InputEvent::pad_button(button, pressed, 0);
    e.axis_value = pressed ? 1.f : 0.f; // the pressure
    return e;
}

kv::InputEvent InputDriver::pad_axis_event(int axis, float value) { return kv::InputEvent::pad_axis(axis, value, 0); }

kv::InputEvent InputDriver::mouse_event(glm::vec2 position, bool pressed) {
    return kv::InputEvent::mouse_button(LEFT_BUTTON, pressed, position.x, position.y);
}

kv::InputEvent InputDriver::touch_event(glm::vec2 position, bool pressed) {
    return kv::InputEvent::touch(0, pressed, position.x, position.y);
}

// --- the HUD ---

Hud* InputDriver::hud() const { return hud_alive_.expired() ? nullptr : hud_; }

// The raw pointer is usable only while the token lives, which hud() checks on each call. A null
// HUD stores an empty token, which counts as expired.
void InputDriver::set_hud(Hud* target_hud) {
    hud_ = target_hud;
    hud_alive_ = target_hud != nullptr ? target_hud->lifetime().token() : std::weak_ptr<void>();
}

// --- where things are ---

glm::vec2 InputDriver::window_point(glm::vec2 logical) const {
    // The window's interface takes device positions as its own coordinates (its size is the
    // window's drawable size), so the mapping is the identity there.
    return logical;
}

glm::vec2 InputDriver::screen_point(const kv::Control* control) const {
    if (!shown(control)) return NO_POINT;
    kv::Gui* gui = kv::Gui::find_for(control);
    if (gui == nullptr) return NO_POINT;
    const glm::vec2 centre = control->global_rect().center();
    // The interface directly under the root already uses window coordinates; any other is treated
    // as the phone's.
    if (gui->parent() == control->tree()->root()) return centre;
    // Inside the phone's screen: reached through the phone panel's display.
    Hud* h = hud();
    PhoneOverlay* overlay = h != nullptr ? h->phone_overlay : nullptr;
    if (overlay == nullptr || !overlay->is_open() || !shown(overlay)) return NO_POINT;
    const kv::Rect2 display = overlay->display_rect();
    if (!display.has_area()) return NO_POINT;
    // Phone centre (180, 390) is half of 360 x 780. With the panel at (1000, 300) and a display at
    // (10, 20) sized 180 x 390, the point is (1100, 515).
    return overlay->panel_rect().position + display.position + centre / PhoneScreen::LOGICAL_SIZE * display.size;
}

// An open phone decides alone: without a card in its banner the result is null, with no fall back
// to the ride card.
kv::Control* InputDriver::offer_chip(bool accepting) const {
    Hud* h = hud();
    if (h == nullptr) return nullptr;
    if (h->phone_overlay != nullptr && h->phone_overlay->is_open()) {
        PhoneShell* shell = phone_shell();
        if (shell == nullptr || shell->banner == nullptr) return nullptr;
        for (const auto& child : shell->banner->children()) {
            auto* card = dynamic_cast<NotificationCard*>(child.get());
            if (card == nullptr) continue;
            // The first notification card counts, and its buttons are taken by position: accept at
            // 0, decline at 1. The size test covers a card with fewer.
            const std::vector<kv::Button*> buttons = card->action_buttons();
            const size_t at = accepting ? 0 : 1;
            return at < buttons.size() ? buttons[at] : nullptr;
        }
        return nullptr;
    }
    if (h->ride_card == nullptr) return nullptr;
    return accepting ? h->ride_card->accept_button : h->ride_card->decline_button;
}

kv::Control* InputDriver::touch_button(std::string_view id, kv::Control* fallback) const {
    Hud* h = hud();
    TouchControls* touch = h != nullptr ? h->touch_controls() : nullptr;
    if (touch == nullptr || !shown(touch)) return fallback;
    // Only direct children are searched, and the node name must equal the id.
    for (const auto& child : touch->children())
        if (child->name() == id)
            if (auto* c = dynamic_cast<kv::Control*>(child.get())) return c;
    return fallback;
}

kv::Control* InputDriver::nav_button(std::string_view name) const {
    PhoneShell* shell = phone_shell();
    if (shell == nullptr || shell->nav_bar == nullptr) return nullptr;
    return dynamic_cast<kv::Control*>(shell->nav_bar->find_child(name, true));
}

// --- sending ---

bool InputDriver::tap_key_(int scancode) {
    inject(key_event(scancode, true));
    inject(key_event(scancode, false));
    ++events_sent;
    return true;
}

bool InputDriver::tap_pad_(int button) {
    inject(pad_event(button, true));
    inject(pad_event(button, false));
    ++events_sent;
    return true;
}

// Does not test the point; callers refuse a non-finite one first, so nothing is sent or counted
// for it.
void InputDriver::send_point_(glm::vec2 window) {
    if (method == Method::TOUCH) {
        TouchSim::tap(window, 0);
    } else {
        inject(mouse_event(window, true));
        inject(mouse_event(window, false));
    }
    ++events_sent;
}

bool InputDriver::point_(const kv::Control* control) {
    const glm::vec2 p = screen_point(control);
    if (!finite(p)) return false;
    send_point_(window_point(p));
    return true;
}

// Arguments for other methods are ignored, so callers may pass a null control when the method is
// keyboard or gamepad.
bool InputDriver::intent_(int key, int pad_button, kv::Control* control) {
    switch (method) {
    case Method::KEYBOARD:
        return key != NO_KEY && tap_key_(key);
    case Method::GAMEPAD:
        return pad_button != NO_KEY && tap_pad_(pad_button);
    case Method::MOUSE:
    case Method::TOUCH:
        return point_(control);
    }
    return false;
}

// --- intents ---

bool InputDriver::accept_offer(Hud* target_hud) {
    // Must come before offer_chip, which reads the stored HUD.
    keep_hud_(target_hud);
    return intent_(SDL_SCANCODE_E, SDL_CONTROLLER_BUTTON_A, pointer_() ? offer_chip(true) : nullptr);
}

bool InputDriver::decline_offer(Hud* target_hud) {
    keep_hud_(target_hud);
    return intent_(SDL_SCANCODE_Q, SDL_CONTROLLER_BUTTON_B, pointer_() ? offer_chip(false) : nullptr);
}

// Same key and pad button as decline_offer; only a pointer aims at a different control.
bool InputDriver::cancel_ride(Hud* target_hud) {
    keep_hud_(target_hud);
    Hud* h = hud();
    kv::Control* button = h != nullptr && h->choice_card != nullptr ? h->choice_card->cancel_button : nullptr;
    return intent_(SDL_SCANCODE_Q, SDL_CONTROLLER_BUTTON_B, button);
}

// Same key and pad button as accept_offer, so for those methods the events sent are identical.
bool InputDriver::confirm_cash(Hud* target_hud) {
    keep_hud_(target_hud);
    Hud* h = hud();
    kv::Control* button = h != nullptr && h->choice_card != nullptr ? h->choice_card->cash_button : nullptr;
    return intent_(SDL_SCANCODE_E, SDL_CONTROLLER_BUTTON_A, button);
}

// Pointers press the middle of the whole panel, as no button is looked up.
bool InputDriver::dismiss_result(Hud* target_hud) {
    keep_hud_(target_hud);
    Hud* h = hud();
    kv::Control* panel = nullptr;
    if (h != nullptr && h->result_card != nullptr)
        panel = dynamic_cast<kv::Control*>(h->result_card->find_child("ResultPanel", true));
    return intent_(SDL_SCANCODE_E, SDL_CONTROLLER_BUTTON_A, panel);
}

bool InputDriver::recover(Hud* target_hud) {
    keep_hud_(target_hud);
    // No fallback is given: a pointer needs the touch controls shown, otherwise the intent returns
    // false.
    return intent_(SDL_SCANCODE_R, SDL_CONTROLLER_BUTTON_Y, pointer_() ? touch_button("recover") : nullptr);
}

bool InputDriver::open_phone(Hud* target_hud) {
    keep_hud_(target_hud);
    kv::Control* button = nullptr;
    if (pointer_()) {
        Hud* h = hud();
        // The HUD's phone chip stands in when the touch controls are hidden or lack the button.
        button = touch_button("phone", h != nullptr ? h->phone_chip : nullptr);
    }
    return intent_(SDL_SCANCODE_T, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, button);
}

bool InputDriver::move_select(std::string_view intent, kv::Control* target) {
    struct Move {
        const char* name;
        int key;
        int pad;
    };
    static constexpr Move MOVE_KEYS[] = {
        {"up", SDL_SCANCODE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"down", SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {"left", SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"right", SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    };
    if (intent == SELECT) return intent_(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A, target);
    // Pointers are refused before dispatch, since a direction has no control to press. An unknown
    // word matches no row and falls through to false.
    for (const Move& m : MOVE_KEYS)
        if (intent == m.name) return !pointer_() && intent_(m.key, m.pad, nullptr);
    return false;
}

bool InputDriver::back() {
    return intent_(SDL_SCANCODE_BACKSPACE, SDL_CONTROLLER_BUTTON_B, pointer_() ? nav_button(NAV_BACK) : nullptr);
}

// Sends the same key and pad button as open_phone; pointers need the navigation bar's button
// instead.
bool InputDriver::home() {
    return intent_(SDL_SCANCODE_T, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pointer_() ? nav_button(NAV_HOME) : nullptr);
}

bool InputDriver::recents() {
    return intent_(SDL_SCANCODE_G, SDL_CONTROLLER_BUTTON_LEFTSTICK, pointer_() ? nav_button(NAV_RECENTS) : nullptr);
}

// A button from the caller takes precedence over the touch button.
bool InputDriver::open_map(kv::Control* button) {
    return intent_(SDL_SCANCODE_M, SDL_CONTROLLER_BUTTON_BACK,
                   pointer_() ? (button != nullptr ? button : touch_button("map")) : nullptr);
}

bool InputDriver::pause(kv::Control* button) {
    return intent_(SDL_SCANCODE_ESCAPE, SDL_CONTROLLER_BUTTON_START,
                   pointer_() ? (button != nullptr ? button : touch_button("pause")) : nullptr);
}

bool InputDriver::hold(std::string_view control_id, bool held, Hud* target_hud) {
    keep_hud_(target_hud);
    const Hold* hold = nullptr;
    for (const Hold& h : HOLDS)
        if (control_id == h.id) hold = &h;
    if (hold == nullptr) return false;
    switch (method) {
    case Method::KEYBOARD:
        inject(key_event(hold->key, held));
        break;
    case Method::GAMEPAD:
        // Release sends 0, the rest position; for steering that centres the axis whichever side
        // was held.
        inject(pad_axis_event(hold->axis, held ? hold->axis_value : 0.f));
        break;
    case Method::MOUSE:
    case Method::TOUCH: {
        // Looked up anew for press and release, so the button must be on screen both times.
        const glm::vec2 p = screen_point(touch_button(control_id));
        if (!finite(p)) return false;
        const glm::vec2 w = window_point(p);
        if (method == Method::TOUCH)
            TouchSim::touch(0, w, held);
        else
            inject(mouse_event(w, held)); // the touch controls take the left button as a finger
        break;
    }
    }
    if (held) ++events_sent;
    return true;
}

bool InputDriver::system_back() {
    if (method != Method::TOUCH) return false;
    // Pushed as a notice and delivered here, not left for a later frame like the queued key
    // events.
    kv::InputInjector::instance().push_notice(kv::WindowNotice::GO_BACK_REQUEST);
    kv::InputInjector::instance().deliver();
    ++events_sent;
    return true;
}

bool InputDriver::click_at(glm::vec2 logical) {
    // The finite test lets a caller pass screen_point's result directly: NO_POINT is refused.
    if (!pointer_() || !finite(logical)) return false;
    send_point_(window_point(logical));
    return true;
}

} // namespace korvane
