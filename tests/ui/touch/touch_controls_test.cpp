// The touch controls: hold buttons and the strip held by fingers, taps that last two
// fixed-rate ticks, sliding, covers and map mode, and everything let go on every change of
// mode.

#include "src/ui/touch/touch_controls.h"

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "tests/ui/settings/settings_rig.h"

namespace korvane::test {
namespace {

// Records the action events that reach the tree's input phases.
class ActionLog : public kv::Node {
public:
    // Runs in every pause mode, so that taps made while the game is paused are recorded too.
    ActionLog() : kv::Node("ActionLog") {
        set_process_input(true);
        set_pause_mode(kv::PauseMode::ALWAYS);
    }
    std::vector<std::string> events;

protected:
    void _input(const kv::InputEvent& e) override {
        // A press of recover is stored as "recover+" and its release as "recover-". Raw touches
        // and mouse events are left out, so tests can compare the whole list.
        if (e.type == kv::InputEvent::Type::ACTION) events.push_back(e.action + (e.pressed ? "+" : "-"));
    }
};

// Puts the touch controls in the rig's Gui with touch forced as the last device. The tree owns
// both nodes; log and controls only point to them and are valid as long as the session.
struct TouchRig : SettingsRig {
    explicit TouchRig(const std::string& steering = "buttons") {
        // Set before the controls are made, so that they start with the steering the test asks
        // for.
        store().set_value("touch/steering", steering);
        ui->input_device.force(InputDeviceTracker::Device::TOUCH);
        log = static_cast<ActionLog*>(session.tree().root()->add_child(std::make_unique<ActionLog>()));
        controls = static_cast<TouchControls*>(gui->add_child(std::make_unique<TouchControls>()));
        frame();
    }
    // Runs before the base destructor restores the bindings and before the session is destroyed.
    // The input map outlives the rig, so an action still held at the end of a test would be
    // pressed in the next one.
    ~TouchRig() { kv::InputMap::instance().release_all(); }

    glm::vec2 centre(const std::string& id) { return controls->button_rect(id).center(); }
    bool down(int finger, glm::vec2 p) { return dispatch(kv::InputEvent::touch(finger, true, p.x, p.y)); }
    bool up(int finger, glm::vec2 p) { return dispatch(kv::InputEvent::touch(finger, false, p.x, p.y)); }
    bool drag(int finger, glm::vec2 p) { return dispatch(kv::InputEvent::drag(finger, p.x, p.y)); }
    // The consumed mark is read from the event after the tree has handled it. Unlike the rig's
    // send(), no frame is run and no release is added, so checks that follow see what the event
    // did at once.
    bool dispatch(const kv::InputEvent& e) {
        session.tree().dispatch_input(e);
        return e.consumed;
    }
    // Advances fixed-rate steps only, the unit in which the length of a tap is counted; frame()
    // would run process_frame instead.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            session.tree().physics_step(1.0 / 60.0);
    }
    static bool pressed(const char* action) { return kv::InputMap::instance().is_action_pressed(action); }
    static float strength(const char* action) { return kv::InputMap::instance().get_action_strength(action); }

    ActionLog* log = nullptr;
    TouchControls* controls = nullptr;
};

} // namespace

TEST(TouchControls, HoldButtonsPressWhileFingersStayAndSlidingSkipsTapButtons) {
    TouchRig rig;
    ASSERT_TRUE(rig.controls->visible());
    ASSERT_TRUE(rig.controls->button_rect("gas").has_area());
    EXPECT_TRUE(rig.down(0, rig.centre("gas")));
    EXPECT_TRUE(rig.pressed("accelerate"));
    EXPECT_FLOAT_EQ(rig.strength("accelerate"), 1.f);
    EXPECT_TRUE(rig.controls->is_held("gas"));

    rig.drag(0, rig.centre("brake"));
    EXPECT_FALSE(rig.pressed("accelerate"));
    EXPECT_TRUE(rig.pressed("brake"));
    rig.drag(0, rig.centre("phone")); // a tap button is never entered by sliding
    EXPECT_FALSE(rig.pressed("brake"));
    EXPECT_FALSE(rig.pressed("open_phone"));
    // Hold buttons change the state in the input map without sending action events; only tap
    // buttons show up in the log.
    EXPECT_TRUE(rig.log->events.empty());
    // Finger 0 is still down here, but it is on no button, so it does not count as active.
    EXPECT_EQ(rig.controls->fingers_active(), 0);
    rig.up(0, rig.centre("phone"));

    // Two fingers hold the gas until the second lifts.
    rig.down(1, rig.centre("gas"));
    rig.down(2, rig.centre("gas") + glm::vec2(10, 10));
    rig.up(1, rig.centre("gas"));
    EXPECT_TRUE(rig.pressed("accelerate"));
    rig.up(2, rig.centre("gas"));
    EXPECT_FALSE(rig.pressed("accelerate"));

    // A touch on no button is not consumed; sliding that finger onto the gas presses it.
    EXPECT_FALSE(rig.down(3, {640, 300}));
    rig.drag(3, rig.centre("gas"));
    EXPECT_TRUE(rig.pressed("accelerate"));
    rig.up(3, rig.centre("gas"));

    // The left mouse button is finger 99 and holds until it is released anywhere (a mouse
    // makes the keyboard and mouse the last device: the controls show when always asked).
    rig.store().set_value(Ui::TOUCH_CONTROLS_SETTING, std::string("always"));
    const glm::vec2 gas = rig.centre("gas");
    rig.dispatch(kv::InputEvent::mouse_button(1, true, gas.x, gas.y));
    // The pointer leaves the gas and the action stays pressed, whereas finger 0 let go of it by
    // sliding to the brake.
    rig.dispatch(kv::InputEvent::mouse_motion(640, 300));
    EXPECT_TRUE(rig.pressed("accelerate"));
    rig.dispatch(kv::InputEvent::mouse_button(1, false, 640, 300));
    EXPECT_FALSE(rig.pressed("accelerate"));
}

