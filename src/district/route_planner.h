#pragma once
// Driving routes over a road graph: A* that may run against a one-way street (or an
// edge closed to traffic) at WRONG_WAY_FACTOR times its length, so a legal detour wins
// unless it is much longer. Each graph gets one compact copy of its adjacency (flat
// arrays with precomputed step costs), kept while that graph lives; the cache holds no
// graph alive. Plus two polyline helpers for route guidance.
//
// Thread use: plans on a graph whose copy exists only read the cache; the copy of a new
// graph is made on the first plan, normally on the main thread while the world is set.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace korvane {

class RoadGraph;

class RoutePlanner {
public:
    static constexpr double WRONG_WAY_FACTOR = 4.0;

    // Where a position falls on a polyline.
    struct Projection {
        int64_t index = -1;      // segment holding the nearest point; -1 for no points
        glm::vec3 point{0.f};    // the nearest point (height interpolated)
        double distance_m = 0.0; // horizontal distance from the position to it
        double along_m = 0.0;    // path length from the first point to it
    };

    // Node ids from `from` to `to`, both included; [from] when they are equal; empty
    // without a graph, for an id that is not a node, or when `to` cannot be reached.
    // Ties go to the smaller id, so a plan always returns the same route.
    static std::vector<int32_t> plan(const std::shared_ptr<const RoadGraph>& graph, int64_t from, int64_t to);
    // The graph's path length of a node list; 0 without a graph.
    static double length(const std::shared_ptr<const RoadGraph>& graph, const std::vector<int32_t>& path);

    // Projects pos onto the polyline, examining segments from `hint` on.
    static Projection project(const std::vector<glm::vec3>& points, const glm::vec3& pos, int64_t hint = 0);
    // The point at path length from_along_m + ahead_m (clamped to the polyline's ends).
    static glm::vec3 point_along(const std::vector<glm::vec3>& points, double from_along_m, double ahead_m);

    // Number of graphs whose adjacency copy is cached (for diagnostics and tests).
    static size_t cached_graph_count();
};

} // namespace korvane
