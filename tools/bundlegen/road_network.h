#pragma once
// The road graph while the district is generated: nodes on the ground plane and edges with
// the bundle's class, flags, width byte and name index, with a spatial index of edges.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tools/bundlegen/geometry.h"

namespace korvane::bundlegen {

struct RoadEdge {
    int a = 0;
    int b = 0;
    uint8_t cls = 4;
    uint8_t flags = 3;
    uint8_t width = 0; // half metres of width
    int name = -1;
    bool alive = true;
};

class RoadNetwork {
public:
    static constexpr uint8_t FLAG_FORWARD = 1;
    static constexpr uint8_t FLAG_BACKWARD = 2;
    static constexpr uint8_t FLAG_BRIDGE = 4;
    static constexpr uint8_t FLAG_ROUNDABOUT = 8;
    static constexpr uint8_t CLASS_SERVICE = 5;

    std::vector<P2> nodes;
    std::vector<RoadEdge> edges;

    int add_node(P2 p);
    // A new edge, or -1 when both ends are one node or the pair is already joined.
    int add_edge(int a, int b, uint8_t cls, uint8_t flags, uint8_t width, int name);
    // Splits edge e at p (which should lie on it): e keeps a..m, a new edge m..b takes the
    // same fields. Returns the new node m.
    int split_edge(int e, P2 p);
    bool joined(int a, int b) const { return pairs_.count(pair_key(a, b)) > 0; }

    double half_width_m(int e) const { return edges[size_t(e)].width * 0.25; }
    P2 end_a(int e) const { return nodes[size_t(edges[size_t(e)].a)]; }
    P2 end_b(int e) const { return nodes[size_t(edges[size_t(e)].b)]; }
    bool is_bridge(int e) const { return edges[size_t(e)].flags & FLAG_BRIDGE; }

    // Live edges whose cells touch the box around p of half-side r, ascending.
    std::vector<int> edges_near(P2 p, double r) const;
    // The least (distance to a centre line - that road's half-width) within r of p; r when none.
    double road_clearance(P2 p, double r, bool with_bridges = true) const;
    // The edge whose centre line is nearest to p within r (-1 when none), optionally
    // only edges of class <= max_cls.
    int nearest_edge(P2 p, double r, int max_cls = 255) const;
    // The node nearest to p among nodes with an edge of class <= max_cls that is neither a
    // bridge nor a roundabout edge; -1 when none lies within r.
    int nearest_node(P2 p, double r, int max_cls = 255) const;

    // Keeps only the largest connected piece (live edges), renumbering nodes in order.
    void keep_main_piece();
    // Per node, the live edges that touch it, ascending.
    std::vector<std::vector<int>> node_edges() const;

private:
    static std::pair<int, int> pair_key(int a, int b) { return {std::min(a, b), std::max(a, b)}; }
    std::set<std::pair<int, int>> pairs_;
    CellIndex index_{50.0};
};

} // namespace korvane::bundlegen
