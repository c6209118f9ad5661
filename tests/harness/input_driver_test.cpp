// The scripted player's input: what each method sends for an intent, where a pointer lands (on
// the window, and inside the phone through its panel), the simulated touch screen's fingers,
// and the sweep's focus walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/input/input_map.h"
#include "engine/platform/input_injector.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_actions.h"
#include "src/harness/input_driver.h"
#include "src/harness/sweep_steps.h"
#include "src/harness/touch_sim.h"
#include "src/ui/hud/hud.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

using Method = InputDriver::Method;

// Records what the injector delivers, as "key 8+", "pad 0-", "axis 5 1.0", "mouse+ (x,y)",
// "touch 0+ (x,y)", "drag 1 (x,y) d(dx,dy)", "back".
class InjectorLog {
public:
    // Both callbacks capture this, so the log has to stay connected no longer than it lives. A
    // window notice of any kind is logged as "back".
    InjectorLog() {
        token_ = kv::InputInjector::instance().connect([this](const kv::InputEvent& e) { note(e); },
                                                       [this](kv::WindowNotice) { seen.push_back("back"); });
    }
    // Disconnecting comes first, since a delivery after the object is gone would call into a dead
    // log.
    ~InjectorLog() {
        kv::InputInjector::instance().disconnect(token_);
        kv::InputInjector::instance().clear();
    }
    // Delivers what is queued before emptying the log, so two calls in a row never return the same
    // event twice and a test can compare one step at a time.
    std::vector<std::string> take() {
        kv::InputInjector::instance().deliver();
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;

private:
    // Positions are printed without decimals and axis values with one, so the expected strings
    // hold rounded numbers: an x of 99.8 reads as 100.
    void note(const kv::InputEvent& e) {
        const char* sign = e.pressed ? "+" : "-";
        char buf[96];
        switch (e.type) {
        case kv::InputEvent::Type::KEY:
            std::snprintf(buf, sizeof buf, "key %d%s", e.code, sign);
            break;
        case kv::InputEvent::Type::PAD_BUTTON:
            std::snprintf(buf, sizeof buf, "pad %d%s", e.code, sign);
            break;
        // An axis has no press sign. Letting go shows as a further event with the value 0.0.
        case kv::InputEvent::Type::PAD_AXIS:
            std::snprintf(buf, sizeof buf, "axis %d %.1f", e.code, e.axis_value);
            break;
        case kv::InputEvent::Type::MOUSE_BUTTON:
            std::snprintf(buf, sizeof buf, "mouse%s (%.0f,%.0f)", sign, e.x, e.y);
            break;
        case kv::InputEvent::Type::TOUCH:
            std::snprintf(buf, sizeof buf, "touch %d%s (%.0f,%.0f)", e.code, sign, e.x, e.y);
            break;
        case kv::InputEvent::Type::DRAG:
            std::snprintf(buf, sizeof buf, "drag %d (%.0f,%.0f) d(%.0f,%.0f)", e.code, e.x, e.y, e.dx, e.dy);
            break;
        // An event type the tests don't expect still leaves an entry, so a comparison of the whole
        // list fails instead of missing it.
        default:
            std::snprintf(buf, sizeof buf, "other");
        }
        seen.push_back(buf);
    }
    int token_ = 0;
};

// These two build the same text as note() does for keys and pad buttons, and have to change
// together with its formats.
std::string key(int code, bool down) { return "key " + std::to_string(code) + (down ? "+" : "-"); }
std::string pad(int code, bool down) { return "pad " + std::to_string(code) + (down ? "+" : "-"); }

TEST(InputDriver, KeysAndPadButtonsAreOnePressAndReleaseOfTheDefaultBinding) {
    InjectorLog log;
    // The lambdas in the table capture nothing, which is what lets them convert to the plain
    // function pointer send.
    struct Case {
        const char* intent;
        bool (*send)(InputDriver&);
        int key;
        int pad;
    };
    // Intents may share a pad button: accept and select both expect A, decline and back both
    // expect B. The keys differ from row to row.
    const Case cases[] = {
        {"accept", [](InputDriver& d) { return d.accept_offer(); }, SDL_SCANCODE_E, SDL_CONTROLLER_BUTTON_A},
        {"decline", [](InputDriver& d) { return d.decline_offer(); }, SDL_SCANCODE_Q, SDL_CONTROLLER_BUTTON_B},
        {"recover", [](InputDriver& d) { return d.recover(); }, SDL_SCANCODE_R, SDL_CONTROLLER_BUTTON_Y},
        {"phone", [](InputDriver& d) { return d.open_phone(); }, SDL_SCANCODE_T, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {"back", [](InputDriver& d) { return d.back(); }, SDL_SCANCODE_BACKSPACE, SDL_CONTROLLER_BUTTON_B},
        {"recents", [](InputDriver& d) { return d.recents(); }, SDL_SCANCODE_G, SDL_CONTROLLER_BUTTON_LEFTSTICK},
        {"map", [](InputDriver& d) { return d.open_map(); }, SDL_SCANCODE_M, SDL_CONTROLLER_BUTTON_BACK},
        {"pause", [](InputDriver& d) { return d.pause(); }, SDL_SCANCODE_ESCAPE, SDL_CONTROLLER_BUTTON_START},
        {"select", [](InputDriver& d) { return d.move_select("select"); }, SDL_SCANCODE_RETURN,
         SDL_CONTROLLER_BUTTON_A},
        {"left", [](InputDriver& d) { return d.move_select("left"); }, SDL_SCANCODE_LEFT,
         SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    };
    // Each case makes new drivers, so the counts below start from zero, while the one log is
    // emptied after every send.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        InputDriver keys(Method::KEYBOARD), pads(Method::GAMEPAD);
        EXPECT_TRUE(c.send(keys));
        EXPECT_EQ(log.take(), (std::vector<std::string>{key(c.key, true), key(c.key, false)}));
        EXPECT_TRUE(c.send(pads));
        EXPECT_EQ(log.take(), (std::vector<std::string>{pad(c.pad, true), pad(c.pad, false)}));
        // The count is of intents, not events: a press and its release were logged above, yet they
        // add one.
        EXPECT_EQ(keys.events_sent, 1);
        EXPECT_EQ(pads.events_sent, 1);
        // The same intent again is another input.
        EXPECT_TRUE(c.send(keys));
        EXPECT_EQ(keys.events_sent, 2);
        // Drops the repeated press and release, which would otherwise head the next case's list.
        log.take();
    }
}

TEST(InputDriver, WhatAMethodLacksSendsAndCountsNothing) {
    InjectorLog log;
    for (Method m : InputDriver::METHODS) {
        SCOPED_TRACE(InputDriver::method_name(m));
        InputDriver d(m);
        // Mouse and touch need a place to aim at, while a key or button can be sent blindly. That
        // splits nearly all the expectations below.
        const bool pointer = m == Method::MOUSE || m == Method::TOUCH;
        // Without a HUD a pointer has nothing to aim at.
        EXPECT_EQ(d.accept_offer(), !pointer);
        EXPECT_EQ(d.open_map(), !pointer);
        EXPECT_EQ(d.pause(), !pointer);
        EXPECT_EQ(d.move_select("select"), !pointer);
        EXPECT_EQ(d.move_select("down"), !pointer);
        // An unknown direction or hold name is refused by every method, including those that could
        // send a valid one.
        EXPECT_FALSE(d.move_select("sideways"));
        EXPECT_FALSE(d.hold("horn", true));
        // Here the caller gives the point itself, so a pointer works without a HUD, and the
        // keyboard and gamepad have nothing to click with.
        EXPECT_EQ(d.click_at({10.f, 10.f}), pointer);
        EXPECT_EQ(d.system_back(), m == Method::TOUCH);
        // Keyboard and gamepad succeed with accept, map, pause and two moves, so 5. The mouse has
        // its one click, so 1, and touch adds the system's back to that, so 2.
        const int expected = (pointer ? 1 : 5) + (m == Method::TOUCH ? 1 : 0);
        EXPECT_EQ(d.events_sent, expected);
        log.take();
    }
}

// Unlike the one-shot intents, a hold sends its press and its release in separate calls, and the
// count goes up with the press.
TEST(InputDriver, HoldsPressOnceAndLetGoWithoutCounting) {
    InjectorLog log;
    InputDriver keys(Method::KEYBOARD), pads(Method::GAMEPAD);
    EXPECT_TRUE(keys.hold("gas", true));
    EXPECT_TRUE(keys.hold("gas", false));
    EXPECT_EQ(log.take(), (std::vector<std::string>{key(SDL_SCANCODE_UP, true), key(SDL_SCANCODE_UP, false)}));
    EXPECT_EQ(keys.events_sent, 1);
    EXPECT_TRUE(pads.hold("steer_left", true));
    EXPECT_TRUE(pads.hold("steer_left", false));
    EXPECT_TRUE(pads.hold("brake", true));
    // Steering left drives axis 0 to -1.0 and release returns it to 0.0. The brake is a second
    // press on axis 4 and stays held, so two presses make a count of 2.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"axis 0 -1.0", "axis 0 0.0", "axis 4 1.0"}));
    EXPECT_EQ(pads.events_sent, 2);
    // Pointers hold touch buttons: none shows without a HUD.
    InputDriver mouse(Method::MOUSE);
    EXPECT_FALSE(mouse.hold("gas", true));
    EXPECT_TRUE(log.take().empty());
}

TEST(TouchSim, FingersAreRecordedAndResetLiftsThemInTheOrderTheyCame) {
    InjectorLog log;
    // The simulated fingers are reached through static calls and outlive a test. Lifting any that
    // are left, and dropping what that logs, gives a known start.
    TouchSim::reset();
    log.take();
    TouchSim::touch(2, {100.f, 50.f}, true);
    TouchSim::drag(0, {30.f, 40.f}); // never touched: no motion, but recorded
    // With no motion given, it is worked out from the finger's last position: (110,45) minus
    // (100,50) is (10,-5). The next call passes its own motion, which is sent as it is even though
    // the finger moved by (10,0).
    TouchSim::drag(2, {110.f, 45.f});
    TouchSim::drag(2, {120.f, 45.f}, {1.f, 2.f});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"touch 2+ (100,50)", "drag 0 (30,40) d(0,0)",
                                                    "drag 2 (110,45) d(10,-5)", "drag 2 (120,45) d(1,2)"}));
    // Fingers 2 and 0 are down. The drag of finger 0 was enough to record it without a touch.
    EXPECT_EQ(TouchSim::fingers().size(), 2u);
    // A tap presses and lifts its own finger, so it leaves the two recorded ones alone and adds
    // none.
    TouchSim::tap({5.f, 6.f}, 1);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"touch 1+ (5,6)", "touch 1- (5,6)"}));
    TouchSim::reset();
    // Finger 2 is lifted before finger 0 because it came first, not by number, and each lifts at
    // its last dragged position rather than where it started.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"touch 2- (120,45)", "touch 0- (30,40)"}));
    EXPECT_TRUE(TouchSim::fingers().empty());
    TouchSim::reset();
    EXPECT_TRUE(log.take().empty());
}

