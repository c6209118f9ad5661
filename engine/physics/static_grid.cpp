/*
 * Answers whether a box comes near a filed collider by reading only the grid cells the box
 * touches, plus one list of wide colliders. Changes go to a flat entry array and set a dirty flag;
 * the next question rebuilds the cells from that array. Entries hold plain pointers to records, so
 * a record must be erased before it is destroyed. Its layer is read at question time, so a changed
 * layer needs no new layout.
 */
#include "engine/physics/static_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_space.h"

namespace kv {

namespace {

// A collider wider than this many cells along x or z goes to the list read by every question.
constexpr int MAX_CELLS_PER_AXIS = 8;
// A layout needing more cells than this keeps every collider in that list.
constexpr std::int64_t MAX_CELLS = std::int64_t(1) << 22;
// Cell indices are clamped here, so a box at a huge coordinate stays on the grid's edge.
constexpr float MAX_CELL_INDEX = 1e6f;

// Boxes that only touch count as overlapping.
bool overlaps(const StaticGrid::Entry& e, glm::vec3 lo, glm::vec3 hi, std::uint32_t mask) {
    // The box first: the layer is read from the record, away from the grid's memory.
    return e.lo.x <= hi.x && e.hi.x >= lo.x && e.lo.z <= hi.z && e.hi.z >= lo.z && e.lo.y <= hi.y && e.hi.y >= lo.y &&
           (e.record->ref.layer & mask) != 0;
}

} // namespace

StaticGrid::StaticGrid(float cell_m) : inv_cell_(1.f / std::max(cell_m, 0.01f)) {}

// Floor, not truncation, keeps cells even across zero: with 16 m cells, -1 falls in cell -1 and 1
// in cell 0. The negated tests also catch NaN, and clamping comes before the cast because an
// out-of-range float to int is undefined.
int StaticGrid::cell_(float v) const {
    const float c = std::floor(v * inv_cell_);
    if (!(c > -MAX_CELL_INDEX)) return -static_cast<int>(MAX_CELL_INDEX);
    if (!(c < MAX_CELL_INDEX)) return static_cast<int>(MAX_CELL_INDEX);
    return static_cast<int>(c);
}

void StaticGrid::insert(const ColliderRecord* record, glm::vec3 lo, glm::vec3 hi) {
    auto it = index_.find(record);
    if (it != index_.end()) {
        entries_[it->second] = Entry{record, lo, hi};
    } else {
        index_.emplace(record, entries_.size());
        entries_.push_back(Entry{record, lo, hi});
    }
    dirty_ = true;
}

void StaticGrid::erase(const ColliderRecord* record) {
    auto it = index_.find(record);
    if (it == index_.end()) return;
    const std::size_t at = it->second;
    index_.erase(it);
    // The last entry fills the gap so the array stays dense, and its index must follow it: erasing
    // slot 1 of 4 moves slot 3 to slot 1.
    if (at + 1 != entries_.size()) {
        entries_[at] = entries_.back();
        index_[entries_[at].record] = at;
    }
    entries_.pop_back();
    dirty_ = true;
}

void StaticGrid::lay_out_() {
    dirty_ = false;
    large_.clear();
    cell_entries_.clear();
    starts_.clear();
    nx_ = nz_ = 0;
    struct Span {
        int x0, z0, x1, z1;
    };
    std::vector<Span> spans;
    spans.reserve(entries_.size());
    int gx0 = 0, gz0 = 0, gx1 = -1, gz1 = -1;
    bool any = false;
    for (const Entry& e : entries_) {
        const Span s{cell_(e.lo.x), cell_(e.lo.z), cell_(e.hi.x), cell_(e.hi.z)};
        spans.push_back(s);
        // Indices are inclusive: cells 0 to 7 differ by 7 and stay on the grid, 0 to 8 differ by 8
        // and go to the list. Wide boxes do not stretch the grid's bounds either.
        if (s.x1 - s.x0 >= MAX_CELLS_PER_AXIS || s.z1 - s.z0 >= MAX_CELLS_PER_AXIS) continue;
        gx0 = any ? std::min(gx0, s.x0) : s.x0;
        gz0 = any ? std::min(gz0, s.z0) : s.z0;
        gx1 = any ? std::max(gx1, s.x1) : s.x1;
        gz1 = any ? std::max(gz1, s.z1) : s.z1;
        any = true;
    }
    // Computed in 64 bits, since two clamped axes can span about two million cells each.
    const std::int64_t cells = any ? (std::int64_t(gx1) - gx0 + 1) * (std::int64_t(gz1) - gz0 + 1) : 0;
    const bool gridded = any && cells <= MAX_CELLS;
    auto small = [&](const Span& s) {
        return gridded && s.x1 - s.x0 < MAX_CELLS_PER_AXIS && s.z1 - s.z0 < MAX_CELLS_PER_AXIS;
    };
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!small(spans[i])) large_.push_back(entries_[i]);
    // nx_ is still 0 here, which tells any_overlap to stop after the list.
    if (!gridded) return;
    x0_ = gx0;
    z0_ = gz0;
    nx_ = gx1 - gx0 + 1;
    nz_ = gz1 - gz0 + 1;
    starts_.assign(std::size_t(cells) + 1, 0);
    auto each_cell = [&](const Span& s, auto&& f) {
        for (int x = s.x0; x <= s.x1; ++x)
            for (int z = s.z0; z <= s.z1; ++z)
                f(std::size_t(x - x0_) * std::size_t(nz_) + std::size_t(z - z0_));
    };
    // Counts go one slot late so that the running sum turns them into start offsets: counts 2, 0,
    // 1 become starts 0, 2, 2, 3.
    for (const Span& s : spans)
        if (small(s)) each_cell(s, [&](std::size_t c) { ++starts_[c + 1]; });
    for (std::size_t c = 1; c < starts_.size(); ++c)
        starts_[c] += starts_[c - 1];
    cell_entries_.resize(starts_.back());
    // A copy serves as the write cursors, leaving starts_ intact for questions.
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (small(spans[i])) each_cell(spans[i], [&](std::size_t c) { cell_entries_[fill[c]++] = entries_[i]; });
}

bool StaticGrid::any_overlap(glm::vec3 lo, glm::vec3 hi, std::uint32_t mask, Near near, const void* context) {
    if (dirty_) lay_out_();
    auto meets = [&](const Entry& e) { return overlaps(e, lo, hi, mask) && (!near || near(*e.record, context)); };
    for (const Entry& e : large_)
        if (meets(e)) return true;
    if (nx_ == 0) return false;
    // Clipped to the laid-out cells; a box wholly off the grid gives an empty range and the loops
    // do not run.
    const int x0 = std::max(cell_(lo.x), x0_), x1 = std::min(cell_(hi.x), x0_ + nx_ - 1);
    const int z0 = std::max(cell_(lo.z), z0_), z1 = std::min(cell_(hi.z), z0_ + nz_ - 1);
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
            // An entry spanning several cells can be tested more than once, so near may be called
            // again for the same record; the yes or no is unaffected.
            const std::size_t c = std::size_t(x - x0_) * std::size_t(nz_) + std::size_t(z - z0_);
            for (std::uint32_t i = starts_[c]; i < starts_[c + 1]; ++i)
                if (meets(cell_entries_[i])) return true;
        }
    return false;
}

} // namespace kv
