#pragma once
// Street spots: pickup and drop-off points along the district's named streets, at
// least SPACING_M apart along each street and kept NEAR_PLACE_M clear of the places.
// A spot is a place record of kind "street" with the id "s_<node>". Streets with a
// generic name (a bare number, a track, an entrance number) get no spots.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/district/district_records.h"

namespace korvane {

class DistrictData;
class DistrictGraph;

class StreetSpots {
public:
    static constexpr double SPACING_M = 120.0;
    static constexpr double NEAR_PLACE_M = 25.0;
    static constexpr int FLAG_BRIDGE = 4;
    static constexpr int FLAG_ROUNDABOUT = 8;
    static constexpr int CLASS_SERVICE = 5;
    static constexpr const char* KIND = "street";

    // The spots of a graph, read from `data` or else the graph's own bundle, sorted by
    // access node; empty without a graph or a bundle.
    static std::vector<PlaceRecord> derive(const DistrictGraph* graph, const DistrictData* data = nullptr);

    // Empty, without any letter, or only a numbered street, a track or an entrance
    // number. Matched on code points, ignoring case and accents.
    static bool is_generic_name(std::string_view street_name);
};

} // namespace korvane
