#pragma once
// The end-of-session record: earnings, rides, average rating and best ride.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/core/ride_result.h"

namespace korvane {

struct ShiftSummary {
    int64_t total_earnings = 0; // cancellation fees plus every result's total
    int64_t cancel_fees = 0;
    int64_t rides = 0;
    double avg_rating = 0.0;               // mean rating_exact; 0 without rides
    std::shared_ptr<RideResult> best_ride; // first result with the highest total; null without rides
    double duration_s = 0.0;               // the set duration of a timed shift, the elapsed time of an open one
    std::vector<std::string> districts;    // services only, in order first visited
    double distance_m = 0.0;               // services only
};

} // namespace korvane