TEST(TouchControls, TapsLastAtLeastTwoFixedTicks) {
    TouchRig rig;
    // Done before the button's centre is read, because the taps below need recover to be laid out.
    rig.controls->set_stuck(true);
    const glm::vec2 recover = rig.centre("recover");
    ASSERT_TRUE(rig.controls->button_rect("recover").has_area());

    // A quick tap: pressed at once, released two ticks after the press.
    rig.down(0, recover);
    EXPECT_EQ(rig.log->events, std::vector<std::string>{"recover+"});
    // Lifted with no tick since the press, so the release has to wait. The first tick leaves the
    // action pressed and the second releases it.
    rig.up(0, recover);
    EXPECT_TRUE(rig.pressed("recover"));
    rig.tick();
    EXPECT_TRUE(rig.pressed("recover")) << "one tick after the press";
    rig.tick();
    EXPECT_FALSE(rig.pressed("recover"));
    EXPECT_EQ(rig.log->events, (std::vector<std::string>{"recover+", "recover-"}));

    // Held longer, it is released at the lift.
    rig.log->events.clear();
    rig.down(0, recover);
    // Three ticks already exceed the minimum of two, so the lift releases at once and no further
    // tick is needed.
    rig.tick(3);
    rig.up(0, recover);
    EXPECT_FALSE(rig.pressed("recover"));
    EXPECT_EQ(rig.log->events, (std::vector<std::string>{"recover+", "recover-"}));

    // A second tap while the first release waits sends that release first.
    rig.log->events.clear();
    rig.down(0, recover);
    rig.up(0, recover);
    rig.down(0, recover);
    // The release comes between the two presses, so a listener sees two separate taps instead of
    // one long press. The second tap then gets its own two ticks.
    EXPECT_EQ(rig.log->events, (std::vector<std::string>{"recover+", "recover-", "recover+"}));
    rig.up(0, recover);
    rig.tick(2);
    EXPECT_FALSE(rig.pressed("recover"));
    EXPECT_EQ(rig.log->events.back(), "recover-");
}

TEST(TouchControls, StripSteersByTheFingersOffsetWithVerticalSlop) {
    TouchRig rig("strip");
    const kv::Rect2 strip = rig.controls->button_rect("steer");
    ASSERT_TRUE(strip.has_area());
    EXPECT_FALSE(rig.controls->button_rect("steer_left").has_area());
    rig.down(0, strip.center());
    EXPECT_FALSE(rig.pressed("steer_left"));
    EXPECT_FALSE(rig.pressed("steer_right"));
    // Strength is the offset from the centre divided by half the width: a quarter of the width
    // over a half gives 0.5.
    rig.drag(0, strip.center() + glm::vec2(strip.size.x / 4, 0));
    EXPECT_NEAR(rig.strength("steer_right"), 0.5f, 1e-4f);
    // At a tenth of the width the finger is 0.4 widths left of centre, and 0.4 / 0.5 = 0.8. It is
    // also 0.45 heights above the strip, which still steers.
    rig.drag(0, {strip.position.x + strip.size.x * 0.1f, strip.position.y - strip.size.y * 0.45f});
    EXPECT_FALSE(rig.pressed("steer_right"));
    EXPECT_NEAR(rig.strength("steer_left"), 0.8f, 1e-4f);
    rig.drag(0, {strip.center().x, strip.position.y - strip.size.y * 0.6f}); // beyond the slop
    EXPECT_FALSE(rig.pressed("steer_left"));
    EXPECT_FALSE(rig.pressed("steer_right"));
}

