#pragma once
// The game's fourteen named input actions and their default keyboard and gamepad
// bindings. Everything that reads controls reads these actions by name.
//
// Keys are physical keys (SDL scancodes: the W position answers "accelerate" whatever the
// keyboard layout prints there); pad buttons and axes are SDL game controller values.

#include <array>
#include <map>
#include <string>
#include <vector>

namespace kv {
class InputMap;
}

namespace korvane {

// The default bindings of one action.
struct ActionDefaults {
    double deadzone = 0.5;
    std::vector<int> keys;    // physical keys, in order
    std::vector<int> buttons; // pad buttons, possibly none
    int axis = -1;            // pad axis, -1 when the action has none
    double axis_value = 0.0;  // the axis direction, -1.0 or 1.0; 0.0 without an axis
};

class InputSetup {
public:
    static constexpr double ANALOG_DEADZONE = 0.15;
    static constexpr double DEFAULT_DEADZONE = 0.5;
    static constexpr std::array<const char*, 14> ACTION_NAMES = {
        "accelerate",  "brake",     "steer_left", "steer_right", "handbrake",  "horn",          "recover",
        "accept_ride", "secondary", "pause",      "open_map",    "open_phone", "phone_recents", "camera",
    };

    // A new map, action name -> defaults, on every call.
    static std::map<std::string, ActionDefaults> defaults();

    // Writes all fourteen actions with their defaults, replacing whatever bindings they
    // had. Other actions of the map are left alone.
    static void register_actions(kv::InputMap& map);
    static void register_actions();
    // Registers the defaults only when one of the fourteen actions is missing (then all
    // fourteen are reset).
    static void ensure_registered(kv::InputMap& map);
    static void ensure_registered();
};

} // namespace korvane
