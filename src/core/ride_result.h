#pragma once
// The record of one completed ride: rating, money, passenger and trip.

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace korvane {

struct RideResult {
    static constexpr int64_t MIN_STARS = 1;
    static constexpr int64_t MAX_STARS = 5;
    // Penalty keys, in display order.
    static constexpr std::array<const char*, 4> BREAKDOWN_KEYS = {"collisions", "hard_braking", "time", "accuracy"};

    int64_t ride_id = 0;
    int64_t fare = 0; // after the damage deduction
    int64_t tip = 0;
    int64_t damage_fee = 0; // shown for information; already out of fare, not part of total
    int64_t approach_fee = 0;
    int64_t waiting_fee = 0;
    int64_t total = 0; // fare + approach_fee + waiting_fee + tip
    int64_t stars = MIN_STARS;
    double rating_exact = 1.0;
    std::map<std::string, double> breakdown = empty_breakdown();
    std::string passenger_name;
    double route_len_m = 0.0;
    double elapsed_s = 0.0;
    std::string payment; // "cash" or "card" in district worlds, "" in the grid world
    double demand_multiplier = 1.0;

    static std::map<std::string, double> empty_breakdown();
    bool is_valid() const;
};

} // namespace korvane