// Each case starts with the same three fingers' work: gas held, a recover tap waiting for its
// release, and brake held. The change must clear all of it by itself, since no frame or tick runs
// before the checks.
TEST(TouchControls, EveryModeChangeReleasesEverything) {
    struct Case {
        const char* name;
        std::function<void(TouchRig&)> change;
    };
    const std::vector<Case> cases = {
        {"map", [](TouchRig& r) { r.controls->set_map_open(true); }},
        {"suspended", [](TouchRig& r) { r.controls->set_suspended(true); }},
        {"context", [](TouchRig& r) { r.controls->set_context(TouchLayout::ON_FOOT); }},
        {"pause",
         [](TouchRig& r) {
             // The shift is started first, so that the pause falls in a running game.
             r.game().start_shift();
             r.game().set_paused(true);
         }},
        {"hidden", [](TouchRig& r) { r.store().set_value(Ui::TOUCH_CONTROLS_SETTING, std::string("never")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so its destructor releases the actions and restores the
        // bindings before the next one.
        TouchRig rig;
        rig.controls->set_stuck(true);
        rig.down(0, rig.centre("gas"));
        rig.down(1, rig.centre("recover"));
        rig.up(1, rig.centre("recover")); // release pending
        rig.down(2, rig.centre("brake"));
        c.change(rig);
        EXPECT_FALSE(rig.pressed("accelerate"));
        EXPECT_FALSE(rig.pressed("brake"));
        EXPECT_FALSE(rig.pressed("recover"));
        // The waiting release is sent exactly once, neither dropped nor repeated. Gas and brake
        // add nothing, since hold buttons send no events.
        EXPECT_EQ(rig.log->events, (std::vector<std::string>{"recover+", "recover-"}));
        EXPECT_EQ(rig.controls->fingers_active(), 0);
        EXPECT_FALSE(rig.controls->is_held("gas"));
    }
}

TEST(TouchControls, CoversAndMapModeHideButtons) {
    TouchRig rig;
    const kv::Rect2 gas = rig.controls->button_rect("gas");
    rig.down(0, gas.center());
    // The cover is 10 units smaller than the button on each side, so covering only part of a
    // button is enough to hide it.
    rig.controls->set_covered(TouchControls::COVER_PHONE, gas.grown(-10.f));
    EXPECT_FALSE(rig.controls->button_rect("gas").has_area());
    EXPECT_FALSE(rig.pressed("accelerate")) << "a finger on a covered button is let go";
    // A covered button keeps its place in layout_rects(), while button_rect() turns empty and its
    // child node is gone. This is how the same rectangle can come back below.
    EXPECT_TRUE(rig.controls->layout_rects().count("gas"));
    EXPECT_EQ(rig.controls->find_child("gas"), nullptr);
    // An empty rectangle lifts the cover set under the same key.
    rig.controls->set_covered(TouchControls::COVER_PHONE, {});
    EXPECT_EQ(rig.controls->button_rect("gas"), gas);
    ASSERT_NE(rig.controls->find_child("gas"), nullptr);

    // With the map open only the map and pause buttons show, and they work while paused.
    rig.game().start_shift();
    rig.controls->set_map_open(true);
    rig.game().set_paused(true);
    std::vector<std::string> shown;
    for (const auto& s : rig.controls->layout_specs())
        shown.push_back(s.id);
    EXPECT_EQ(shown, (std::vector<std::string>{"map", "pause"}));
    rig.down(0, rig.centre("map"));
    rig.up(0, rig.centre("map"));
    // The waiting release still counts its ticks while the game is paused; otherwise open_map
    // would stay pressed.
    rig.tick(2);
    EXPECT_EQ(rig.log->events, (std::vector<std::string>{"open_map+", "open_map-"}));
}

TEST(TouchControls, InvisibleWithoutTouchAndCameraOnlyWhenAsked) {
    TouchRig rig;
    EXPECT_EQ(rig.controls->find_child("camera"), nullptr);
    rig.controls->set_camera_enabled(true);
    EXPECT_NE(rig.controls->find_child("camera"), nullptr);

    // "never" wins even though touch is the last device. The touch that follows is not consumed,
    // so it stays available to whatever lies beneath.
    rig.store().set_value(Ui::TOUCH_CONTROLS_SETTING, std::string("never"));
    EXPECT_FALSE(rig.controls->visible());
    EXPECT_FALSE(rig.down(0, rig.centre("gas")));
    EXPECT_FALSE(rig.pressed("accelerate"));
    rig.up(0, rig.centre("gas"));
    rig.ui->input_device.force(InputDeviceTracker::Device::KEYBOARD_MOUSE);
    // The opposite case: "always" shows the controls although the last device is now the keyboard
    // and mouse.
    rig.store().set_value(Ui::TOUCH_CONTROLS_SETTING, std::string("always"));
    EXPECT_TRUE(rig.controls->visible());
}

} // namespace korvane::test
