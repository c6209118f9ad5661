#pragma once
// InputDriver: one input method (keyboard, mouse, gamepad or touch) of a scripted player. Each
// operation turns one intent (accept the offer, open the phone, move the focus, hold the gas,
// press this control) into the key, pad button, pad axis, mouse button or touch events of its
// method and hands them to the platform's input injector, where device events enter: the
// screens see them through their ordinary handling (input actions, the interface's focus and
// buttons, the touch controls, the phone panel, the HUD's routing).
//
// Every operation returns true when the input was sent and false when the method has none for
// the intent or its target cannot be found or placed on screen; false sends and counts
// nothing. Key and pad intents other than hold() are a press and a release, counted once; a
// pointer press and release counts once; a hold counts when pressed. The keys and buttons are
// fixed (the default bindings), whatever the bindings are now.
//
// Key, pad and mouse events are delivered with the next frame's device input: wait a frame
// before looking at their effect. Touches go through TouchSim and are handled at once.
//
// Controls inside the phone's offscreen screen are reached through the phone panel: the point
// is the panel's display rectangle scaled from the phone's 360 x 780 logical pixels, which is
// where the panel maps a press back to that control (only while the panel is open).

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"

namespace kv {
class Control;
class Node;
} // namespace kv

namespace korvane {

class Hud;
class NotificationCard;

class InputDriver {
public:
    enum class Method { KEYBOARD, MOUSE, GAMEPAD, TOUCH };
    static constexpr std::array<Method, 4> METHODS = {Method::KEYBOARD, Method::MOUSE, Method::GAMEPAD, Method::TOUCH};
    static constexpr std::array<const char*, 4> MOVES = {"up", "down", "left", "right"};
    static constexpr const char* SELECT = "select";
    static constexpr const char* NAV_BACK = "NavBack";
    static constexpr const char* NAV_HOME = "NavHome";
    static constexpr const char* NAV_RECENTS = "NavRecents";
    static constexpr glm::vec2 NO_POINT{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};

    // The four holdable driving controls: touch button id, key, pad axis and its held value.
    struct Hold {
        const char* id;
        int key;
        int axis;
        float axis_value;
    };
    static const std::array<Hold, 4> HOLDS;

    explicit InputDriver(Method m = Method::KEYBOARD) : method(m) {}

    // "keyboard", "mouse", "gamepad", "touch" (the words of the sweep's lines).
    static const char* method_name(Method m);
    const char* name() const { return method_name(method); }

    // --- events as the platform makes them (sent by nobody) ---
    static kv::InputEvent key_event(int scancode, bool pressed);
    static kv::InputEvent pad_event(int button, bool pressed);
    static kv::InputEvent pad_axis_event(int axis, float value);
    static kv::InputEvent mouse_event(glm::vec2 position, bool pressed);
    static kv::InputEvent touch_event(glm::vec2 position, bool pressed);

    // --- intents (a null HUD keeps the one stored) ---
    bool accept_offer(Hud* target_hud = nullptr);
    bool decline_offer(Hud* target_hud = nullptr);
    bool cancel_ride(Hud* target_hud = nullptr);
    bool confirm_cash(Hud* target_hud = nullptr);
    bool dismiss_result(Hud* target_hud = nullptr);
    bool recover(Hud* target_hud = nullptr);
    bool open_phone(Hud* target_hud = nullptr);
    // "select" presses the focused control (keys, pad) or `target` (pointers); a move sends
    // the arrow key or d-pad button of that direction (pointers refuse moves).
    bool move_select(std::string_view intent, kv::Control* target = nullptr);
    bool back();
    bool home();
    bool recents();
    bool open_map(kv::Control* button = nullptr);
    bool pause(kv::Control* button = nullptr);
    bool hold(std::string_view control_id, bool held, Hud* target_hud = nullptr);
    // Touch only: the system's go-back request of a phone, to the interface.
    bool system_back();
    // Pointers only: a press and a release at a point of the interface.
    bool click_at(glm::vec2 logical);

    // --- where things are (NO_POINT when not on screen) ---
    glm::vec2 screen_point(const kv::Control* control) const;
    glm::vec2 window_point(glm::vec2 logical) const;
    // The offer card's chip (or the phone banner's, while the phone is open), or null.
    kv::Control* offer_chip(bool accepting) const;
    // The touch button of that id while the touch controls show, else `fallback`.
    kv::Control* touch_button(std::string_view id, kv::Control* fallback = nullptr) const;
    // The phone's navigation button of that name, or null.
    kv::Control* nav_button(std::string_view name) const;

    // The HUD the pointers aim at (cards, chip, touch controls, phone panel); null when none
    // was given or it has been freed.
    Hud* hud() const;
    void set_hud(Hud* target_hud);

    Method method;
    // Inputs sent since the caller last set it to 0.
    int events_sent = 0;

private:
    bool pointer_() const { return method == Method::MOUSE || method == Method::TOUCH; }
    void keep_hud_(Hud* target_hud) {
        if (target_hud != nullptr) set_hud(target_hud);
    }
    // One press and release of a key or pad button by method, or a pointer on `control`.
    bool intent_(int key, int pad_button, kv::Control* control);
    bool tap_key_(int scancode);
    bool tap_pad_(int button);
    bool point_(const kv::Control* control);
    void send_point_(glm::vec2 window);

    Hud* hud_ = nullptr;
    std::weak_ptr<void> hud_alive_;
};

} // namespace korvane
