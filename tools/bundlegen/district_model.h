#pragma once
// Everything the generator lays down for one district, before it is written as a bundle.

#include <string>
#include <vector>

#include "tools/bundlegen/building_filler.h"
#include "tools/bundlegen/geo_frame.h"
#include "tools/bundlegen/quarter.h"
#include "tools/bundlegen/road_network.h"
#include "tools/bundlegen/water_map.h"

namespace korvane::bundlegen {

struct PlaceOut {
    std::string id;
    int name = 0; // index into the name table
    std::string kind;
    std::string district;
    P2 pos;
    int access_node = 0;
    std::string landmark;
};

struct LandmarkOut {
    std::string id;
    std::string name;
    int tier = 1;
    std::string model;
    P2 pos;
    double yaw_deg = 0.0;
    double size_x = 0.0;
    double size_z = 0.0;
    double height_m = 0.0;
    std::string place_kind; // kind of the place that stands for it
};

struct BottleneckOut {
    std::string id;
    std::string name;
    P2 pos;
    double radius_m = 0.0;
    double peak = 0.5;
    double min_factor = 1.0;
};

struct DemandZoneOut {
    std::string id;
    P2 pos;
    double radius_m = 0.0;
    double max_multiplier = 1.0;
};

struct DistrictModel {
    static constexpr const char* DISTRICT_ID = "douala_b";
    static constexpr double CHUNK_SIZE_M = 400.0;

    Extent extent;
    RoadNetwork roads;
    std::vector<std::string> names;
    std::vector<Quarter> quarters;
    WaterMap water;
    std::vector<LandmarkOut> landmarks;
    std::vector<PlaceOut> places;
    std::vector<BottleneckOut> bottlenecks;
    std::vector<DemandZoneOut> demand_zones;
    std::vector<Building> buildings;
    P2 spawn_pos;
    double spawn_yaw_deg = 0.0;
    int spawn_node = 0;
    int map_road_features = 0; // map lines that gave at least one edge
};

} // namespace korvane::bundlegen
