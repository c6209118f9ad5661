/*
 * Checks how key and pad bindings are rebound, swapped, reset and shown as text. The fixture joins
 * a settings store and an input map through the static Keybindings calls; a test then changes a
 * binding and reads the result back from the map. Rebinding refuses a code that a clashing action
 * holds and names that action, while a swap exchanges codes between two actions. Escape stays with
 * pause throughout. The last test needs neither store nor map, as it looks only at setting keys
 * and slots.
 */
#include "src/ui/settings/keybindings.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/input/input_map.h"
#include "src/core/input_setup.h"
#include "src/ui/settings/settings_store.h"

using korvane::InputSetup;
using korvane::Keybindings;
using korvane::SettingValue;
using kv::InputBinding;
using kv::InputEvent;

namespace {

using Result = Keybindings::RebindResult;

// Gives each test its own map and store. Keybindings is reached through static calls and so
// outlives the fixture, which is why the destructor detaches the store again.
struct KeybindingsTest : testing::Test {
    kv::InputMap map;
    std::shared_ptr<korvane::SettingsStore> store = std::make_shared<korvane::SettingsStore>();

    // The store is made ephemeral before it is attached, so before any rebinding can reach it. The
    // map starts out empty, and apply fills it with the actions and their bindings.
    KeybindingsTest() {
        store->ephemeral = true;
        Keybindings::attach(store, &map);
        Keybindings::apply();
    }
    ~KeybindingsTest() override { Keybindings::attach(nullptr); }

