/*
 * Finds how high each road node sits with a shortest-path search over bridge edges only. Nodes
 * where a bridge touches a street, or that have a single edge, enter the queue at distance zero.
 * The search spreads inward from them, and the last pass turns distance into height.
 */
#include "tools/bundlegen/bridge_profile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace korvane::bundlegen {

std::vector<double> BridgeProfile::node_heights(const RoadNetwork& roads) {
    const size_t n = roads.nodes.size();
    std::vector<double> heights(n, 0.0);
    const std::vector<std::vector<int>> node_edges = roads.node_edges();
    // Distance along bridge edges from the nearest head, by a search from every head at once.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(n, inf);
    std::vector<bool> on_bridge(n, false);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (size_t v = 0; v < n; ++v) {
        bool bridge = false, street = false;
        for (int e : node_edges[v])
            (roads.is_bridge(e) ? bridge : street) = true;
        on_bridge[v] = bridge;
        if (bridge && (street || node_edges[v].size() == 1)) {
            dist[v] = 0.0;
            open.push({0.0, int(v)});
        }
    }
    while (!open.empty()) {
        const auto [d, v] = open.top();
        open.pop();
        // A node is queued again whenever a shorter way to it turns up, so older entries are
        // dropped here.
        if (d > dist[size_t(v)]) continue;
        for (int e : node_edges[size_t(v)]) {
            if (!roads.is_bridge(e)) continue;
            const RoadEdge& ed = roads.edges[size_t(e)];
            const int w = ed.a == v ? ed.b : ed.a;
            const double nd = d + len2(roads.end_b(e) - roads.end_a(e));
            if (nd < dist[size_t(w)]) {
                dist[size_t(w)] = nd;
                open.push({nd, w});
            }
        }
    }
    // A node 100 m from its nearest head gets 6 m, and from about 133 m on the deck height caps
    // it. A bridge without any head keeps an infinite distance and so sits at deck height.
    for (size_t v = 0; v < n; ++v)
        if (on_bridge[v]) heights[v] = std::min(DECK_HEIGHT_M, RAMP_GRADE * dist[v]);
    return heights;
}

} // namespace korvane::bundlegen
