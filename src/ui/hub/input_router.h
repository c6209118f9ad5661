#pragma once
// Which consumer gets a driving-time input (accept, decline, the map, the phone, pause, back,
// phone navigation), decided from a snapshot of the interface's state. Only the HUD asks.
//
// Targets: "urgent" answer the urgent card; "guard_swallow" consume and do nothing;
// "result" dismiss the result card; "none" nothing now; "phone_nav", "phone_confirm",
// "phone_back" send that input to the phone; "phone_toggle" open or close the phone;
// "phone_recents" the previous phone app; "pause", "map", "settings" the input belongs to
// that screen; "game" the game's own handling.

#include <array>
#include <string_view>

#include "src/ui/phone/phone_state.h"

namespace korvane {

class Ui;

class InputRouter {
public:
    InputRouter() = delete;

    // The interface state an input is routed by.
    struct State {
        bool paused = false;
        bool map_open = false;
        bool settings_open = false; // a settings screen owns the input
        bool urgent_owns = false;   // an urgent notification answers accept and decline
        bool guard_active = false;  // the short guard after an urgent card is running
        bool result_showing = false;
        bool result_grace_over = false;
        PhoneState phone_state = PhoneState::CLOSED;
        bool phone_keyboard_focus = false;
        bool phone_gamepad = false; // open (not FOCUS) and the pad is the last device
    };

    static constexpr std::array<const char*, 12> KINDS = {"accept",   "decline",  "open_map",  "open_phone",
                                                          "pause",    "back",     "other",     "nav_up",
                                                          "nav_down", "nav_left", "nav_right", "phone_recents"};
    static constexpr std::array<const char*, 4> NAV_KINDS = {"nav_up", "nav_down", "nav_left", "nav_right"};
    static constexpr std::array<const char*, 14> TARGETS = {
        "pause", "map",  "settings",  "urgent",        "guard_swallow", "result",       "phone",
        "game",  "none", "phone_nav", "phone_confirm", "phone_back",    "phone_toggle", "phone_recents"};

    static bool is_nav(std::string_view kind);
    // The target of an input kind in that state (first rule that applies).
    static std::string_view resolve(const State& state, std::string_view kind);
    // The state of the running game, as the hub sees it (result keys false: the HUD fills them).
    static State state_from_game(const Ui& ui);
};

} // namespace korvane
