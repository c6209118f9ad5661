#pragma once
// Lays the water out: the Wouri as a band around its centre line, widest near the bridges
// and narrowing upstream, kept clear of every road that is not a bridge and of the quarter
// names; the other rivers as creeks; everything cut to the district's rectangle.

#include <optional>
#include <string>
#include <vector>

#include "tools/bundlegen/geo_frame.h"
#include "tools/bundlegen/map_data.h"
#include "tools/bundlegen/road_network.h"
#include "tools/bundlegen/water_map.h"

namespace korvane::bundlegen {

class WaterBuilder {
public:
    static constexpr double WIDTH_AT_BRIDGE_M = 1700.0;
    static constexpr double WIDTH_DOWNSTREAM_M = 1900.0;
    static constexpr double WIDTH_UPSTREAM_MIN_M = 500.0;
    static constexpr double NARROWING_M = 5000.0; // distance upstream over which the river narrows
    static constexpr double ROAD_CLEAR_M = 25.0;  // least land between a bank and a road's edge
    static constexpr double LABEL_CLEAR_M = 150.0;
    static constexpr double ROAD_CUT_M = 6.0; // margin of the cut around every road that is not a bridge
    static constexpr double NAMED_CREEK_M = 24.0;
    static constexpr double CREEK_M = 12.0;
    static constexpr double MIN_BODY_M2 = 2000.0;

    // `bridge_centre` is where the bridges cross the river; `keep_dry` are points that stay
    // on land. Nothing and `error` set when the map has no Wouri.
    static std::optional<WaterMap> build(const MapData& map, const GeoFrame& frame, const Extent& extent,
                                         const RoadNetwork& roads, P2 bridge_centre, const std::vector<P2>& keep_dry,
                                         std::string& error);
};

} // namespace korvane::bundlegen
