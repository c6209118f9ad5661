#pragma once
// Grid-world fares: a base plus a rate per metre, rounded to the nearest 50 FCFA.

#include <cstdint>

namespace korvane {

class FareCalculator {
public:
    static constexpr int64_t STEP_FCFA = 50;
    static constexpr double ROUND_EPS = 1e-9;

    // Nearest multiple of 50, halves up.
    static int64_t round_to_50(double amount);
    static double fare_raw(double route_len_m);
    // 100 FCFA per heavy hit; a negative count counts as 0.
    static int64_t damage_fee(int64_t heavy_hits);
    // The damage is deducted but never takes the fare below half the raw fare.
    static int64_t fare(double route_len_m, int64_t heavy_hits);
    static int64_t estimated_fare(double route_len_m);
    static double tip_rate(int64_t stars);
    static int64_t tip(int64_t fare, int64_t stars);
    static int64_t total(int64_t fare, int64_t tip) { return fare + tip; }
};

} // namespace korvane
