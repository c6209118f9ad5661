#pragma once
// The static colliders' boxes on a flat grid of square cells (x and z): a moving box asks it
// whether any static collider on its mask could be near before a Bullet query walks the whole
// collision tree. A collider spanning many cells is kept in one list that every question reads.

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
    // True when a filed record whose layer meets `mask` has a box that overlaps lo .. hi.
    bool any_overlap(glm::vec3 lo, glm::vec3 hi, std::uint32_t mask) const;
    std::size_t size() const { return places_.size(); }

    struct Entry {
        const ColliderRecord* record;
        glm::vec3 lo, hi;
    };

private:
    struct Place {
        int x0, z0, x1, z1;
        bool large;
    };

    int cell_(float v) const;
    static std::int64_t key_(int x, int z);
    static bool overlaps_(const Entry& e, glm::vec3 lo, glm::vec3 hi, std::uint32_t mask);

    float inv_cell_;
    std::unordered_map<std::int64_t, std::vector<Entry>> cells_;
    std::vector<Entry> large_;
    std::unordered_map<const ColliderRecord*, Place> places_;
};

} // namespace kv
