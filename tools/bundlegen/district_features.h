#pragma once
// The named things of the district: quarter labels, landmarks, places with their access
// nodes, traffic bottlenecks, demand zones and the car's start.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bundlegen/district_model.h"
#include "tools/bundlegen/map_data.h"

namespace korvane::bundlegen {

class DistrictFeatures {
public:
    static constexpr double ACCESS_REACH_M = 45.0; // a place's point lies this close to its access node at most

    // The map's quarters inside the district, with ids, display names and characters.
    static std::vector<Quarter> quarters(const MapData& map, const GeoFrame& frame, const Extent& extent);
    // Where the landmarks really stand: ground the water must leave dry.
    static std::vector<P2> landmark_targets(const GeoFrame& frame);
    // Puts each landmark on clear ground near where it really stands (needs roads and water).
    static void place_landmarks(DistrictModel& d, const GeoFrame& frame);
    // The landmarks' ground, for the street and building fillers to keep clear.
    static std::vector<Quad> landmark_grounds(const DistrictModel& d);
    // Places of the landmarks, of the table and of every quarter (needs the final roads).
    static void add_places(DistrictModel& d, const GeoFrame& frame, uint64_t seed);
    static void add_traffic_records(DistrictModel& d);
    // Lower-case ASCII id: "Vallée Bessengué" -> "vallee_bessengue".
    static std::string slug(const std::string& text);
};

} // namespace korvane::bundlegen
