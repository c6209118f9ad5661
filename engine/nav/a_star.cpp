/*
 * Finds routes through a graph of linked 3D points that can be edited between searches. Points
 * live in a vector of slots, links are slot numbers, and index_ maps an outside id to its slot, so
 * a search works on plain array indices. Each link is written twice, in the out list of its start
 * and the in list of its end, and edits must change both. A removed point's slot goes to
 * free_slots_ for a later point. get_id_path does the search and asks the two virtual cost methods
 * for distances.
 */
#include "engine/nav/a_star.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

struct OpenEntry {
    double f;
    int64_t id;
    int slot;
};

// std::priority_queue is a max-heap: "greater" puts the least f, then the least id, on top.
struct OpenAfter {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const {
        // With entries (f 5, id 9) and (f 5, id 2), the first compares as "greater", so id 2 is
        // taken out first.
        if (a.f != b.f) return a.f > b.f;
        return a.id > b.id;
    }
};

} // namespace

int AStar::slot_of(int64_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? -1 : it->second;
}

void AStar::insert_sorted(std::vector<int>& list, int slot, const std::vector<Point>& points) {
    int64_t id = points[slot].id;
    // The list is ordered by id, not by slot number, so every listed slot must still hold its id
    // here. Ids are unique, so meeting the same slot at this position means the link exists and a
    // second connect adds nothing.
    auto pos = std::lower_bound(list.begin(), list.end(), id, [&](int s, int64_t v) { return points[s].id < v; });
    if (pos != list.end() && *pos == slot) return;
    list.insert(pos, slot);
}

void AStar::erase_value(std::vector<int>& list, int slot) {
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
}

void AStar::add_point(int64_t id, const glm::vec3& position, double weight_scale) {
    if (id < 0) {
        log_warning(str_format("AStar: refused point id %lld (ids are 0 or more)", (long long)id));
        return;
    }
    if (!std::isfinite(weight_scale) || weight_scale < 0.0) {
        log_warning(str_format("AStar: refused weight scale %g for point %lld", weight_scale, (long long)id));
        return;
    }
    int slot = slot_of(id);
    if (slot < 0) {
        if (!free_slots_.empty()) {
            slot = free_slots_.back();
            free_slots_.pop_back();
        } else {
            slot = (int)points_.size();
            points_.emplace_back();
        }
        Point& p = points_[slot];
        p.id = id;
        p.alive = true;
        p.out.clear();
        p.in.clear();
        index_[id] = slot;
    }
    points_[slot].position = position;
    points_[slot].weight_scale = weight_scale;
}

void AStar::reserve(size_t points) {
    points_.reserve(points);
    index_.reserve(points);
}

bool AStar::has_point(int64_t id) const { return slot_of(id) >= 0; }

void AStar::remove_point(int64_t id) {
    int slot = slot_of(id);
    if (slot < 0) return;
    Point& p = points_[slot];
    // A point is never linked to itself (connect_points refuses it), so these loops change other
    // points' lists and not the ones they walk. The in list names the sources directly, without a
    // scan of the graph.
    for (int s : p.out)
        erase_value(points_[s].in, slot);
    for (int s : p.in)
        erase_value(points_[s].out, slot);
    p.out.clear();
    p.in.clear();
    // The slot stays in the vector so that slot numbers held by other points' links keep their
    // meaning; get_closest_point passes over it by this flag.
    p.alive = false;
    p.id = -1;
    index_.erase(id);
    free_slots_.push_back(slot);
}

void AStar::connect_points(int64_t a, int64_t b, bool bidirectional) {
    int sa = slot_of(a), sb = slot_of(b);
    if (sa < 0 || sb < 0 || sa == sb) {
        log_warning(str_format("AStar: cannot connect %lld and %lld", (long long)a, (long long)b));
        return;
    }
    insert_sorted(points_[sa].out, sb, points_);
    insert_sorted(points_[sb].in, sa, points_);
    if (bidirectional) {
        insert_sorted(points_[sb].out, sa, points_);
        insert_sorted(points_[sa].in, sb, points_);
    }
}

void AStar::disconnect_points(int64_t a, int64_t b, bool bidirectional) {
    int sa = slot_of(a), sb = slot_of(b);
    if (sa < 0 || sb < 0) return;
    erase_value(points_[sa].out, sb);
    erase_value(points_[sb].in, sa);
    if (bidirectional) {
        erase_value(points_[sb].out, sa);
        erase_value(points_[sa].in, sb);
    }
}

