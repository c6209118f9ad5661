/*
 * Drives an input map from the outside: device events and synthetic presses go in, and the state,
 * strength and matching queries are checked against them. The fixture tests share one set of four
 * actions, built anew for each test. Most of them follow one path: parse_event or action_press
 * changes which sources hold an action, the queries read the result, and end_frame closes the
 * frame and drops the just-pressed and just-released flags. Those flags outlive the hold that
 * caused them, so whether end_frame runs between two steps decides what a later check can see.
 */
#include "engine/input/input_map.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/log.h"

using kv::InputBinding;
using kv::InputEvent;
using kv::InputMap;

namespace {

constexpr int KEY_W = 26, KEY_UP = 82, KEY_A = 4;
// PAD_A and AXIS_LEFT_X are both 0, which is no clash because a binding matches on its kind as
// well as its number.
constexpr int PAD_A = 0, AXIS_LEFT_X = 0, AXIS_TRIGGER_RIGHT = 5;

// GoogleTest builds a new fixture object for each test, so map starts empty, SetUp fills it, and a
// test may erase actions or bindings without putting them back.
class InputMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dead zone of 0.15 is built into the strengths expected below, and the order of the
        // add_action calls into the expected name lists; changing either here breaks those tests.
        map.add_action("accelerate", 0.15f);
        map.action_add_event("accelerate", InputBinding::key(KEY_W));
        map.action_add_event("accelerate", InputBinding::key(KEY_UP));
        map.action_add_event("accelerate", InputBinding::pad_axis(AXIS_TRIGGER_RIGHT, +1));
        map.add_action("steer_left", 0.15f);
        map.action_add_event("steer_left", InputBinding::key(KEY_A));
        // The sign picks one half of the axis. Both steering actions share AXIS_LEFT_X, -1 for
        // values below zero and +1 for values above, so one stick position holds at most one of
        // them.
        map.action_add_event("steer_left", InputBinding::pad_axis(AXIS_LEFT_X, -1));
        map.add_action("steer_right", 0.15f);
        map.action_add_event("steer_right", InputBinding::pad_axis(AXIS_LEFT_X, +1));
        map.add_action("accept_ride");
        map.action_add_event("accept_ride", InputBinding::pad_button(PAD_A));
        map.action_add_event("accept_ride", InputBinding::mouse(1));
    }
    InputMap map;
};

} // namespace

TEST_F(InputMapTest, KeyPressAndReleaseWithJustFlagsLastingUntilTheFrameEnds) {
    map.parse_event(InputEvent::key(KEY_W, true));
    EXPECT_TRUE(map.is_action_pressed("accelerate"));
    EXPECT_TRUE(map.is_action_just_pressed("accelerate"));
    EXPECT_FLOAT_EQ(map.get_action_strength("accelerate"), 1.f);
    // A release from a source that holds nothing must neither end the hold of KEY_W nor clear the
    // just-pressed flag.
    map.parse_event(InputEvent::key(KEY_UP, false)); // another key of the action, not held
    EXPECT_TRUE(map.is_action_just_pressed("accelerate")) << "still this frame";
    map.end_frame();
    EXPECT_TRUE(map.is_action_pressed("accelerate"));
    EXPECT_FALSE(map.is_action_just_pressed("accelerate"));

    // KEY_W is still held and end_frame has dropped the flag, so a repeat wrongly taken as a press
    // would show up as a second just-pressed.
    InputEvent repeat = InputEvent::key(KEY_W, true);
    repeat.echo = true;
    map.parse_event(repeat);
    EXPECT_FALSE(map.is_action_just_pressed("accelerate")) << "key repeats are not presses";

    map.parse_event(InputEvent::key(KEY_W, false));
    EXPECT_FALSE(map.is_action_pressed("accelerate"));
    EXPECT_TRUE(map.is_action_just_released("accelerate"));
    EXPECT_EQ(map.get_action_strength("accelerate"), 0.f);
    map.end_frame();
    EXPECT_FALSE(map.is_action_just_released("accelerate"));
}

// Both events arrive before end_frame, so the hold is already over while both flags are set. Code
// that polls once a frame and reads only is_action_pressed would miss such a tap.
TEST_F(InputMapTest, ATapWithinOneFrameIsSeenAsPressedAndReleased) {
    map.parse_event(InputEvent::pad_button(PAD_A, true));
    map.parse_event(InputEvent::pad_button(PAD_A, false));
    EXPECT_FALSE(map.is_action_pressed("accept_ride"));
    EXPECT_TRUE(map.is_action_just_pressed("accept_ride"));
    EXPECT_TRUE(map.is_action_just_released("accept_ride"));
}

