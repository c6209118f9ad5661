/*
 * Builds a table of default bindings and writes it into an input map. register_actions walks
 * ACTION_NAMES, looks each name up in the table and recreates that action with its keys, pad
 * buttons and axis. ensure_registered does the same only when a name is missing from the map, so
 * complete maps keep their bindings. The overloads without a parameter work on the shared InputMap
 * instance.
 */
#include "src/core/input_setup.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/input/input_map.h"

namespace korvane {

namespace {

ActionDefaults make(double deadzone, std::vector<int> keys, std::vector<int> buttons, int axis = -1,
                    double axis_value = 0.0) {
    ActionDefaults d;
    d.deadzone = deadzone;
    d.keys = std::move(keys);
    d.buttons = std::move(buttons);
    d.axis = axis;
    // Without an axis the direction is forced to 0.0, whatever the caller passed.
    d.axis_value = axis < 0 ? 0.0 : axis_value;
    return d;
}

} // namespace

std::map<std::string, ActionDefaults> InputSetup::defaults() {
    const double analog = ANALOG_DEADZONE;
    const double plain = DEFAULT_DEADZONE;
    return {
        {"accelerate", make(analog, {SDL_SCANCODE_W, SDL_SCANCODE_UP}, {}, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0)},
        {"brake", make(analog, {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}, {}, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0)},
        {"steer_left", make(analog, {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}, {}, SDL_CONTROLLER_AXIS_LEFTX, -1.0)},
        {"steer_right", make(analog, {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}, {}, SDL_CONTROLLER_AXIS_LEFTX, 1.0)},
        {"handbrake", make(plain, {SDL_SCANCODE_SPACE}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER})},
        {"horn", make(plain, {SDL_SCANCODE_H}, {SDL_CONTROLLER_BUTTON_X})},
        {"recover", make(plain, {SDL_SCANCODE_R}, {SDL_CONTROLLER_BUTTON_Y})},
        {"accept_ride", make(plain, {SDL_SCANCODE_E, SDL_SCANCODE_RETURN}, {SDL_CONTROLLER_BUTTON_A})},
        {"secondary", make(plain, {SDL_SCANCODE_Q}, {SDL_CONTROLLER_BUTTON_B})},
        {"pause", make(plain, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P}, {SDL_CONTROLLER_BUTTON_START})},
        {"open_map", make(plain, {SDL_SCANCODE_M}, {SDL_CONTROLLER_BUTTON_BACK})},
        {"open_phone", make(plain, {SDL_SCANCODE_T, SDL_SCANCODE_TAB}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER})},
        {"phone_recents", make(plain, {SDL_SCANCODE_G}, {SDL_CONTROLLER_BUTTON_LEFTSTICK})},
        {"camera", make(plain, {SDL_SCANCODE_C}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK})},
    };
}

void InputSetup::register_actions(kv::InputMap& map) {
    const std::map<std::string, ActionDefaults> all = defaults();
    for (const char* name : ACTION_NAMES) {
        // at() throws when a listed name has no defaults, and a default that is not listed is
        // never registered, so a new action has to go into both.
        const ActionDefaults& d = all.at(name);
        // Erased first, so that registering again does not pile new bindings on the old ones.
        if (map.has_action(name)) {
            map.erase_action(name);
        }
        map.add_action(name, static_cast<float>(d.deadzone));
        for (int key : d.keys) {
            map.action_add_event(name, kv::InputBinding::key(key));
        }
        for (int button : d.buttons) {
            map.action_add_event(name, kv::InputBinding::pad_button(button));
        }
        // Axis 0 is a real one, the left stick's X, so only negative values mean none.
        // steer_left's -1.0 becomes direction -1 and steer_right's 1.0 becomes 1.
        if (d.axis >= 0) {
            map.action_add_event(name, kv::InputBinding::pad_axis(d.axis, d.axis_value < 0.0 ? -1 : 1));
        }
    }
}

void InputSetup::register_actions() { register_actions(kv::InputMap::instance()); }

void InputSetup::ensure_registered(kv::InputMap& map) {
    for (const char* name : ACTION_NAMES) {
        if (!map.has_action(name)) {
            register_actions(map);
            return;
        }
    }
}

void InputSetup::ensure_registered() { ensure_registered(kv::InputMap::instance()); }

} // namespace korvane
