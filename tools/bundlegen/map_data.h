#pragma once
// The three GeoJSON files of the map data (WGS84 lon/lat): roads and rivers as lines,
// quarters as points. Reading checks every feature the generator uses; the first problem
// ends the read with one message naming the file.

#include <optional>
#include <string>
#include <vector>

#include "tools/bundlegen/geometry.h"

namespace korvane::bundlegen {

struct MapLine {
    std::string name;
    std::string highway;
    std::string ref;
    std::vector<P2> lonlat; // x = lon, y = lat
};

struct MapPoint {
    std::string name;
    std::string place;
    P2 lonlat;
};

struct MapData {
    static constexpr const char* ROADS_FILE = "cm_douala_roads.json";
    static constexpr const char* RIVERS_FILE = "cm_douala_rivers.json";
    static constexpr const char* COMMUNITIES_FILE = "cm_douala_communities.json";

    std::vector<MapLine> roads;
    std::vector<MapLine> rivers;
    std::vector<MapPoint> communities;

    // Reads the folder's three files; nothing and `error` set on the first problem.
    static std::optional<MapData> load(const std::string& dir, std::string& error);
};

} // namespace korvane::bundlegen
