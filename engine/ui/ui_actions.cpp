/*
 * Adds to an input map the interface actions it lacks, with their default key and pad bindings.
 * Calling it again is harmless to rebound actions, since a name that exists is left alone.
 */
#include "engine/ui/ui_actions.h"

#include "engine/input/input_map.h"

namespace kv {

namespace {
// SDL scancodes and game controller indices (the values of SDL's enums).
constexpr int KEY_RETURN = 40, KEY_ESCAPE = 41, KEY_TAB = 43, KEY_SPACE = 44, KEY_RIGHT = 79, KEY_LEFT = 80,
              KEY_DOWN = 81, KEY_UP = 82, KEY_KP_ENTER = 88;
constexpr int PAD_A = 0, PAD_B = 1, PAD_DPAD_UP = 11, PAD_DPAD_DOWN = 12, PAD_DPAD_LEFT = 13, PAD_DPAD_RIGHT = 14;
constexpr int AXIS_LEFT_X = 0, AXIS_LEFT_Y = 1;
} // namespace

void UiActions::ensure(InputMap& map) {
    auto add = [&](const char* name, std::initializer_list<InputBinding> bindings) {
        // The test is per action, not per binding: an existing action that lacks its pad button
        // does not get it back.
        if (map.has_action(name)) return;
        map.add_action(name, 0.5f);
        for (const InputBinding& b : bindings)
            map.action_add_event(name, b);
    };
    add(ACCEPT, {InputBinding::key(KEY_RETURN), InputBinding::key(KEY_KP_ENTER), InputBinding::key(KEY_SPACE),
                 InputBinding::pad_button(PAD_A)});
    add(CANCEL, {InputBinding::key(KEY_ESCAPE), InputBinding::pad_button(PAD_B)});
    // The stick's vertical axis grows downwards in SDL, so up is the negative direction.
    add(UP,
        {InputBinding::key(KEY_UP), InputBinding::pad_button(PAD_DPAD_UP), InputBinding::pad_axis(AXIS_LEFT_Y, -1)});
    add(DOWN,
        {InputBinding::key(KEY_DOWN), InputBinding::pad_button(PAD_DPAD_DOWN), InputBinding::pad_axis(AXIS_LEFT_Y, 1)});
    add(LEFT, {InputBinding::key(KEY_LEFT), InputBinding::pad_button(PAD_DPAD_LEFT),
               InputBinding::pad_axis(AXIS_LEFT_X, -1)});
    add(RIGHT, {InputBinding::key(KEY_RIGHT), InputBinding::pad_button(PAD_DPAD_RIGHT),
                InputBinding::pad_axis(AXIS_LEFT_X, 1)});
    add(FOCUS_NEXT, {InputBinding::key(KEY_TAB)});
    // The empty list still creates the action, so the name exists and can be bound later.
    add(FOCUS_PREV, {});
}

} // namespace kv
