/*
 * Checks how raw input events are turned into a current device, and how an action is given to one
 * part of the interface. The tracker has state: an event is first classified on its own, then
 * observe() compares the result with the last device and signals a change. That last device, the
 * setting and the profile together decide whether touch controls show. The router keeps nothing:
 * resolve() maps a snapshot of flags and an action kind to the name of the part that gets it, so
 * its cases can run in any order.
 */
#include "src/ui/hub/input_router.h"

#include <gtest/gtest.h>

#include "src/ui/hub/input_device_tracker.h"

using korvane::InputDeviceTracker;
using korvane::InputRouter;
using korvane::PhoneState;
using korvane::UiProfile;
using Device = InputDeviceTracker::Device;

namespace {

// Marks a copy of a mouse event as one derived from a touch, which the tracker then counts as
// touch.
kv::InputEvent emulated(kv::InputEvent e) {
    e.emulated = true;
    return e;
}

} // namespace

// The classification looks at one event without history. Two edges matter: an emulated click
// counts as touch even on release, while a real release counts for nothing. The stick is judged by
// its magnitude and must exceed 0.5, so -0.6 counts and exactly 0.5 does not.
TEST(InputDeviceTracker, EventsCountForTheirDeviceAndReleasesForNone) {
    struct Case {
        const char* what;
        kv::InputEvent event;
        Device want;
    } cases[] = {
        {"touch", kv::InputEvent::touch(0, true, 10, 10), Device::TOUCH},
        {"drag", kv::InputEvent::drag(0, 10, 10, 3, 0), Device::TOUCH},
        {"key press", kv::InputEvent::key(26, true), Device::KEYBOARD_MOUSE},
        {"key release", kv::InputEvent::key(26, false), Device::NONE},
        {"emulated click", emulated(kv::InputEvent::mouse_button(1, false, 10, 10)), Device::TOUCH},
        {"click", kv::InputEvent::mouse_button(1, true, 10, 10), Device::KEYBOARD_MOUSE},
        {"click release", kv::InputEvent::mouse_button(1, false, 10, 10), Device::NONE},
        {"emulated motion", emulated(kv::InputEvent::mouse_motion(10, 10)), Device::TOUCH},
        {"motion without distance", kv::InputEvent::mouse_motion(10, 10), Device::KEYBOARD_MOUSE},
        {"pad button", kv::InputEvent::pad_button(0, true), Device::GAMEPAD},
        {"pad release", kv::InputEvent::pad_button(0, false), Device::NONE},
        {"stick at 0.6", kv::InputEvent::pad_axis(0, -0.6f), Device::GAMEPAD},
        {"stick at 0.5", kv::InputEvent::pad_axis(0, 0.5f), Device::NONE},
        {"stick at 0.3", kv::InputEvent::pad_axis(0, 0.3f), Device::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputDeviceTracker::device_of(c.event), c.want) << c.what;
}

TEST(InputDeviceTracker, ChangesAreSignalledOnce) {
    InputDeviceTracker t;
    std::vector<Device> seen;
    t.device_changed.connect([&](Device d) { seen.push_back(d); });
    // A touch and the click emulated from it: one change.
    EXPECT_TRUE(t.observe(kv::InputEvent::touch(0, true, 5, 5)));
    // Without the emulated flag this click would switch to keyboard and mouse right after the
    // touch.
    EXPECT_FALSE(t.observe(emulated(kv::InputEvent::mouse_button(1, true, 5, 5))));
    // The pad, then a resting stick and a key release change nothing, then one mouse move.
    EXPECT_TRUE(t.observe(kv::InputEvent::pad_button(0, true)));
    EXPECT_FALSE(t.observe(kv::InputEvent::pad_axis(1, 0.3f)));
    EXPECT_FALSE(t.observe(kv::InputEvent::key(26, false)));
    EXPECT_TRUE(t.observe(kv::InputEvent::mouse_motion(1, 1)));
    // Forcing the device that is already current is no change either, so it returns false and adds
    // nothing to seen.
    EXPECT_FALSE(t.force(Device::KEYBOARD_MOUSE));
    EXPECT_EQ(seen, (std::vector<Device>{Device::TOUCH, Device::GAMEPAD, Device::KEYBOARD_MOUSE}));
}

// In auto the last device decides, and the profile only stands in until there is one. The settings
// always and never override both, here against a keyboard on a PC and a touch on a phone.
TEST(InputDeviceTracker, TouchControlsFollowSettingProfileAndLastDevice) {
    InputDeviceTracker t;
    EXPECT_TRUE(t.touch_controls_visible("auto", UiProfile::Kind::PHONE)); // before any input
    EXPECT_FALSE(t.touch_controls_visible("auto", UiProfile::Kind::PC));
    t.observe(kv::InputEvent::key(26, true));
    EXPECT_FALSE(t.touch_controls_visible("auto", UiProfile::Kind::PHONE));
    EXPECT_TRUE(t.touch_controls_visible("always", UiProfile::Kind::PC));
    t.observe(kv::InputEvent::touch(0, true, 1, 1));
    EXPECT_TRUE(t.touch_controls_visible("auto", UiProfile::Kind::PC));
    EXPECT_FALSE(t.touch_controls_visible("never", UiProfile::Kind::PHONE));
}

TEST(InputRouter, FirstMatchingRuleWins) {
    using S = InputRouter::State;
    // Several flags are set at once where the order of the rules is under test; a state with a
    // single flag shows which actions that part claims and which pass through.
    S paused_map;
    paused_map.paused = true;
    paused_map.map_open = true;
    S map;
    map.map_open = true;
    S settings;
    settings.settings_open = true;
    // Set together with the settings screen to show that accept and decline go to settings before
    // the urgent notification.
    settings.urgent_owns = true;
    S guard_and_urgent;
    guard_and_urgent.guard_active = true;
    guard_and_urgent.urgent_owns = true;
    S urgent;
    urgent.urgent_owns = true;
    // Before the grace is over, accept goes to none and not to the game, so an early press cannot
    // act on what lies behind the card. Decline is not held back.
    S result_early;
    result_early.result_showing = true;
    S result_late = result_early;
    result_late.result_grace_over = true;
    // Keyboard focus and pad control differ on pause: with phone keys it steps back in the phone,
    // under the pad it goes to the game.
    S phone_keys;
    phone_keys.phone_state = PhoneState::FOCUS;
    phone_keys.phone_keyboard_focus = true;
    S phone_pad;
    phone_pad.phone_state = PhoneState::OPEN;
    phone_pad.phone_gamepad = true;
    S idle;
    struct Case {
        const char* what;
        // A reference to the local states above, which therefore have to outlive the table.
        const S& state;
        const char* kind;
        const char* want;
    } cases[] = {
        {"paused beats the map", paused_map, "accept", "pause"},
        {"phone with the map open", map, "open_phone", "game"},
        {"back on the map", map, "back", "map"},
        {"navigation with the map open", map, "nav_up", "game"},
        {"accept behind settings", settings, "accept", "settings"},
        {"decline behind settings", settings, "decline", "settings"},
        {"pause on settings", settings, "pause", "settings"},
        {"recents behind settings", settings, "phone_recents", "game"},
        {"guard beats urgent", guard_and_urgent, "decline", "guard_swallow"},
        {"urgent accept", urgent, "accept", "urgent"},
        {"urgent leaves the phone alone", urgent, "open_phone", "phone_toggle"},
        {"result before its grace", result_early, "accept", "none"},
        {"result after its grace", result_late, "accept", "result"},
        {"decline with a result", result_early, "decline", "game"},
        {"pause with phone keys", phone_keys, "pause", "phone_back"},
        {"map with phone keys", phone_keys, "open_map", "map"},
        {"confirm with phone keys", phone_keys, "accept", "phone_confirm"},
        {"pause with the phone under the pad", phone_pad, "pause", "game"},
        {"back with the phone under the pad", phone_pad, "back", "phone_back"},
        {"navigation under the pad", phone_pad, "nav_left", "phone_nav"},
        {"recents", idle, "phone_recents", "phone_recents"},
        {"plain accept", idle, "accept", "game"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputRouter::resolve(c.state, c.kind), c.want) << c.what;
}
