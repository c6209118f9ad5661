#pragma once
// District pricing over a tariff: fares, fees rounded up to the tariff's step, and
// tips rounded to the nearest 50 FCFA.

#include <cstdint>

#include "src/core/tariff_config.h"

namespace korvane {

class TariffFare {
public:
    static constexpr double CEIL_EPS = 1e-9;

    // Up to the next multiple of step; 0 when amount <= 0 or step <= 0.
    static int64_t ceil_to(double amount, int64_t step);
    static double par_time_s(double route_len_m, double par_factor = 1.0);
    static double fare_raw(const TariffConfig& cfg, double route_len_m, double par_factor = 1.0,
                           double multiplier = 1.0);
    static int64_t fare_est(const TariffConfig& cfg, double route_len_m, double par_factor = 1.0,
                            double multiplier = 1.0);
    static int64_t approach_fee(const TariffConfig& cfg, double approach_m);
    // The damage is deducted but never takes the fare below half the raw fare.
    static int64_t fare_final(const TariffConfig& cfg, double raw, int64_t heavy_hits);
    static int64_t waiting_fee(const TariffConfig& cfg, double waited_s);
    static double tip_rate(const TariffConfig& cfg, int64_t stars);
    static int64_t tip(const TariffConfig& cfg, int64_t fare, int64_t stars);
    static int64_t total(int64_t fare, int64_t approach_fee, int64_t waiting_fee, int64_t tip) {
        return fare + approach_fee + waiting_fee + tip;
    }
};

} // namespace korvane