// The driving HUD with the game's phone, and the injector feeding the rig's tree.
class HudWithPhone {
public:
    // Puts a real HUD into the rig's tree and routes both kinds of injector callback there, so
    // that what a driver sends is handled as live input. Two scripted apps, "a" and "b", give the
    // phone tiles to press.
    HudWithPhone() {
        PhoneScreen::register_scene(rig.session.tree().registry());
        kv::SceneTree& tree = rig.session.tree();
        // The lambdas refer to the rig's tree, not to a copy, and may run only while the rig
        // exists.
        token = kv::InputInjector::instance().connect([&tree](const kv::InputEvent& e) { tree.dispatch_input(e); },
                                                      [&tree](kv::WindowNotice n) { tree.window_notice.emit(n); });
        // The tree takes ownership through the unique_ptr. The pointer kept in hud is borrowed,
        // and the cast is exact because a Hud was just made.
        hud = static_cast<Hud*>(tree.root()->add_child(std::make_unique<Hud>()));
        for (const char* id : {"a", "b"})
            rig.phone().register_app(scripted(id), id[0]);
        rig.game().start_shift();
        frames(1);
    }
    // This body runs before the members are destroyed, so the callbacks are gone by the time the
    // rig and its tree go.
    ~HudWithPhone() {
        kv::InputInjector::instance().disconnect(token);
        kv::InputInjector::instance().clear();
    }
    // Input is delivered ahead of each frame, so what a driver sent since the last one is seen by
    // the very next frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            kv::InputInjector::instance().deliver();
            rig.frame();
        }
    }
    // Searches the phone's shell at any depth for a control named after the app: "b" gives
    // "Tile_b". The result is null if nothing of that name is there.
    kv::Control* tile(const char* id) {
        auto* screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
        return dynamic_cast<kv::Control*>(screen->shell->find_child(std::string("Tile_") + id, true));
    }

    PhoneRig rig;
    Hud* hud = nullptr;
    int token = 0;
};

