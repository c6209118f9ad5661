#pragma once
// The demand hot spots of one session in a district world. Session time is cut into
// periods; in each period at most D_DEMAND_ACTIVE zones are active, drawn so that no
// period repeats the previous one's set. A pickup inside an active zone earns a fare
// multiplier that is highest at the zone's centre and falls off linearly to 1 at its rim.
//
// Asking for a period's set may extend the period table, so one schedule is used by one
// thread only. Two schedules built from the same zones, seed, cap and period agree.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "src/district/district_records.h"

namespace korvane {

class DistrictData;

class DemandZones {
public:
    static constexpr int64_t MAX_PERIODS = 4096;
    static constexpr int MAX_DRAWS = 64;

    // The bundle's demand zones; an empty schedule without a bundle. A cap of 0 or less
    // is the default tariff's demand cap; a period of 0 or less is D_DEMAND_PERIOD_S.
    static std::shared_ptr<DemandZones> from_data(const std::shared_ptr<const DistrictData>& d, uint64_t seed,
                                                  double demand_cap = 0.0, double period_s = 45.0);
    static std::shared_ptr<DemandZones> from_zones(const std::vector<DemandZoneRecord>& list, uint64_t seed,
                                                   double demand_cap = 0.0, double period_s = 45.0);

    // Copies of the zones active at that session time, in ascending zone index.
    std::vector<DemandZoneRecord> active(double shift_time_s);
    // The demand multiplier at a position (x and z count) and session time, 1 .. cap.
    double multiplier_at(const glm::vec3& pos, double shift_time_s);

    // The usable zones in bundle order, max_multiplier clamped to 1 .. cap.
    const std::vector<DemandZoneRecord>& zones() const { return zones_; }
    double cap() const { return cap_; }
    double period_s() const { return period_s_; }

private:
    DemandZones() = default;
    const std::vector<int32_t>& set_at_(double shift_time_s);
    std::vector<int32_t> next_set_();

    std::vector<DemandZoneRecord> zones_;
    double cap_ = 1.5;
    double period_s_ = 45.0;
    kv::Pcg32 rng_;
    std::vector<std::vector<int32_t>> periods_;
};

} // namespace korvane
