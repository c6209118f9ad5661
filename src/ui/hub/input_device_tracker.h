#pragma once
// Which kind of device the player used last: keyboard and mouse, pad or touch. The interface
// switches its glyphs, hints, focus behaviour and on-screen touch controls by it. The hub
// feeds it every input event of its first input pass.

#include <string_view>

#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "src/ui/kit/ui_profile.h"

namespace korvane {

class InputDeviceTracker {
public:
    enum class Device { NONE, KEYBOARD_MOUSE, GAMEPAD, TOUCH };

    static constexpr const char* TOUCH_ALWAYS = "always";
    static constexpr const char* TOUCH_NEVER = "never";
    static constexpr const char* TOUCH_AUTO = "auto";

    // The device an event counts for; NONE for releases, resting sticks and the rest.
    static Device device_of(const kv::InputEvent& event);
    static const char* name_of(Device device);

    // True when the event changed the device (then device_changed).
    bool observe(const kv::InputEvent& event);
    // Sets the device; false when it already was that device.
    bool force(Device device);
    // Whether on-screen touch controls show, from the "image/touch_controls" setting
    // ("always", "never", else automatic) and the profile.
    bool touch_controls_visible(std::string_view setting, UiProfile::Kind kind) const;

    Device device() const { return device_; }
    // Back to NONE, without a signal.
    void reset() { device_ = Device::NONE; }

    kv::Signal<Device> device_changed;

private:
    Device device_ = Device::NONE;
};

} // namespace korvane
