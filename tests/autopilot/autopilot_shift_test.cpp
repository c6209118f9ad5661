// Whole grid shifts driven by the autopilot.

#include <gtest/gtest.h>

#include "tests/autopilot/autopilot_town.h"

namespace korvane {
namespace {

using test::AutopilotTown;

struct ShiftTally {
    int rides = 0;
    int hard_brakes = 0;
    int impacts = 0;
    bool ended = false;
};

// Handlers are connected before start_shift, so no event of the shift is missed. The loop stops at
// shift_ended or after limit_s of simulated time, so a shift that never ends comes back with ended
// false instead of hanging the test.
ShiftTally run_shift(AutopilotTown& town, double limit_s) {
    ShiftTally tally;
    town.game->ride_completed.connect([&](std::shared_ptr<RideResult>) { ++tally.rides; });
    town.game->hard_braked.connect([&] { ++tally.hard_brakes; });
    town.game->collision.connect([&](double, bool) { ++tally.impacts; });
    town.game->shift_ended.connect([&](std::shared_ptr<ShiftSummary>) { tally.ended = true; });
    town.game->start_shift(0);
    // A limit of 240 s is about 14400 steps of 1/60 s.
    for (int i = 0; i < int(limit_s / AutopilotTown::DT) && !tally.ended; ++i)
        town.step();
    return tally;
}

TEST(AutopilotShift, DefaultGridShiftWithTrafficCompletesThreeRidesWithoutHardBrakes) {
    AutopilotTown town(true);
    const ShiftTally tally = run_shift(town, 240.0);
    EXPECT_TRUE(tally.ended);
    EXPECT_GE(tally.rides, 3);
    EXPECT_EQ(tally.hard_brakes, 0);
    // Impacts are recorded but not asserted, so a bump shows in the report without failing the
    // test.
    RecordProperty("rides", tally.rides);
    RecordProperty("impacts", tally.impacts);
    std::printf("rides=%d impacts=%d hard_brakes=%d\n", tally.rides, tally.impacts, tally.hard_brakes);
}

} // namespace
} // namespace korvane
