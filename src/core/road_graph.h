#pragma once
// The road network as every driving, routing, guiding and drawing part sees it,
// and the grid town: a 9 x 9 grid of junctions 50 m apart whose centre junction is
// replaced by a one-way roundabout of eight nodes. District graphs derive from it.
//
// Node ids are small integers that index the public lists. A built graph is
// read-only and may be read from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace kv {
class AStar;
}

namespace korvane {

class RoadGraph {
public:
    static constexpr int GRID_SIZE = 9;
    static constexpr double SPACING_M = 50.0;
    static constexpr double RING_RADIUS_M = 14.0;
    static constexpr int32_t REMOVED_NODE = 40;
    static constexpr int32_t RING_FIRST = 81;
    static constexpr int32_t RING_COUNT = 8;
    static constexpr int32_t ID_COUNT = 89;
    // {grid node, roundabout node} joined by each of the four arms, in build order.
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> ARMS = {{{41, 81}, {31, 83}, {39, 85}, {49, 87}}};

    // Each node's position in metres; an id that is not a node holds (0, 0, 0).
    std::vector<glm::vec3> positions;
    // The nodes joined to each node, in the order the edges were added; every edge is
    // listed at both ends, one-way or not.
    std::vector<std::vector<int32_t>> neighbors;
    // Display text of each edge's street, keyed by edge_key.
    std::unordered_map<int64_t, std::string> street_names;
    // The roundabout's nodes in driving order (81 to 88 in the grid town).
    std::vector<int32_t> ring_nodes;

    RoadGraph();
    virtual ~RoadGraph();
    RoadGraph(const RoadGraph&);
    RoadGraph& operator=(const RoadGraph&);
    RoadGraph(RoadGraph&&) noexcept;
    RoadGraph& operator=(RoadGraph&&) noexcept;

    // A new grid town (street texts looked up in the text table now).
    static std::shared_ptr<RoadGraph> build();
    // min(a, b) x 1000 + max(a, b).
    static int64_t edge_key(int64_t a, int64_t b);
    static int32_t grid_id(int i, int j) { return j * GRID_SIZE + i; }
    // (id mod 9, id div 9).
    static std::pair<int, int> grid_ij(int32_t id) { return {id % GRID_SIZE, id / GRID_SIZE}; }

    virtual int node_count() const;
    virtual bool has_node(int64_t id) const;
    virtual std::vector<int32_t> node_ids() const;
    virtual int edge_count() const;
    virtual bool is_ring_node(int64_t id) const;
    // Nodes that may be a pickup or a destination, ascending.
    virtual std::vector<int32_t> offer_nodes() const;
    // a and b are joined and traffic may use only one direction.
    virtual bool is_one_way(int64_t a, int64_t b) const;
    // Traffic may drive from a to b (false when they are not joined).
    virtual bool allows_traffic(int64_t a, int64_t b) const;
    // Next roundabout node in driving direction; -1 for any other id.
    virtual int32_t ring_next(int64_t id) const;
    // Nodes from a to b inclusive along a shortest path, every edge usable both ways;
    // [a] when a == b; empty when a or b is not a node or b cannot be reached.
    virtual std::vector<int32_t> shortest_path(int64_t a, int64_t b) const;
    // Sum of the 3D distances between consecutive nodes; 0 for fewer than two nodes.
    virtual double path_length(const std::vector<int32_t>& path) const;
    // Nearest node in the ground plane, smallest id on ties; -1 with no node.
    virtual int32_t nearest_node(const glm::vec3& pos) const;
    // The path's node positions moved lane_m to the right of travel (mitred corners).
    virtual std::vector<glm::vec3> lane_offset_path(const std::vector<int32_t>& path, double lane_m) const;
    // Display name of where the node is; empty when it is not a node.
    virtual std::string node_street_label(int64_t node) const;

protected:
    // Building blocks for graphs built from other data: size the id lists, then add
    // nodes, then edges. Each edge joins the path-finder's points both ways; an empty
    // street text records no street name.
    void reset_ids(int32_t id_count);
    void add_node(int32_t id, const glm::vec3& pos);
    void add_edge(int32_t a, int32_t b, const std::string& street);
    // Counts an edge that is not part of the adjacency (a repeated pair).
    void count_extra_edge() { ++edge_count_; }
    bool joined(int64_t a, int64_t b) const;
    // Shared by the lane offset paths: whether the path is not empty and holds only nodes,
    // the ground direction of a step turned a quarter to the right of travel (zero for a
    // step of no length), and a point moved by a ground offset.
    bool all_nodes(const std::vector<int32_t>& path) const;
    static glm::dvec3 right_of_step(const glm::vec3& from, const glm::vec3& to);
    static glm::vec3 shifted(const glm::vec3& p, const glm::dvec3& offset);

    std::vector<uint8_t> exists_;
    std::vector<int32_t> offer_nodes_;
    int edge_count_ = 0;
    int node_count_ = 0;
    // Shared by copies: the path-finder is only read once the graph is built.
    std::shared_ptr<kv::AStar> astar_;
};

} // namespace korvane