// Holds are kept per source, and the just-released flag belongs to the action: it is set when the
// last holder lets go, not when the first one does.
TEST_F(InputMapTest, ActionHeldByTwoSourcesStaysHeldUntilBothRelease) {
    map.parse_event(InputEvent::key(KEY_W, true));
    map.parse_event(InputEvent::key(KEY_UP, true));
    map.end_frame();
    map.parse_event(InputEvent::key(KEY_W, false));
    EXPECT_TRUE(map.is_action_pressed("accelerate"));
    EXPECT_FALSE(map.is_action_just_released("accelerate"));
    map.parse_event(InputEvent::key(KEY_UP, false));
    EXPECT_FALSE(map.is_action_pressed("accelerate"));
    EXPECT_TRUE(map.is_action_just_released("accelerate"));

    // The same pad button on two pads.
    map.parse_event(InputEvent::pad_button(PAD_A, true, 0));
    map.parse_event(InputEvent::pad_button(PAD_A, true, 1));
    // The last argument tells the pads apart. If holds were keyed by button alone, this release
    // from pad 0 would also end the hold of pad 1.
    map.parse_event(InputEvent::pad_button(PAD_A, false, 0));
    EXPECT_TRUE(map.is_action_pressed("accept_ride"));
    map.parse_event(InputEvent::pad_button(PAD_A, false, 1));
    EXPECT_FALSE(map.is_action_pressed("accept_ride"));
}

