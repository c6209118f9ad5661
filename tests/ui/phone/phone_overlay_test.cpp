// The phone panel on the driving screen: its place and display area, its slide, and the
// mouse and touch input it turns into phone inputs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/clock.h"
#include "engine/input/input_event.h"
#include "engine/ui/gui.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

using Kind = PhoneInput::Kind;

// The enum's number is the index, so the names must stand in the order of PhoneInput::Kind. The
// index is not checked: a kind added there needs its name at the same position here.
const char* kind_name(Kind k) {
    static constexpr const char* NAMES[] = {"CONFIRM", "BACK", "UP",     "DOWN", "LEFT",
                                            "RIGHT",   "TAP",  "SCROLL", "DRAG", "PINCH"};
    return NAMES[int(k)];
}

// The overlay in a 1280 x 720 window, the phone open, every phone input written down.
class OverlayRig {
public:
    // The order matters. The test clock is in place before the overlay exists, the inputs are
    // recorded before the phone opens, and the panel's place is read only after the slide has
    // ended, since at() builds all later positions from it.
    OverlayRig() {
        PhoneScreen::register_scene(rig.session.tree().registry());
        // The time source is shared by all overlays and this one points into the rig, so only one
        // OverlayRig may live at a time.
        PhoneOverlay::now_msec_source() = [this] { return now; };
        overlay = rig.session.tree().root()->add_new_child<PhoneOverlay>();
        overlay->layout({1280.f, 720.f}, Insets{});
        rig.phone().input_sent().connect([this](PhoneInput i) {
            inputs.push_back(kind_name(i.kind));
            last = i;
        });
        rig.phone().open();
        frames(30); // the slide in
        panel = overlay->panel_rect();
    }
    // Puts the real clock back; otherwise a later overlay would call a function that refers to a
    // destroyed rig.
    ~OverlayRig() {
        PhoneOverlay::now_msec_source() = [] { return int64_t(kv::ticks_msec()); };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rig.frame();
    }
    void dispatch(kv::InputEvent e) { rig.session.tree().dispatch_input(e); }
    // Turns fractions of the whole panel, bezel included, into window coordinates: (0.5, 0.5) is
    // its centre.
    glm::vec2 at(float fx, float fy) const { return panel.position + panel.size * glm::vec2(fx, fy); }
    void touch(int finger, bool down, glm::vec2 p) { dispatch(kv::InputEvent::touch(finger, down, p.x, p.y)); }
    void drag(int finger, glm::vec2 from, glm::vec2 to) {
        dispatch(kv::InputEvent::drag(finger, to.x, to.y, to.x - from.x, to.y - from.y));
    }
    // A finger down at `from`, moved to `to` in `steps` drags over `ms`, and lifted there.
    void swipe(glm::vec2 from, glm::vec2 to, int64_t ms, int steps = 4) {
        touch(0, true, from);
        glm::vec2 p = from;
        for (int i = 1; i <= steps; ++i) {
            const glm::vec2 next = from + (to - from) * (float(i) / float(steps));
            // Time moves before each drag, so the last drag and the release both see the full
            // duration. 300 ms in 4 steps advances 75 ms each time; the division is whole, so `ms`
            // should be a multiple of `steps`.
            now += ms / steps;
            drag(0, p, next);
            p = next;
        }
        touch(0, false, to);
    }

    PhoneRig rig;
    PhoneOverlay* overlay = nullptr;
    kv::Rect2 panel;
    int64_t now = 1000;
    std::vector<std::string> inputs;
    PhoneInput last;
};

TEST(PhoneOverlay, ThePanelDocksRightAndItsDisplayKeepsThePhonesProportions) {
    OverlayRig o;
    const kv::Rect2 r = HudLayout::phone_rect({1280.f, 720.f}, Insets{}, "right");
    // The panel lies 0.01 px inside the layout's rectangle on both sides, which is why the width
    // below is 0.02 px smaller.
    EXPECT_NEAR(o.panel.position.x, r.position.x + 0.01f, 1e-3f);
    EXPECT_NEAR(o.panel.size.x, r.size.x - 0.02f, 1e-3f);
    const kv::Rect2 d = o.overlay->display_rect();
    EXPECT_NEAR(d.size.y / d.size.x, 780.f / 360.f, 0.01f);
    EXPECT_NEAR(d.position.x, 0.012f * o.panel.size.x, 0.01f);
    // display_rect() is relative to the panel, and to_display() takes such a point and scales it
    // to the phone's own 360 x 780 units. The far corner must therefore give exactly that size.
    const glm::vec2 corner = o.overlay->to_display(d.position + d.size);
    EXPECT_NEAR(corner.x, 360.f, 1e-3f);
    EXPECT_NEAR(corner.y, 780.f, 1e-3f);
    // The screen renders at the display's size.
    auto* screen = dynamic_cast<PhoneScreen*>(o.rig.ui->phone_screen());
    EXPECT_EQ(screen->size(), glm::ivec2(int(std::lround(d.size.x)), int(std::lround(d.size.y))));
    EXPECT_TRUE(o.overlay->is_open());
    EXPECT_TRUE(o.overlay->visible());
    EXPECT_EQ(o.overlay->last_motion().kind, "enter");
}

