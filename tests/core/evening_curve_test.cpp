/*
 * Checks a curve of light and weather values that runs from 0 to 180 s, first by sampling it
 * directly and then through the timeline, which turns session seconds into curve seconds. A timed
 * session stretches the curve over its own duration, while an open one runs at a fixed pace and
 * later fades the rain out.
 */
#include <gtest/gtest.h>

#include "src/core/day_curve.h"
#include "src/core/evening_timeline.h"

using korvane::DayCurve;
using korvane::EveningSample;
using korvane::EveningTimeline;

TEST(DayCurve, SamplesAtKeyTimes) {
    struct Case {
        double t, sun, temp, ambient, fog, light, rain, wet;
    };
    // No expected value may equal this marker, because check() skips on an exact match. The sun's
    // -6 differs from it and is still compared.
    const double K = -1; // not checked
    const Case cases[] = {
        {0, 12, 4000, 1.0, 0.002, 0, 0, 0},    {40, 8, 3500, 0.85, 0.00225, 0, 0, 0},
        {105, K, 2800, 0.59, K, 0.5, K, K},    {127.5, K, K, K, K, K, 0.5, 0.028},
        {135, K, K, K, K, K, 1.0, 0.648},      {141, K, K, K, K, K, 1.0, 1.0},
        {180, -6, 6500, 0.35, 0.009, 1, 1, 1}, {400, -6, 6500, 0.35, 0.009, 1, 1, 1},
        {-20, 12, 4000, 1.0, 0.002, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EveningSample s = DayCurve::sample(c.t);
        auto check = [&](double expected, double actual, const char* what) {
            if (expected != K) {
                EXPECT_NEAR(actual, expected, 1e-9) << what << " at " << c.t;
            }
        };
        check(c.sun, s.sun_elevation_deg, "sun");
        check(c.temp, s.sun_color_temp, "temp");
        check(c.ambient, s.ambient_energy, "ambient");
        check(c.fog, s.fog_density, "fog");
        check(c.light, s.street_light, "light");
        check(c.rain, s.rain, "rain");
        check(c.wet, s.wetness, "wetness");
    }
}

TEST(EveningTimeline, MapsSessionTimeOntoTheCurve) {
    struct Case {
        double elapsed;
        bool open;
        double duration, curve;
    };
    // Halfway through a timed 300 s gives 150 / 300 * 180 = 90. A zero duration gives 0 instead of
    // dividing, and times outside the session are held at 0 or 180.
    const Case cases[] = {{150, false, 300, 90}, {150, false, 0, 0},   {500, false, 300, 180},
                          {600, true, 0, 90},    {5000, true, 0, 180}, {-10, true, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(EveningTimeline::curve_time(c.elapsed, c.open, c.duration), c.curve, 1e-9) << c.elapsed;
        EXPECT_NEAR(EveningTimeline::fraction(c.elapsed, c.open, c.duration), c.curve / 180.0, 1e-12);
    }
}

// The rain is gone by 1600 s but wetness lags behind it: at 1530 s the rain is already halved
// while the road is still fully wet, and wetness reaches one half at 1570 s.
TEST(EveningTimeline, OpenSessionRainFadesAndWetnessFollowsLater) {
    EveningSample at_1530 = EveningTimeline::sample(1530, true, 0);
    EXPECT_NEAR(at_1530.rain, 0.5, 1e-9);
    EXPECT_NEAR(at_1530.wetness, 1.0, 1e-9);
    EveningSample at_1600 = EveningTimeline::sample(1600, true, 0);
    EXPECT_NEAR(at_1600.rain, 0.0, 1e-12);
    EXPECT_NEAR(at_1600.wetness, 0.0, 1e-12);
    EXPECT_NEAR(EveningTimeline::sample(1570, true, 0).wetness, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(EveningTimeline::rain_scale(1400, true), 1.0);
}

TEST(EveningTimeline, TimedSessionNeverFadesTheRain) {
    for (double elapsed : {180.0, 1530.0, 1e6}) {
        EXPECT_DOUBLE_EQ(EveningTimeline::rain_scale(elapsed, false), 1.0);
        // Elapsed starts at the full 180 s duration, so each sample lies at the end of the curve,
        // where rain and wetness are both 1.
        EveningSample s = EveningTimeline::sample(elapsed, false, 180);
        EXPECT_DOUBLE_EQ(s.rain, 1.0);
        EXPECT_DOUBLE_EQ(s.wetness, 1.0);
    }
}