bool AStar::are_points_connected(int64_t a, int64_t b, bool bidirectional) const {
    int sa = slot_of(a), sb = slot_of(b);
    if (sa < 0 || sb < 0) return false;
    auto has = [&](int from, int to) {
        const auto& out = points_[from].out;
        return std::find(out.begin(), out.end(), to) != out.end();
    };
    return has(sa, sb) || (bidirectional && has(sb, sa));
}

std::vector<int64_t> AStar::get_point_connections(int64_t id) const {
    std::vector<int64_t> ids;
    int slot = slot_of(id);
    if (slot < 0) return ids;
    ids.reserve(points_[slot].out.size());
    for (int s : points_[slot].out)
        ids.push_back(points_[s].id);
    return ids;
}

std::vector<int64_t> AStar::get_id_path(int64_t from, int64_t to) const {
    int start = slot_of(from), goal = slot_of(to);
    if (start < 0 || goal < 0) return {};
    if (start == goal) return {from};

    const double INF = std::numeric_limits<double>::infinity();
    const size_t n = points_.size();
    std::vector<double> g(n, INF);
    std::vector<int> parent(n, -1);
    std::vector<char> closed(n, 0);
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, OpenAfter> open;

    g[start] = 0.0;
    open.push({estimate_cost(from, to), from, start});
    bool found = false;
    while (!open.empty()) {
        OpenEntry e = open.top();
        open.pop();
        int u = e.slot;
        // A point is pushed again each time its cost drops; entries left from dearer routes turn
        // up after it was closed and are dropped here.
        if (closed[u]) continue;
        if (u == goal) {
            found = true;
            break;
        }
        closed[u] = 1;
        const Point& pu = points_[u];
        for (int v : pu.out) {
            if (closed[v]) continue;
            const Point& pv = points_[v];
            // A step of length 2 into a point with scale 3 costs 6. The start is never entered, so
            // its own scale has no effect.
            double c = g[u] + compute_cost(pu.id, pv.id) * pv.weight_scale;
            if (c < g[v]) {
                g[v] = c;
                parent[v] = u;
                open.push({c + estimate_cost(pv.id, to), pv.id, v});
            } else if (c == g[v] && parent[v] >= 0 && pu.id < points_[parent[v]].id) {
                // Equal cost leaves f as it was, so no new push is needed. Reached at 5.0 from id
                // 7 and then from id 4, the point ends with 4 as parent. The parent test above
                // also keeps an infinite cost, equal to an untouched g, from indexing slot -1.
                parent[v] = u;
            }
        }
    }
    if (!found) return {};

    std::vector<int64_t> path;
    // On this chain only the start has parent -1, which ends the walk; the ids come out goal first
    // and are then reversed.
    for (int s = goal; s >= 0; s = parent[s])
        path.push_back(points_[s].id);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<glm::vec3> AStar::get_point_path(int64_t from, int64_t to) const {
    std::vector<glm::vec3> out;
    for (int64_t id : get_id_path(from, to))
        out.push_back(points_[slot_of(id)].position);
    return out;
}

glm::vec3 AStar::get_point_position(int64_t id) const {
    int slot = slot_of(id);
    return slot < 0 ? glm::vec3(0.f) : points_[slot].position;
}

double AStar::get_point_weight_scale(int64_t id) const {
    int slot = slot_of(id);
    return slot < 0 ? 1.0 : points_[slot].weight_scale;
}

std::vector<int64_t> AStar::point_ids() const {
    std::vector<int64_t> ids;
    ids.reserve(index_.size());
    for (const auto& [id, slot] : index_)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

int64_t AStar::get_closest_point(const glm::vec3& p) const {
    int64_t best = -1;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (const Point& pt : points_) {
        if (!pt.alive) continue;
        glm::dvec3 d = glm::dvec3(pt.position) - glm::dvec3(p);
        double d2 = glm::dot(d, d);
        // Slot order depends on which slots were recycled, so ties are settled by id and not by
        // which point comes first. best < 0 takes the first live point whatever its distance.
        if (best < 0 || d2 < best_d2 || (d2 == best_d2 && pt.id < best)) {
            best = pt.id;
            best_d2 = d2;
        }
    }
    return best;
}

void AStar::clear() {
    points_.clear();
    free_slots_.clear();
    index_.clear();
}

double AStar::compute_cost(int64_t from, int64_t to) const {
    return glm::distance(glm::dvec3(get_point_position(from)), glm::dvec3(get_point_position(to)));
}

// The same measure as compute_cost, without weight scales; it is 0 at the goal, where f is then
// the plain path cost.
double AStar::estimate_cost(int64_t from, int64_t to) const {
    return glm::distance(glm::dvec3(get_point_position(from)), glm::dvec3(get_point_position(to)));
}

} // namespace kv
