/*
 * Checks how the game's input actions are written into an InputMap and when a player's own
 * bindings survive. One table of expected defaults serves the tests that inspect a whole map, so a
 * changed default has to be changed there too. Registering resets the game's actions outright,
 * whereas ensuring registration leaves a complete map alone and falls back to a full reset when an
 * action is missing.
 */
#include "src/core/input_setup.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/input/input_map.h"

using korvane::InputSetup;
using kv::InputBinding;

namespace {

// One row of the expected map. The order of the bindings matters, since the whole vector is
// compared with the one the map returns.
struct Expected {
    const char* action;
    float deadzone;
    std::vector<InputBinding> bindings; // keys, then pad buttons, then the axis
};

// Built on the first call and then shared by reference. Actions with an analogue axis use a
// deadzone of 0.15 and the button actions 0.5. Both steering actions read the same stick axis and
// differ in its sign, -1 for left and 1 for right.
const std::vector<Expected>& expected_defaults() {
    static const std::vector<Expected> table = {
        {"accelerate",
         0.15f,
         {InputBinding::key(SDL_SCANCODE_W), InputBinding::key(SDL_SCANCODE_UP),
          InputBinding::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1)}},
        {"brake",
         0.15f,
         {InputBinding::key(SDL_SCANCODE_S), InputBinding::key(SDL_SCANCODE_DOWN),
          InputBinding::pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1)}},
        {"steer_left",
         0.15f,
         {InputBinding::key(SDL_SCANCODE_A), InputBinding::key(SDL_SCANCODE_LEFT),
          InputBinding::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1)}},
        {"steer_right",
         0.15f,
         {InputBinding::key(SDL_SCANCODE_D), InputBinding::key(SDL_SCANCODE_RIGHT),
          InputBinding::pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1)}},
        {"handbrake",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_SPACE), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
        {"horn", 0.5f, {InputBinding::key(SDL_SCANCODE_H), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_X)}},
        {"recover", 0.5f, {InputBinding::key(SDL_SCANCODE_R), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_Y)}},
        {"accept_ride",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_E), InputBinding::key(SDL_SCANCODE_RETURN),
          InputBinding::pad_button(SDL_CONTROLLER_BUTTON_A)}},
        {"secondary", 0.5f, {InputBinding::key(SDL_SCANCODE_Q), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_B)}},
        {"pause",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_ESCAPE), InputBinding::key(SDL_SCANCODE_P),
          InputBinding::pad_button(SDL_CONTROLLER_BUTTON_START)}},
        {"open_map", 0.5f, {InputBinding::key(SDL_SCANCODE_M), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_BACK)}},
        {"open_phone",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_T), InputBinding::key(SDL_SCANCODE_TAB),
          InputBinding::pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}},
        {"phone_recents",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_G), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_LEFTSTICK)}},
        {"camera",
         0.5f,
         {InputBinding::key(SDL_SCANCODE_C), InputBinding::pad_button(SDL_CONTROLLER_BUTTON_RIGHTSTICK)}},
    };
    return table;
}

// Compares the listed actions and ignores extra ones, so it also works on a map that holds foreign
// actions such as "ui_accept". A failed ASSERT_TRUE returns from this helper but not from the test
// that called it, so the caller's later checks still run.
void expect_all_defaults(const kv::InputMap& map) {
    for (const Expected& e : expected_defaults()) {
        ASSERT_TRUE(map.has_action(e.action)) << e.action;
        EXPECT_FLOAT_EQ(map.action_get_deadzone(e.action), e.deadzone) << e.action;
        EXPECT_EQ(map.action_get_events(e.action), e.bindings) << e.action;
    }
}

} // namespace

