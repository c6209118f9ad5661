#pragma once
// WaterMesh: the static water and ground of a district, from the bundle's water polygons
// (each an outer ring with islands) and the road centre lines: the water surfaces (sunk
// below the ground, islands left open), the vertical bank faces from the water up to the
// ground, the collision walls along every bank with gaps where a road crosses or runs
// close, and the ground polygons (the outline minus the water, plus the islands). All
// functions are static and pure.
//
// Ground points are (x, z); a ring's orientation is the sign of its shoelace area (positive:
// outer, negative: hole). Polygons with holes are cut into hole-free pieces by straight cuts
// through their holes; the cutting works from a list of pending pieces, never by recursion,
// so a bundle with thousands of islands cannot exhaust the stack.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geom/polygon.h"
#include "src/district/district_records.h"

namespace kv {
class Mesh;
}

namespace korvane {

class WaterMesh {
public:
    static constexpr float WATER_Y = -1.5f;
    static constexpr float GROUND_Y = 0.0f;
    static constexpr float WALL_BASE_Y = -0.5f;
    static constexpr float WALL_HEIGHT_M = 2.0f;
    static constexpr float WALL_THICKNESS_M = 0.3f;
    static constexpr float UV_SCALE = 4.0f;
    static constexpr double SAME_POINT_M = 0.0001;
    static constexpr double MIN_AREA_M2 = 0.0001;
    static constexpr double ROAD_CLEARANCE_M = 0.5;
    static constexpr double ROAD_CELL_M = 64.0;
    static constexpr int ROAD_MAX_CELLS = 400;
    static constexpr double MIN_WALL_PIECE_M = 0.05;

    // A road's centre segment (every edge of the graph, bridges and streets alike).
    struct Road {
        glm::dvec2 a{0.0};
        glm::dvec2 b{0.0};
        double half_width = 0.0;
    };

    struct Stats {
        int64_t polygons = 0; // water items built whole
        int64_t failed = 0;   // items rejected or built in part
        int64_t triangles = 0;
        int64_t bank_segments = 0;
        int64_t wall_gaps = 0;
    };

    struct Result {
        std::shared_ptr<kv::Mesh> surface; // null when empty
        std::shared_ptr<kv::Mesh> bank;    // null when empty
        std::vector<glm::vec3> bank_faces; // wall triangles, three corners each (collision only)
        Stats stats;
    };

    // A span [start, end] along a bank edge, in metres from its start.
    struct Span {
        double start = 0.0;
        double end = 0.0;
    };

    // The roads near bank edges, in 64 m cells; long roads are tested by every query.
    class RoadIndex {
    public:
        static RoadIndex from_roads(const std::vector<Road>& roads);
        bool empty() const { return roads_.empty(); }
        // The merged spans of the edge from p along unit direction d that lie within a
        // road's reach (half width + clearance) of its centre segment.
        std::vector<Span> gaps_along(glm::dvec2 p, glm::dvec2 d, double length);
        int64_t gap_count = 0;

    private:
        struct Entry {
            glm::dvec2 a, b;
            double reach;
        };
        static int64_t cell_key_(int64_t cx, int64_t cz);
        void add_(const Road& r);
        void test_(size_t id, glm::dvec2 p, glm::dvec2 d, double length, std::vector<Span>& out);

        std::vector<Entry> roads_;
        std::unordered_map<int64_t, std::vector<uint32_t>> cells_;
        std::vector<uint32_t> long_roads_;
        std::vector<uint64_t> stamp_;
        uint64_t serial_ = 0;
    };

    // The part of the edge from p along d (t in [0, length]) within `reach` of segment a-b,
    // or nothing.
    static std::optional<Span> capsule_span(glm::dvec2 p, glm::dvec2 d, double length, glm::dvec2 a, glm::dvec2 b,
                                            double reach);

    static Result build(const std::vector<WaterRecord>& water, const std::vector<Road>& roads = {});
    // The starting pieces (the district outline) minus the water, plus the islands inside
    // the water, as polygons without holes.
    static std::vector<kv::Ring> ground_with_holes(const std::vector<kv::Ring>& pieces,
                                                   const std::vector<WaterRecord>& water);
    // Each polygon triangulated and laid flat at height y, facing up; null when empty.
    static std::shared_ptr<kv::Mesh> flat_mesh(const std::vector<kv::Ring>& polygons, float y);

    // Cleaned ring: finite, no repeated points, at least 3 points and MIN_AREA_M2 of area
    // (else empty), in the asked orientation.
    static kv::Ring clean_ring(const kv::Ring& ring, bool positive);
    // Hole-free pieces of a positive polygon with negative holes; false when a part had to
    // be given up (the pieces found are kept).
    static bool decompose(const kv::Ring& polygon, const std::vector<kv::Ring>& holes, std::vector<kv::Ring>& pieces);
    // Clipping results sorted into outer pieces with the holes inside them, each decomposed.
    static bool split_pieces(const std::vector<kv::Ring>& results, std::vector<kv::Ring>& pieces);
};

} // namespace korvane
