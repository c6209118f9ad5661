/*
 * Turns a loaded bundle into lookup tables once, in from_data, and answers queries by reading
 * them. Edges keep the bundle's own numbers, so a query first finds an edge through edge_between
 * or the edge grid and then reads its flags, width or name straight from district. Nearest-node
 * and nearest-edge lookups walk two hash grids that share the cell arithmetic of cell_of and
 * cell_key. The bounded road search follows neighbors with DistanceHeap as its queue, and the lane
 * path combines edge widths with the directions of successive steps.
 */
#include "src/district/district_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/nav/a_star.h"
#include "src/district/district_data.h"

namespace korvane {

namespace {

// Cell coordinates are clamped to this many cells either side of zero, so differences, products
// and packed keys stay within 64 bits.
constexpr int64_t CELL_LIMIT = int64_t(1) << 30;

// Squared distance in the ground plane, height ignored. The subtraction is done in double so that
// float positions far from the origin lose nothing more.
double ground_d2(const glm::vec3& p, double x, double z) {
    double dx = double(p.x) - x;
    double dz = double(p.z) - z;
    return dx * dx + dz * dz;
}

// The binary heap of the radius-bounded search: distance alone orders it, kept in two
// parallel arrays, so equal distances come out in heap order rather than by id.
class DistanceHeap {
public:
    bool empty() const { return dist_.empty(); }
    // Sifts the new entry up while its parent is strictly farther. An equal parent stays put, and
    // that decides which of two equally distant nodes comes out first.
    void push(double d, int32_t node) {
        dist_.push_back(d);
        node_.push_back(node);
        size_t i = dist_.size() - 1;
        while (i > 0) {
            size_t p = (i - 1) / 2;
            if (!(dist_[p] > dist_[i])) break;
            swap(i, p);
            i = p;
        }
    }
    // Needs a non-empty heap. The last entry replaces the root and sinks below its smaller child,
    // the left one on a tie. With a single entry the root is copied onto itself and removed, and
    // the loop ends at once.
    std::pair<double, int32_t> pop() {
        std::pair<double, int32_t> top{dist_[0], node_[0]};
        dist_[0] = dist_.back();
        node_[0] = node_.back();
        dist_.pop_back();
        node_.pop_back();
        size_t i = 0;
        const size_t n = dist_.size();
        for (;;) {
            size_t l = 2 * i + 1;
            if (l >= n) break;
            size_t c = l;
            if (l + 1 < n && dist_[l + 1] < dist_[l]) c = l + 1;
            if (!(dist_[c] < dist_[i])) break;
            swap(i, c);
            i = c;
        }
        return top;
    }

private:
    // Both arrays must move together, or a distance would end up paired with another node.
    void swap(size_t a, size_t b) {
        std::swap(dist_[a], dist_[b]);
        std::swap(node_[a], node_[b]);
    }
    std::vector<double> dist_;
    std::vector<int32_t> node_;
};

} // namespace

// Floors rather than truncates, so cells do not double up around zero: at 50 m, x = -10 falls in
// cell -1 and x = 120 in cell 2. Clamping comes before the cast because converting an out-of-range
// double to an integer is undefined.
DistrictGraph::Cell DistrictGraph::cell_of(double x, double z) {
    auto one = [](double v) {
        double c = std::floor(v / CELL_M);
        if (!(c > double(-CELL_LIMIT))) return -CELL_LIMIT; // also NaN
        if (c > double(CELL_LIMIT)) return CELL_LIMIT;
        return int64_t(c);
    };
    return {one(x), one(z)};
}

// The bias of twice CELL_LIMIT makes both halves positive and under 32 bits, so the OR cannot mix
// them. It also leaves room for nearest_node to step outside the clamped range.
int64_t DistrictGraph::cell_key(int64_t cx, int64_t cz) {
    return ((cx + CELL_LIMIT * 2) << 32) | (cz + CELL_LIMIT * 2);
}

// The same key for both orders of a pair: with 10 nodes, (7, 3) and (3, 7) both give 37. It is
// unique only for ids from 0 to n_ - 1, so callers check has_node first.
int64_t DistrictGraph::pair_key(int64_t a, int64_t b) const { return std::min(a, b) * n_ + std::max(a, b); }

std::shared_ptr<DistrictGraph> DistrictGraph::from_data(std::shared_ptr<const DistrictData> d) {
    if (!d) {
        kv::log_error("DistrictGraph.from_data: no district data");
        return nullptr;
    }
    auto g = std::make_shared<DistrictGraph>();
    g->district = d;
    const int64_t n = d->node_count();
    g->n_ = n;
    g->reset_ids(int32_t(n));
    g->node_edges_.assign(size_t(n), {});
    for (int64_t i = 0; i < n; ++i)
        g->add_node(int32_t(i), d->node_positions[size_t(i)]);

    const int64_t e = d->edge_count();
    // Room for every edge up front: the lists and the table grow once, not edge by edge.
    g->pair_edge_.reserve(size_t(std::max<int64_t>(e, 0)));
    {
        // Counts edge ends per node. Repeated pairs and self-loops are counted too, so the
        // reserved room is an upper bound on what the lists receive.
        std::vector<int32_t> ends(size_t(n), 0);
        for (int64_t j = 0; j < e; ++j)
            for (int32_t node : {d->edge_a[size_t(j)], d->edge_b[size_t(j)]})
                if (node >= 0 && node < n) ++ends[size_t(node)];
        for (int64_t i = 0; i < n; ++i) {
            g->node_edges_[size_t(i)].reserve(size_t(ends[size_t(i)]));
            g->neighbors[size_t(i)].reserve(size_t(ends[size_t(i)]));
        }
    }
    int64_t index_entries = 0;
    for (int64_t j = 0; j < e; ++j) {
        const int32_t a = d->edge_a[size_t(j)];
        const int32_t b = d->edge_b[size_t(j)];
        // Edges with an unknown end and self-loops are counted but not kept. The later tables
        // therefore hold only edges whose ends are valid indices, which edge_distance2 relies on.
        if (!g->has_node(a) || !g->has_node(b) || a == b) {
            g->count_extra_edge();
            continue;
        }
        const int64_t key = g->pair_key(a, b);
        if (g->pair_edge_.count(key)) {
            g->count_extra_edge();
            continue;
        }
        // The bundle's index j is stored, not a running count of kept edges, since queries use it
        // to index district's arrays. As j rises, the node_edges_ lists come out ascending.
        g->pair_edge_.emplace(key, int32_t(j));
        g->add_edge(a, b, "");
        g->node_edges_[size_t(a)].push_back(int32_t(j));
        g->node_edges_[size_t(b)].push_back(int32_t(j));

        const glm::vec3& pa = g->positions[size_t(a)];
        const glm::vec3& pb = g->positions[size_t(b)];
        Cell lo = cell_of(std::min(pa.x, pb.x), std::min(pa.z, pb.z));
        Cell hi = cell_of(std::max(pa.x, pb.x), std::max(pa.z, pb.z));
        // Size of the edge's bounding box in cells. An edge from (10, 0) to (120, 60) spans cells
        // 0 to 2 by 0 to 1, which makes 6. The clamp in cell_of keeps even the largest product
        // inside int64_t.
        const int64_t cells = (hi.x - lo.x + 1) * (hi.z - lo.z + 1);
        if (cells > MAX_EDGE_CELLS) {
            g->long_edges_.push_back(int32_t(j));
            // The 1024th long edge is still accepted and the next one refuses the bundle.
            if (int64_t(g->long_edges_.size()) > MAX_LONG_EDGES) {
                kv::log_error(kv::str_format("DistrictGraph.from_data: '%s' has more than %lld edges longer than "
                                             "%lld cells of the edge index, the bundle is refused",
                                             d->district_id.c_str(), (long long)MAX_LONG_EDGES,
                                             (long long)MAX_EDGE_CELLS));
                return nullptr;
            }
            continue;
        }
        // Every edge is short enough on its own, but all of them together must fit too.
        index_entries += cells;
        // Tested before the cells are filled, so an oversized index is refused without first being
        // allocated.
        if (index_entries > MAX_EDGE_INDEX_ENTRIES) {
            kv::log_error(kv::str_format("DistrictGraph.from_data: the edge index of '%s' would hold more than %lld "
                                         "cell entries (edges too long for a district), the bundle is refused",
                                         d->district_id.c_str(), (long long)MAX_EDGE_INDEX_ENTRIES));
            return nullptr;
        }
        // The edge goes into its whole bounding box, not just the cells it crosses. That costs
        // some extra measuring but guarantees that the cell holding its nearest point lists it.
        for (int64_t cx = lo.x; cx <= hi.x; ++cx)
            for (int64_t cz = lo.z; cz <= hi.z; ++cz)
                g->edge_grid_[cell_key(cx, cz)].push_back(int32_t(j));
        // The first indexed edge seeds the bounds. Starting from the default cell (0, 0) would
        // stretch them to the origin for a district lying elsewhere.
        if (!g->has_edge_cells_) {
            g->edge_min_ = lo;
            g->edge_max_ = hi;
            g->has_edge_cells_ = true;
        } else {
            g->edge_min_ = {std::min(g->edge_min_.x, lo.x), std::min(g->edge_min_.z, lo.z)};
            g->edge_max_ = {std::max(g->edge_max_.x, hi.x), std::max(g->edge_max_.z, hi.z)};
        }
    }

    for (int64_t i = 0; i < n; ++i) {
        const glm::vec3& p = g->positions[size_t(i)];
        Cell c = cell_of(p.x, p.z);
        g->node_grid_[cell_key(c.x, c.z)].push_back(int32_t(i));
        if (i == 0) {
            g->node_min_ = g->node_max_ = c;
        } else {
            g->node_min_ = {std::min(g->node_min_.x, c.x), std::min(g->node_min_.z, c.z)};
            g->node_max_ = {std::max(g->node_max_.x, c.x), std::max(g->node_max_.z, c.z)};
        }
    }

    for (const PlaceRecord& place : d->places) {
        if (!g->has_node(place.access_node)) continue;
        const int32_t node = int32_t(place.access_node);
        g->offer_nodes_.push_back(node);
        // emplace leaves an existing entry alone, so the smaller id is put in by hand. The order
        // is that of text: "p10" comes before "p2".
        auto [it, fresh] = g->place_at_node_.emplace(node, place.id);
        if (!fresh && place.id < it->second) it->second = place.id;
    }
    // Several places can share an access node. std::unique drops only adjacent repeats, hence the
    // sort first.
    std::sort(g->offer_nodes_.begin(), g->offer_nodes_.end());
    g->offer_nodes_.erase(std::unique(g->offer_nodes_.begin(), g->offer_nodes_.end()), g->offer_nodes_.end());
    return g;
}

// A 6 m road gives 1.5 m, a 3 m road is raised to 1.2 m and a 14 m road is held at 3.0 m. A width
// of 0 also gives 1.2 m, not DEFAULT_LANE_M, which lane_offset_at keeps for pairs without an edge.
double DistrictGraph::lane_offset_for_width(double width_m) {
    return std::clamp(width_m / LANE_WIDTH_DIVISOR, LANE_MIN_M, LANE_MAX_M);
}

int64_t DistrictGraph::edge_between(int64_t a, int64_t b) const {
    if (!has_node(a) || !has_node(b) || a == b) return -1;
    auto it = pair_edge_.find(pair_key(a, b));
    return it == pair_edge_.end() ? -1 : it->second;
}

const std::vector<int32_t>& DistrictGraph::node_edges(int64_t node) const {
    // The result is a reference, so an unknown node needs an empty list that outlives the call.
    static const std::vector<int32_t> none;
    return has_node(node) ? node_edges_[size_t(node)] : none;
}

// True when exactly one direction bit is set. An edge with neither bit is not one-way, yet
// allows_traffic refuses it both ways.
bool DistrictGraph::is_one_way(int64_t a, int64_t b) const {
    const int64_t e = edge_between(a, b);
    if (e < 0) return false;
    const int f = district->edge_flags[size_t(e)] & (FLAG_FORWARD | FLAG_BACKWARD);
    return f == FLAG_FORWARD || f == FLAG_BACKWARD;
}

// The flags are relative to the bundle's end order, so the direction asked for is first matched
// against edge_a. For an edge stored as 3 to 8 with only FLAG_FORWARD, (3, 8) is open and (8, 3)
// is not.
bool DistrictGraph::allows_traffic(int64_t a, int64_t b) const {
    const int64_t e = edge_between(a, b);
    if (e < 0) return false;
    const int f = district->edge_flags[size_t(e)];
    const bool from_first = district->edge_a[size_t(e)] == a;
    return (f & (from_first ? FLAG_FORWARD : FLAG_BACKWARD)) != 0;
}

// Ties keep the lowest id. For a non-finite query no later distance compares smaller, so node 0 is
// returned whenever there are nodes.
int32_t DistrictGraph::linear_nearest_node(double x, double z) const {
    int32_t best = -1;
    double best_d2 = 0.0;
    for (int64_t i = 0; i < n_; ++i) {
        double d2 = ground_d2(positions[size_t(i)], x, z);
        if (best < 0 || d2 < best_d2) {
            best = int32_t(i);
            best_d2 = d2;
        }
    }
    return best;
}

int32_t DistrictGraph::nearest_node(const glm::vec3& pos) const {
    if (n_ <= 0) return -1;
    const double x = pos.x, z = pos.z;
    if (!std::isfinite(x) || !std::isfinite(z)) return linear_nearest_node(x, z);
    const Cell c = cell_of(x, z);
    // Rings needed to reach the farthest side of the box of occupied cells; beyond that no node is
    // left to find.
    const int64_t rings = std::max({std::abs(c.x - node_min_.x), std::abs(c.x - node_max_.x),
                                    std::abs(c.z - node_min_.z), std::abs(c.z - node_max_.z)});
    int32_t best = -1;
    double best_d2 = 0.0;
    auto visit = [&](int64_t cx, int64_t cz) {
        auto it = node_grid_.find(cell_key(cx, cz));
        if (it == node_grid_.end()) return;
        for (int32_t id : it->second) {
            double d2 = ground_d2(positions[size_t(id)], x, z);
            // Cells are not visited in id order, so ties are settled by id here, matching the
            // linear scan.
            if (best < 0 || d2 < best_d2 || (d2 == best_d2 && id < best)) {
                best = id;
                best_d2 = d2;
            }
        }
    };
    for (int64_t ring = 0; ring <= rings; ++ring) {
        // A query far from the nodes would walk many empty rings, so after MAX_GRID_RINGS of them
        // a plain scan takes over.
        if (best < 0 && ring > MAX_GRID_RINGS) return linear_nearest_node(x, z);
        if (ring == 0) {
            visit(c.x, c.z);
        } else {
            // Two full rows with the corners, then two columns without them, so no cell is visited
            // twice.
            for (int64_t cx = c.x - ring; cx <= c.x + ring; ++cx) {
                visit(cx, c.z - ring);
                visit(cx, c.z + ring);
            }
            for (int64_t cz = c.z - ring + 1; cz <= c.z + ring - 1; ++cz) {
                visit(c.x - ring, cz);
                visit(c.x + ring, cz);
            }
        }
        // Cells outside this ring are at least ring x 50 m away. A best of 70 m found in ring 1 is
        // not final, as reach is 50; after ring 2 reach is 100 and the search stops. The strict
        // test lets an equally distant node with a smaller id still be found.
        const double reach = double(ring) * CELL_M;
        if (best >= 0 && best_d2 < reach * reach) break;
    }
    return best;
}

double DistrictGraph::lane_offset_at(int64_t a, int64_t b) const {
    const int64_t e = edge_between(a, b);
    if (e < 0) return DEFAULT_LANE_M;
    return lane_offset_for_width(district->edge_width_m(e));
}

// Gives one shifted point per path node. The ends use their only step; an inner node gets an
// offset that suits the steps on both sides. A single node has no direction and stays on the
// centre line.
std::vector<glm::vec3> DistrictGraph::lane_offset_path(const std::vector<int32_t>& path, double) const {
    std::vector<glm::vec3> out;
    if (!all_nodes(path)) return out;
    const size_t n = path.size();
    if (n == 1) return {positions[size_t(path[0])]};
    std::vector<glm::dvec3> right(n - 1);
    std::vector<double> off(n - 1);
    for (size_t s = 0; s + 1 < n; ++s) {
        right[s] = right_of_step(positions[size_t(path[s])], positions[size_t(path[s + 1])]);
        off[s] = lane_offset_at(path[s], path[s + 1]);
    }
    out.reserve(n);
    out.push_back(shifted(positions[size_t(path[0])], right[0] * off[0]));
    for (size_t k = 1; k + 1 < n; ++k) {
        const glm::dvec3& r1 = right[k - 1];
        const glm::dvec3& r2 = right[k];
        const double o1 = off[k - 1], o2 = off[k];
        const double dot = r1.x * r2.x + r1.z * r2.z;
        const double det = r1.x * r2.z - r1.z * r2.x;
        glm::dvec3 offset;
        // For unit vectors this is a turn of more than 120 degrees. The lane lines would meet far
        // from the node, so the incoming step's offset is used alone.
        if (dot < -0.5) {
            offset = r1 * o1;
        } else if (std::abs(det) >= 0.2) {
            // Solves for the point lying o1 along r1 and o2 along r2, where the two lane lines
            // cross. With r1 = (1, 0), r2 = (0, 1), o1 = 1.5 and o2 = 3 the offset is (1.5, 0, 3).
            offset = {(o1 * r2.z - o2 * r1.z) / det, 0.0, (r1.x * o2 - r2.x * o1) / det};
        } else {
            // Nearly straight on, where dividing by det would blow up. The average offset is laid
            // along the bisector: offsets 1.5 and 2.5 on a straight road give 2.0.
            offset = (r1 + r2) / (1.0 + dot) * ((o1 + o2) / 2.0);
        }
        out.push_back(shifted(positions[size_t(path[k])], offset));
    }
    out.push_back(shifted(positions[size_t(path[n - 1])], right[n - 2] * off[n - 2]));
    return out;
}

std::string DistrictGraph::node_street_label(int64_t node) const {
    if (!has_node(node)) return "";
    int best_cls = std::numeric_limits<int>::max();
    std::string best;
    for (int32_t e : node_edges_[size_t(node)]) {
        std::string name = district->edge_name_text(e);
        if (name.empty()) continue;
        const int cls = district->edge_class[size_t(e)];
        // Strictly lower, so among streets of equal class the one with the lowest edge index names
        // the node.
        if (cls < best_cls) {
            best_cls = cls;
            best = std::move(name);
        }
    }
    if (!best.empty()) return best;

    const glm::vec3& p = positions[size_t(node)];
    // Without a named street, all places are compared by ground distance and the first in bundle
    // order wins a tie. If no label matches its district, the text stays empty.
    const PlaceRecord* nearest = nullptr;
    double nearest_d2 = 0.0;
    for (const PlaceRecord& place : district->places) {
        double dx = place.x - double(p.x), dz = place.z - double(p.z);
        double d2 = dx * dx + dz * dz;
        if (!nearest || d2 < nearest_d2) {
            nearest = &place;
            nearest_d2 = d2;
        }
    }
    if (!nearest) return "";
    for (const LabelRecord& label : district->labels)
        if (label.id == nearest->district) return label.name;
    return "";
}

DistrictGraph::SearchResult DistrictGraph::dijkstra_within(int64_t source, double radius_m, bool traffic_only) const {
    SearchResult out;
    // Written as a negation so that a NaN radius is refused as well.
    if (!has_node(source) || !(radius_m >= 0.0)) return out;
    std::unordered_map<int32_t, double> tentative;
    DistanceHeap heap;
    tentative[int32_t(source)] = 0.0;
    heap.push(0.0, int32_t(source));
    while (!heap.empty()) {
        auto [d, u] = heap.pop();
        // An improved node is pushed again rather than updated in the heap. The first pop has the
        // smallest distance and settles it; older, longer entries fail this emplace and are
        // dropped.
        if (!out.dist.emplace(u, d).second) continue; // already settled
        const glm::vec3& pu = positions[size_t(u)];
        for (int32_t v : neighbors[size_t(u)]) {
            if (out.dist.count(v)) continue;
            // Asked in the direction of travel, so with traffic_only the distances are for driving
            // away from source, not towards it.
            if (traffic_only && !allows_traffic(u, v)) continue;
            const glm::dvec3 diff = glm::dvec3(positions[size_t(v)]) - glm::dvec3(pu);
            // Length in three dimensions, climbs included, unlike the ground distances of the
            // nearest lookups.
            const double cand = d + std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
            if (cand > radius_m) continue;
            auto it = tentative.find(v);
            // If v stands at 140 and this way gives 130, distance and parent are both replaced. An
            // equal distance keeps the earlier parent.
            if (it != tentative.end() && !(cand < it->second)) continue;
            tentative[v] = cand;
            out.parent[v] = u;
            heap.push(cand, v);
        }
    }
    // Parents of nodes never settled cannot exist: every improved node is pushed and
    // therefore settled; the source has none.
    return out;
}

// The order of a and b makes no difference here. The direction bits in flags refer to the bundle's
// end order, so allows_traffic is the one to ask about a direction.
std::optional<DistrictGraph::EdgeInfo> DistrictGraph::edge_info(int64_t a, int64_t b) const {
    const int64_t e = edge_between(a, b);
    if (e < 0) return std::nullopt;
    EdgeInfo info;
    info.index = e;
    info.cls = district->edge_class[size_t(e)];
    info.flags = district->edge_flags[size_t(e)];
    info.width_m = district->edge_width_m(e);
    info.name = district->edge_name_text(e);
    info.bridge = (info.flags & FLAG_BRIDGE) != 0;
    return info;
}

std::string DistrictGraph::place_at_node(int64_t node) const {
    // The range is checked before narrowing to int32_t, otherwise a large id could wrap onto a
    // real node.
    if (node < 0 || node >= n_) return "";
    auto it = place_at_node_.find(int32_t(node));
    return it == place_at_node_.end() ? "" : it->second;
}

// Projects the point onto the segment and clamps to its ends. From (0, 0) to (100, 0), the point
// (120, 30) gives t = 1.2, held at 1, and a squared distance of 1300. Ends on the same ground spot
// leave t at 0, which avoids dividing by zero.
double DistrictGraph::edge_distance2(int32_t edge, double x, double z) const {
    const glm::vec3& a = positions[size_t(district->edge_a[size_t(edge)])];
    const glm::vec3& b = positions[size_t(district->edge_b[size_t(edge)])];
    const double dx = double(b.x) - double(a.x), dz = double(b.z) - double(a.z);
    const double len2 = dx * dx + dz * dz;
    double t = 0.0;
    if (len2 > 0.0) t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / len2, 0.0, 1.0);
    const double px = double(a.x) + t * dx - x, pz = double(a.z) + t * dz - z;
    return px * px + pz * pz;
}

