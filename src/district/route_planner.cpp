/*
 * Finds cheapest routes over a road graph and measures positions along polylines. A plan fetches
 * the graph's flat copy from a process-wide cache, building it on first use, then runs A* over its
 * arrays and walks the parent links back from the goal. Threads share the cache under a
 * reader-writer lock; a finished copy is not changed, so a plan searches it without the lock. The
 * polyline helpers use no cache: project yields a path length that point_along can continue from.
 */
#include "src/district/route_planner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "src/core/road_graph.h"

namespace korvane {

namespace {

// Compressed sparse rows over node ids 0 .. count - 1.
struct Net {
    std::weak_ptr<const RoadGraph> owner;
    int32_t count = 0;
    // The steps of node u are the entries from first[u] up to but excluding first[u + 1] in
    // targets and costs: with first = 0, 2, 2, 5, node 1 has none and node 2 has entries 2 to 4.
    std::vector<int32_t> first; // count + 1 entries
    std::vector<int32_t> targets;
    std::vector<double> costs;
    std::vector<double> xs, zs;
};

double distance_3d(const glm::vec3& a, const glm::vec3& b) {
    glm::dvec3 d = glm::dvec3(a) - glm::dvec3(b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

std::shared_ptr<const Net> build_net(const std::shared_ptr<const RoadGraph>& graph) {
    auto net = std::make_shared<Net>();
    net->owner = graph;
    // Ids index the graph's lists; an id that is not a node simply has no steps.
    const int32_t count = int32_t(graph->positions.size());
    net->count = count;
    net->first.reserve(size_t(count) + 1);
    net->xs.reserve(size_t(count));
    net->zs.reserve(size_t(count));
    for (int32_t u = 0; u < count; ++u) {
        const glm::vec3& pu = graph->positions[size_t(u)];
        net->xs.push_back(pu.x);
        net->zs.push_back(pu.z);
        net->first.push_back(int32_t(net->targets.size()));
        if (size_t(u) >= graph->neighbors.size()) continue;
        for (int32_t v : graph->neighbors[size_t(u)]) {
            double cost = distance_3d(pu, graph->positions[size_t(v)]);
            // The factor is above 1, so a cost never falls below the straight distance, which the
            // estimate in plan relies on. A 100 m step against traffic costs 400, so a legal way
            // of 350 m wins.
            if (!graph->allows_traffic(u, v)) cost *= RoutePlanner::WRONG_WAY_FACTOR;
            net->targets.push_back(v);
            net->costs.push_back(cost);
        }
    }
    net->first.push_back(int32_t(net->targets.size()));
    return net;
}

struct Cache {
    std::shared_mutex mutex;
    std::unordered_map<const RoadGraph*, std::shared_ptr<const Net>> nets;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::shared_ptr<const Net> net_for(const std::shared_ptr<const RoadGraph>& graph) {
    Cache& c = cache();
    {
        std::shared_lock lock(c.mutex);
        auto it = c.nets.find(graph.get());
        // The map key is a bare address, which a new graph may reuse after the old one is
        // destroyed; comparing the owner keeps a stale copy from being served.
        if (it != c.nets.end() && it->second->owner.lock() == graph) return it->second;
    }
    std::unique_lock lock(c.mutex);
    auto it = c.nets.find(graph.get());
    // Another thread may have built the copy between the two locks, so look again.
    if (it != c.nets.end() && it->second->owner.lock() == graph) return it->second;
    // Copies of destroyed graphs are swept here, just before a new one is built. The build runs
    // under the exclusive lock, so other planners wait and the same graph is not copied twice.
    std::erase_if(c.nets, [](const auto& entry) { return entry.second->owner.expired(); });
    auto net = build_net(graph);
    c.nets[graph.get()] = net;
    return net;
}

} // namespace

std::vector<int32_t> RoutePlanner::plan(const std::shared_ptr<const RoadGraph>& graph, int64_t from, int64_t to) {
    if (!graph || !graph->has_node(from) || !graph->has_node(to)) return {};
    if (from == to) return {int32_t(from)};
    std::shared_ptr<const Net> net = net_for(graph);
    const Net& n = *net;
    if (from >= n.count || to >= n.count) return {};

    const size_t count = size_t(n.count);
    std::vector<double> g(count, std::numeric_limits<double>::infinity());
    std::vector<int32_t> parent(count, -1);
    std::vector<uint8_t> closed(count, 0);
    const double gx = n.xs[size_t(to)], gz = n.zs[size_t(to)];
    // The estimate is the ground distance, never more than the cost of what remains, so a node is
    // final once closed and the goal is cheapest when it first comes off the heap.
    auto h = [&](int32_t v) {
        const double dx = n.xs[size_t(v)] - gx, dz = n.zs[size_t(v)] - gz;
        return std::sqrt(dx * dx + dz * dz);
    };

    // Min-heap on (key, id): equal keys come out smaller id first.
    using Entry = std::pair<double, int32_t>;
    std::vector<Entry> heap;
    const auto later = std::greater<Entry>();
    g[size_t(from)] = 0.0;
    heap.emplace_back(h(int32_t(from)), int32_t(from));
    bool found = false;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const int32_t u = heap.back().second;
        heap.pop_back();
        // A node is pushed again whenever its cost improves; its outdated entries are dropped
        // here.
        if (closed[size_t(u)]) continue;
        if (u == to) {
            found = true;
            break;
        }
        closed[size_t(u)] = 1;
        const double gu = g[size_t(u)];
        for (int32_t s = n.first[size_t(u)]; s < n.first[size_t(u) + 1]; ++s) {
            const int32_t v = n.targets[size_t(s)];
            if (closed[size_t(v)]) continue;
            const double c = gu + n.costs[size_t(s)];
            if (c < g[size_t(v)]) {
                g[size_t(v)] = c;
                parent[size_t(v)] = u;
                heap.emplace_back(c + h(v), v);
                std::push_heap(heap.begin(), heap.end(), later);
            } else if (c == g[size_t(v)] && u < parent[size_t(v)]) {
                parent[size_t(v)] = u;
            }
        }
    }
    if (!found) return {};
    std::vector<int32_t> route;
    for (int32_t v = int32_t(to); v >= 0; v = parent[size_t(v)])
        route.push_back(v);
    std::reverse(route.begin(), route.end());
    return route;
}

double RoutePlanner::length(const std::shared_ptr<const RoadGraph>& graph, const std::vector<int32_t>& path) {
    return graph ? graph->path_length(path) : 0.0;
}

RoutePlanner::Projection RoutePlanner::project(const std::vector<glm::vec3>& points, const glm::vec3& pos,
                                               int64_t hint) {
    Projection out;
    if (points.empty()) {
        out.distance_m = std::numeric_limits<double>::infinity();
        return out;
    }
    if (points.size() == 1) {
        const double dx = double(pos.x) - points[0].x, dz = double(pos.z) - points[0].z;
        out.index = 0;
        out.point = points[0];
        out.distance_m = std::sqrt(dx * dx + dz * dz);
        return out;
    }
    const int64_t last = int64_t(points.size()) - 2;
    // A hint past the end examines just the last segment. Segments before the hint are not
    // candidates, yet their lengths still count in along_m.
    const int64_t start = std::clamp<int64_t>(hint, 0, last);
    int64_t best = -1;
    double best_d2 = 0.0, best_t = 0.0;
    for (int64_t i = start; i <= last; ++i) {
        const glm::vec3& a = points[size_t(i)];
        const glm::vec3& b = points[size_t(i) + 1];
        const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
        const double len2 = dx * dx + dz * dz;
        double t = 0.0;
        // t is found in the ground plane and clamped to the segment: from (0, 0) to (10, 0), a
        // position at (4, 3) gives 40 / 100 = 0.4 and a distance of 3. A segment without ground
        // length keeps t = 0, which avoids dividing by zero.
        if (len2 > 0.0) t = std::clamp(((double(pos.x) - a.x) * dx + (double(pos.z) - a.z) * dz) / len2, 0.0, 1.0);
        const double px = double(a.x) + t * dx - pos.x, pz = double(a.z) + t * dz - pos.z;
        const double d2 = px * px + pz * pz;
        if (best < 0 || d2 < best_d2) {
            best = i;
            best_d2 = d2;
            best_t = t;
        }
    }
    const glm::vec3& a = points[size_t(best)];
    const glm::vec3& b = points[size_t(best) + 1];
    double along = 0.0;
    for (int64_t i = 0; i < best; ++i)
        along += distance_3d(points[size_t(i)], points[size_t(i) + 1]);
    along += best_t * distance_3d(a, b);
    out.index = best;
    out.point = glm::vec3(glm::dvec3(a) + best_t * (glm::dvec3(b) - glm::dvec3(a)));
    out.distance_m = std::sqrt(best_d2);
    out.along_m = along;
    return out;
}

glm::vec3 RoutePlanner::point_along(const std::vector<glm::vec3>& points, double from_along_m, double ahead_m) {
    if (points.empty()) return glm::vec3(0.f);
    const double target = std::max(from_along_m + ahead_m, 0.0);
    double walked = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double len = distance_3d(points[i], points[i + 1]);
        if (walked + len >= target) {
            if (len <= 0.0) return points[i];
            // With segments of 10 and 20 m and a target of 15, the second segment gives t = (15 -
            // 10) / 20 = 0.25.
            const double t = (target - walked) / len;
            return glm::vec3(glm::dvec3(points[i]) + t * (glm::dvec3(points[i + 1]) - glm::dvec3(points[i])));
        }
        walked += len;
    }
    return points.back();
}

size_t RoutePlanner::cached_graph_count() {
    Cache& c = cache();
    std::shared_lock lock(c.mutex);
    // Entries of destroyed graphs still count until the next build sweeps them.
    return c.nets.size();
}

} // namespace korvane
