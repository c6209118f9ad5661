#pragma once
// The road graph of a district world, built from a loaded bundle. Node ids are the
// bundle's node indices and the edges are its edges; only the first edge joining a
// pair of nodes counts (a repeated pair is counted by edge_count and ignored otherwise).
// Direction rules come from the edge flags: bit 1 opens the edge from its first end to
// its second, bit 2 the other way.
//
// Beyond the road-graph interface it offers a 50 m spatial index for the nearest node
// and edge, edge information, lane offsets from road widths, street names and a search
// bounded by road distance. A built graph is read-only and may be read from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "src/core/road_graph.h"

namespace korvane {

class DistrictData;

class DistrictGraph : public RoadGraph {
public:
    static constexpr double CELL_M = 50.0;
    static constexpr double EDGE_NAME_RADIUS_M = 12.0;
    static constexpr double LANE_WIDTH_DIVISOR = 4.0;
    static constexpr double LANE_MIN_M = 1.2;
    static constexpr double LANE_MAX_M = 3.0;
    static constexpr double DEFAULT_LANE_M = 2.5;
    static constexpr int MAX_GRID_RINGS = 40;
    static constexpr int FLAG_BRIDGE = 4;
    static constexpr int FLAG_FORWARD = 1;  // open from the edge's first end to its second
    static constexpr int FLAG_BACKWARD = 2; // open from the second end to the first

    struct EdgeInfo {
        int64_t index = -1;
        int cls = 0;
        int flags = 0;
        double width_m = 0.0; // width byte x 0.5; 0 when the bundle gives none
        std::string name;     // empty for an unnamed road
        bool bridge = false;
    };

    // Road distances from a source and the tree that reached them.
    struct SearchResult {
        std::unordered_map<int32_t, double> dist;    // every settled node, the source at 0
        std::unordered_map<int32_t, int32_t> parent; // every settled node but the source
    };

    // The bundle this graph was built from.
    std::shared_ptr<const DistrictData> district;

    // Null (after an error line) without a bundle, or when its edges would blow up the
    // edge index (MAX_EDGE_INDEX_ENTRIES, MAX_LONG_EDGES).
    static std::shared_ptr<DistrictGraph> from_data(std::shared_ptr<const DistrictData> d);
    // clamp(width_m / 4, 1.2, 3.0): how far right of a road's centre line vehicles drive.
    static double lane_offset_for_width(double width_m);

    // --- road-graph interface ---
    bool is_ring_node(int64_t /*id*/) const override { return false; }
    int32_t ring_next(int64_t /*id*/) const override { return -1; }
    bool is_one_way(int64_t a, int64_t b) const override;
    bool allows_traffic(int64_t a, int64_t b) const override;
    int32_t nearest_node(const glm::vec3& pos) const override;
    // Per-step offsets from the road widths; lane_m is not used.
    std::vector<glm::vec3> lane_offset_path(const std::vector<int32_t>& path, double lane_m) const override;
    // The lowest-class named street at the node, else the district of the nearest place.
    std::string node_street_label(int64_t node) const override;

    // --- district queries ---
    // The kept edge joining a and b, or -1.
    int64_t edge_between(int64_t a, int64_t b) const;
    // DEFAULT_LANE_M when no kept edge joins a and b, else the offset of its width.
    double lane_offset_at(int64_t a, int64_t b) const;
    // Dijkstra from source over kept edges, nodes up to radius_m included. With
    // traffic_only, only steps open to traffic. Empty for an unknown source or a
    // negative radius. The queue is ordered by distance alone.
    SearchResult dijkstra_within(int64_t source, double radius_m, bool traffic_only = false) const;
    std::optional<EdgeInfo> edge_info(int64_t a, int64_t b) const;
    // The smallest place id whose access node is node, or empty text.
    std::string place_at_node(int64_t node) const;
    // The kept edge nearest to pos in the ground plane within max_m (inclusive), the
    // smaller index on ties; -1 when none.
    int64_t nearest_edge(const glm::vec3& pos, double max_m) const;
    // The name of the edge nearest_edge finds within EDGE_NAME_RADIUS_M, or empty text.
    std::string edge_name_at(const glm::vec3& pos) const;
    // Kept edges at a node, ascending.
    const std::vector<int32_t>& node_edges(int64_t node) const;

private:
    struct Cell {
        int64_t x = 0;
        int64_t z = 0;
    };
    static Cell cell_of(double x, double z);
    static int64_t cell_key(int64_t cx, int64_t cz);
    int64_t pair_key(int64_t a, int64_t b) const;
    double edge_distance2(int32_t edge, double x, double z) const;
    int32_t linear_nearest_node(double x, double z) const;

    int64_t n_ = 0;
    std::unordered_map<int64_t, int32_t> pair_edge_;
    std::vector<std::vector<int32_t>> node_edges_;
    std::unordered_map<int64_t, std::vector<int32_t>> node_grid_;
    Cell node_min_, node_max_;
    std::unordered_map<int64_t, std::vector<int32_t>> edge_grid_;
    Cell edge_min_, edge_max_;
    bool has_edge_cells_ = false;
    // Edges whose bounding box spans more than MAX_EDGE_CELLS cells are measured on every
    // query instead of being entered cell by cell (a bad bundle cannot blow up the index).
    static constexpr int64_t MAX_EDGE_CELLS = 4096;

public:
    // The edge index's bounds over all edges: a bundle beyond them is refused (from_data
    // gives null after an error line) rather than costing gigabytes or every query.
    static constexpr int64_t MAX_EDGE_INDEX_ENTRIES = int64_t(1) << 22;
    static constexpr int64_t MAX_LONG_EDGES = 1024;

private:
    std::vector<int32_t> long_edges_;
    std::unordered_map<int32_t, std::string> place_at_node_;
};

} // namespace korvane