TEST(InputDriver, APointerReachesAPhoneControlThroughThePanelsDisplay) {
    // Every method gets its own rig, since the phone must start closed for the first expectation.
    for (Method m : {Method::MOUSE, Method::TOUCH}) {
        SCOPED_TRACE(InputDriver::method_name(m));
        HudWithPhone h;
        InputDriver d(m);
        d.set_hud(h.hud);
        // Closed, the phone's controls are nowhere on screen.
        ASSERT_NE(h.tile("b"), nullptr);
        // The tile exists, but with the phone closed it has no point to press, so the call reports
        // failure and the count stays at zero.
        EXPECT_FALSE(d.move_select("select", h.tile("b")));
        EXPECT_EQ(d.events_sent, 0);

        h.rig.phone().open();
        h.frames(40); // the slide in
        PhoneOverlay* overlay = h.hud->phone_overlay;
        ASSERT_TRUE(overlay->is_open());
        kv::Control* tile = h.tile("b");
        const glm::vec2 p = d.screen_point(tile);
        ASSERT_TRUE(std::isfinite(p.x));
        // The panel maps the point back onto the tile's centre in phone pixels.
        const glm::vec2 back = overlay->to_display(p - overlay->panel_rect().position);
        EXPECT_NEAR(back.x, tile->global_rect().center().x, 0.01f);
        EXPECT_NEAR(back.y, tile->global_rect().center().y, 0.01f);
        // The point is in window coordinates and must fall on the panel, because that is where a
        // press gets passed on to the phone.
        EXPECT_TRUE(overlay->panel_rect().contains(p));

        EXPECT_TRUE(d.move_select("select", tile));
        h.frames(3);
        // The app opening shows that the press went the whole way: window point, panel, phone
        // control. An empty app name, as expected after Home, means that no app is in front.
        EXPECT_EQ(h.rig.phone().current_app(), "b");
        EXPECT_EQ(d.events_sent, 1);
        // Then the navigation bar's Home button, found by name.
        EXPECT_TRUE(d.home());
        h.frames(3);
        EXPECT_EQ(h.rig.phone().current_app(), "");
    }
}

