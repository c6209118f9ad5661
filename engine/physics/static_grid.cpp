#include "engine/physics/static_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_space.h"

namespace kv {

namespace {

// A collider wider than this many cells along x or z goes to the list read by every question.
constexpr int MAX_CELLS_PER_AXIS = 8;
// Cell indices are clamped here, so a box at a huge coordinate stays on the grid's edge.
constexpr float MAX_CELL_INDEX = 1e6f;

void erase_record(std::vector<StaticGrid::Entry>& list, const ColliderRecord* record) {
    std::erase_if(list, [record](const StaticGrid::Entry& e) { return e.record == record; });
}

} // namespace

StaticGrid::StaticGrid(float cell_m) : inv_cell_(1.f / std::max(cell_m, 0.01f)) {}

int StaticGrid::cell_(float v) const {
    const float c = std::floor(v * inv_cell_);
    if (!(c > -MAX_CELL_INDEX)) return -static_cast<int>(MAX_CELL_INDEX);
    if (!(c < MAX_CELL_INDEX)) return static_cast<int>(MAX_CELL_INDEX);
    return static_cast<int>(c);
}

std::int64_t StaticGrid::key_(int x, int z) {
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(z));
}

bool StaticGrid::overlaps_(const Entry& e, glm::vec3 lo, glm::vec3 hi, std::uint32_t mask) {
    return (e.record->ref.layer & mask) != 0 && e.lo.x <= hi.x && e.hi.x >= lo.x && e.lo.y <= hi.y && e.hi.y >= lo.y &&
           e.lo.z <= hi.z && e.hi.z >= lo.z;
}

void StaticGrid::insert(const ColliderRecord* record, glm::vec3 lo, glm::vec3 hi) {
    erase(record);
    Place p{cell_(lo.x), cell_(lo.z), cell_(hi.x), cell_(hi.z), false};
    p.large = p.x1 - p.x0 >= MAX_CELLS_PER_AXIS || p.z1 - p.z0 >= MAX_CELLS_PER_AXIS;
    const Entry e{record, lo, hi};
    if (p.large) {
        large_.push_back(e);
    } else {
        for (int x = p.x0; x <= p.x1; ++x)
            for (int z = p.z0; z <= p.z1; ++z)
                cells_[key_(x, z)].push_back(e);
    }
    places_.emplace(record, p);
}

void StaticGrid::erase(const ColliderRecord* record) {
    auto it = places_.find(record);
    if (it == places_.end()) return;
    const Place p = it->second;
    places_.erase(it);
    if (p.large) {
        erase_record(large_, record);
        return;
    }
    for (int x = p.x0; x <= p.x1; ++x)
        for (int z = p.z0; z <= p.z1; ++z) {
            auto cell = cells_.find(key_(x, z));
            if (cell == cells_.end()) continue;
            erase_record(cell->second, record);
            if (cell->second.empty()) cells_.erase(cell);
        }
}

bool StaticGrid::any_overlap(glm::vec3 lo, glm::vec3 hi, std::uint32_t mask) const {
    for (const Entry& e : large_)
        if (overlaps_(e, lo, hi, mask)) return true;
    if (cells_.empty()) return false;
    const int x0 = cell_(lo.x), x1 = cell_(hi.x), z0 = cell_(lo.z), z1 = cell_(hi.z);
    // A question box spanning more cells than there are filed lists reads every list instead.
    const std::int64_t span = (static_cast<std::int64_t>(x1) - x0 + 1) * (static_cast<std::int64_t>(z1) - z0 + 1);
    if (span > static_cast<std::int64_t>(cells_.size())) {
        for (const auto& [key, list] : cells_)
            for (const Entry& e : list)
                if (overlaps_(e, lo, hi, mask)) return true;
        return false;
    }
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
            auto cell = cells_.find(key_(x, z));
            if (cell == cells_.end()) continue;
            for (const Entry& e : cell->second)
                if (overlaps_(e, lo, hi, mask)) return true;
        }
    return false;
}

} // namespace kv
