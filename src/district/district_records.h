#pragma once
// The records of a loaded district bundle, as the city model, the world builder, the
// traffic, the map and the minimap read them. Numbers are metres and degrees unless
// their name says otherwise; ground points are (x, z).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace korvane {

using GroundRing = std::vector<glm::vec2>;

// A district name on the maps, and the unit that groups places into districts.
struct LabelRecord {
    std::string id;
    std::string name;
    double x = 0.0;
    double z = 0.0;
    std::string character; // "business", "administrative", "residential", "popular", "nightlife" or other
};

// A pickup or drop-off point. Street spots use the same record with kind "street".
struct PlaceRecord {
    std::string id;
    std::string name; // the name text itself
    std::string kind;
    std::string district; // id of a label
    double x = 0.0;
    double z = 0.0;
    int64_t access_node = 0;
    std::string landmark; // landmark id, or empty

    bool operator==(const PlaceRecord&) const = default;
};

struct LandmarkRecord {
    std::string id;
    std::string name;
    int64_t tier = 0;
    std::string model; // a model name, "composition:<id>" or empty
    double x = 0.0;
    double z = 0.0;
    double yaw_deg = 0.0;
    double size_x = 0.0; // 0: no footprint given
    double size_z = 0.0;
    double height_m = 0.0; // 0: not given
    std::string building;  // non-empty: the landmark takes the place of a bundle building
};

// Where traffic jams in the evening.
struct BottleneckRecord {
    std::string id;
    std::string name;
    double x = 0.0;
    double z = 0.0;
    double radius_m = 0.0; // 0 or less: no effect
    double peak = 0.5;     // fraction of the evening at which the jam is worst
    double min_factor = 1.0;
};

struct DemandZoneRecord {
    std::string id;
    double x = 0.0;
    double z = 0.0;
    double radius_m = 0.0; // 0 or less: no effect
    double max_multiplier = 1.0;
};

// A body of water: an outer ring and islands, each of at least 3 points.
struct WaterRecord {
    GroundRing ring;
    std::vector<GroundRing> holes;
};

// The car's start.
struct SpawnRecord {
    double x = 0.0;
    double z = 0.0;
    double yaw_deg = 0.0; // 0 faces -z, positive turns counter-clockwise seen from above
    int64_t node = 0;
};

struct BuildingRecord {
    GroundRing ring;
    double height_m = 0.0;
    int32_t kind = 0;
    int32_t roof = 0;
    int32_t color_seed = 0;
    int32_t flags = 0;     // bit value 1: replaced by a landmark, not built
    int32_t landmark = -1; // index into the bundle's landmarks, or -1
};

struct PropRecord {
    double x = 0.0;
    double z = 0.0;
    int32_t kind = 0;
    double yaw_deg = 0.0;
};

// One chunk's contents; all three lists are empty for an unlisted or invalid chunk.
struct ChunkRecord {
    std::vector<BuildingRecord> buildings;
    std::vector<int32_t> edge_refs; // edges whose road surface is built with this chunk
    std::vector<PropRecord> props;
};

// A chunk's (column, row); ordered by row, then column.
struct ChunkKey {
    int32_t col = 0;
    int32_t row = 0;

    bool operator==(const ChunkKey&) const = default;
    bool operator<(const ChunkKey& o) const { return row != o.row ? row < o.row : col < o.col; }
};

} // namespace korvane
