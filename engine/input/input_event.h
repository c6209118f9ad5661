#pragma once
// Device-independent input events. Device events (SDL) and synthetic events made by
// tests and the harness enter the game through the same entry (InputMap::parse_event,
// then the scene tree's input phases).

#include <cstdint>
#include <string>

namespace kv {

enum class InputDevice { NONE, KEYBOARD, MOUSE, GAMEPAD, TOUCH };

struct InputEvent {
    enum class Type {
        KEY,          // physical key (SDL scancode value), pressed or released
        MOUSE_BUTTON, // button 1 left, 2 right, 3 middle, 4/5 wheel up/down
        MOUSE_MOTION,
        PAD_BUTTON, // SDL game controller button index
        PAD_AXIS,   // SDL game controller axis index, value in [-1, 1]
        TOUCH,      // finger down or up
        DRAG,       // finger moved
        ACTION,     // a named input action pressed (with a strength) or released
    };

    Type type = Type::KEY;
    int code = 0;             // scancode, mouse button, pad button or axis, finger index
    bool pressed = false;     // key, button, touch and action events
    bool echo = false;        // key repeat
    float axis_value = 0.f;   // pad axis value; an action event's strength
    float x = 0.f, y = 0.f;   // pointer position in window pixels
    float dx = 0.f, dy = 0.f; // motion / drag delta
    int device_id = 0;        // pad instance id (-1 for any)
    std::string action;       // ACTION: the action's name
    uint32_t modifiers = 0;   // SDL keymod bits
    bool synthetic = false;   // injected by a test or the harness
    bool emulated = false;    // a mouse event made from a touch (the touch came first)
    // Set by a handler that used the event; later phases skip consumed events.
    mutable bool consumed = false;

    InputDevice device() const {
        switch (type) {
        case Type::KEY:
            return InputDevice::KEYBOARD;
        case Type::MOUSE_BUTTON:
        case Type::MOUSE_MOTION:
            return InputDevice::MOUSE;
        case Type::PAD_BUTTON:
        case Type::PAD_AXIS:
            return InputDevice::GAMEPAD;
        case Type::TOUCH:
        case Type::DRAG:
            return InputDevice::TOUCH;
        case Type::ACTION:
            return InputDevice::NONE;
        }
        return InputDevice::NONE;
    }

    static InputEvent key(int scancode, bool is_pressed) {
        InputEvent e;
        e.type = Type::KEY;
        e.code = scancode;
        e.pressed = is_pressed;
        return e;
    }
    static InputEvent mouse_button(int button, bool is_pressed, float px, float py) {
        InputEvent e;
        e.type = Type::MOUSE_BUTTON;
        e.code = button;
        e.pressed = is_pressed;
        e.x = px;
        e.y = py;
        return e;
    }
    static InputEvent mouse_motion(float px, float py, float move_x = 0.f, float move_y = 0.f) {
        InputEvent e;
        e.type = Type::MOUSE_MOTION;
        e.x = px;
        e.y = py;
        e.dx = move_x;
        e.dy = move_y;
        return e;
    }
    static InputEvent drag(int finger, float px, float py, float move_x = 0.f, float move_y = 0.f) {
        InputEvent e;
        e.type = Type::DRAG;
        e.code = finger;
        e.x = px;
        e.y = py;
        e.dx = move_x;
        e.dy = move_y;
        return e;
    }
    static InputEvent pad_button(int button, bool is_pressed, int device = 0) {
        InputEvent e;
        e.type = Type::PAD_BUTTON;
        e.code = button;
        e.pressed = is_pressed;
        e.device_id = device;
        return e;
    }
    static InputEvent pad_axis(int axis, float value, int device = 0) {
        InputEvent e;
        e.type = Type::PAD_AXIS;
        e.code = axis;
        e.axis_value = value;
        e.device_id = device;
        return e;
    }
    // An action event: the action pressed at `strength` (0..1) or released, as a key bound to
    // it would be, without a device behind it (on-screen buttons send these).
    static InputEvent action_event(std::string name, bool is_pressed, float strength = 1.f) {
        InputEvent e;
        e.type = Type::ACTION;
        e.action = std::move(name);
        e.pressed = is_pressed;
        e.axis_value = is_pressed ? strength : 0.f;
        return e;
    }
    static InputEvent touch(int finger, bool is_pressed, float px, float py) {
        InputEvent e;
        e.type = Type::TOUCH;
        e.code = finger;
        e.pressed = is_pressed;
        e.x = px;
        e.y = py;
        return e;
    }
};

} // namespace kv