    // Lists an action's key codes in binding order, so a test can tell the primary key, which
    // comes first, from a secondary one.
    std::vector<int> keys(const std::string& action) const {
        std::vector<int> out;
        for (const InputBinding& b : map.action_get_events(action))
            if (b.kind == InputBinding::Kind::KEY) out.push_back(b.code);
        return out;
    }
    // Like keys, for pad buttons. An action driven by a pad axis gives no entry for it.
    std::vector<int> buttons(const std::string& action) const {
        std::vector<int> out;
        for (const InputBinding& b : map.action_get_events(action))
            if (b.kind == InputBinding::Kind::PAD_BUTTON) out.push_back(b.code);
        return out;
    }
    // Each code that drives two clashing actions.
    std::vector<std::string> clashes_left() const {
        // Comparing the names as strings takes each pair once and never an action with itself.
        // Only key codes are compared, not pad buttons, and a pair that shares two codes is listed
        // twice.
        std::vector<std::string> out;
        for (const char* a : InputSetup::ACTION_NAMES)
            for (const char* b : InputSetup::ACTION_NAMES)
                if (std::string(a) < b && Keybindings::clashes(a, b))
                    for (int k : keys(a))
                        for (int l : keys(b))
                            if (k == l) out.push_back(std::string(a) + "/" + b);
        return out;
    }
};

// Both helpers make press events, not releases.
InputEvent key(int code) { return InputEvent::key(code, true); }
InputEvent button(int code) { return InputEvent::pad_button(code, true); }

TEST_F(KeybindingsTest, RebindingRefusesClashesAndEscape) {
    struct Case {
        const char* action;
        const char* slot;
        InputEvent event;
        Result result;
    };
    // The rows run in order on the same bindings, so a rebind that succeeds stays in force for the
    // rows after it. A refusal names the action that holds the code; the name is empty when the
    // slot, the action or the kind of event is the reason.
    const Case cases[] = {
        {"horn", "key", key(SDL_SCANCODE_UP), {false, "accelerate"}}, // a secondary key clashes too
        {"accept_ride", "key", key(SDL_SCANCODE_H), {true, ""}},      // horn is of the other group
        {"camera", "key", key(SDL_SCANCODE_M), {false, "open_map"}},
        {"handbrake", "key", key(SDL_SCANCODE_R), {false, "recover"}},
        {"horn", "key", key(SDL_SCANCODE_ESCAPE), {false, "pause"}},
        {"pause", "key", key(SDL_SCANCODE_ESCAPE), {false, "pause"}},
        {"camera", "key", key(SDL_SCANCODE_TAB), {false, "open_phone"}},
        {"steer_left", "pad", button(SDL_CONTROLLER_BUTTON_A), {false, ""}}, // its pad input is an axis
        {"horn", "pad", button(SDL_CONTROLLER_BUTTON_A), {true, ""}},
        {"recover", "pad", button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), {false, "handbrake"}},
        {"horn", "pad", key(SDL_SCANCODE_J), {false, ""}},   // an event of the other kind
        {"horn", "wheel", key(SDL_SCANCODE_J), {false, ""}}, // no such slot
        {"nobody", "key", key(SDL_SCANCODE_J), {false, ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keybindings::rebind(c.action, c.slot, &c.event), c.result) << c.action << " " << c.slot;
        // Without an event nothing can be bound, whatever the action and slot, and the answer is a
        // default Result.
        EXPECT_EQ(Keybindings::rebind(c.action, c.slot, nullptr), Result{}) << c.action;
    }
    // H took only the primary place of accept_ride, so its secondary Return is still there.
    EXPECT_EQ(keys("accept_ride"), (std::vector<int>{SDL_SCANCODE_H, SDL_SCANCODE_RETURN}));
    EXPECT_EQ(buttons("horn"), std::vector<int>{SDL_CONTROLLER_BUTTON_A});
}

TEST_F(KeybindingsTest, StoredKeysTakeThePrimaryPlaceAndEscapeStaysWithPause) {
    const InputEvent k = key(SDL_SCANCODE_K);
    // K replaces P, the key in pause's slot, but Escape stays first in the map. slot_key therefore
    // gives K and not the first binding.
    ASSERT_TRUE(Keybindings::rebind("pause", "key", &k).ok);
    EXPECT_EQ(keys("pause"), (std::vector<int>{SDL_SCANCODE_ESCAPE, SDL_SCANCODE_K}));
    EXPECT_EQ(Keybindings::slot_key("pause"), SDL_SCANCODE_K);

    // Up is already accelerate's secondary key. Moving it to the primary place replaces W and must
    // not leave Up in the list twice.
    const InputEvent up = key(SDL_SCANCODE_UP);
    ASSERT_TRUE(Keybindings::rebind("accelerate", "key", &up).ok);
    EXPECT_EQ(keys("accelerate"), std::vector<int>{SDL_SCANCODE_UP});

    // A hand-edited file cannot give Escape to another action.
    ASSERT_TRUE(store->set_value("controls/horn.key", int64_t(SDL_SCANCODE_ESCAPE)));
    Keybindings::apply();
    EXPECT_EQ(keys("horn"), std::vector<int>{SDL_SCANCODE_H});
}

TEST_F(KeybindingsTest, SwapsMoveTheCodeThePlayerAskedFor) {
    struct Case {
        const char* a;
        const char* b;
        const char* slot;
        int code;
        std::vector<int> a_after;
        std::vector<int> b_after;
    };
    // With code -1 the two slots trade what they hold: horn has H and recover R, and they end the
    // other way round. Any other code names the one that the first action wants from the second,
    // which may be a secondary key.
    const Case cases[] = {
        // Slot codes exchanged.
        {"horn", "recover", "key", -1, {SDL_SCANCODE_R}, {SDL_SCANCODE_H}},
        // Up is accelerate's second key: horn gets Up, accelerate horn's H, and Up leaves accelerate.
        {"horn", "accelerate", "key", SDL_SCANCODE_UP, {SDL_SCANCODE_UP}, {SDL_SCANCODE_H}},
        {"camera", "open_phone", "key", SDL_SCANCODE_TAB, {SDL_SCANCODE_TAB}, {SDL_SCANCODE_C}},
        // Pause keeps Escape whatever it swaps.
        {"camera", "pause", "key", SDL_SCANCODE_P, {SDL_SCANCODE_P}, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_C}},
        {"horn", "recover", "pad", SDL_CONTROLLER_BUTTON_Y, {SDL_CONTROLLER_BUTTON_Y}, {SDL_CONTROLLER_BUTTON_X}},
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults, so no swap builds on the one before.
        Keybindings::reset_defaults();
        ASSERT_TRUE(Keybindings::swap(c.a, c.b, c.slot, c.code)) << c.a << "/" << c.b;
        const bool pad = std::string(c.slot) == "pad";
        EXPECT_EQ(pad ? buttons(c.a) : keys(c.a), c.a_after) << c.a << "/" << c.b;
        EXPECT_EQ(pad ? buttons(c.b) : keys(c.b), c.b_after) << c.a << "/" << c.b;
        // The code handed to the second action could collide with a third one, so the whole action
        // list is searched and not just the pair.
        EXPECT_EQ(clashes_left(), std::vector<std::string>{}) << c.a << "/" << c.b;
    }
    Keybindings::reset_defaults();
    // A swap is refused for an action with itself, for a code the other does not hold, for Escape,
    // and for steer_left on the pad, whose input is an axis.
    EXPECT_FALSE(Keybindings::swap("horn", "horn", "key"));
    EXPECT_FALSE(Keybindings::swap("horn", "accelerate", "key", SDL_SCANCODE_J)); // accelerate does not hold J
    EXPECT_FALSE(Keybindings::swap("horn", "pause", "key", SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(Keybindings::swap("horn", "steer_left", "pad"));
}

TEST_F(KeybindingsTest, ResetAndRepeatedApplyGiveExactlyTheDefaults) {
    const InputEvent j = key(SDL_SCANCODE_J);
    const InputEvent b = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    ASSERT_TRUE(Keybindings::rebind("camera", "key", &j).ok);
    ASSERT_TRUE(Keybindings::rebind("camera", "pad", &b).ok);
    ASSERT_TRUE(Keybindings::swap("horn", "recover", "key"));
    Keybindings::reset_defaults();
    // Reset removes the stored values instead of storing the defaults, so no slot counts as stored
    // afterwards, including those the swap wrote.
    for (const char* action : InputSetup::ACTION_NAMES) {
        EXPECT_FALSE(store->is_stored(Keybindings::setting_key(action, "key"))) << action;
        EXPECT_FALSE(store->is_stored(Keybindings::setting_key(action, "pad"))) << action;
    }
    // A second map filled only by register_actions is the yardstick. Comparing whole event lists
    // also covers axes and the order of the bindings.
    kv::InputMap fresh;
    InputSetup::register_actions(fresh);
    for (const char* action : InputSetup::ACTION_NAMES)
        EXPECT_EQ(map.action_get_events(action), fresh.action_get_events(action)) << action;

    // Applying again leaves every binding as it is (a held key stays held).
    map.parse_event(key(SDL_SCANCODE_W));
    Keybindings::apply();
    EXPECT_TRUE(map.is_action_pressed("accelerate"));
}

TEST_F(KeybindingsTest, WithoutAStoreNothingIsStoredAndDefaultsApply) {
    // With a map but no store, rebind and swap have nowhere to keep a change. They refuse it and
    // leave the map alone, so camera still has C.
    Keybindings::attach(nullptr, &map);
    const InputEvent j = key(SDL_SCANCODE_J);
    EXPECT_EQ(Keybindings::rebind("camera", "key", &j), Result{});
    EXPECT_FALSE(Keybindings::swap("horn", "recover", "key"));
    EXPECT_EQ(keys("camera"), std::vector<int>{SDL_SCANCODE_C});
}

TEST_F(KeybindingsTest, GlyphsAndHintLinesFollowTheBindings) {
    EXPECT_EQ(Keybindings::glyph_of("steer_left", true), "LS");
    EXPECT_EQ(Keybindings::glyph_of("accelerate", true), "RT");
    EXPECT_EQ(Keybindings::glyph_of("open_map", true), "Back");
    EXPECT_EQ(Keybindings::glyph_of("accept_ride", true), "A");
    EXPECT_EQ(Keybindings::glyph_of("nobody", true), "");
    // Pause also has Escape, but the label shows the key in the slot, the one a player can change.
    EXPECT_EQ(Keybindings::slot_label("pause", "key"), "P");
    EXPECT_EQ(Keybindings::slot_label("steer_left", "pad"), "LS");

    const auto pad = Keybindings::hint_list("gamepad");
    ASSERT_EQ(pad.size(), 9u);
    EXPECT_EQ(pad[0], "Conduire\u00a0: RT LS LT");
    EXPECT_EQ(pad[1], "Frein à main\u00a0: RB");
    const auto keyboard = Keybindings::hint_list("keyboard");
    EXPECT_EQ(keyboard[0], "Conduire\u00a0: W A S D");
    EXPECT_EQ(keyboard[2], "Klaxon\u00a0: H");

    const InputEvent j = key(SDL_SCANCODE_J);
    ASSERT_TRUE(Keybindings::rebind("horn", "key", &j).ok);
    EXPECT_EQ(Keybindings::hint_list("keyboard")[2], "Klaxon\u00a0: J");
    EXPECT_EQ(Keybindings::device_name(kv::InputDevice::GAMEPAD), "gamepad");
    // There is no name for touch here; it is reported as keyboard.
    EXPECT_EQ(Keybindings::device_name(kv::InputDevice::TOUCH), "keyboard");
}

// A binding key has the form controls/action.slot, with a known action and the slot key or pad.
// Being a valid key is not enough to be rebindable: brake cannot be changed on the pad, while
// pause can.
TEST(KeybindingKeysTest, OnlyActionSlotKeysAreBindingKeys) {
    EXPECT_TRUE(Keybindings::is_setting_key("controls/horn.key"));
    EXPECT_TRUE(Keybindings::is_setting_key("controls/phone_recents.pad"));
    EXPECT_FALSE(Keybindings::is_setting_key("controls/flying.key"));
    EXPECT_FALSE(Keybindings::is_setting_key("controls/horn.wheel"));
    EXPECT_FALSE(Keybindings::is_setting_key("controls/horn"));
    EXPECT_FALSE(Keybindings::is_setting_key("image/horn.key"));
    EXPECT_TRUE(Keybindings::rebindable_on("pause", "pad"));
    EXPECT_FALSE(Keybindings::rebindable_on("brake", "pad"));
}

} // namespace
