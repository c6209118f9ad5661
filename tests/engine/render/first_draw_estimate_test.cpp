#include <gtest/gtest.h>

#include "engine/render/first_draw_estimate.h"

namespace {

using kv::FirstDrawEstimate;

// A frame of a drive takes a first draw only where its expected cost fits in what the frame has
// left; a frame with a longer budget (the menu's) takes one whatever it costs, then only those
// that fit; a frame with nothing to spend takes none.
TEST(FirstDrawEstimate, AFirstDrawIsTakenOnlyWhereItsExpectedCostFitsOrAsALongFramesFirstPiece) {
    const struct {
        double allowance, spent;
        int done;
        bool long_frame;
        double estimate;
        bool fits;
    } cases[] = {
        {12.0, 0.0, 0, false, 3.0, true},     // a quiet drive frame, a warm cache
        {12.0, 0.0, 0, false, 60.0, false},   // the same frame, a cold cache: the item waits
        {12.0, 9.0, 2, false, 3.0, true},     // 9 + 3 is the whole allowance
        {12.0, 9.5, 2, false, 3.0, false},    // just over it
        {0.0, 0.0, 0, false, 0.0, false},     // a frame over its budget
        {0.0, 0.0, 0, true, 0.0, false},      // even a long one
        {25.0, 0.0, 0, true, 170.0, true},    // the menu's first piece, whatever it costs
        {25.0, 170.0, 1, true, 170.0, false}, // but only that one
        {25.0, 4.0, 1, true, 3.0, true},      // and then those that fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstDrawEstimate::fits(c.allowance, c.spent, c.done, c.long_frame, c.estimate), c.fits)
            << "allowance " << c.allowance << ", spent " << c.spent << ", estimate " << c.estimate;
}

// Until a first draw is measured, one is expected to cost a few of the costliest builds (a cold
// cache slows both); then the costliest measured stands until cheaper ones bring it down step by
// step, and frames that put one off for its cost lower it too, so the work always comes back.
TEST(FirstDrawEstimate, TheEstimateFollowsTheBuildsUntilFirstDrawsAreMeasuredThenEasesDownFromTheCostliest) {
    FirstDrawEstimate e;
    EXPECT_EQ(e.ms(), 0.0);
    e.program_built(13.0); // a cold cache
    e.program_built(1.0);
    EXPECT_DOUBLE_EQ(e.ms(), FirstDrawEstimate::BUILDS_PER_FIRST_DRAW * 13.0);
    e.first_drawn(60.0);
    EXPECT_DOUBLE_EQ(e.ms(), 60.0);
    e.program_built(100.0); // measured now: the builds no longer count
    EXPECT_DOUBLE_EQ(e.ms(), 60.0);
    e.first_drawn(4.0);
    EXPECT_DOUBLE_EQ(e.ms(), 60.0 + (4.0 - 60.0) * FirstDrawEstimate::EASING);
    e.first_drawn(90.0);
    EXPECT_DOUBLE_EQ(e.ms(), 90.0);
    int frames = 0;
    while (!FirstDrawEstimate::fits(10.0, 0.0, 0, false, e.ms()) && frames < 1000) {
        e.put_off();
        ++frames;
    }
    EXPECT_GT(frames, 30); // spread out: not in the next frames
    EXPECT_LT(frames, 120);
    for (int i = 0; i < 20; ++i)
        e.first_drawn(2.0);
    EXPECT_NEAR(e.ms(), 2.0, 0.01);
}

} // namespace
