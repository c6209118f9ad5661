/*
 * Feeds position reports into a session log of metres driven and districts found. An update first
 * adds the ground step since the previous report, then spends accumulated time on a district
 * sample, which looks for the nearest place in the catalogue. Until setup has supplied a
 * catalogue, samples find no district, though metres still count.
 */
#include "src/district/district_visits.h"

#include <algorithm>
#include <cmath>

#include "src/core/tunables.h"
#include "src/district/place_catalog.h"

namespace korvane {

void DistrictVisits::setup(std::shared_ptr<const PlaceCatalog> catalog) {
    catalog_ = std::move(catalog);
    reset();
}

void DistrictVisits::reset() {
    order.clear();
    distance_m = 0.0;
    accumulator_s_ = 0.0;
    last_pos_ = glm::vec3(0.f);
    has_last_ = false;
}

std::string DistrictVisits::district_at(const glm::vec3& pos) const {
    if (!catalog_) return "";
    const PlaceRecord* best = nullptr;
    double best_d2 = 0.0;
    for (const PlacePtr& p : catalog_->all()) {
        const double dx = p->x - double(pos.x), dz = p->z - double(pos.z);
        const double d2 = dx * dx + dz * dz;
        if (!best || d2 < best_d2) { // id order: the first wins a tie
            best = p.get();
            best_d2 = d2;
        }
    }
    return best ? best->district : "";
}

bool DistrictVisits::visited(const std::string& district_id) const {
    return std::find(order.begin(), order.end(), district_id) != order.end();
}

void DistrictVisits::update(const glm::vec3& pos, double delta) {
    if (has_last_) {
        const double step = std::hypot(double(pos.x) - double(last_pos_.x), double(pos.z) - double(last_pos_.z));
        if (step <= Tunables::VISIT_TELEPORT_M) distance_m += step;
    }
    // Stored even after a skipped jump, so the next step is measured from the new spot.
    last_pos_ = pos;
    has_last_ = true;
    if (!(delta > 0.0)) return;
    accumulator_s_ += delta;
    const double whole = std::floor((accumulator_s_ + 1e-9) / Tunables::VISIT_SAMPLE_S);
    if (whole < 1.0) return;
    // Several whole periods in one report still give one sample: with a period of 1, 2.3 leaves
    // 0.3. The max catches the tiny negative that the 1e-9 tolerance can leave.
    accumulator_s_ = std::max(0.0, accumulator_s_ - whole * Tunables::VISIT_SAMPLE_S);
    const std::string d = district_at(pos);
    if (!d.empty() && !visited(d)) order.push_back(d);
}

} // namespace korvane
