#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "src/core/music_intensity.h"
#include "src/core/tunables.h"

namespace korvane {
namespace {

// The high layer comes in near the destination and holds until the car is clearly away
// again: between the two distances it keeps what it had.
TEST(MusicIntensity, RisesNearTheDestinationAndFallsOnlyFarAwayOrWithoutAPassenger) {
    const double near_m = Tunables::MUSIC_NEAR_M;
    const double far_m = Tunables::MUSIC_FAR_M;
    const double between = (near_m + far_m) / 2.0;
    struct Step {
        std::optional<double> dest_m; // nullopt: nobody on board
        bool high;
        bool changed;
    };
    const std::vector<Step> steps = {
        {std::nullopt, false, false}, {far_m + 1.0, false, false}, {between, false, false}, {near_m, false, false},
        {near_m - 0.1, true, true},   {between, true, false},      {far_m, true, false},    {far_m + 0.1, false, true},
        {near_m - 1.0, true, true},   {std::nullopt, false, true},
    };
    MusicIntensity music;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(music.update(steps[i].dest_m), steps[i].changed) << "step " << i;
        EXPECT_EQ(music.high(), steps[i].high) << "step " << i;
    }
    EXPECT_FALSE(music.reset()); // already low
    music.update(near_m - 1.0);
    EXPECT_TRUE(music.reset());
    EXPECT_FALSE(music.high());
}

} // namespace
} // namespace korvane
