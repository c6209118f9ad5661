#pragma once
// The interface actions of the input map: "ui_accept", "ui_cancel", "ui_up", "ui_down",
// "ui_left", "ui_right", "ui_focus_next", "ui_focus_prev". ensure() adds those missing with
// their default bindings (existing ones, perhaps rebound, are kept):
//   ui_accept  Enter, keypad Enter, Space; pad bottom face button
//   ui_cancel  Escape; pad right face button
//   ui_up/down/left/right  arrow keys; d-pad; left stick past half way
//   ui_focus_next  Tab          ui_focus_prev  (no default key)

#include <array>

namespace kv {

class InputMap;

class UiActions {
public:
    static constexpr const char* ACCEPT = "ui_accept";
    static constexpr const char* CANCEL = "ui_cancel";
    static constexpr const char* UP = "ui_up";
    static constexpr const char* DOWN = "ui_down";
    static constexpr const char* LEFT = "ui_left";
    static constexpr const char* RIGHT = "ui_right";
    static constexpr const char* FOCUS_NEXT = "ui_focus_next";
    static constexpr const char* FOCUS_PREV = "ui_focus_prev";
    static constexpr std::array<const char*, 8> NAMES = {ACCEPT, CANCEL, UP, DOWN, LEFT, RIGHT, FOCUS_NEXT, FOCUS_PREV};

    static void ensure(InputMap& map);
};

} // namespace kv
