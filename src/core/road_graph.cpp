/*
 * Holds the town's junctions and streets and answers questions about adjacency, driving direction,
 * routes and lane geometry. add_node and add_edge write each change twice, into the id-indexed
 * lists and into the A* path-finder, and the queries rely on both agreeing. The order of building
 * matters: reset_ids sizes the lists, nodes come next, and edges last, because add_edge drops an
 * edge whose ends do not exist yet. Queries test ids with has_node before indexing, so an unknown
 * id gives an empty, false or -1 result, or adds nothing to a length.
 */
#include "src/core/road_graph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/nav/a_star.h"
#include "src/core/strings.h"

namespace korvane {

namespace {

std::string street_h(int row) { return Strings::t(kv::str_format("street.h.%d", row)); }
std::string street_v(int column) { return Strings::t(kv::str_format("street.v.%d", column)); }

} // namespace

RoadGraph::RoadGraph() : astar_(std::make_shared<kv::AStar>()) {}
RoadGraph::~RoadGraph() = default;
// A copy gets its own lists but the same path-finder object, so adding nodes or edges to a copy
// without reset_ids would also change the routes of the source graph.
RoadGraph::RoadGraph(const RoadGraph&) = default;
RoadGraph& RoadGraph::operator=(const RoadGraph&) = default;
RoadGraph::RoadGraph(RoadGraph&&) noexcept = default;
RoadGraph& RoadGraph::operator=(RoadGraph&&) noexcept = default;

std::shared_ptr<RoadGraph> RoadGraph::build() {
    auto g = std::make_shared<RoadGraph>();
    g->reset_ids(ID_COUNT);
    for (int j = 0; j < GRID_SIZE; ++j) {
        for (int i = 0; i < GRID_SIZE; ++i) {
            int32_t id = grid_id(i, j);
            // Id 40 is grid cell (4, 4), since 4 * 9 + 4 = 40. The id keeps its slot in the lists
            // but is never marked as existing.
            if (id == REMOVED_NODE) continue;
            // Subtracting 4 centres the grid on the origin: i = 0 lies at x = -200 m and i = 8 at
            // x = +200 m.
            g->add_node(id, glm::vec3(float((i - 4) * SPACING_M), 0.f, float((j - 4) * SPACING_M)));
        }
    }
    for (int k = 0; k < RING_COUNT; ++k) {
        // Steps of an eighth of a turn. k = 0 lies at x = +14 and k = 2 at z = -14, so the ids run
        // counter-clockwise seen from above.
        double a = k * M_PI / 4.0;
        g->add_node(RING_FIRST + k,
                    glm::vec3(float(RING_RADIUS_M * std::cos(a)), 0.f, float(-RING_RADIUS_M * std::sin(a))));
        g->ring_nodes.push_back(RING_FIRST + k);
    }

    for (int j = 0; j < GRID_SIZE; ++j) {
        for (int i = 0; i < GRID_SIZE; ++i) {
            int32_t id = grid_id(i, j);
            if (id == REMOVED_NODE) continue;
            // Linking only towards larger i and larger j adds each grid edge once. The four edges
            // that would touch id 40 are left out, giving 144 - 4 = 140; with 4 arms and 8 ring
            // edges the total is 152.
            if (i < GRID_SIZE - 1 && grid_id(i + 1, j) != REMOVED_NODE) g->add_edge(id, grid_id(i + 1, j), street_h(j));
            if (j < GRID_SIZE - 1 && grid_id(i, j + 1) != REMOVED_NODE) g->add_edge(id, grid_id(i, j + 1), street_v(i));
        }
    }
    for (const auto& [grid_node, ring_node] : ARMS) {
        // An arm takes the name of the street it continues: 41 is cell (5, 4), on row 4, while 31
        // is cell (4, 3), on column 4.
        bool on_row = grid_ij(grid_node).second == 4;
        g->add_edge(grid_node, ring_node, on_row ? street_h(4) : street_v(4));
    }
    std::string ring_street = Strings::t("street.ring");
    // The modulo closes the circle: k = 7 joins 88 back to 81.
    for (int k = 0; k < RING_COUNT; ++k)
        g->add_edge(RING_FIRST + k, RING_FIRST + (k + 1) % RING_COUNT, ring_street);

    // Stopping before RING_FIRST keeps roundabout nodes from being offered, and has_node drops id
    // 40, which leaves 80 ids.
    for (int32_t id = 0; id < RING_FIRST; ++id)
        if (g->has_node(id)) g->offer_nodes_.push_back(id);
    return g;
}

// Both directions of an edge share one key: (81, 41) and (41, 81) give 41081. Keys stay distinct
// only while ids are below 1000.
int64_t RoadGraph::edge_key(int64_t a, int64_t b) { return std::min(a, b) * 1000 + std::max(a, b); }

void RoadGraph::reset_ids(int32_t id_count) {
    id_count = std::max(id_count, 0);
    positions.assign(size_t(id_count), glm::vec3(0.f));
    neighbors.assign(size_t(id_count), {});
    exists_.assign(size_t(id_count), 0);
    street_names.clear();
    ring_nodes.clear();
    offer_nodes_.clear();
    edge_count_ = 0;
    node_count_ = 0;
    // Replacing the path-finder instead of emptying it leaves graphs that share the old one
    // untouched.
    astar_ = std::make_shared<kv::AStar>();
    astar_->reserve(size_t(id_count));
}

void RoadGraph::add_node(int32_t id, const glm::vec3& pos) {
    if (id < 0 || size_t(id) >= exists_.size()) return;
    // Adding an existing id again moves the node but must not count it twice.
    if (!exists_[size_t(id)]) ++node_count_;
    exists_[size_t(id)] = 1;
    positions[size_t(id)] = pos;
    astar_->add_point(id, pos);
}

void RoadGraph::add_edge(int32_t a, int32_t b, const std::string& street) {
    // Repeated pairs are not filtered here: the neighbour lists would hold them twice.
    // count_extra_edge counts such a pair without touching the adjacency.
    if (!has_node(a) || !has_node(b) || a == b) return;
    neighbors[size_t(a)].push_back(b);
    neighbors[size_t(b)].push_back(a);
    if (!street.empty()) street_names[edge_key(a, b)] = street;
    astar_->connect_points(a, b, true);
    ++edge_count_;
}

bool RoadGraph::joined(int64_t a, int64_t b) const {
    // Checking b as well as a keeps the narrowing to int32_t below from turning a huge id into a
    // valid one.
    if (!has_node(a) || !has_node(b)) return false;
    const auto& list = neighbors[size_t(a)];
    return std::find(list.begin(), list.end(), int32_t(b)) != list.end();
}

int RoadGraph::node_count() const { return node_count_; }

bool RoadGraph::has_node(int64_t id) const {
    return id >= 0 && size_t(id) < exists_.size() && exists_[size_t(id)] != 0;
}

std::vector<int32_t> RoadGraph::node_ids() const {
    std::vector<int32_t> ids;
    ids.reserve(size_t(node_count_));
    for (size_t id = 0; id < exists_.size(); ++id)
        if (exists_[id]) ids.push_back(int32_t(id));
    return ids;
}

int RoadGraph::edge_count() const { return edge_count_; }

bool RoadGraph::is_ring_node(int64_t id) const {
    return has_node(id) && std::find(ring_nodes.begin(), ring_nodes.end(), int32_t(id)) != ring_nodes.end();
}

std::vector<int32_t> RoadGraph::offer_nodes() const { return offer_nodes_; }

bool RoadGraph::is_one_way(int64_t a, int64_t b) const { return is_ring_node(a) && is_ring_node(b) && joined(a, b); }

bool RoadGraph::allows_traffic(int64_t a, int64_t b) const {
    if (!joined(a, b)) return false;
    // On the roundabout only the step to the following node is allowed: 81 to 82 passes, 82 to 81
    // does not. An arm has just one end on the ring, so it stays two-way.
    if (is_one_way(a, b)) return ring_next(a) == b;
    return true;
}

int32_t RoadGraph::ring_next(int64_t id) const {
    for (size_t k = 0; k < ring_nodes.size(); ++k)
        if (ring_nodes[k] == id && has_node(id)) return ring_nodes[(k + 1) % ring_nodes.size()];
    return -1;
}

std::vector<int32_t> RoadGraph::shortest_path(int64_t a, int64_t b) const {
    if (!has_node(a) || !has_node(b)) return {};
    if (a == b) return {int32_t(a)};
    std::vector<int64_t> ids = astar_->get_id_path(a, b);
    return std::vector<int32_t>(ids.begin(), ids.end());
}

double RoadGraph::path_length(const std::vector<int32_t>& path) const {
    double total = 0.0;
    for (size_t k = 1; k < path.size(); ++k) {
        // A step with an unknown end adds nothing and the gap is not bridged, so one bad id inside
        // a path drops both steps around it.
        if (!has_node(path[k - 1]) || !has_node(path[k])) continue;
        glm::dvec3 d = glm::dvec3(positions[size_t(path[k])]) - glm::dvec3(positions[size_t(path[k - 1])]);
        total += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    return total;
}

int32_t RoadGraph::nearest_node(const glm::vec3& pos) const {
    int32_t best = -1;
    double best_d2 = 0.0;
    for (size_t id = 0; id < exists_.size(); ++id) {
        if (!exists_[id]) continue;
        double dx = double(positions[id].x) - double(pos.x);
        double dz = double(positions[id].z) - double(pos.z);
        double d2 = dx * dx + dz * dz;
        // Squared distances sort like distances, so no root is needed. The strict comparison keeps
        // the earlier, smaller id on a tie.
        if (best < 0 || d2 < best_d2) {
            best = int32_t(id);
            best_d2 = d2;
        }
    }
    return best;
}

bool RoadGraph::all_nodes(const std::vector<int32_t>& path) const {
    if (path.empty()) return false;
    for (int32_t id : path)
        if (!has_node(id)) return false;
    return true;
}

glm::dvec3 RoadGraph::right_of_step(const glm::vec3& from, const glm::vec3& to) {
    double dx = double(to.x) - double(from.x);
    double dz = double(to.z) - double(from.z);
    double len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0) return {0.0, 0.0, 0.0};
    // A quarter turn in the ground plane: travel along +x gives +z as the right-hand side.
    return {-dz / len, 0.0, dx / len};
}

glm::vec3 RoadGraph::shifted(const glm::vec3& p, const glm::dvec3& offset) {
    return {float(double(p.x) + offset.x), p.y, float(double(p.z) + offset.z)};
}

std::vector<glm::vec3> RoadGraph::lane_offset_path(const std::vector<int32_t>& path, double lane_m) const {
    std::vector<glm::vec3> out;
    if (!all_nodes(path)) return out;
    const size_t n = path.size();
    if (n == 1) return {positions[size_t(path[0])]};
    std::vector<glm::dvec3> right(n - 1);
    for (size_t s = 0; s + 1 < n; ++s)
        right[s] = right_of_step(positions[size_t(path[s])], positions[size_t(path[s + 1])]);
    out.reserve(n);
    out.push_back(shifted(positions[size_t(path[0])], right[0] * lane_m));
    for (size_t k = 1; k + 1 < n; ++k) {
        const glm::dvec3& r1 = right[k - 1];
        const glm::dvec3& r2 = right[k];
        // Dividing the sum of the two unit normals by 1 + their dot product keeps the corner
        // lane_m away from both lines. Straight on, the divisor is 2 and the offset is one lane;
        // at a right angle it is 1 and the offset is about 1.41 lanes.
        double denom = 1.0 + (r1.x * r2.x + r1.z * r2.z);
        // Below 0.5 the turn is sharper than 120 degrees. The mitre would exceed two lanes there
        // and divide by zero on a U-turn, so the incoming step's offset is used alone.
        glm::dvec3 offset = denom < 0.5 ? r1 * lane_m : (r1 + r2) / denom * lane_m;
        out.push_back(shifted(positions[size_t(path[k])], offset));
    }
    out.push_back(shifted(positions[size_t(path[n - 1])], right[n - 2] * lane_m));
    return out;
}

std::string RoadGraph::node_street_label(int64_t node) const {
    if (!has_node(node)) return "";
    if (is_ring_node(node)) return Strings::t("street.ring");
    auto [i, j] = grid_ij(int32_t(node));
    return street_h(j) + " / " + street_v(i);
}

} // namespace korvane