TEST(PhoneOverlay, MouseButtonsTapStepBackScrollOrClose) {
    OverlayRig o;
    const kv::Rect2 d = o.overlay->display_rect();
    // The panel's position is added because mouse events use window coordinates.
    const glm::vec2 middle = o.panel.position + d.position + d.size * 0.5f;
    o.dispatch(kv::InputEvent::mouse_button(1, true, middle.x, middle.y));
    o.dispatch(kv::InputEvent::mouse_button(1, false, middle.x, middle.y));
    ASSERT_EQ(o.inputs, (std::vector<std::string>{"TAP"}));
    // The middle of 360 x 780 is (180, 390), so the tap arrives in the phone's units and not in
    // window pixels.
    EXPECT_NEAR(o.last.pos.x, 180.f, 0.5f);
    EXPECT_NEAR(o.last.pos.y, 390.f, 0.5f);
    o.inputs.clear();
    // The bezel: a right click steps back, a left click sends nothing and keeps it open.
    const glm::vec2 bezel = o.panel.position + glm::vec2(1.f, o.panel.size.y * 0.5f);
    o.dispatch(kv::InputEvent::mouse_button(1, true, bezel.x, bezel.y));
    EXPECT_EQ(o.inputs, std::vector<std::string>{});
    EXPECT_EQ(o.rig.phone().state(), PhoneState::OPEN);
    // Button 5 is a wheel step. It is sent over the display, and the scroll carries that position
    // along with a positive vertical delta.
    o.dispatch(kv::InputEvent::mouse_button(5, true, middle.x, middle.y));
    EXPECT_TRUE(o.last.has_pos);
    EXPECT_GT(o.last.delta.y, 0.f);
    o.dispatch(kv::InputEvent::mouse_button(2, true, bezel.x, bezel.y));
    // The list was cleared after the tap, and the left press on the bezel added nothing to it.
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"SCROLL", "BACK"}));
    EXPECT_EQ(o.rig.phone().state(), PhoneState::CLOSED); // back at home closes
    o.rig.phone().open();
    o.frames(30);
    // Outside the panel a left press closes the phone and reaches nothing else.
    kv::InputEvent outside = kv::InputEvent::mouse_button(1, true, 200.f, 300.f);
    o.rig.session.tree().dispatch_input(outside);
    EXPECT_EQ(o.rig.phone().state(), PhoneState::CLOSED);
}