// On the bound side the strength is (|value| - dead zone) / (1 - dead zone), and 0 on the other
// side. With 0.15, a value of 0.575 gives 0.425 / 0.85 = 0.5.
TEST_F(InputMapTest, AxisStrengthIsRescaledPastTheDeadZoneOnItsOwnSide) {
    struct Case {
        float value;
        float left, right;
    };
    // The cases run in order on one map, each value replacing the one before. The 1e-7 is not an
    // exact strength: the tolerance of 1e-5 absorbs it, but being above zero it makes the pressed
    // check expect true. NaN follows 1.5, so it must also end the hold which that case left.
    const Case cases[] = {
        {0.f, 0.f, 0.f},     {0.15f, 0.f, 0.f},                        // at the dead zone: released
        {-0.15f, 0.f, 0.f},  {std::nextafter(0.15f, 1.f), 0.f, 1e-7f}, // just past it: pressed, barely
        {0.575f, 0.f, 0.5f},                                           // half way between the dead zone and 1
        {-1.f, 1.f, 0.f},    {1.f, 0.f, 1.f},
        {1.5f, 0.f, 1.f}, // out-of-range values are clamped
        {NAN, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        map.parse_event(InputEvent::pad_axis(AXIS_LEFT_X, c.value));
        EXPECT_NEAR(map.get_action_strength("steer_left"), c.left, 1e-5) << c.value;
        EXPECT_NEAR(map.get_action_strength("steer_right"), c.right, 1e-5) << c.value;
        EXPECT_EQ(map.is_action_pressed("steer_right"), c.right > 0.f) << c.value;
        // The axis is the second action's strength minus the first one's, so full left gives 0 - 1
        // = -1.
        EXPECT_NEAR(map.get_axis("steer_left", "steer_right"), c.right - c.left, 1e-5) << c.value;
        // An axis event matches an action only when past the dead zone on the bound side. This
        // differs from a key, whose release event still matches its action.
        EXPECT_EQ(map.event_is_action(InputEvent::pad_axis(AXIS_LEFT_X, c.value), "steer_right"), c.right > 0.f)
            << c.value;
    }
    // No end_frame ran in the loop, so the flag from an earlier case is still set even though NaN
    // has ended the hold.
    EXPECT_TRUE(map.is_action_just_pressed("steer_right"));
    // Full right first, so that the next event has a hold to end. The stick need not reach zero
    // for that: 0.05 is under 0.15.
    map.parse_event(InputEvent::pad_axis(AXIS_LEFT_X, 1.f));
    map.parse_event(InputEvent::pad_axis(AXIS_LEFT_X, 0.05f)); // back inside the dead zone
    EXPECT_FALSE(map.is_action_pressed("steer_right"));
    EXPECT_TRUE(map.is_action_just_released("steer_right"));
}

// Each source's own strength has to be remembered, not just the largest. The key lifts the result
// from 0.5 to 1, and once it is let go the trigger's 0.5 must come back without a new axis event.
TEST_F(InputMapTest, StrengthIsTheLargestOfTheHoldingSources) {
    map.parse_event(InputEvent::pad_axis(AXIS_TRIGGER_RIGHT, 0.575f));
    EXPECT_NEAR(map.get_action_strength("accelerate"), 0.5f, 1e-5);
    map.parse_event(InputEvent::key(KEY_W, true));
    EXPECT_FLOAT_EQ(map.get_action_strength("accelerate"), 1.f);
    map.parse_event(InputEvent::key(KEY_W, false));
    EXPECT_NEAR(map.get_action_strength("accelerate"), 0.5f, 1e-5) << "the trigger still holds it";
}

TEST_F(InputMapTest, SyntheticPressesFollowTheSameStatePath) {
    // A synthetic strength is taken as given. If the dead zone were applied as for an axis, 0.4
    // would come out as 0.25 / 0.85, about 0.29.
    map.action_press("steer_right", 0.4f);
    EXPECT_TRUE(map.is_action_pressed("steer_right"));
    EXPECT_TRUE(map.is_action_just_pressed("steer_right"));
    EXPECT_FLOAT_EQ(map.get_action_strength("steer_right"), 0.4f);
    map.end_frame();
    map.action_press("steer_right", 0.9f);
    EXPECT_FALSE(map.is_action_just_pressed("steer_right")) << "a new strength is not a new press";
    EXPECT_FLOAT_EQ(map.get_action_strength("steer_right"), 0.9f);
    // Strengths above 1 are clamped, as axis values are.
    map.action_press("steer_right", 7.f);
    EXPECT_FLOAT_EQ(map.get_action_strength("steer_right"), 1.f);

    // A device and the synthetic source hold the action together.
    map.parse_event(InputEvent::key(KEY_W, true));
    map.action_press("accelerate");
    // This ends only the synthetic hold; the key is a separate holder and keeps the action
    // pressed.
    map.action_release("accelerate");
    EXPECT_TRUE(map.is_action_pressed("accelerate")) << "the key still holds it";
    map.parse_event(InputEvent::key(KEY_W, false));
    EXPECT_FALSE(map.is_action_pressed("accelerate"));

    // The action is still held at strength 1 from above, so pressing it with strength 0 has to act
    // as a release and set the just-released flag.
    map.action_press("steer_right", 0.f);
    EXPECT_FALSE(map.is_action_pressed("steer_right"));
    EXPECT_TRUE(map.is_action_just_released("steer_right"));

    // Synthetic events enter through parse_event like device events.
    InputEvent e = InputEvent::key(KEY_A, true);
    // With synthetic set, the event still goes through the KEY_A binding and holds steer_left.
    e.synthetic = true;
    map.parse_event(e);
    EXPECT_TRUE(map.is_action_pressed("steer_left"));
}

TEST_F(InputMapTest, ErasingBindingsReleasesWhatTheyHeld) {
    map.parse_event(InputEvent::key(KEY_W, true));
    // Drops the press flag, so that the flags read next come from the erase alone.
    map.end_frame();
    // KEY_W is still down here. Its release event could no longer reach the action once the
    // binding is gone, so the erase itself must end the hold, or the action would stay pressed.
    map.action_erase_event("accelerate", InputBinding::key(KEY_W));
    EXPECT_FALSE(map.is_action_pressed("accelerate"));
    EXPECT_TRUE(map.is_action_just_released("accelerate"));
    EXPECT_EQ(map.action_get_events("accelerate"),
              (std::vector<InputBinding>{InputBinding::key(KEY_UP), InputBinding::pad_axis(AXIS_TRIGGER_RIGHT, 1)}));
    map.parse_event(InputEvent::key(KEY_W, true));
    EXPECT_FALSE(map.is_action_pressed("accelerate")) << "the key is no longer bound";

    map.parse_event(InputEvent::pad_button(PAD_A, true));
    // The button is held at this point, so this covers the release as well. Only the bindings go;
    // the action stays and can be bound again.
    map.action_erase_events("accept_ride");
    EXPECT_TRUE(map.action_get_events("accept_ride").empty());
    EXPECT_FALSE(map.is_action_pressed("accept_ride"));
    EXPECT_TRUE(map.has_action("accept_ride"));
}

TEST_F(InputMapTest, BindingsAreKeptOnceAndAxisBindingsNeedASign) {
    kv::LogCapture log;
    map.action_add_event("steer_left", InputBinding::key(KEY_A));
    // A sign means something only for axes, so this counts as the key binding that is already
    // there and adds nothing.
    map.action_add_event("steer_left", InputBinding{InputBinding::Kind::KEY, KEY_A, 5}); // sign ignored
    map.action_add_event("steer_left", InputBinding{InputBinding::Kind::PAD_AXIS, 3, 0});
    map.action_add_event("nope", InputBinding::key(KEY_A));
    // These are the two bindings from SetUp; none of the calls above added one.
    EXPECT_EQ(map.action_get_events("steer_left").size(), 2u);
    // Four calls changed nothing but only two warnings are expected, so a call without effect does
    // not always warn.
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 2);
}

