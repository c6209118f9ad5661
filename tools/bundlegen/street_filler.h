#pragma once
// Procedural local streets between the arteries: a bent lattice whose blocks follow the
// character of each quarter (small, irregular blocks in popular quarters, larger regular
// ones in business and residential quarters). Lattice streets that cross an artery join
// it at a new junction; none enters the water, crosses the river line, touches a bridge
// or a roundabout, or runs through a landmark's ground.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bundlegen/geo_frame.h"
#include "tools/bundlegen/quarter.h"
#include "tools/bundlegen/road_network.h"
#include "tools/bundlegen/water_map.h"

namespace korvane::bundlegen {

struct StreetFillInput {
    Extent extent;
    const std::vector<Quarter>* quarters = nullptr;
    const WaterMap* water = nullptr;
    std::vector<std::vector<P2>> barriers; // lines no street may cross (the river)
    std::vector<Quad> keep_out;            // landmark grounds
    std::vector<std::string>* names = nullptr;
    uint64_t seed = 0;
};

class StreetFiller {
public:
    static constexpr double PITCH_M = 55.0;
    static constexpr double ANGLE_DEG = 28.0;
    static constexpr double REACH_M = 600.0; // streets only this close to an artery
    static constexpr double MIN_PIECE_M = 20.0;
    static constexpr double SNAP_M = 10.0;
    static constexpr double ROAD_GAP_M = 8.0;
    static constexpr double NAMED_SHARE = 0.14;

    // Adds the streets to `roads` and returns how many edges were added.
    static int fill(RoadNetwork& roads, const StreetFillInput& in);
};

} // namespace korvane::bundlegen
