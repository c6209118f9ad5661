#pragma once
// The static colliders' boxes on a flat grid of square cells (x and z): a moving box asks it
// whether any static collider on its mask could be near before a Bullet query walks the whole
// collision tree. A collider spanning many cells is kept in one list that every question reads.
// The grid is laid out again at the first question after a change (colliders come and go with
// whole chunks of the world, not every frame).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace kv {

struct ColliderRecord;

class StaticGrid {
public:
    explicit StaticGrid(float cell_m = 16.f);

    // Files `record` under its box (world axes); a record filed before is moved.
    void insert(const ColliderRecord* record, glm::vec3 lo, glm::vec3 hi);
    void erase(const ColliderRecord* record);
    // True when a filed record whose layer meets `mask` has a box that overlaps lo .. hi and,
    // when `near` is given, near(record, context) says it is near.
    using Near = bool (*)(const ColliderRecord& record, const void* context);
    bool any_overlap(glm::vec3 lo, glm::vec3 hi, std::uint32_t mask, Near near = nullptr,
                     const void* context = nullptr);
    std::size_t size() const { return entries_.size(); }

    struct Entry {
        const ColliderRecord* record;
        glm::vec3 lo, hi;
    };

private:
    int cell_(float v) const;
    void lay_out_();

    float inv_cell_;
    std::vector<Entry> entries_;
    std::unordered_map<const ColliderRecord*, std::size_t> index_;
    bool dirty_ = false;
    // The layout: cells x0 .. x0 + nx - 1 by z0 .. z0 + nz - 1, each cell's entries from
    // starts_[c] to starts_[c + 1] in cell_entries_.
    int x0_ = 0, z0_ = 0, nx_ = 0, nz_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<Entry> cell_entries_;
    std::vector<Entry> large_;
};

} // namespace kv
