// AutopilotRoute on a district graph: the start edge around the car, the priced path
// variants, the lane polyline with its setback, wall sweeps and detours, curve limits.

#include "src/autopilot/autopilot_route.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/nav/a_star.h"
#include "engine/physics/physics_world.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"

namespace korvane {

namespace {

// Turns a car pose and a target node into a lane polyline on a district graph, with a speed limit
// per point. plan_district_ leads: it picks the start edge, searches the priced variants, builds
// the polyline, sweeps it for walls, closes blocked edges and searches again, then sets the curve
// limits. During the drive watch_walls repeats the sweep over a shorter stretch and requests a new
// plan through replan_. The path finders are built on first use and mirror closed_, so edges must
// be closed and reopened through close_edge and reopen_edge.
glm::vec3 flat(const glm::vec3& v) { return {v.x, 0.f, v.z}; }

double ground_distance(const glm::vec3& a, const glm::vec3& b) { return double(glm::length(flat(b - a))); }

std::string vec_text(const glm::vec3& v) { return kv::str_format("(%g, %g, %g)", v.x, v.y, v.z); }

std::vector<int32_t> to_ids(const std::vector<int64_t>& path) { return {path.begin(), path.end()}; }

} // namespace

// Null both without a graph and when graph_ holds another kind of RoadGraph, so callers test the
// result first.
const DistrictGraph* AutopilotRoute::district_graph_() const {
    return dynamic_cast<const DistrictGraph*>(graph_.get());
}

void AutopilotRoute::log_line_(const std::string& message) const {
    if (log_) log_(message);
}

// --- path-finders -------------------------------------------------------------------------

void AutopilotRoute::drop_finders_() {
    // Each finder copies the graph's points and links once, on first request. If graph_ changes
    // they must be dropped here, or searches would keep using the old links.
    legal_.reset();
    plain_.reset();
}

// Links are one-way: a to b is connected only where traffic may drive that way and the edge is not
// closed.
kv::AStar& AutopilotRoute::legal_finder_() {
    if (!legal_) {
        legal_ = std::make_unique<kv::AStar>();
        const RoadGraph& g = *graph_;
        for (int32_t a : g.node_ids())
            legal_->add_point(a, g.positions[size_t(a)]);
        for (int32_t a : g.node_ids())
            for (int32_t b : g.neighbors[size_t(a)])
                if (g.allows_traffic(a, b) && !is_closed(a, b)) legal_->connect_points(a, b, false);
    }
    return *legal_;
}

// The same build without the traffic rule, so a one-way street can be driven against its direction
// at a price. Closed edges stay out here too.
kv::AStar& AutopilotRoute::plain_finder_() {
    if (!plain_) {
        plain_ = std::make_unique<kv::AStar>();
        const RoadGraph& g = *graph_;
        for (int32_t a : g.node_ids())
            plain_->add_point(a, g.positions[size_t(a)]);
        for (int32_t a : g.node_ids())
            for (int32_t b : g.neighbors[size_t(a)])
                if (!is_closed(a, b)) plain_->connect_points(a, b, false);
    }
    return *plain_;
}

void AutopilotRoute::close_edge(int32_t a, int32_t b) {
    // insert reports false for an edge that is already closed, so a repeated call neither counts
    // twice nor touches the finders.
    if (!graph_ || !closed_.insert(edge_key(a, b)).second) return;
    kv::AStar& legal = legal_finder_();
    legal.disconnect_points(a, b, false);
    legal.disconnect_points(b, a, false);
    // A plain finder that does not exist yet needs no update: its later build leaves closed edges
    // out by itself.
    if (plain_) plain_->disconnect_points(a, b, true);
    ++closed_edge_count;
}

void AutopilotRoute::reopen_edge(int32_t a, int32_t b) {
    if (!graph_ || closed_.erase(edge_key(a, b)) == 0) return;
    --closed_edge_count;
    kv::AStar& legal = legal_finder_();
    // Each direction comes back only where traffic is allowed, so reopening a one-way street does
    // not make it two-way.
    if (graph_->allows_traffic(a, b)) legal.connect_points(a, b, false);
    if (graph_->allows_traffic(b, a)) legal.connect_points(b, a, false);
    if (plain_) plain_->connect_points(a, b, true);
}

// --- routes -------------------------------------------------------------------------------

std::vector<int32_t> AutopilotRoute::district_path(int32_t a, int32_t target, int32_t behind) {
    if (a == target) return {a};
    const RoadGraph& g = *graph_;
    // At a dead end the only way on is back, so turning there is neither forbidden nor priced.
    const bool forbid = g.neighbors[size_t(a)].size() > 1;

    struct Variant {
        bool wrong_way;
        bool turn_back;
    };
    // Order matters on equal cost: the comparison below is strict, so the earlier variant wins and
    // a legal route without a U-turn is preferred.
    const Variant variants[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    std::vector<int32_t> best;
    double best_cost = std::numeric_limits<double>::infinity();
    Variant chosen{false, false};
    for (const Variant& v : variants) {
        if (v.turn_back && !forbid) continue;
        kv::AStar& finder = v.wrong_way ? plain_finder_() : legal_finder_();
        // The link to the node behind is cut only if it exists, and is restored right after the
        // search. Restoring it unchecked would add a direction that a one-way street does not
        // have.
        const bool cut = forbid && !v.turn_back && behind >= 0 && finder.are_points_connected(a, behind, false);
        if (cut) finder.disconnect_points(a, behind, false);
        std::vector<int32_t> path = to_ids(finder.get_id_path(a, target));
        if (cut) finder.connect_points(a, behind, false);
        if (path.empty()) continue;
        // Penalties are in metres. A legal path of 900 m loses to a wrong-way one of 300 m only if
        // D_WRONG_WAY_PENALTY_M is below 600. When the plain finder returns the legal path itself,
        // the added penalty keeps it from winning.
        const double cost =
            g.path_length(path) + (v.wrong_way ? D_WRONG_WAY_PENALTY_M : 0.0) + (v.turn_back ? D_UTURN_PENALTY_M : 0.0);
        if (cost < best_cost) best_cost = cost, best = std::move(path), chosen = v;
    }
    if (best.empty()) return best;
    // Only the chosen variant is counted, but on every search, so a plan that takes a detour can
    // add more than one.
    if (chosen.wrong_way) {
        ++illegal_route_count;
        wrong_way_ = true;
    }
    if (chosen.turn_back) ++uturn_count;
    return best;
}

std::vector<int32_t> AutopilotRoute::district_route_from_pose(const glm::vec3& car, const glm::vec3& heading,
                                                              int32_t target) {
    wrong_way_ = false;
    const DistrictGraph* dg = district_graph_();
    if (!dg || !dg->district || !graph_->has_node(target)) return {};
    const DistrictData& data = *dg->district;

    std::vector<int32_t> seeds;
    int64_t start = -1;
    // Tries three radii, 1, 4 and 16 times D_EDGE_SEARCH_M, so the wide search runs only when the
    // near ones find nothing.
    for (double radius = D_EDGE_SEARCH_M; start < 0 && radius <= 16.0 * D_EDGE_SEARCH_M; radius *= 4.0)
        start = dg->nearest_edge(car, radius);
    if (start >= 0 && start < data.edge_count()) {
        seeds = {data.edge_a[size_t(start)], data.edge_b[size_t(start)]};
    } else {
        const int32_t n = dg->nearest_node(car);
        if (n < 0) return {};
        seeds = {n};
    }

    const glm::vec3 fh = flat(heading);
    double best = std::numeric_limits<double>::infinity();
    int32_t behind = -1, ahead = -1;
    // The nearest edge only supplies its end nodes. All edges meeting there compete, because at a
    // junction the nearest one may be a side street that the car is merely crossing.
    for (int32_t seed : seeds) {
        if (!dg->has_node(seed)) continue;
        for (int32_t e : dg->node_edges(seed)) {
            if (e < 0 || e >= data.edge_count()) continue;
            const int32_t ea = data.edge_a[size_t(e)], eb = data.edge_b[size_t(e)];
            if (!dg->has_node(ea) || !dg->has_node(eb)) continue;
            const glm::vec3 pa = dg->positions[size_t(ea)], pb = dg->positions[size_t(eb)];
            const glm::dvec2 ab(double(pb.x) - pa.x, double(pb.z) - pa.z),
                ap(double(car.x) - pa.x, double(car.z) - pa.z);
            const double len2 = glm::dot(ab, ab);
            // Position of the car along the edge, clamped to its ends; an edge without ground
            // length is measured from its first node.
            const double t = len2 > 1e-12 ? std::clamp(glm::dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
            const double dist = glm::length(ap - ab * t);
            const glm::vec3 dir = flat(pb - pa);
            const float dl = glm::length(dir);
            const double cosine = dl > 1e-6f ? double(glm::dot(dir / dl, fh)) : 0.0;
            const double road_y = double(pa.y) + t * (double(pb.y) - pa.y);
            const double climb = std::max(std::abs(double(car.y) - road_y) - D_HEIGHT_TOLERANCE_M, 0.0);
            // Lower is better, in metres. A parallel edge 3 m away scores 3 - 4 = -1 and beats a
            // perpendicular one right under the car, which scores 0. The height term keeps a
            // bridge and the road below it apart.
            const double score = dist - 4.0 * std::abs(cosine) + climb;
            if (score < best) {
                best = score;
                // The sign of the cosine tells which end the car faces; the score uses its
                // absolute value, so driving against the edge's stored direction costs nothing.
                behind = cosine >= 0.0 ? ea : eb;
                ahead = cosine >= 0.0 ? eb : ea;
            }
        }
    }
    if (behind < 0) return {};
    if (ahead == target) return {behind, ahead};
    std::vector<int32_t> path = district_path(ahead, target, behind);
    if (path.empty()) return {};
    // The route starts at the node behind the car, so that the lane begins on the edge the car is
    // already on.
    path.insert(path.begin(), behind);
    return path;
}

// --- the plan -----------------------------------------------------------------------------

bool AutopilotRoute::plan_district_(const glm::vec3& car, const glm::vec3& heading, int32_t target) {
    replan_ = false;
    // Edges in walled_ are ignored by the sweep. They are kept while the target stays the same, or
    // each new plan would close them again.
    if (target != planned_target_) walled_.clear();
    planned_target_ = target;
    clear_route();

    std::vector<int32_t> route = district_route_from_pose(car, heading, target);
    if (route.empty() && !closed_.empty()) {
        // A copy is needed, since reopen_edge erases from closed_ during the loop.
        const std::set<Edge> cut = closed_;
        for (const Edge& e : cut) {
            reopen_edge(e.first, e.second);
            walled_.insert(e);
        }
        log_line_("closed edges reopened: the target is cut off");
        route = district_route_from_pose(car, heading, target);
    }
    if (route.empty()) {
        ++no_route_count;
        cooldown_s_ = PLAN_RETRY_S;
        log_line_(kv::str_format("NO ROUTE from %s to node %d", vec_text(car).c_str(), int(target)));
        return false;
    }
    route_ = std::move(route);
    build_district_polyline_();

    for (int detour = 0; detour < D_MAX_DETOURS; ++detour) {
        reset_projection();
        project(car);
        // Route edge under the car. The sweep reports only edges after it, as the car cannot be
        // routed off the edge it stands on.
        const int own = point_edge_.empty() ? -1 : point_edge_[size_t(segment_)];
        const std::optional<Edge> wall = sweep_walls(s_, s_ + 2.0 * D_WALL_AHEAD_M, own);
        reset_projection();
        if (!wall) break;
        // The new search resets wrong_way_, so the old value is kept in case the old route has to
        // stay.
        const bool held_wrong_way = wrong_way_;
        close_edge(wall->first, wall->second);
        std::vector<int32_t> around = district_route_from_pose(car, heading, target);
        if (around.empty()) {
            reopen_edge(wall->first, wall->second);
            // Without a way around, the edge is opened again and marked as walled, and the route
            // stays as it was.
            walled_.insert(edge_key(wall->first, wall->second));
            wrong_way_ = held_wrong_way;
            log_line_(kv::str_format("no detour around the wall on edge %d-%d", int(wall->first), int(wall->second)));
            break;
        }
        route_ = std::move(around);
        build_district_polyline_();
    }

    build_curve_limits_();
    log_line_(kv::str_format("plan from %s to node %d: %d nodes, %.0f m%s (so far: %d wrong-way, %d U-turn routes, "
                             "%d closed edges)",
                             vec_text(car).c_str(), int(target), int(route_.size()), length(),
                             wrong_way_ ? " (wrong way)" : "", int(illegal_route_count), int(uturn_count),
                             int(closed_edge_count)));
    return true;
}

void AutopilotRoute::build_district_polyline_() {
    poly_.clear();
    point_edge_.clear();
    const std::vector<glm::vec3> raw = graph_->lane_offset_path(route_, LANE_M);
    for (size_t i = 0; i < raw.size(); ++i) {
        // Points closer than the minimum gap are dropped, but point_edge_ keeps the raw index. If
        // raw point 1 lies too close to point 0, the entries become 0, 2, and the stretch after
        // the first point still counts as route edge 0.
        if (poly_.empty() || ground_distance(poly_.back(), raw[i]) >= D_MIN_POINT_GAP_M) {
            poly_.push_back(raw[i]);
            point_edge_.push_back(int(i));
        } else if (i + 1 == raw.size()) {
            poly_.back() = raw[i]; // the polyline still ends at the lane end
        }
    }
    if (poly_.empty()) {
        cum_.clear();
        return;
    }
    // A single point is doubled, so that there is always one segment to work on.
    if (poly_.size() == 1) {
        poly_.push_back(poly_[0]);
        point_edge_.push_back(point_edge_[0]);
    }
    build_lengths_();

    // The end is set back from the lane end.
    const double end_s = std::max(length() - END_SETBACK_M, 0.0);
    const glm::vec3 end = point_from_start_(end_s);
    size_t keep = 1;
    while (keep < poly_.size() && double(cum_[keep]) < end_s)
        ++keep;
    poly_.resize(keep);
    point_edge_.resize(keep);
    poly_.push_back(end);
    point_edge_.push_back(point_edge_.back());
    // The lengths are computed a second time because the cut changed the points; length() now
    // includes the setback.
    build_lengths_();
}

glm::vec3 AutopilotRoute::point_from_start_(double s) const {
    if (poly_.empty()) return glm::vec3(0.f);
    if (poly_.size() == 1 || cum_.size() != poly_.size()) return poly_[0];
    s = std::clamp(s, 0.0, length());
    size_t i = 0;
    while (i + 2 < poly_.size() && double(cum_[i + 1]) < s)
        ++i;
    const double a = double(cum_[i]), b = double(cum_[i + 1]);
    // A segment of no length yields its end point instead of a division by zero.
    const double t = b - a > 1e-9 ? std::clamp((s - a) / (b - a), 0.0, 1.0) : 1.0;
    return glm::mix(poly_[i], poly_[i + 1], float(t));
}

void AutopilotRoute::build_curve_limits_() {
    curve_limits_.assign(poly_.size(), float(D_CRUISE_MPS));
    const double total = length();
    for (size_t k = 0; k < poly_.size(); ++k) {
        const double s = double(cum_[k]);
        // Points near either end keep the cruise limit, as there is too little lane on one side to
        // measure a bend.
        if (s < D_CURVE_WINDOW_M / 2.0 || s > total - D_CURVE_WINDOW_M / 2.0) continue;
        const glm::vec3 before = point_from_start_(s - D_CURVE_WINDOW_M);
        const glm::vec3 after = point_from_start_(s + D_CURVE_WINDOW_M);
        const glm::dvec2 u(double(poly_[k].x) - before.x, double(poly_[k].z) - before.z);
        const glm::dvec2 w(double(after.x) - poly_[k].x, double(after.z) - poly_[k].z);
        const double lu = glm::length(u), lw = glm::length(w);
        if (lu < D_CURVE_WINDOW_M / 2.0 || lw < D_CURVE_WINDOW_M / 2.0) continue;
        const double angle = std::acos(std::clamp(glm::dot(u, w) / (lu * lw), -1.0, 1.0));
        // Turning angle over mean chord length. A right angle with 10 m chords gives 1.571 / 10 =
        // 0.157 per metre, a radius of about 6.4 m; the limit is the speed at which that curve
        // reaches D_LAT_ACCEL_MPS2.
        const double curvature = angle / ((lu + lw) / 2.0);
        if (curvature > 1e-4)
            curve_limits_[k] =
                float(std::clamp(std::sqrt(D_LAT_ACCEL_MPS2 / curvature), D_MIN_CURVE_MPS, D_CRUISE_MPS));
    }
}

int AutopilotRoute::route_edge_at_(double s) const {
    if (poly_.size() < 2 || cum_.size() != poly_.size()) return -1;
    size_t k = 0;
    // A distance exactly on a point belongs to the segment that starts there: with cum_ at 0, 10,
    // 20, s = 10 gives segment 1.
    while (k + 2 < poly_.size() && double(cum_[k + 1]) <= s)
        ++k;
    const int e = k < point_edge_.size() ? point_edge_[k] : -1;
    // The last route node starts no edge, so its index becomes -1.
    return e >= 0 && size_t(e) + 1 < route_.size() ? e : -1;
}

std::optional<AutopilotRoute::Edge> AutopilotRoute::edge_at(double s) const {
    if (point_edge_.size() != poly_.size()) return std::nullopt;
    const int e = route_edge_at_(s);
    if (e < 0) return std::nullopt;
    // The nodes come in driving order.
    return Edge{route_[size_t(e)], route_[size_t(e) + 1]};
}

// --- walls --------------------------------------------------------------------------------

std::optional<AutopilotRoute::Edge> AutopilotRoute::sweep_walls(double s0, double s1, int e0) {
    if (!sweep_world_ || poly_.size() < 2) return std::nullopt;
    const glm::vec3 half(float(D_WALL_BOX_WIDTH_M / 2.0), float(D_WALL_BOX_HEIGHT_M / 2.0),
                         float(D_WALL_BOX_LENGTH_M / 2.0));
    // The last 6 m before the end of the polyline are not swept.
    const double stop = std::min(s1, length() - 6.0);
    for (double s = std::max(s0, 0.0); s <= stop; s += D_WALL_STEP_M) {
        const glm::vec3 p = point_from_start_(s);
        const glm::vec3 step = point_from_start_(s + 1.0) - p;
        // Without a direction the box cannot be turned along the lane; normalizing a zero step
        // would give NaN.
        if (glm::length(step) < 0.01f) continue;
        const glm::quat facing = glm::quatLookAt(glm::normalize(step), glm::vec3(0.f, 1.f, 0.f));
        const glm::vec3 centre = p + glm::vec3(0.f, float(D_WALL_BOX_LIFT_M), 0.f);
        if (sweep_world_->overlap_box(centre, half, facing, WALL_MASK).empty()) continue;
        const int e = route_edge_at_(s);
        // Hits on the car's own edge or before it are passed over, and so are edges already known
        // as walled or closed; the sweep goes on to the next one.
        if (e < 0 || e <= e0) continue;
        const int32_t a = route_[size_t(e)], b = route_[size_t(e) + 1];
        if (is_walled(a, b) || is_closed(a, b)) continue;
        log_line_(kv::str_format("wall on the lane at %s (route edge %d-%d)", vec_text(p).c_str(), int(a), int(b)));
        return Edge{a, b};
    }
    return std::nullopt;
}

bool AutopilotRoute::watch_walls() {
    if (poly_.size() < 2) return false;
    const int own =
        point_edge_.empty() ? -1 : point_edge_[size_t(std::clamp(segment_, 0, int(point_edge_.size()) - 1))];
    const std::optional<Edge> wall = sweep_walls(s_, s_ + D_WALL_AHEAD_M, own);
    if (!wall) return false;
    close_edge(wall->first, wall->second);
    // The route itself is left alone here; the flag stays set until plan_district_ clears it.
    replan_ = true;
    return true;
}

} // namespace korvane