// The order is part of the contract: a new action has to be placed deliberately, and this list and
// the counts of 14 below updated with it.
TEST(InputSetup, ActionNamesComeInTheirFixedOrder) {
    const std::vector<std::string> names(InputSetup::ACTION_NAMES.begin(), InputSetup::ACTION_NAMES.end());
    EXPECT_EQ(names, (std::vector<std::string>{"accelerate", "brake", "steer_left", "steer_right", "handbrake", "horn",
                                               "recover", "accept_ride", "secondary", "pause", "open_map", "open_phone",
                                               "phone_recents", "camera"}));
}

TEST(InputSetup, RegisterWritesEveryActionWithItsDefaults) {
    kv::InputMap map;
    InputSetup::register_actions(map);
    expect_all_defaults(map);
    EXPECT_EQ(map.actions().size(), 14u);
    // The map lists actions in the order they were added, so the first registered name comes out
    // in front.
    EXPECT_EQ(map.actions().front(), "accelerate");
}

// The second registration meets a rebound horn and a changed brake deadzone and must undo both.
// Because whole vectors are compared, appending the defaults to the existing bindings instead of
// replacing them would fail here. An action that isn't the game's own keeps its binding.
TEST(InputSetup, RegisteringAgainResetsToDefaultsOnceAndKeepsOtherActions) {
    kv::InputMap map;
    map.add_action("ui_accept");
    map.action_add_event("ui_accept", InputBinding::key(SDL_SCANCODE_KP_ENTER));
    InputSetup::register_actions(map);
    map.action_erase_events("horn");
    map.action_add_event("horn", InputBinding::key(SDL_SCANCODE_K));
    map.action_set_deadzone("brake", 0.9f);
    InputSetup::register_actions(map);
    expect_all_defaults(map);
    EXPECT_EQ(map.action_get_events("ui_accept"), std::vector<InputBinding>{InputBinding::key(SDL_SCANCODE_KP_ENTER)});
}

// Presence of the actions is what counts, not their bindings: with all of them there, the horn on
// J is kept. Once "camera" is erased the full set is registered again, which also puts the horn
// back on its default and loses the rebinding.
TEST(InputSetup, EnsureRegisteredKeepsRebindingsUnlessAnActionIsMissing) {
    kv::InputMap map;
    InputSetup::ensure_registered(map);
    expect_all_defaults(map);

    const std::vector<InputBinding> rebound = {InputBinding::key(SDL_SCANCODE_J)};
    map.action_erase_events("horn");
    map.action_add_event("horn", rebound[0]);
    InputSetup::ensure_registered(map);
    EXPECT_EQ(map.action_get_events("horn"), rebound);

    map.erase_action("camera");
    InputSetup::ensure_registered(map);
    expect_all_defaults(map);
}

TEST(InputSetup, DefaultsRecordDescribesEachAction) {
    const auto d = InputSetup::defaults();
    ASSERT_EQ(d.size(), 14u);
    const korvane::ActionDefaults& pause = d.at("pause");
    EXPECT_EQ(pause.keys, (std::vector<int>{SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P}));
    EXPECT_EQ(pause.buttons, std::vector<int>{SDL_CONTROLLER_BUTTON_START});
    // -1 stands for no axis. Zero would not do, since SDL numbers the left stick's X axis 0.
    EXPECT_EQ(pause.axis, -1);
    EXPECT_EQ(pause.axis_value, 0.0);
    EXPECT_DOUBLE_EQ(pause.deadzone, 0.5);
    // The sign of axis_value carries the direction, so pushing the stick left gives -1.
    const korvane::ActionDefaults& left = d.at("steer_left");
    EXPECT_TRUE(left.buttons.empty());
    EXPECT_EQ(left.axis, SDL_CONTROLLER_AXIS_LEFTX);
    EXPECT_EQ(left.axis_value, -1.0);
    EXPECT_DOUBLE_EQ(left.deadzone, 0.15);
    // A fresh map each time: changing one leaves the next untouched.
    auto changed = InputSetup::defaults();
    changed["pause"].keys.clear();
    EXPECT_EQ(InputSetup::defaults().at("pause").keys.size(), 2u);
}
