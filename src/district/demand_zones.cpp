/*
 * Decides which demand zones are active at a session time and what fare multiplier they give. A
 * time maps to a period, and set_at_ draws sets in order until that period has one; both queries
 * read it from there. As every set comes from one seeded generator, the schedule does not depend
 * on the order in which times are asked for.
 */
#include "src/district/demand_zones.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "src/core/tariff_config.h"
#include "src/core/tunables.h"
#include "src/district/district_data.h"

namespace korvane {

std::shared_ptr<DemandZones> DemandZones::from_data(const std::shared_ptr<const DistrictData>& d, uint64_t seed,
                                                    double demand_cap, double period_s) {
    return from_zones(d ? d->demand_zones : std::vector<DemandZoneRecord>{}, seed, demand_cap, period_s);
}

std::shared_ptr<DemandZones> DemandZones::from_zones(const std::vector<DemandZoneRecord>& list, uint64_t seed,
                                                     double demand_cap, double period_s) {
    std::shared_ptr<DemandZones> z(new DemandZones());
    z->cap_ = std::max(demand_cap > 0.0 ? demand_cap : TariffConfig{}.demand_cap, 1.0);
    z->period_s_ = period_s > 0.0 ? period_s : Tunables::D_DEMAND_PERIOD_S;
    z->rng_.seed(seed);
    for (const DemandZoneRecord& r : list) {
        if (!(r.radius_m > 0.0)) continue;
        DemandZoneRecord zone = r;
        zone.max_multiplier = std::clamp(r.max_multiplier, 1.0, z->cap_);
        z->zones_.push_back(std::move(zone));
    }
    return z;
}

const std::vector<int32_t>& DemandZones::set_at_(double t) {
    static const std::vector<int32_t> NONE;
    if (zones_.empty()) return NONE;
    // With 45 s periods, 100 s falls in period 2. Times beyond MAX_PERIODS share the last period,
    // which bounds the table and keeps the integer conversion in range.
    const double p = std::floor(std::max(t, 0.0) / period_s_);
    // A NaN time belongs to period 0.
    const int64_t period = p >= double(MAX_PERIODS) ? MAX_PERIODS : (p > 0.0 ? int64_t(p) : 0);
    // Periods are filled without gaps, because each draw advances the generator and is compared
    // with the set before it.
    while (int64_t(periods_.size()) <= period)
        periods_.push_back(next_set_());
    // The reference holds only until periods_ grows again, so a caller must finish with it before
    // asking for another time.
    return periods_[size_t(period)];
}

std::vector<int32_t> DemandZones::next_set_() {
    const int32_t n = int32_t(zones_.size());
    const int32_t k = int32_t(std::min<int64_t>(Tunables::D_DEMAND_ACTIVE, n));
    std::vector<int32_t> set;
    // With no zones to spare, every zone is active in every period and the sets do repeat.
    if (n <= k) {
        set.resize(size_t(n));
        std::iota(set.begin(), set.end(), 0);
        return set;
    }
    const std::vector<int32_t>* previous = periods_.empty() ? nullptr : &periods_.back();
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int attempt = 0; attempt < MAX_DRAWS; ++attempt) {
        std::iota(order.begin(), order.end(), 0);
        set.clear();
        for (int32_t i = 0; i < k; ++i) {
            // Partial shuffle: picking from position i onwards leaves earlier picks alone, so the
            // k indices are distinct.
            const int64_t j = rng_.randi_range(i, n - 1);
            std::swap(order[size_t(i)], order[size_t(j)]);
            set.push_back(order[size_t(i)]);
        }
        // Sorted sets compare equal whatever order they were drawn in.
        std::sort(set.begin(), set.end());
        if (!previous || set != *previous) return set;
    }
    // Reached only when every draw repeated the previous set. Moving each index on by one must
    // change it, since some zones are inactive: {0, 4} of 5 becomes {0, 1}.
    set = *previous;
    for (int32_t& i : set)
        i = (i + 1) % n;
    std::sort(set.begin(), set.end());
    return set;
}

std::vector<DemandZoneRecord> DemandZones::active(double shift_time_s) {
    std::vector<DemandZoneRecord> out;
    for (int32_t i : set_at_(shift_time_s))
        out.push_back(zones_[size_t(i)]);
    return out;
}

double DemandZones::multiplier_at(const glm::vec3& pos, double shift_time_s) {
    double best = 1.0;
    for (int32_t i : set_at_(shift_time_s)) {
        const DemandZoneRecord& z = zones_[size_t(i)];
        const double d = std::hypot(double(pos.x) - z.x, double(pos.z) - z.z);
        if (!(d < z.radius_m)) continue;
        // A zone with maximum 1.5 gives 1.25 halfway to its rim. Where zones overlap the best one
        // counts; they do not add up.
        best = std::max(best, 1.0 + (z.max_multiplier - 1.0) * (1.0 - d / z.radius_m));
    }
    return std::clamp(best, 1.0, cap_);
}

} // namespace korvane