TEST(PhoneOverlay, TouchGesturesBecomeTapsDragsPinchesAndSwipesBack) {
    struct Case {
        const char* name;
        // The finger gestures run on a rig built anew for each row, so touches left over from one
        // row cannot reach the next.
        std::function<void(OverlayRig&)> gesture;
        std::vector<std::string> inputs;
        PhoneState state;
    };
    const Case cases[] = {
        {"a finger that moves 5 px taps where it landed",
         [](OverlayRig& o) { o.swipe(o.at(0.5f, 0.5f), o.at(0.5f, 0.5f) + glm::vec2(5.f, 0.f), 100, 1); },
         {"TAP"},
         PhoneState::OPEN},
        {"one that moves 9 px drags and does not tap",
         [](OverlayRig& o) { o.swipe(o.at(0.5f, 0.3f), o.at(0.5f, 0.3f) + glm::vec2(0.f, 9.f), 100, 1); },
         {"DRAG"},
         PhoneState::OPEN},
        {"a quick swipe right over 30 % of the width steps back",
         [](OverlayRig& o) { o.swipe(o.at(0.2f, 0.5f), o.at(0.5f, 0.52f), 300); },
         {"DRAG", "DRAG", "DRAG", "DRAG", "BACK"},
         PhoneState::CLOSED}, // back at home closes
        {"the same swipe over 500 ms does neither",
         [](OverlayRig& o) { o.swipe(o.at(0.2f, 0.5f), o.at(0.5f, 0.52f), 500); },
         {"DRAG", "DRAG", "DRAG", "DRAG"},
         PhoneState::OPEN},
        {"a steep swipe is a drag",
         [](OverlayRig& o) { o.swipe(o.at(0.2f, 0.2f), o.at(0.5f, 0.6f), 200); },
         {"DRAG", "DRAG", "DRAG", "DRAG"},
         PhoneState::OPEN},
        {"a tap outside closes on release",
         [](OverlayRig& o) {
             o.touch(0, true, {200.f, 300.f});
             // The release is 2 px from the press, still close enough for a tap. The phone closes
             // at this point and no input is sent to it.
             o.touch(0, false, {202.f, 300.f});
         },
         {},
         PhoneState::CLOSED},
        {"a finger outside that moved does not close",
         [](OverlayRig& o) {
             // The same start, but moved by 20 px: it no longer counts as a tap, and as it began
             // outside the panel it sends no drag either.
             o.swipe({200.f, 300.f}, {200.f, 320.f}, 100);
         },
         {},
         PhoneState::OPEN},
        {"two fingers pinch and lift without a tap",
         [](OverlayRig& o) {
             // The fingers start 0.4 of the panel's width apart and at the same height, so the
             // distance between them is easy to work out for the check below.
             const glm::vec2 a = o.at(0.3f, 0.5f), b = o.at(0.7f, 0.5f);
             o.touch(0, true, a);
             o.touch(1, true, b);
             o.drag(1, b, b + glm::vec2(20.f, 0.f));
             // The fingers lift one after the other. The one left behind has not moved, yet it
             // must not end as a tap.
             o.touch(1, false, b + glm::vec2(20.f, 0.f));
             o.touch(0, false, a);
         },
         {"PINCH"},
         PhoneState::OPEN},
    };
    for (const Case& c : cases) {
        OverlayRig o;
        c.gesture(o);
        EXPECT_EQ(o.inputs, c.inputs) << c.name;
        EXPECT_EQ(o.rig.phone().state(), c.state) << c.name;
        if (c.inputs == std::vector<std::string>{"PINCH"}) {
            // The amount is the new distance divided by the old one. On a panel 300 px wide that
            // would be 140 / 120, about 1.17, so spreading the fingers gives more than 1.
            const float was = 0.4f * o.panel.size.x;
            EXPECT_NEAR(o.last.amount, (was + 20.f) / was, 1e-3f) << c.name;
        }
    }
}

TEST(PhoneOverlay, ASwipeFromWhereTheAppOwnsTheTouchNeverStepsBack) {
    OverlayRig o;
    auto app = scripted("map");
    // Makes the app claim the touch, as a map that is panned sideways needs to.
    app->owns = true;
    ASSERT_TRUE(o.rig.phone().register_app(app, 10));
    ASSERT_TRUE(o.rig.phone().open_app("map"));
    o.inputs.clear();
    // The very swipe that steps back on the home page, so only the app's claim can make the
    // difference.
    o.swipe(o.at(0.2f, 0.5f), o.at(0.5f, 0.52f), 300);
    // Only BACK is counted, because the drags may still reach the app.
    EXPECT_EQ(std::count(o.inputs.begin(), o.inputs.end(), "BACK"), 0);
    EXPECT_EQ(o.rig.phone().current_app(), "map");
}

TEST(PhoneOverlay, TheMapHidesThePanelWithoutTouchingThePhone) {
    OverlayRig o;
    o.rig.phone().close();
    // Two frames are few enough to leave the slide unfinished, so the panel is still visible
    // although the phone is closed.
    o.frames(2); // the slide out has begun
    ASSERT_TRUE(o.overlay->visible());
    // Hiding takes effect at once and ends the running slide as well.
    o.overlay->set_visible_2d(false);
    EXPECT_FALSE(o.overlay->visible());
    EXPECT_FALSE(o.overlay->is_animating());
    o.rig.phone().open();
    EXPECT_EQ(o.rig.phone().state(), PhoneState::OPEN);
    // The phone opens as usual while hidden, but opening must not bring the panel back over the
    // map.
    EXPECT_FALSE(o.overlay->visible());
    o.overlay->set_visible_2d(true);
    EXPECT_TRUE(o.overlay->visible());
    // The slide out was cut short, so the panel must come back fully opaque and not with what was
    // left of its fade.
    EXPECT_FLOAT_EQ(o.overlay->modulate().a, 1.f);
}

} // namespace
} // namespace korvane::test
