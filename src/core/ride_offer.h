#pragma once
// One ride proposal: who waits where, where they go, how far, for how much and how
// long the offer stays open. Shared by the session, the cards, the phone, the beacons
// and the route guide; only `ttl` changes once the offer is made.

#include <cstdint>
#include <string>
#include <vector>

#include "src/core/tunables.h"

namespace korvane {

class RoadGraph;
struct ServiceRanges;

struct RideOffer {
    static constexpr double MIN_ROUTE_LEN_M = 250.0;
    static constexpr double MAX_ROUTE_LEN_M = 700.0;
    static constexpr double MIN_PICKUP_DIST_M = 60.0;
    static constexpr double MAX_PICKUP_DIST_M = 220.0;
    static constexpr double DISTRICT_WIDEN_FACTOR = 1.5;
    static constexpr int64_t MIN_DISTRICT_TRIPS = 5;
    static constexpr const char* PAY_CASH = "cash";
    static constexpr const char* PAY_CARD = "card";

    int64_t id = 0;
    std::string passenger_name;
    int64_t pickup_node = -1;
    int64_t dest_node = -1;
    std::string pickup_street;
    std::string dest_street;
    double route_len_m = 0.0;
    int64_t est_fare = 0;
    double ttl = Tunables::OFFER_TTL_S;
    std::string pickup_place;
    std::string dest_place;
    std::string pickup_label;
    std::string dest_label;
    double approach_m = 0.0;
    int64_t approach_fee = 0;
    double par_factor = 1.0;
    double demand_multiplier = 1.0;
    std::string payment = PAY_CASH;
    bool profile_badge = true;
    double late_delay_s = 0.0;
    bool uses_bridge = false;
    std::string pickup_district;
    std::string dest_district;
    std::vector<int32_t> route_nodes;
    double est_pickup_s = 0.0;
    double est_trip_s = 0.0;

    // An offer of a district world (it names its pickup place).
    bool is_district() const { return !pickup_place.empty(); }

    static bool is_route_len_valid(double len_m);
    static bool is_pickup_dist_valid(double dist_m);

    // The offer's problems against a road graph; empty when it is sound. car_node < 0
    // skips the pickup-distance checks; ranges (district offers only) default to the
    // shift windows.
    std::vector<std::string> validation_errors(const RoadGraph& graph, int64_t car_node = -1,
                                               const ServiceRanges* ranges = nullptr) const;
};

} // namespace korvane
