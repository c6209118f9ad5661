/*
 * Prices a ride from a tariff: the raw fare is worked out in floating point, then fares and fees
 * are rounded up to the tariff's step through one shared helper. fare_final takes the unrounded
 * raw fare, so damage comes off before the only rounding. Tips take another path, to the nearest
 * 50.
 */
#include "src/core/tariff_fare.h"

#include <algorithm>
#include <cmath>

#include "src/core/fare_calculator.h"
#include "src/core/tunables.h"

namespace korvane {

int64_t TariffFare::ceil_to(double amount, int64_t step) {
    if (!(amount > 0.0) || step <= 0) return 0;
    // The epsilon absorbs floating-point noise: 300.00000000001 at step 100 stays 300 instead of
    // climbing to 400, while 301 still gives 400.
    return int64_t(std::ceil(amount / double(step) - CEIL_EPS)) * step;
}

double TariffFare::par_time_s(double route_len_m, double par_factor) {
    return route_len_m / Tunables::PAR_SPEED_MPS * par_factor + Tunables::PAR_OVERHEAD_S;
}

double TariffFare::fare_raw(const TariffConfig& cfg, double route_len_m, double par_factor, double multiplier) {
    // With the default tariff, 1000 m gives 500 + 660 + about 154, so 1314 raw and 1400 once
    // rounded.
    double base = double(cfg.base_fcfa) + std::max(0.0, route_len_m - cfg.base_distance_m) * cfg.per_m_fcfa +
                  std::max(0.0, par_time_s(route_len_m, par_factor) - cfg.base_time_s) * cfg.per_s_fcfa;
    // A cap under 1 would cross the bounds of the clamp below, which is undefined behaviour.
    double cap = std::max(cfg.demand_cap, 1.0);
    return base * std::clamp(multiplier, 1.0, cap);
}

int64_t TariffFare::fare_est(const TariffConfig& cfg, double route_len_m, double par_factor, double multiplier) {
    return ceil_to(fare_raw(cfg, route_len_m, par_factor, multiplier), cfg.round_up_to_fcfa);
}

int64_t TariffFare::approach_fee(const TariffConfig& cfg, double approach_m) {
    return ceil_to(std::max(0.0, approach_m - cfg.approach_free_m) * cfg.approach_per_m_fcfa, cfg.round_up_to_fcfa);
}

int64_t TariffFare::fare_final(const TariffConfig& cfg, double raw, int64_t heavy_hits) {
    double damage = double(cfg.damage_fee_fcfa) * double(std::max<int64_t>(heavy_hits, 0));
    return ceil_to(std::max(raw - damage, 0.5 * raw), cfg.round_up_to_fcfa);
}

int64_t TariffFare::waiting_fee(const TariffConfig& cfg, double waited_s) {
    return ceil_to(std::max(0.0, waited_s - cfg.free_wait_s) * cfg.wait_per_s_fcfa, cfg.round_up_to_fcfa);
}

double TariffFare::tip_rate(const TariffConfig& cfg, int64_t stars) {
    auto it = cfg.tip_rates.find(stars);
    return it == cfg.tip_rates.end() ? 0.0 : it->second;
}

int64_t TariffFare::tip(const TariffConfig& cfg, int64_t fare, int64_t stars) {
    return FareCalculator::round_to_50(double(fare) * tip_rate(cfg, stars));
}

} // namespace korvane