TEST_F(InputMapTest, EventMatchingAndActionLists) {
    // These queries judge the event by itself against the bindings. Nothing is passed to
    // parse_event in this test, so no action is held at any point.
    EXPECT_TRUE(map.event_is_action(InputEvent::key(KEY_W, false), "accelerate"));
    EXPECT_TRUE(map.event_is_action_released(InputEvent::key(KEY_W, false), "accelerate"));
    EXPECT_FALSE(map.event_is_action_pressed(InputEvent::key(KEY_W, false), "accelerate"));
    InputEvent repeat = InputEvent::key(KEY_W, true);
    repeat.echo = true;
    EXPECT_FALSE(map.event_is_action_pressed(repeat, "accelerate"));
    // The third argument lets key repeats count as presses; without it they are refused, as just
    // above.
    EXPECT_TRUE(map.event_is_action_pressed(repeat, "accelerate", true));
    EXPECT_TRUE(map.event_is_action(InputEvent::mouse_button(1, true, 5, 5), "accept_ride"));
    EXPECT_FALSE(map.event_is_action(InputEvent::mouse_button(2, true, 5, 5), "accept_ride"));
    // The button number equals KEY_W on purpose, so only the kind can tell the two apart.
    EXPECT_FALSE(map.event_is_action(InputEvent::pad_button(KEY_W, true), "accelerate")) << "kinds differ";
    EXPECT_FALSE(map.event_is_action(InputEvent::touch(0, true, 1, 1), "accept_ride"));

    map.action_add_event("steer_left", InputBinding::key(KEY_W));
    // An event may belong to several actions, and they are listed in the order in which the
    // actions were added.
    EXPECT_EQ(map.actions_for_event(InputEvent::key(KEY_W, true)),
              (std::vector<std::string>{"accelerate", "steer_left"}));
    EXPECT_EQ(map.actions_for_event(InputEvent::pad_axis(AXIS_LEFT_X, -0.5f)), std::vector<std::string>{"steer_left"});
}

TEST_F(InputMapTest, UnknownActionsAnswerNothingAndNeverCrash) {
    EXPECT_FALSE(map.is_action_pressed("ghost"));
    EXPECT_FALSE(map.is_action_just_pressed("ghost"));
    EXPECT_FALSE(map.is_action_just_released("ghost"));
    EXPECT_EQ(map.get_action_strength("ghost"), 0.f);
    EXPECT_EQ(map.action_get_deadzone("ghost"), 0.f);
    EXPECT_TRUE(map.action_get_events("ghost").empty());
    EXPECT_FALSE(map.event_is_action(InputEvent::key(KEY_W, true), "ghost"));
    map.action_press("ghost");
    map.action_release("ghost");
    map.action_erase_event("ghost", InputBinding::key(1));
    map.action_erase_events("ghost");
    map.action_set_deadzone("ghost", 0.3f);
    map.erase_action("ghost");
    // Also shows that none of the calls above created the action as a side effect.
    EXPECT_FALSE(map.has_action("ghost"));
}

