#pragma once
// PropScatter: the street lamps and palms of one district chunk, placed along its roads from
// the edge ids alone (no random source), clear of junctions, buildings, water and the other
// roads, and the chunk's "Props" node that draws them. It also holds what the street
// dressing builds on: the chunk's road segments, the area around them, the obstacle index of
// buildings and water with its blocking test, the sidewalk spot at a distance along a road
// and the unit hash. Static operations only; nothing survives a call. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/district/district_records.h"

namespace kv {
class Material;
class Node3D;
} // namespace kv

namespace korvane {

class DistrictData;

class PropScatter {
public:
    PropScatter() = delete;

    static constexpr const char* GROUP_LAMPS = "street_lamps";
    static constexpr float LAMP_SPACING_M = 25.0f;
    static constexpr int LAMP_MAX_CLASS = 3;
    static constexpr float LAMP_MIN_EDGE_M = 12.0f;
    static constexpr int PALM_MIN_CLASS = 3;
    static constexpr int PALM_MAX_CLASS = 4;
    static constexpr float PALM_STEP_M = 14.0f;
    static constexpr float PALM_CHANCE_CLASS_3 = 0.3f;
    static constexpr float PALM_CHANCE_CLASS_4 = 0.22f;
    static constexpr float PALM_MIN_GAP_M = 9.0f;
    static constexpr float PALM_LAMP_GAP_M = 4.0f;
    static constexpr float PALM_SCALE_MIN = 0.9f;
    static constexpr float PALM_SCALE_MAX = 1.2f;
    static constexpr float LAMP_BUILDING_MARGIN_M = 0.6f;
    static constexpr float PALM_BUILDING_MARGIN_M = 2.0f;
    static constexpr float WATER_MARGIN_M = 1.5f;
    static constexpr float JUNCTION_MIN_M = 6.0f;
    static constexpr float LAMP_JUNCTION_EXTRA_M = 3.5f;
    static constexpr float PALM_JUNCTION_EXTRA_M = 5.5f;
    static constexpr float OTHER_ROAD_MARGIN_M = 0.6f;
    static constexpr uint8_t FLAG_BRIDGE = 4;
    static constexpr uint8_t FLAG_ROUNDABOUT = 8;
    static constexpr float MIN_EDGE_M = 0.05f;
    static constexpr float CELL_M = 32.0f;
    static constexpr float AREA_MARGIN_M = 30.0f;
    static constexpr int32_t SALT_LAMP_SIDE = 11;
    static constexpr int32_t SALT_PALM_CHANCE = 23;
    static constexpr int32_t SALT_PALM_YAW = 37;
    static constexpr int32_t SALT_PALM_SCALE = 41;

    // One usable edge of a chunk.
    struct Segment {
        int32_t e = 0;
        glm::vec3 a{0.f}, b{0.f};
        glm::vec3 d{0.f};    // horizontal unit direction a -> b
        glm::vec3 side{0.f}; // right-hand side travelling a -> b: (-d.z, 0, d.x)
        float len = 0.f;     // horizontal length
        float hw = 0.f;      // half width, metres
        int cls = 0;         // capped at 6
        uint8_t flags = 0;
        int32_t na = 0, nb = 0;
    };

    // A lamp or palm (street life makes them too).
    struct Spot {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        int32_t edge = 0;
        float s = 0.f;
        int side = 1;
        float scale = 1.f; // palms
    };

    // Ground rectangle; empty when min > max on either axis.
    struct Rect {
        glm::vec2 min{1.f}, max{-1.f};
        bool has_size() const { return max.x > min.x && max.y > min.y; }
        bool meets(const Rect& o) const {
            return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
        }
        bool contains(const glm::vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
        Rect grown(float m) const { return {min - glm::vec2(m), max + glm::vec2(m)}; }
    };

    // A ring's edges by horizontal band, so that the inside test of a point reads only the
    // edges of its band (a river's ring has thousands).
    struct RingBands {
        static constexpr float BAND_M = 16.0f;
        float z0 = 0.f;
        std::vector<std::vector<std::pair<glm::vec2, glm::vec2>>> rows;
        static RingBands of(const GroundRing& ring);
        bool contains(const glm::vec2& p) const;
    };

    struct WaterEntry {
        GroundRing ring;
        std::vector<GroundRing> holes;
        RingBands ring_bands;
        std::vector<RingBands> hole_bands;
        Rect box; // the ring's bounds grown by WATER_MARGIN_M
        std::vector<std::pair<glm::vec2, glm::vec2>> edges;
    };

    struct ObstacleIndex {
        std::vector<GroundRing> rings;
        std::vector<Rect> boxes;
        std::vector<std::pair<uint64_t, std::vector<int32_t>>> grid; // cell key -> building indices, sorted by key
        std::vector<WaterEntry> water;
        const std::vector<int32_t>* cell(int32_t cx, int32_t cz) const;
    };

    struct ChunkSpots {
        std::vector<Spot> lamps;
        std::vector<Spot> palms;
    };
    // Where the spots stand, in order.
    static std::vector<glm::vec3> positions(const std::vector<Spot>& spots);

    static ChunkSpots for_chunk(const DistrictData& data, const ChunkRecord& chunk, const std::vector<int32_t>& degree,
                                int stride = 1);
    // The "Props" node ("Poles", "Lamps" in the lamp group, "Glow", "Palms"); null when both
    // lists are empty.
    static std::unique_ptr<kv::Node3D> build_nodes(const std::vector<Spot>& lamps, const std::vector<Spot>& palms,
                                                   std::shared_ptr<kv::Material> lamp_material);

    static std::vector<Segment> segments_for(const std::vector<glm::vec3>& positions,
                                             const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                                             const std::vector<uint8_t>& edge_class,
                                             const std::vector<uint8_t>& edge_flags,
                                             const std::vector<uint8_t>& edge_width_half,
                                             const std::vector<int32_t>& refs);
    static Rect area_for(const std::vector<Segment>& segments);
    static ObstacleIndex obstacle_index(const std::vector<BuildingRecord>& buildings,
                                        const std::vector<WaterRecord>& water, const Rect& area);
    // Unclipped: every building and water edge.
    static ObstacleIndex obstacle_index(const std::vector<BuildingRecord>& buildings,
                                        const std::vector<WaterRecord>& water);
    static bool is_blocked(const ObstacleIndex& index, const glm::vec2& p, float margin);
    static glm::vec3 spot_at(const Segment& seg, float s, int side, float lateral);
    static double unit(int64_t a, int64_t b, int64_t salt);

    // The lamps, respectively palms, of a set of edges without thinning.
    static std::vector<Spot> streetlight_points(const DistrictData& data, const std::vector<int32_t>& refs,
                                                const std::vector<int32_t>& degree,
                                                const std::vector<BuildingRecord>& buildings);
    static std::vector<Spot> palm_points(const DistrictData& data, const std::vector<int32_t>& refs,
                                         const std::vector<int32_t>& degree,
                                         const std::vector<BuildingRecord>& buildings);

    static uint64_t cell_key(int32_t cx, int32_t cz);
    static int32_t cell_of(float v);
};

} // namespace korvane