TEST(InputDriver, TouchAsksTheInterfaceToGoBackAsThePhonesSystemDoes) {
    HudWithPhone h;
    h.rig.phone().open();
    h.rig.phone().open_app("a");
    h.frames(2);
    InputDriver d(Method::TOUCH);
    EXPECT_TRUE(d.system_back());
    // No frame runs between the call and this check, so the request has to take effect during
    // system_back() itself.
    EXPECT_EQ(h.rig.phone().current_app(), "");
    EXPECT_EQ(d.events_sent, 1);
}

// --- the focus walk ---

class FocusWalk : public ::testing::Test {
protected:
    // The UI actions must be in the shared input map before any key is sent, or arrows and Enter
    // would mean nothing to the interface. No window notices are needed, hence the null callback.
    void SetUp() override {
        kv::UiActions::ensure(kv::InputMap::instance());
        token_ = kv::InputInjector::instance().connect([this](const kv::InputEvent& e) { tree_.dispatch_input(e); },
                                                       nullptr);
        gui_ = tree_.root()->add_new_child<kv::Gui>();
        gui_->set_size({1280.f, 720.f});
        owner_ = tree_.root()->add_new_child<kv::Node>("Walker");
        // Makes a column at x 100 with tops at 100, 180, 260 and 340. Each button is 60 high with
        // a gap of 20, so one move down goes to the next index.
        for (int i = 0; i < 4; ++i) {
            auto* b = tree_.root()->add_new_child<kv::Button>("B" + std::to_string(i), "B");
            b->set_position({100.f, 100.f + 80.f * float(i)});
            b->set_size({200.f, 60.f});
            buttons_.push_back(b);
        }
        // The assignment replaces the whole object, so the driver has to be set after it.
        steps_ = SweepSteps(owner_);
        steps_.driver = &driver_;
        gui_->layout();
    }
    void TearDown() override {
        kv::InputInjector::instance().disconnect(token_);
        kv::InputInjector::instance().clear();
    }
    // Runs a step to its end, delivering before every frame so that a key sent in one frame is
    // handled in the next. The cap of 100 frames turns a walk that doesn't finish into a failed
    // assertion, which leaves this function but not the calling test.
    void run(kv::Task task) {
        owner_->start(std::move(task));
        for (int i = 0; i < 100 && owner_->running_tasks() > 0; ++i) {
            kv::InputInjector::instance().deliver();
            tree_.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
        ASSERT_EQ(owner_->running_tasks(), 0u);
        // What the last step sent arrives with the next frame.
        kv::InputInjector::instance().deliver();
        tree_.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }

    kv::SceneTree tree_;
    kv::Gui* gui_ = nullptr;
    kv::Node* owner_ = nullptr;
    std::vector<kv::Button*> buttons_;
    InputDriver driver_{InputDriver::Method::KEYBOARD};
    // Starts without an owner and is given the real one in SetUp, once that node exists.
    SweepSteps steps_{nullptr};
    int token_ = 0;
};

TEST_F(FocusWalk, MovesTowardTheControlOrSendsNothingWhenItIsThere) {
    buttons_[0]->grab_focus();
    run(steps_.focus(buttons_[3]));
    EXPECT_EQ(gui_->focus_owner(), buttons_[3]);
    EXPECT_EQ(driver_.events_sent, 3); // three steps down
    // Zeroed so that the second walk is counted by itself: the focus is already on B3, and no key
    // should go out.
    driver_.events_sent = 0;
    run(steps_.focus(buttons_[3]));
    EXPECT_EQ(driver_.events_sent, 0);
    EXPECT_EQ(steps_.focus_fallbacks, 0);
    // Pressed with Enter once it has the focus.
    int pressed = 0;
    buttons_[1]->pressed.connect(owner_->lifetime(), [&] { ++pressed; });
    bool sent = false;
    // The focus is still on B3, so the press includes the walk up to B1 before Enter. One press
    // and release must fire the signal exactly once.
    run(steps_.press(buttons_[1], &sent));
    EXPECT_TRUE(sent);
    EXPECT_EQ(pressed, 1);
}

TEST_F(FocusWalk, AControlTheMovesCannotReachGetsTheFocusDirectlyAfterFourteen) {
    // B0's way down leads back to itself.
    buttons_[0]->set_focus_neighbor(kv::Side::BOTTOM, buttons_[0]);
    buttons_[0]->grab_focus();
    run(steps_.focus(buttons_[2]));
    EXPECT_EQ(driver_.events_sent, SweepSteps::FOCUS_MOVES_MAX);
    EXPECT_EQ(steps_.focus_fallbacks, 1);
    EXPECT_EQ(gui_->focus_owner(), buttons_[2]);
}

TEST(SweepSteps, TheMoveTowardAControlFollowsTheLongerAxis) {
    // Both controls are 10 x 10 and A stays at the origin, so B's position is also the offset
    // between them. At (50,10) the x distance is the longer, which gives "right".
    kv::Control a("A"), b("B");
    a.set_size({10.f, 10.f});
    b.set_size({10.f, 10.f});
    struct Case {
        glm::vec2 at;
        const char* move;
    };
    const Case cases[] = {{{50.f, 10.f}, "right"},
                          {{-50.f, 10.f}, "left"},
                          {{10.f, 50.f}, "down"},
                          {{10.f, -50.f}, "up"},
                          {{20.f, 20.f}, "down"}}; // a tie goes down or up
    for (const Case& c : cases) {
        b.set_position(c.at);
        EXPECT_STREQ(SweepSteps::move_toward(&a, &b), c.move) << c.at.x << "," << c.at.y;
    }
    // With no control to start from, the walk still needs a first move, and it is down.
    EXPECT_STREQ(SweepSteps::move_toward(nullptr, &b), "down");
}

} // namespace
} // namespace korvane::test