TEST_F(InputMapTest, ActionsKeepTheirOrderAndNamesAreUnique) {
    // A taken name and an empty one are both refused, and the list below shows that neither left a
    // trace.
    EXPECT_FALSE(map.add_action("accelerate"));
    EXPECT_FALSE(map.add_action(""));
    EXPECT_EQ(map.actions(), (std::vector<std::string>{"accelerate", "steer_left", "steer_right", "accept_ride"}));
    map.erase_action("steer_left");
    EXPECT_EQ(map.actions(), (std::vector<std::string>{"accelerate", "steer_right", "accept_ride"}));
    // The dead zone is clamped to 1, where the rescaling would divide by 1 - 1 = 0. A full pull of
    // 1 is not past a dead zone of 1, so it has to count as released.
    map.action_set_deadzone("accelerate", 2.f);
    EXPECT_EQ(map.action_get_deadzone("accelerate"), 1.f);
    map.parse_event(InputEvent::pad_axis(AXIS_TRIGGER_RIGHT, 1.f));
    EXPECT_FALSE(map.is_action_pressed("accelerate")) << "a full dead zone never presses";
    map.clear();
    EXPECT_TRUE(map.actions().empty());
}

TEST_F(InputMapTest, ReleaseAllAndTheEventHook) {
    std::vector<InputEvent::Type> seen;
    bool pressed_when_told = false;
    // The listener reads the map while the event is being handled, so the state must be updated
    // before the signal is sent. It captures locals by reference, so events may be parsed only
    // while this test body runs.
    map.event_parsed.connect([&](const InputEvent& e) {
        seen.push_back(e.type);
        pressed_when_told = map.is_action_pressed("accelerate");
    });
    map.parse_event(InputEvent::key(KEY_W, true));
    EXPECT_TRUE(pressed_when_told) << "listeners see the updated state";
    map.parse_event(InputEvent::touch(0, true, 3, 4)); // bound to nothing, still reported
    EXPECT_EQ(seen, (std::vector<InputEvent::Type>{InputEvent::Type::KEY, InputEvent::Type::TOUCH}));

    // Adds a hold without a device, so that release_all is checked on both a key and a synthetic
    // source.
    map.action_press("steer_right");
    map.end_frame();
    map.release_all();
    EXPECT_FALSE(map.is_action_pressed("accelerate"));
    EXPECT_FALSE(map.is_action_pressed("steer_right"));
    EXPECT_TRUE(map.is_action_just_released("accelerate"));
    EXPECT_FALSE(map.is_action_just_released("accept_ride")) << "it was not held";
}

TEST(InputMapInstance, IsOneSharedMap) { EXPECT_EQ(&InputMap::instance(), &InputMap::instance()); }

// An action event names its action directly and matches without any binding. Its hold is kept
// apart from those of action_press and of the devices, so only a release event for the same action
// ends it here.
TEST_F(InputMapTest, ActionEventsHoldTheirOwnSourceAndMatchOnlyTheirAction) {
    const InputEvent press = InputEvent::action_event("accept_ride", true);
    const InputEvent release = InputEvent::action_event("accept_ride", false);
    EXPECT_TRUE(map.event_is_action_pressed(press, "accept_ride"));
    EXPECT_FALSE(map.event_is_action_released(press, "accept_ride"));
    EXPECT_TRUE(map.event_is_action_released(release, "accept_ride"));
    EXPECT_FALSE(map.event_is_action(press, "accelerate"));
    EXPECT_EQ(map.actions_for_event(press), std::vector<std::string>{"accept_ride"});
    EXPECT_EQ(press.device(), kv::InputDevice::NONE);

    map.parse_event(press);
    EXPECT_TRUE(map.is_action_pressed("accept_ride"));
    EXPECT_TRUE(map.is_action_just_pressed("accept_ride"));
    // The synthetic press and the device sources do not end the event's hold.
    map.action_press("accept_ride");
    map.action_release("accept_ride");
    map.parse_event(InputEvent::pad_button(PAD_A, true));
    map.parse_event(InputEvent::pad_button(PAD_A, false));
    EXPECT_TRUE(map.is_action_pressed("accept_ride"));
    map.parse_event(release);
    EXPECT_FALSE(map.is_action_pressed("accept_ride"));

    // The strength is used as given, without the dead zone, which would have turned 0.25 into
    // about 0.12.
    map.parse_event(InputEvent::action_event("steer_left", true, 0.25f));
    EXPECT_FLOAT_EQ(map.get_action_strength("steer_left"), 0.25f);
    map.parse_event(InputEvent::action_event("no_such_action", true)); // ignored
}
