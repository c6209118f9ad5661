/*
 * Plain arithmetic from route length, heavy hits and stars to a fare and a tip, each rounded on
 * its own, so their sum is a multiple of 50 too.
 */
#include "src/core/fare_calculator.h"

#include <algorithm>
#include <cmath>

#include "src/core/tunables.h"

namespace korvane {

int64_t FareCalculator::round_to_50(double amount) {
    // The epsilon catches halves that floating point left just short. 125 gives 2.5 + 0.5 = 3
    // steps, so 150.
    return int64_t(std::floor(amount / double(STEP_FCFA) + 0.5 + ROUND_EPS)) * STEP_FCFA;
}

double FareCalculator::fare_raw(double route_len_m) {
    return double(Tunables::FARE_BASE_FCFA) + Tunables::FARE_PER_M_FCFA * route_len_m;
}

int64_t FareCalculator::damage_fee(int64_t heavy_hits) {
    return Tunables::DAMAGE_FEE_FCFA * std::max<int64_t>(heavy_hits, 0);
}

int64_t FareCalculator::fare(double route_len_m, int64_t heavy_hits) {
    double raw = fare_raw(route_len_m);
    // With raw 1000, four hits leave 600, while six are held at 500.
    return round_to_50(std::max(raw - double(damage_fee(heavy_hits)), 0.5 * raw));
}

int64_t FareCalculator::estimated_fare(double route_len_m) { return fare(route_len_m, 0); }

double FareCalculator::tip_rate(int64_t stars) {
    if (stars >= 5) return 0.2;
    if (stars == 4) return 0.1;
    return 0.0;
}

int64_t FareCalculator::tip(int64_t fare, int64_t stars) { return round_to_50(double(fare) * tip_rate(stars)); }

} // namespace korvane
