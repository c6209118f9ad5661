#pragma once
// Named input actions bound to keys, mouse buttons, pad buttons and pad axis halves.
//
// Every event, from a device or synthetic, goes through parse_event, which updates the
// actions' states. An action is held while any of its sources holds it: each binding on
// each device is a source, and action_press/action_release drive one more, synthetic,
// source. Its strength is the largest of its sources' strengths. Keys and buttons give 1;
// an axis half gives its value rescaled past the dead zone, (v - dz) / (1 - dz), and
// releases at or below the dead zone.
//
// An action event (InputEvent::Type::ACTION) drives a source of its own: pressed at its
// strength until the matching release event.
//
// "Just pressed" and "just released" record the changes since the last end_frame(): a
// press and a release within one frame leave both true, so a quick tap is never lost.

#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"

namespace kv {

struct InputBinding {
    enum class Kind { KEY, MOUSE_BUTTON, PAD_BUTTON, PAD_AXIS };
    Kind kind = Kind::KEY;
    int code = 0;      // scancode, mouse button, pad button, pad axis
    int axis_sign = 0; // for PAD_AXIS: +1 or -1 (the half of the axis that drives the action)
    bool operator==(const InputBinding&) const = default;

    static InputBinding key(int scancode) { return {Kind::KEY, scancode, 0}; }
    static InputBinding mouse(int button) { return {Kind::MOUSE_BUTTON, button, 0}; }
    static InputBinding pad_button(int b) { return {Kind::PAD_BUTTON, b, 0}; }
    static InputBinding pad_axis(int axis, int sign) { return {Kind::PAD_AXIS, axis, sign < 0 ? -1 : 1}; }
};

class InputMap {
public:
    // The game's map; tests may use their own InputMap objects.
    static InputMap& instance();

    // False (and nothing changes) when the name is empty or already taken.
    bool add_action(const std::string& name, float deadzone = 0.5f);
    bool has_action(const std::string& name) const;
    void erase_action(const std::string& name);
    std::vector<std::string> actions() const; // in the order added

    // Dead zones are clamped to 0..1; an unknown action answers 0.
    void action_set_deadzone(const std::string& name, float deadzone);
    float action_get_deadzone(const std::string& name) const;

    // Adds a binding once (a duplicate is ignored). A pad axis binding needs a sign of
    // +1 or -1; other kinds ignore the sign.
    void action_add_event(const std::string& name, const InputBinding& b);
    // Removing a binding releases what it was holding.
    void action_erase_event(const std::string& name, const InputBinding& b);
    void action_erase_events(const std::string& name);
    std::vector<InputBinding> action_get_events(const std::string& name) const;

    // Whether the event matches a binding of the action (for an axis: on the binding's
    // side and past the dead zone). Press and release events of keys and buttons match.
    bool event_is_action(const InputEvent& e, const std::string& name) const;
    // A matching press (axis past the dead zone); key repeats only with allow_echo.
    bool event_is_action_pressed(const InputEvent& e, const std::string& name, bool allow_echo = false) const;
    // A matching key or button release.
    bool event_is_action_released(const InputEvent& e, const std::string& name) const;
    // The actions the event matches, in the order added.
    std::vector<std::string> actions_for_event(const InputEvent& e) const;

    // Updates the states of every action the event concerns (key repeats change
    // nothing), then emits event_parsed.
    void parse_event(const InputEvent& e);
    // The synthetic source: pressed with a strength clamped to 0..1 (0 releases it).
    // Releasing it leaves any device that still holds the action holding it.
    void action_press(const std::string& name, float strength = 1.f);
    void action_release(const std::string& name);

    bool is_action_pressed(const std::string& name) const;
    bool is_action_just_pressed(const std::string& name) const;  // since the last end_frame()
    bool is_action_just_released(const std::string& name) const; // since the last end_frame()
    float get_action_strength(const std::string& name) const;    // 0..1
    // strength(positive) - strength(negative), in -1..1.
    float get_axis(const std::string& negative, const std::string& positive) const;

    // Called by the main loop once per frame, after the process pass.
    void end_frame();
    // Releases every action (each held action counts as just released).
    void release_all();
    // Removes every action.
    void clear();

    // Device tracking hook: every event that reaches the map, after the states changed.
    Signal<const InputEvent&> event_parsed;

private:
    // The device number of the source that action events drive.
    static constexpr int ACTION_EVENT_SOURCE = -1000;
    struct Source {
        InputBinding binding;
        int device = 0;
        bool synthetic = false;
        float strength = 0.f;
    };
    struct Action {
        std::string name;
        float deadzone = 0.5f;
        std::vector<InputBinding> events;
        std::vector<Source> sources; // the sources holding the action now
        bool just_pressed = false;
        bool just_released = false;
    };

    Action* find(const std::string& name);
    const Action* find(const std::string& name) const;
    // The strength an event gives through binding b (0: does not hold it), or -1 when the
    // event does not concern b at all.
    static float strength_through(const InputEvent& e, const InputBinding& b, float deadzone);
    static void set_source(Action& a, const Source& s);
    static void drop_sources(Action& a, const InputBinding* binding, bool synthetic);
    static void note_change(Action& a, bool was_pressed);

    std::vector<Action> actions_;
};

} // namespace kv
