#pragma once
// Turns a ride's counters into an exact rating between 1 and 5, whole stars and the
// four penalties behind them.

#include <cstdint>
#include <map>
#include <string>

#include "src/core/ride.h"

namespace korvane {

struct Rating {
    double rating_exact = 5.0;
    int64_t stars = 5;
    std::map<std::string, double> breakdown; // the keys of RideResult::BREAKDOWN_KEYS
};

class RatingCalculator {
public:
    static constexpr double START_RATING = 5.0;
    static constexpr double MIN_RATING = 1.0;
    static constexpr double LIGHT_HIT_PENALTY = 0.5;
    static constexpr double HEAVY_HIT_PENALTY = 1.0;
    static constexpr double MAX_COLLISION_PENALTY = 2.5;
    static constexpr double HARD_BRAKE_PENALTY = 0.25;
    static constexpr double MAX_HARD_BRAKE_PENALTY = 1.0;
    static constexpr double MAX_TIME_PENALTY = 1.5;
    static constexpr double ACCURACY_FREE_M = 2.0;
    static constexpr double MAX_ACCURACY_PENALTY = 0.5;
    static constexpr double STAR_EPS = 1e-9;

    static Rating compute(const Ride& ride);

    static double collision_penalty(int64_t light_hits, int64_t heavy_hits);
    static double hard_brake_penalty(int64_t hard_brakes);
    static double time_penalty(double elapsed_s, double par_time_s);
    static double accuracy_penalty(double pickup_stop_dist_m, double dest_stop_dist_m);
    // Halves round up; clamped to 1..5.
    static int64_t stars_for(double rating_exact);
};

} // namespace korvane