int64_t DistrictGraph::nearest_edge(const glm::vec3& pos, double max_m) const {
    const double x = pos.x, z = pos.z;
    if (!(max_m >= 0.0) || !std::isfinite(x) || !std::isfinite(z)) return -1;
    int32_t best = -1;
    double best_d2 = 0.0;
    auto measure = [&](int32_t e) {
        const double d2 = edge_distance2(e, x, z);
        // An edge listed in several cells is measured more than once. The repeat changes nothing,
        // because neither its distance nor its index is smaller.
        if (best < 0 || d2 < best_d2 || (d2 == best_d2 && e < best)) {
            best = e;
            best_d2 = d2;
        }
    };
    for (int32_t e : long_edges_)
        measure(e);
    // With only long edges, or none, the cell bounds were never set and must not be used.
    if (!has_edge_cells_) return best < 0 || std::sqrt(best_d2) > max_m ? -1 : best;
    Cell lo = cell_of(x - max_m, z - max_m);
    Cell hi = cell_of(x + max_m, z + max_m);
    // Cells beyond the indexed area hold nothing.
    lo = {std::max(lo.x, edge_min_.x), std::max(lo.z, edge_min_.z)};
    // Clipping also bounds the loops for a huge max_m. If the query square misses the indexed
    // area, lo ends up above hi and nothing is visited.
    hi = {std::min(hi.x, edge_max_.x), std::min(hi.z, edge_max_.z)};
    for (int64_t cx = lo.x; cx <= hi.x; ++cx) {
        for (int64_t cz = lo.z; cz <= hi.z; ++cz) {
            auto it = edge_grid_.find(cell_key(cx, cz));
            if (it == edge_grid_.end()) continue;
            for (int32_t e : it->second)
                measure(e);
        }
    }
    // The cells cover more than the circle, so the best edge found may still lie beyond max_m.
    if (best < 0 || std::sqrt(best_d2) > max_m) return -1;
    return best;
}

// Only the nearest edge is asked. If it is unnamed the text is empty, even with a named street
// also in range.
std::string DistrictGraph::edge_name_at(const glm::vec3& pos) const {
    const int64_t e = nearest_edge(pos, EDGE_NAME_RADIUS_M);
    return e < 0 ? "" : district->edge_name_text(e);
}

} // namespace korvane
