/*
 * Sorts input events by device and remembers the last device that counted. observe classifies an
 * event with device_of and passes real changes to force, which stores the device and emits
 * device_changed. The stored device then decides whether automatic touch controls show.
 */
#include "src/ui/hub/input_device_tracker.h"

#include <cmath>

#include "src/ui/kit/ui_tunables.h"

namespace korvane {

InputDeviceTracker::Device InputDeviceTracker::device_of(const kv::InputEvent& e) {
    using T = kv::InputEvent::Type;
    switch (e.type) {
    case T::TOUCH:
    case T::DRAG:
        return Device::TOUCH;
    case T::KEY:
        return e.pressed ? Device::KEYBOARD_MOUSE : Device::NONE;
    case T::MOUSE_BUTTON:
        // An emulated button counts as touch on press and release alike, a real one only on press.
        if (e.emulated) return Device::TOUCH;
        return e.pressed ? Device::KEYBOARD_MOUSE : Device::NONE;
    case T::MOUSE_MOTION:
        return e.emulated ? Device::TOUCH : Device::KEYBOARD_MOUSE;
    case T::PAD_BUTTON:
        return e.pressed ? Device::GAMEPAD : Device::NONE;
    case T::PAD_AXIS:
        // Both stick directions count, but a value exactly at the threshold is still NONE, so a
        // resting stick does not take over from another device.
        return std::abs(e.axis_value) > UiTunables::DEVICE_AXIS_THRESHOLD ? Device::GAMEPAD : Device::NONE;
    case T::ACTION:
        return Device::NONE; // on-screen buttons: their touches already told the device
    }
    return Device::NONE;
}

const char* InputDeviceTracker::name_of(Device device) {
    switch (device) {
    case Device::NONE:
        return "none";
    case Device::KEYBOARD_MOUSE:
        return "keyboard_mouse";
    case Device::GAMEPAD:
        return "gamepad";
    case Device::TOUCH:
        return "touch";
    }
    return "none";
}

bool InputDeviceTracker::observe(const kv::InputEvent& event) {
    const Device d = device_of(event);
    if (d == Device::NONE || d == device_) return false;
    return force(d);
}

bool InputDeviceTracker::force(Device device) {
    if (device == device_) return false;
    // Stored before the signal, so listeners that read device() see the new value.
    device_ = device;
    device_changed.emit(device_);
    return true;
}

bool InputDeviceTracker::touch_controls_visible(std::string_view setting, UiProfile::Kind kind) const {
    if (setting == TOUCH_ALWAYS) return true;
    if (setting == TOUCH_NEVER) return false;
    // A phone shows the controls before any input has arrived; a pad press then hides them until
    // the next touch.
    return device_ == Device::TOUCH || (kind == UiProfile::Kind::PHONE && device_ == Device::NONE);
}

} // namespace korvane
