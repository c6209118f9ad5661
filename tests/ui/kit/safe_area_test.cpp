/*
 * Checks how the interface picks its profile and keeps clear of screen cut-outs. Insets come from
 * two sources, a simulated notch given in percent of the view and the real safe rectangle given in
 * window pixels, and the pure functions merge them into view units. The state object keeps the
 * last result, adds the mirrored orientation and signals changes. Its tests depend on the order of
 * calls, since each step compares with what the previous one left.
 */
#include "src/ui/kit/safe_area.h"

#include <gtest/gtest.h>

#include "src/ui/kit/safe_area_state.h"
#include "src/ui/kit/ui_profile.h"

using korvane::Insets;
using korvane::SafeArea;
using korvane::SafeAreaState;
using korvane::UiProfile;

namespace {

// Percentages in the order left, top, right, bottom. The sides are taken of the width and the
// other two of the height: on 1280 x 720, 8 percent gives 102.4 on the left, and 3 percent gives
// 38.4 on the right but 21.6 above and below.
constexpr std::array<float, 4> NOTCH = {8.f, 3.f, 3.f, 3.f};
constexpr std::array<float, 4> NONE = {0.f, 0.f, 0.f, 0.f};

void expect_insets(const Insets& got, float l, float t, float r, float b) {
    EXPECT_NEAR(got.left, l, 0.001f);
    EXPECT_NEAR(got.top, t, 0.001f);
    EXPECT_NEAR(got.right, r, 0.001f);
    EXPECT_NEAR(got.bottom, b, 0.001f);
}

} // namespace

TEST(UiProfile, DetectionFollowsForcedNameThenMobileThenSmallTouchScreen) {
    using Kind = UiProfile::Kind;
    UiProfile::Device phone{true, true, 400.f, {2400, 1080}};
    UiProfile::Device desktop_touch_13in{false, true, 170.f, {1920, 1080}}; // about 13 inches
    UiProfile::Device tablet_8in{false, true, 300.f, {2000, 1200}};         // about 7.8 inches
    // With a density of 0 no size in inches can be worked out, so the few pixels alone must not
    // make it a phone.
    UiProfile::Device touch_no_density{false, true, 0.f, {800, 480}};
    struct Case {
        const char* forced;
        UiProfile::Device device;
        Kind want;
    } cases[] = {
        {"pc", phone, Kind::PC},
        {"phone", UiProfile::Device{}, Kind::PHONE},
        {"", phone, Kind::PHONE},
        {"", desktop_touch_13in, Kind::PC},
        {"", tablet_8in, Kind::PHONE},
        {"", touch_no_density, Kind::PC},
        {"", UiProfile::Device{}, Kind::PC},
    };
    // The first two cases set the forced name against the device: "pc" wins over a real phone, and
    // "phone" over a device with no touch at all.
    for (const Case& c : cases) {
        const UiProfile p = UiProfile::detect(c.forced, c.device);
        EXPECT_EQ(p.kind, c.want) << c.forced << " dpi " << c.device.dpi;
        EXPECT_EQ(p.name, UiProfile::name_of(c.want));
    }
}

TEST(SafeArea, NotchOnA720pViewAndItsMirror) {
    const Insets notch = SafeArea::simulated_from_pct(NOTCH, 1280.f, 720.f);
    expect_insets(notch, 102.4f, 21.6f, 38.4f, 21.6f);
    expect_insets(SafeArea::simulated(1280.f, 720.f), 102.4f, 21.6f, 38.4f, 21.6f);
    expect_insets(SafeArea::mirror(notch), 38.4f, 21.6f, 102.4f, 21.6f);
}

