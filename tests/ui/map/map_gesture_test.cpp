// The map's touch gestures: the tap slop, one-finger pans, pinch steps on the 1.25 grid and
// what a lifted finger leaves behind.

#include <gtest/gtest.h>

#include "src/ui/map/map_gesture.h"

namespace korvane {
namespace {

using Kind = MapGesture::Action::Kind;
using kv::InputEvent;

// Feeds touch events one at a time to a MapGesture and checks the actions each feed returns. The
// gesture remembers fingers and anchors between calls, so the order of calls in a test matters and
// every case builds its own object. Results of the set-up calls are dropped on purpose; only the
// steps under test are inspected.
std::vector<MapGesture::Action> down(MapGesture& g, int f, float x, float y) {
    return g.feed(InputEvent::touch(f, true, x, y));
}
std::vector<MapGesture::Action> up(MapGesture& g, int f, float x, float y) {
    return g.feed(InputEvent::touch(f, false, x, y));
}
// A drag carries both a position and a relative motion. Pinch tests may leave dx and dy at zero,
// because zoom steps follow from the positions.
std::vector<MapGesture::Action> move(MapGesture& g, int f, float x, float y, float dx = 0, float dy = 0) {
    return g.feed(InputEvent::drag(f, x, y, dx, dy));
}

TEST(MapGesture, SixPixelsIsStillATapSevenIsAPanOfTheWholeMove) {
    struct Case {
        float dx;
        bool tap;
    } cases[] = {{6.f, true}, {7.f, false}};
    for (const Case& c : cases) {
        MapGesture g;
        down(g, 0, 100, 100);
        // The event's own motion is just 1 px, so the expected pan of 7 shows that the first pan
        // covers the whole way from the touch-down point.
        const auto moved = move(g, 0, 100 + c.dx, 100, 1, 0);
        const auto lifted = up(g, 0, 100 + c.dx, 100);
        if (c.tap) {
            EXPECT_TRUE(moved.empty());
            ASSERT_EQ(lifted.size(), 1u);
            EXPECT_EQ(lifted[0].kind, Kind::TAP);
            EXPECT_EQ(lifted[0].pos, glm::vec2(106, 100));
        } else {
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0].kind, Kind::PAN);
            EXPECT_EQ(moved[0].delta, glm::vec2(7, 0));
            EXPECT_TRUE(lifted.empty());
        }
    }
}

TEST(MapGesture, ADraggingFingerPansByEachMotion) {
    MapGesture g;
    down(g, 0, 0, 0);
    // This move breaks the slop and starts the pan; the next one reports its own motion alone.
    move(g, 0, 10, 0, 10, 0);
    const auto a = move(g, 0, 13, 4, 3, 4);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].delta, glm::vec2(3, 4));
}

TEST(MapGesture, PinchStepsFollowThePowersOf125) {
    struct Case {
        float to;
        int steps;
    } cases[] = {
        {124.f, 0}, // below 1.25
        {125.f, 1}, // exactly one step
        {160.f, 2}, // 100 -> 125 -> 156.25
        {80.f, -1}, // 0.8
        {100.f, 0}, // unchanged
    };
    for (const Case& c : cases) {
        MapGesture g;
        down(g, 0, 0, 0);
        down(g, 1, 100, 0);
        const auto a = move(g, 1, c.to, 0, c.to - 100, 0);
        // Stays 0 when no ZOOM arrives; a pinch may also return a PAN, which is skipped here.
        int steps = 0;
        for (const auto& act : a)
            if (act.kind == Kind::ZOOM) steps = act.steps;
        EXPECT_EQ(steps, c.steps) << c.to;
    }
    // Out and back along the grid.
    MapGesture g;
    down(g, 0, 0, 0);
    down(g, 1, 100, 0);
    auto a = move(g, 1, 160, 0);
    ASSERT_EQ(a.back().kind, Kind::ZOOM);
    EXPECT_EQ(a.back().steps, 2);
    a = move(g, 1, 100, 0);
    ASSERT_EQ(a.back().kind, Kind::ZOOM);
    // Steps are relative to the last zoom reported, so +2 and -2 cancel out.
    EXPECT_EQ(a.back().steps, -2);
}

TEST(MapGesture, TwoFingersPanByTheirCentroidBeforeZooming) {
    MapGesture g;
    down(g, 0, 0, 0);
    down(g, 1, 100, 0);
    // The centroid goes from x 50 to 75, a pan of 25. The distance grows 1.5 times, past 1.25 but
    // short of 1.5625, which is one step.
    const auto a = move(g, 1, 150, 0, 50, 0);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::PAN);
    EXPECT_EQ(a[0].delta, glm::vec2(25, 0));
    EXPECT_EQ(a[1].kind, Kind::ZOOM);
    EXPECT_EQ(a[1].steps, 1);
}

TEST(MapGesture, AfterAPinchNoTapAndTheLastFingerNeedsTheSlop) {
    MapGesture g;
    down(g, 0, 0, 0);
    down(g, 1, 100, 0);
    move(g, 1, 130, 0);
    EXPECT_TRUE(up(g, 1, 130, 0).empty());
    EXPECT_TRUE(move(g, 0, 5, 0, 5, 0).empty()); // within 6 px of the new anchor
    // The pan is 8, not 3: it includes the 5 px held back while the finger was within the slop.
    const auto pan = move(g, 0, 8, 0, 3, 0);
    ASSERT_EQ(pan.size(), 1u);
    EXPECT_EQ(pan[0].delta, glm::vec2(8, 0));
    EXPECT_TRUE(up(g, 0, 8, 0).empty());
}

TEST(MapGesture, ThirdFingerAndOtherEventsGiveNothing) {
    MapGesture g;
    down(g, 0, 0, 0);
    down(g, 1, 100, 0);
    // With two fingers down a third is ignored from press to lift, so it neither pans, zooms nor
    // taps.
    EXPECT_TRUE(down(g, 2, 50, 50).empty());
    EXPECT_TRUE(move(g, 2, 300, 300, 250, 250).empty());
    EXPECT_TRUE(up(g, 2, 300, 300).empty());
    EXPECT_TRUE(g.feed(InputEvent::mouse_button(1, true, 5, 5)).empty());
    EXPECT_TRUE(g.feed(InputEvent::key(4, true)).empty());
    EXPECT_TRUE(up(g, 7, 0, 0).empty()); // a finger never tracked
}

} // namespace
} // namespace korvane
