#pragma once
// Distance windows, destination preferences and demand period of the district offers
// of one kind of session. The defaults are the timed-shift windows.

#include "src/core/tunables.h"

namespace korvane {

struct ServiceRanges {
    double pickup_min_m = Tunables::D_PICKUP_MIN_M;
    double pickup_max_m = Tunables::D_PICKUP_MAX_M;
    double pickup_near_m = Tunables::D_PICKUP_NEAR_M;
    double route_min_m = Tunables::D_ROUTE_MIN_M;
    double route_max_m = Tunables::D_ROUTE_MAX_M;
    double route_near_m = Tunables::D_ROUTE_NEAR_M;
    double route_max_bridge_m = Tunables::D_ROUTE_MAX_BRIDGE_M;
    double bridge_min_m = Tunables::D_BRIDGE_MIN_M;
    double cross_district_weight = 1.0;
    double unvisited_weight = 1.0;
    double demand_period_s = Tunables::D_DEMAND_PERIOD_S;
    bool priced_by_planner = false;

    // Timed shift: short pickups and trips.
    static ServiceRanges shift_002() { return ServiceRanges{}; }
    // Open service: long trips across the city, toward other and unvisited districts.
    static ServiceRanges service() {
        ServiceRanges r;
        r.pickup_min_m = 200.0;
        r.pickup_max_m = 1200.0;
        r.pickup_near_m = 600.0;
        r.route_min_m = 1500.0;
        r.route_max_m = 5000.0;
        r.route_near_m = 5000.0;
        r.route_max_bridge_m = 6000.0;
        r.bridge_min_m = Tunables::D_BRIDGE_MIN_M;
        r.cross_district_weight = 3.0;
        r.unvisited_weight = 3.0;
        r.demand_period_s = Tunables::S_DEMAND_PERIOD_S;
        r.priced_by_planner = true;
        return r;
    }

    bool operator==(const ServiceRanges&) const = default;
};

} // namespace korvane
