/*
 * Checks how many fixed steps each frame yields, from measured seconds with advance or from a
 * whole frame rate with advance_fixed. A FixedStepper carries the unspent part of a step into the
 * next frame, so the tests add up the steps of many frames and give each case a fresh stepper.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/fixed_stepper.h"

using kv::FixedStepper;

namespace {
// Steps per second for a time scale: 0.5 gives 30 and 16 gives 960.
int rate_for(double scale) { return int(std::lround(60.0 * scale)); }
} // namespace

TEST(FixedStepper, RealClockFramesRunRound60TimesScaleStepsASecond) {
    struct Case {
        double scale;
        double frame_s;
        int frames;
        int steps;
    };
    const Case cases[] = {
        {0.5, 1.0 / 60, 60, 30},   {1.0, 1.0 / 60, 60, 60}, {2.0, 1.0 / 60, 60, 120}, {3.0, 1.0 / 60, 60, 180},
        {1.0, 1.0 / 144, 144, 60}, {1.0, 1.0 / 30, 30, 60}, {2.0, 1.0 / 25, 25, 120}, {0.0, 1.0 / 60, 60, 0},
    };
    for (const Case& c : cases) {
        FixedStepper s;
        int total = 0;
        for (int i = 0; i < c.frames; ++i)
            total += s.advance(c.frame_s, rate_for(c.scale));
        // One step of tolerance, since summed fractions such as 1/60 are inexact and the last step
        // may fall just short of due.
        EXPECT_NEAR(total, c.steps, 1) << c.scale << " at " << c.frames << " fps";
    }
}

TEST(FixedStepper, FixedFramesGiveExactDeterministicCounts) {
    struct Case {
        int fps;
        double scale;
        int frames;
        int steps;
    };
    // The last two cases need 60 and 64 steps in a single frame, so advance_fixed is not held to
    // the 8 steps that a stall gets below.
    const Case cases[] = {
        {60, 1.0, 600, 600}, {30, 1.0, 30, 60},  {144, 1.0, 144, 60}, {60, 0.5, 60, 30},
        {60, 2.0, 60, 120},  {60, 3.0, 60, 180}, {1, 1.0, 2, 120},    {60, 64.0, 10, 640},
    };
    for (const Case& c : cases) {
        FixedStepper s;
        int total = 0;
        for (int i = 0; i < c.frames; ++i)
            total += s.advance_fixed(c.fps, rate_for(c.scale));
        EXPECT_EQ(total, c.steps) << c.fps << " fps, scale " << c.scale;
    }
    // At 60 frames a second and scale 1, every single frame runs exactly one step.
    FixedStepper s;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(s.advance_fixed(60, 60), 1) << i;
}

TEST(FixedStepper, AStallNeverBecomesABurstOfSteps) {
    FixedStepper s;
    EXPECT_EQ(s.advance(5.0, 60), 8); // a 5 s stall: at most the cap
    // The rest of the stall is dropped, not owed: the next ordinary frame runs one step again.
    EXPECT_EQ(s.advance(1.0 / 60, 60), 1);
    // A cap of 100 is out of the way here, so 0.15 s gives its full 0.15 * 60 = 9 steps.
    EXPECT_EQ(s.advance(0.15, 60, 100), 9);
    EXPECT_EQ(s.advance(30.0, 60, 100), 12); // the clamp: 0.2 s
    // Negative and NaN times add nothing, and the check after them shows that neither spoils the
    // carried remainder.
    EXPECT_EQ(s.advance(-1.0, 60), 0);
    EXPECT_EQ(s.advance(std::nan(""), 60), 0);
    // A fast time scale still gets what a 1/60 s frame needs, whatever the cap.
    EXPECT_EQ(s.advance(1.0 / 60, rate_for(16.0), 8), 16);
    EXPECT_DOUBLE_EQ(FixedStepper::frame_delta(3.0), FixedStepper::MAX_FRAME_DELTA_S);
}
