/*
 * Keeps the road graph as two vectors addressed by index, in step with a set of joined node pairs
 * and a cell index of edges. An edge pushed straight into `edges` would be unknown to joined and
 * to the distance queries, so edges come in through add_edge. The queries take candidates from the
 * cell index through edges_near and then measure true distances. keep_main_piece renumbers nodes
 * and edges, so indices held from before it no longer fit.
 */
#include "tools/bundlegen/road_network.h"

#include <numeric>

namespace korvane::bundlegen {

int RoadNetwork::add_node(P2 p) {
    nodes.push_back(p);
    return int(nodes.size()) - 1;
}

int RoadNetwork::add_edge(int a, int b, uint8_t cls, uint8_t flags, uint8_t width, int name) {
    if (a == b || joined(a, b)) return -1;
    pairs_.insert(pair_key(a, b));
    edges.push_back({a, b, cls, flags, width, name, true});
    int e = int(edges.size()) - 1;
    index_.insert_segment(e, nodes[size_t(a)], nodes[size_t(b)]);
    return e;
}

int RoadNetwork::split_edge(int e, P2 p) {
    // A copy, not a reference: add_edge below pushes to `edges`, which may move its storage.
    RoadEdge old = edges[size_t(e)];
    int m = add_node(p);
    // The ends are no longer joined directly, so a later add_edge between them must not be
    // refused.
    pairs_.erase(pair_key(old.a, old.b));
    edges[size_t(e)].b = m;
    pairs_.insert(pair_key(old.a, m));
    // The shortened edge stays listed in its old cells, which still cover it.
    add_edge(m, old.b, old.cls, old.flags, old.width, old.name);
    return m;
}

std::vector<int> RoadNetwork::edges_near(P2 p, double r) const {
    std::vector<int> out;
    for (int e : index_.query_around(p, r))
        if (edges[size_t(e)].alive) out.push_back(e);
    return out;
}

double RoadNetwork::road_clearance(P2 p, double r, bool with_bridges) const {
    double best = r;
    // The 20 m margin finds wide roads whose centre line lies beyond r: it covers half-widths up
    // to 20 m (width byte 80). The result goes negative on a road: -3 on the centre line of a
    // width 12 road.
    for (int e : edges_near(p, r + 20.0)) {
        if (!with_bridges && is_bridge(e)) continue;
        best = std::min(best, point_segment_distance(p, end_a(e), end_b(e)) - half_width_m(e));
    }
    return best;
}

int RoadNetwork::nearest_edge(P2 p, double r, int max_cls) const {
    int best = -1;
    double best_d = r;
    for (int e : edges_near(p, r)) {
        if (edges[size_t(e)].cls > max_cls) continue;
        double d = point_segment_distance(p, end_a(e), end_b(e));
        if (d <= best_d) {
            // An edge exactly at r still counts while nothing is found; on later ties the lower
            // index stays.
            if (d < best_d || best < 0) best = e;
            best_d = d;
        }
    }
    return best;
}

int RoadNetwork::nearest_node(P2 p, double r, int max_cls) const {
    int best = -1;
    double best_d = r;
    for (int e : edges_near(p, r)) {
        const RoadEdge& ed = edges[size_t(e)];
        if (ed.cls > max_cls || (ed.flags & (FLAG_BRIDGE | FLAG_ROUNDABOUT))) continue;
        for (int n : {ed.a, ed.b}) {
            double d = len2(nodes[size_t(n)] - p);
            if (d < best_d || (d == best_d && best >= 0 && n < best) || (d <= best_d && best < 0)) {
                best = n;
                best_d = d;
            }
        }
    }
    return best;
}

std::vector<std::vector<int>> RoadNetwork::node_edges() const {
    std::vector<std::vector<int>> out(nodes.size());
    for (size_t e = 0; e < edges.size(); ++e)
        if (edges[e].alive) {
            out[size_t(edges[e].a)].push_back(int(e));
            out[size_t(edges[e].b)].push_back(int(e));
        }
    return out;
}

void RoadNetwork::keep_main_piece() {
    std::vector<int> parent(nodes.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Union-find with path halving. The smaller root wins each union, so a piece is named by its
    // lowest node.
    auto find = [&](int x) {
        while (parent[size_t(x)] != x)
            x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    };
    for (const RoadEdge& e : edges)
        if (e.alive) {
            int ra = find(e.a), rb = find(e.b);
            if (ra != rb) parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
        }
    std::vector<int> size(nodes.size(), 0);
    std::vector<bool> used(nodes.size(), false);
    for (const RoadEdge& e : edges)
        if (e.alive) used[size_t(e.a)] = used[size_t(e.b)] = true;
    for (size_t n = 0; n < nodes.size(); ++n)
        if (used[n]) ++size[size_t(find(int(n)))];
    // On equal sizes the piece with the lowest node wins. Nodes without live edges count for
    // nothing, so a graph with none ends up empty.
    int main = int(std::max_element(size.begin(), size.end()) - size.begin());
    std::vector<int> remap(nodes.size(), -1);
    std::vector<P2> kept_nodes;
    for (size_t n = 0; n < nodes.size(); ++n)
        if (used[n] && find(int(n)) == main) {
            remap[n] = int(kept_nodes.size());
            kept_nodes.push_back(nodes[n]);
        }
    std::vector<RoadEdge> kept_edges;
    // Testing one end is enough, as both ends of a live edge share a piece.
    for (const RoadEdge& e : edges)
        if (e.alive && remap[size_t(e.a)] >= 0) {
            RoadEdge k = e;
            k.a = remap[size_t(e.a)];
            k.b = remap[size_t(e.b)];
            kept_edges.push_back(k);
        }
    nodes.clear();
    edges.clear();
    pairs_.clear();
    // The old cells list old edge numbers, so the index starts afresh; the nodes must be back
    // before add_edge reads their positions.
    index_ = CellIndex(50.0);
    nodes = std::move(kept_nodes);
    for (const RoadEdge& e : kept_edges)
        add_edge(e.a, e.b, e.cls, e.flags, e.width, e.name);
}

} // namespace korvane::bundlegen
