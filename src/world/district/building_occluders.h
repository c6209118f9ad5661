#pragma once
// BuildingOccluders: for each building of a batch, the largest box found standing inside its
// walls (BuildingMesh: walls from the ground to the eave height), for the renderer to leave
// out what the buildings hide (kv::OccluderBox). A box is a rectangle of the footprint, lined
// up with one of its longest walls, grown side by side from a point inside the footprint as
// far as it stays inside the ring, raised from the ground to just under the eaves. Buildings too low or too
// small to hide much, rings that cross themselves and landmark swaps give none. Static
// operations only; no state.

#include <optional>
#include <vector>

#include "engine/render/occlusion_buffer.h"
#include "src/district/district_records.h"

namespace korvane {

class BuildingOccluders {
public:
    static constexpr double MIN_HEIGHT_M = 3.0;
    static constexpr double MIN_BOX_AREA_M2 = 12.0;
    static constexpr int MAX_RING_CORNERS = 64;
    // The walls tried as the box's direction (the longest first).
    static constexpr int DIRECTIONS = 4;
    // Kept inside the walls and under the eaves by this much.
    static constexpr double INSET_M = 0.05;

    static std::vector<kv::OccluderBox> build(const std::vector<BuildingRecord>& buildings);
    static std::optional<kv::OccluderBox> box_of(const BuildingRecord& building);
};

} // namespace korvane
