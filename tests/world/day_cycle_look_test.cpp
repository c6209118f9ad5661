/*
 * Checks the part of DayCycle that needs no scene: static functions that turn a time on the
 * evening curve, plus optional weather overrides, into a DayLook of plain numbers and display
 * colours. Expected values are written out at the curve's keys, between them and beyond its ends,
 * so a shift in keys, easing or clamping shows as a number. The remaining tests cover the helpers
 * around the look: shift clock to curve time, colour temperature to colour, and the test for
 * whether weather has moved enough to apply again. No test shares state with another, so order
 * does not matter.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "src/world/day_cycle.h"

namespace korvane {
namespace {

// Serves two ends: in a LookCase it marks a field as not checked, and elsewhere it is passed in as
// bad input that DayCycle has to survive.
constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

void expect_color(const glm::vec3& got, const glm::vec3& want, double tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

// The look at the curve's keys and at the moments the sun sets. NaN: not checked.
struct LookCase {
    double time_s;
    // The rows below fill these by position, so a field moved here must move in every row too.
    double elevation, azimuth, sun_energy, fill_energy, ambient_energy, fog_density, scatter, lamp_energy, rain;
};

TEST(DayCycleLook, FollowsTheEveningCurveAtItsKeys) {
    // Azimuth runs straight from 258 to 285 over 180 s, so 85 s gives 270.75. The sun fades
    // between 85 and 135 with a smoothstep: 105 s is 0.4 of the way, which eases to 0.352. That
    // leaves 2.5 x 0.648 = 1.62 of the sun and 0.25 x 0.648 = 0.162 of the scatter, while the fill
    // has risen to 0.6 x 0.352 = 0.2112.
    const LookCase cases[] = {
        {0, 12.0, 258.0, 2.5, 0.0, 0.95, 0.002, 0.25, 0.0, 0.0},
        {85, 3.5, 258.0 + 27.0 * 85.0 / 180.0, 2.5, 0.0, NO_VALUE, NO_VALUE, 0.25, NO_VALUE, 0.0},
        {105, 1.5, NO_VALUE, 1.62, 0.2112, NO_VALUE, NO_VALUE, 0.162, NO_VALUE, NO_VALUE},
        {120, 1.5, NO_VALUE, NO_VALUE, NO_VALUE, NO_VALUE, 0.003, NO_VALUE, NO_VALUE, 0.0},
        {135, 1.5, NO_VALUE, 0.0, 0.6, NO_VALUE, NO_VALUE, 0.0, 2.6, 1.0},
        {180, 1.5, 285.0, 0.0, 0.6, 1.12, 0.009, 0.0, 2.6, 1.0},
        // Outside the curve the ends hold.
        {-30, 12.0, 258.0, 2.5, 0.0, 0.95, 0.002, 0.25, 0.0, 0.0},
        {400, 1.5, 285.0, 0.0, 0.6, 1.12, 0.009, 0.0, 2.6, 1.0},
    };
    for (const LookCase& c : cases) {
        // Failures inside the lambda all point at the same source line, so the time is what tells
        // the rows apart.
        SCOPED_TRACE(testing::Message() << "t=" << c.time_s);
        const DayLook l = DayCycle::look(c.time_s);
        auto check = [](double got, double want, const char* what) {
            // A comparison with NaN is false, so without this test the unchecked fields would
            // fail.
            if (!std::isnan(want)) {
                EXPECT_NEAR(got, want, 1e-4) << what;
            }
        };
        check(l.sun_elevation_deg, c.elevation, "elevation");
        check(l.sun_azimuth_deg, c.azimuth, "azimuth");
        check(l.sun_energy, c.sun_energy, "sun energy");
        check(l.fill_energy, c.fill_energy, "fill energy");
        check(l.ambient_energy, c.ambient_energy, "ambient energy");
        check(l.fog_density, c.fog_density, "fog density");
        check(l.fog_sun_scatter, c.scatter, "fog sun scatter");
        check(l.lamp_energy, c.lamp_energy, "lamp energy");
        check(l.rain, c.rain, "rain");
        EXPECT_EQ(l.sky_energy, 1.0);
        expect_color(l.fill_color, DayCycle::FILL_COLOR, 1e-6, "fill colour");
    }
}

TEST(DayCycleLook, KeyedColoursAreOvercastByRainOnly) {
    const DayLook dusk = DayCycle::look(0);
    expect_color(dusk.sun_color, {1.0f, 0.7437f, 0.5301f}, 1e-3, "sun at 3400 K");
    expect_color(dusk.sky_top, {0.36f, 0.55f, 0.88f}, 1e-5, "sky top");
    expect_color(dusk.ground_bottom, {0.24f, 0.2f, 0.17f}, 1e-5, "ground bottom");
    expect_color(dusk.ambient_color, {0.86f, 0.73f, 0.64f}, 1e-5, "ambient");
    expect_color(dusk.fog_color, glm::vec3(1.0f, 0.68f, 0.42f) * 0.85f, 1e-5, "fog: horizon darkened");

    // Halfway between the keys at 80 and 125 the cosine easing gives exactly the mean.
    expect_color(DayCycle::look(102.5).sky_top, {0.195f, 0.27f, 0.55f}, 1e-5, "eased sky top");
    // The ground bottom has no key at 80: 62.5 is halfway between 0 and 125.
    expect_color(DayCycle::look(62.5).ground_bottom, {0.195f, 0.16f, 0.155f}, 1e-5, "ground bottom");

    const DayLook night = DayCycle::look(180);
    expect_color(night.sky_top, {0.0671f, 0.0786f, 0.1360f}, 1e-4, "overcast sky top");
    expect_color(night.ambient_color, {0.4f, 0.47f, 0.64f}, 1e-5, "ambient is never overcast");
    // The curve's own rain is 1 here; forcing it to 0 brings back the keyed colour, which shows
    // that the overcast tint depends on rain and not on the time.
    const DayLook dry = DayCycle::look(180, {.rain = 0.0});
    expect_color(dry.sky_top, {0.06f, 0.09f, 0.24f}, 1e-5, "dry sky top");
    EXPECT_EQ(dry.rain, 0.0);
    // Wetness is not derived from the overridden rain: roads stay wet when only the rain is
    // switched off.
    EXPECT_EQ(dry.wetness, night.wetness);
}

TEST(DayCycleLook, WeatherOverridesReplaceTheCurvesOwn) {
    const DayLook showcase = DayCycle::look(135, {.rain = 0.0, .wetness = 0.4});
    EXPECT_EQ(showcase.rain, 0.0);
    EXPECT_DOUBLE_EQ(showcase.wetness, 0.4);
    EXPECT_NEAR(showcase.lamp_energy, 2.6, 1e-9);
    // Out-of-range overrides are held to 0..1; a non-number falls back to the curve.
    EXPECT_EQ(DayCycle::look(0, {.rain = 7.0}).rain, 1.0);
    // The curve has rain 1 at 180 s, so this result cannot be confused with a NaN turned into 0.
    EXPECT_EQ(DayCycle::look(180, {.rain = NO_VALUE}).rain, 1.0);
    EXPECT_EQ(DayCycle::look(NO_VALUE).sun_energy, 2.5);
}

TEST(DayCycleLook, CurveTimeRunsOverTheShift) {
    const struct {
        // The used share of the shift is stretched over 180 curve seconds: 300 s left of 600 is
        // half, so 90. A duration of zero or less gives 0 instead of a division, and time left is
        // held between 0 and the duration.
        double duration, left, want;
    } cases[] = {{180, 180, 0}, {180, 0, 180}, {180, 45, 135}, {600, 300, 90},    {0, 10, 0},
                 {-5, 10, 0},   {180, 500, 0}, {180, -3, 180}, {180, NO_VALUE, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DayCycle::curve_time(c.duration, c.left), c.want) << c.duration << " " << c.left;
}

TEST(DayCycleLook, KelvinToColorFollowsTheBlackBody) {
    const struct {
        // Temperatures are held to 1000..40000 K, which is why 500 and 90000 repeat the colours of
        // those ends.
        double kelvin;
        glm::vec3 want;
    } cases[] = {{6600, {1.f, 1.f, 1.f}},
                 {1000, {1.0f, 0.2664f, 0.f}},
                 {500, {1.0f, 0.2664f, 0.f}},
                 {40000, {0.5948f, 0.7276f, 1.f}},
                 {90000, {0.5948f, 0.7276f, 1.f}}};
    for (const auto& c : cases)
        expect_color(DayCycle::kelvin_to_color(c.kelvin), c.want, 1e-3, "kelvin");
    EXPECT_EQ(DayCycle::kelvin_to_color(1900).b, 0.f);
    EXPECT_GT(DayCycle::kelvin_to_color(2000).b, 0.f);
}

TEST(DayCycleLook, WeatherMovesBySteps) {
    const struct {
        // A change of about 0.01 is needed, except on arrival at exactly 0 or 1, which would
        // otherwise be left a fraction short. A value within 0.00001 of the end counts as already
        // there, so a settled value is not applied again.
        double now, applied;
        bool moved;
    } cases[] = {{1.0, 0.995, true},  // reaching the end is applied at once
                 {0.505, 0.5, false}, // a small step waits
                 {0.51, 0.5, true},   {0.0, 0.004, true}, {0.5, 0.5, false}, {1.0, 0.999995, false}};
    for (const auto& c : cases)
        EXPECT_EQ(DayCycle::weather_moved(c.now, c.applied), c.moved) << c.now << " " << c.applied;
}

} // namespace
} // namespace korvane
