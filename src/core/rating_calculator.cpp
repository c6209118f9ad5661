/*
 * Scores a ride by subtracting four independently capped penalties from the starting rating. Each
 * helper treats negative inputs as zero, and compute stores the results under the breakdown keys,
 * sums them and derives the stars from the clamped rating.
 */
#include "src/core/rating_calculator.h"

#include <algorithm>
#include <cmath>

#include "src/core/ride_result.h"
#include "src/core/tunables.h"

namespace korvane {

double RatingCalculator::collision_penalty(int64_t light_hits, int64_t heavy_hits) {
    double p = LIGHT_HIT_PENALTY * double(std::max<int64_t>(light_hits, 0)) +
               HEAVY_HIT_PENALTY * double(std::max<int64_t>(heavy_hits, 0));
    // Two light hits and one heavy cost 2.0; three heavy hits would cost 3.0 but stop at 2.5.
    return std::min(p, MAX_COLLISION_PENALTY);
}

double RatingCalculator::hard_brake_penalty(int64_t hard_brakes) {
    return std::min(HARD_BRAKE_PENALTY * double(std::max<int64_t>(hard_brakes, 0)), MAX_HARD_BRAKE_PENALTY);
}

double RatingCalculator::time_penalty(double elapsed_s, double par_time_s) {
    // Without a positive par time there is no ratio to judge, and the division below is avoided.
    if (!(par_time_s > 0.0)) return 0.0;
    double r = std::max(elapsed_s, 0.0) / par_time_s;
    if (r <= 1.0) return 0.0;
    if (r <= 1.5) return (r - 1.0) * 2.0;
    // The slope halves past 1.5 times par: ratio 1.25 costs 0.5, 1.5 costs 1.0, and 2.0 reaches
    // the 1.5 cap.
    return std::min(1.0 + (r - 1.5), MAX_TIME_PENALTY);
}

double RatingCalculator::accuracy_penalty(double pickup_stop_dist_m, double dest_stop_dist_m) {
    double d = (std::max(pickup_stop_dist_m, 0.0) + std::max(dest_stop_dist_m, 0.0)) / 2.0;
    if (d <= ACCURACY_FREE_M) return 0.0;
    double span = Tunables::BEACON_RADIUS_M - ACCURACY_FREE_M;
    return std::min((d - ACCURACY_FREE_M) / span * MAX_ACCURACY_PENALTY, MAX_ACCURACY_PENALTY);
}

int64_t RatingCalculator::stars_for(double rating_exact) {
    auto stars = int64_t(std::floor(rating_exact + 0.5 + STAR_EPS));
    return std::clamp(stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
}

Rating RatingCalculator::compute(const Ride& ride) {
    Rating r;
    r.breakdown["collisions"] = collision_penalty(ride.light_hits, ride.heavy_hits);
    r.breakdown["hard_braking"] = hard_brake_penalty(ride.hard_brakes);
    r.breakdown["time"] = time_penalty(ride.elapsed_s, ride.par_time_s);
    r.breakdown["accuracy"] = accuracy_penalty(ride.pickup_stop_dist_m, ride.dest_stop_dist_m);
    double total = 0.0;
    for (const char* key : RideResult::BREAKDOWN_KEYS)
        total += r.breakdown[key];
    // The caps add up to 5.5, more than the starting rating, so the lower clamp is needed.
    r.rating_exact = std::clamp(START_RATING - total, MIN_RATING, START_RATING);
    r.stars = stars_for(r.rating_exact);
    return r;
}

} // namespace korvane