TEST(SafeArea, RealInsetsScaleIntoTheViewAndTakeTheLargerSide) {
    const Insets notch = SafeArea::simulated(1280.f, 720.f);
    // A 40 px cut-out on the left of a window of the view's size: the notch's 102.4 wins.
    const kv::Rect2 cutout(40.f, 0.f, 1240.f, 720.f);
    // The larger value is taken side by side, not one source as a whole: the real insets are 40,
    // 0, 0, 0, so the notch wins on all four here.
    expect_insets(SafeArea::insets({1280, 720}, {1280.f, 720.f}, cutout, notch), 102.4f, 21.6f, 38.4f, 21.6f);
    // Without simulation a view half the window's size halves the real insets.
    const kv::Rect2 safe(40.f, 10.f, 1200.f, 690.f); // right 40, bottom 20
    expect_insets(SafeArea::insets({1280, 720}, {640.f, 360.f}, safe, {}), 20.f, 5.f, 20.f, 10.f);
    // An empty safe rectangle or window gives no real insets.
    expect_insets(SafeArea::insets({1280, 720}, {1280.f, 720.f}, kv::Rect2(), {}), 0.f, 0.f, 0.f, 0.f);
    // A window without size would otherwise be the divisor of the scale.
    expect_insets(SafeArea::insets({0, 0}, {1280.f, 720.f}, safe, {}), 0.f, 0.f, 0.f, 0.f);
}

TEST(SafeArea, FrameNeverHasANegativeSize) {
    const kv::Rect2 f = SafeArea::frame({1280.f, 720.f}, {102.4f, 21.6f, 38.4f, 21.6f});
    EXPECT_NEAR(f.position.x, 102.4f, 0.001f);
    EXPECT_NEAR(f.size.x, 1139.2f, 0.01f);
    EXPECT_NEAR(f.size.y, 676.8f, 0.01f);
    // Insets of 80 + 80 in a width of 100 would leave -60, and 40 + 40 in a height of 50 would
    // leave -30. Both sizes stop at 0.
    const kv::Rect2 none = SafeArea::frame({100.f, 50.f}, {80.f, 40.f, 80.f, 40.f});
    EXPECT_EQ(none.size, glm::vec2(0.f));
}

TEST(SafeAreaState, RefreshEmitsOnlyRealChangesAndMirrorsOnlySimulatedInsets) {
    SafeAreaState state;
    std::vector<Insets> seen;
    state.insets_changed.connect([&](Insets i) { seen.push_back(i); });

    EXPECT_TRUE(state.refresh({1280, 720}, {1280.f, 720.f}, kv::Rect2(), NOTCH));
    // The same input again gives the same insets, so the call returns false and the list of seen
    // insets keeps its single entry.
    EXPECT_FALSE(state.refresh({1280, 720}, {1280.f, 720.f}, kv::Rect2(), NOTCH));
    ASSERT_EQ(seen.size(), 1u);
    expect_insets(seen[0], 102.4f, 21.6f, 38.4f, 21.6f);

    // The setter works out the insets and signals by itself, with no further refresh.
    state.set_orientation_mirrored(true);
    ASSERT_EQ(seen.size(), 2u);
    expect_insets(state.insets(), 38.4f, 21.6f, 102.4f, 21.6f);
    // Another view is answered with the current mirroring: 8 percent of 640 is 51.2, now on the
    // right. The stored insets are not what is returned.
    expect_insets(state.insets_for({640.f, 360.f}, NOTCH), 19.2f, 10.8f, 51.2f, 10.8f);

    // Only real insets: the device reports them for the current orientation already.
    SafeAreaState real;
    int changes = 0;
    real.insets_changed.connect([&](Insets) { ++changes; });
    real.refresh({1280, 720}, {1280.f, 720.f}, kv::Rect2(40.f, 0.f, 1240.f, 720.f), NONE);
    real.set_orientation_mirrored(true);
    EXPECT_EQ(changes, 1);
    expect_insets(real.insets(), 40.f, 0.f, 0.f, 0.f);

    // The insets fall from 40 to 0 without a signal, so a listener that must follow a reset has to
    // read them itself.
    real.reset();
    EXPECT_EQ(real.insets(), Insets{});
    EXPECT_FALSE(real.mirrored());
    EXPECT_EQ(changes, 1);
}
