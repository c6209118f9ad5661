#pragma once
// Building footprints along every street: rows of rectangles on both sides of each road,
// sized and raised by the character of the quarter (tall blocks in business and
// administrative quarters, low dense houses in popular ones), never on a road, in the
// water, on a landmark's ground or on another building.

#include <cstdint>
#include <vector>

#include "tools/bundlegen/geo_frame.h"
#include "tools/bundlegen/quarter.h"
#include "tools/bundlegen/road_network.h"
#include "tools/bundlegen/water_map.h"

namespace korvane::bundlegen {

struct Building {
    Quad ring;
    uint16_t height_cm = 300;
    uint8_t kind = 0; // 0 house, 1 shop house, 2 block, 3 public building, 4 industrial
    uint8_t roof = 0; // 0 flat, 1 tin, 2 gable
    uint8_t color_seed = 0;
};

struct BuildingFillInput {
    Extent extent;
    const RoadNetwork* roads = nullptr;
    const WaterMap* water = nullptr;
    const std::vector<Quarter>* quarters = nullptr;
    std::vector<Quad> keep_out;
    uint64_t seed = 0;
};

class BuildingFiller {
public:
    static constexpr double ROAD_CLEAR_M = 0.8; // beyond the road's edge
    static constexpr double WATER_CLEAR_M = 2.0;
    static constexpr double BUILDING_GAP_M = 0.5;
    static constexpr double SECOND_ROW_SHARE = 0.3; // of the front buildings of dense quarters

    static std::vector<Building> fill(const BuildingFillInput& in);
    // Whether the footprint keeps clear of every road of the network.
    static bool clear_of_roads(const RoadNetwork& roads, const Quad& q);
};

} // namespace korvane::bundlegen
