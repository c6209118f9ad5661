/*
 * Plans the lane route on the grid town's road graph and tracks the car along it. A plan turns the
 * pose into node ids, then into a lane polyline with running ground lengths. The projection (a
 * segment index and a distance) moves along that polyline as the car drives, and starts again from
 * zero whenever the lengths are rebuilt. Lookups by distance and the cross-track error start from
 * the projected segment, so the car must be projected before they are read. District graphs share
 * this state but branch to their own planner.
 */
#include "src/autopilot/autopilot_route.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/glm.hpp>

#include "engine/nav/a_star.h"
#include "src/core/road_graph.h"

namespace korvane {

namespace {

glm::vec3 flat(const glm::vec3& v) { return {v.x, 0.f, v.z}; }

double ground_distance(const glm::vec3& a, const glm::vec3& b) { return double(glm::length(flat(b - a))); }

// Ground distance from p to the segment a-b, and the segment parameter (clamped).
double segment_distance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, double* t_out = nullptr) {
    // Doubles keep the subtraction precise, and height is left out. A segment shorter than a
    // micrometre counts as the point a, which avoids dividing by zero; single-point routes are
    // stored doubled and rely on this.
    const glm::dvec2 ab(double(b.x) - a.x, double(b.z) - a.z);
    const glm::dvec2 ap(double(p.x) - a.x, double(p.z) - a.z);
    const double len2 = glm::dot(ab, ab);
    double t = len2 > 1e-12 ? std::clamp(glm::dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    if (t_out) *t_out = t;
    return glm::length(ap - ab * t);
}

// Right of a flat travel direction (y up).
glm::vec3 right_of(const glm::vec3& d) { return {-d.z, 0.f, d.x}; }

} // namespace

AutopilotRoute::AutopilotRoute() = default;
// Defined here rather than in the header because the path-finder type is only forward-declared
// there, and unique_ptr needs the complete type to delete it.
AutopilotRoute::~AutopilotRoute() = default;

bool AutopilotRoute::set_graph(std::shared_ptr<const RoadGraph> graph, bool district) {
    // The graph is compared by pointer, so only a different object counts as a change.
    if (graph == graph_ && district == district_) return false;
    graph_ = std::move(graph);
    district_ = district;
    drop_finders_();
    // Closed and walled edges are pairs of node ids, which mean nothing on another graph.
    closed_.clear();
    walled_.clear();
    wrong_way_ = false;
    clear_route();
    planned_target_ = -1;
    replan_ = true;
    cooldown_s_ = 0.0;
    return true;
}

void AutopilotRoute::tick(double dt) { cooldown_s_ = std::max(0.0, cooldown_s_ - dt); }

bool AutopilotRoute::plan_due(int32_t target) const {
    // The cooldown holds back even a new target or a requested replan. A new graph sets it to
    // zero, so the first plan on that graph is not delayed.
    if (cooldown_s_ > 0.0) return false;
    return replan_ || target != planned_target_ || poly_.size() < 2;
}

bool AutopilotRoute::plan(const glm::vec3& car, const glm::vec3& heading, int32_t target) {
    if (!graph_) {
        clear_route();
        return false;
    }
    return district_ ? plan_district_(car, heading, target) : plan_grid_(car, heading, target);
}

void AutopilotRoute::clear_route() {
    route_.clear();
    poly_.clear();
    cum_.clear();
    curve_limits_.clear();
    point_edge_.clear();
    reset_projection();
}

void AutopilotRoute::set_polyline(std::vector<glm::vec3> points, int32_t target) {
    clear_route();
    poly_ = std::move(points);
    // A lone point is doubled so that there is one segment to project onto.
    if (poly_.size() == 1) poly_.push_back(poly_[0]);
    planned_target_ = target;
    replan_ = false;
    build_lengths_();
}

// --- grid -------------------------------------------------------------------------------

double AutopilotRoute::turn_angle(const glm::vec3& d, const glm::vec3& a, const glm::vec3& b) {
    const glm::dvec2 u(d.x, d.z);
    const glm::dvec2 v(double(b.x) - a.x, double(b.z) - a.z);
    const double lu = glm::length(u), lv = glm::length(v);
    // A direction or step under 0.1 m gives no usable angle and counts as straight on. The clamp
    // in the next line stops rounding from pushing the cosine past 1, where acos returns NaN.
    if (lu < 0.1 || lv < 0.1) return 0.0;
    return std::acos(std::clamp(glm::dot(u, v) / (lu * lv), -1.0, 1.0));
}

bool AutopilotRoute::plan_grid_(const glm::vec3& car, const glm::vec3& heading, int32_t target) {
    // The request is marked as served before anything can fail. A failed plan leaves the polyline
    // empty, and that alone makes a plan due again.
    replan_ = false;
    planned_target_ = target;
    clear_route();
    if (!graph_->has_node(target)) return false;
    route_ = grid_route_from_pose(car, heading, target);
    if (route_.empty()) return false;
    poly_ = graph_->lane_offset_path(route_, LANE_M);
    if (poly_.empty()) {
        route_.clear();
        return false;
    }
    if (poly_.size() == 1) poly_.push_back(poly_[0]);
    const glm::vec3 t_pos = graph_->positions[size_t(target)];
    // The final direction must be taken before the last point is moved. The end is then set back
    // from the target node and to the right of travel: arriving along +x at a node at (100, 0, 0),
    // it becomes (97, 0, 1.5).
    const glm::vec3 d = flat(poly_.back() - poly_[poly_.size() - 2]);
    const float dl = glm::length(d);
    if (dl > 0.1f) {
        const glm::vec3 dir = d / dl;
        poly_.back() = t_pos - dir * float(END_SETBACK_M) + right_of(dir) * float(END_LANE_M);
    } else {
        // No direction is known, as when the route is a single doubled point, so the route ends on
        // the node itself.
        poly_.back() = t_pos;
    }
    build_lengths_();
    return true;
}

std::vector<int32_t> AutopilotRoute::grid_route_from_pose(const glm::vec3& car, const glm::vec3& heading,
                                                          int32_t target) const {
    const RoadGraph& g = *graph_;
    int32_t behind = -1, entry = -1;
    glm::vec3 incoming = flat(heading);
    const int32_t nearest = g.nearest_node(car);
    // Within 9 m of a junction the car counts as being at it: there is no node behind, and the
    // heading serves as the incoming direction.
    if (nearest >= 0 && ground_distance(car, g.positions[size_t(nearest)]) < NODE_ZONE_M) {
        entry = nearest;
    } else {
        double best = std::numeric_limits<double>::infinity();
        int32_t ea = -1, eb = -1;
        for (int32_t a : g.node_ids()) {
            for (int32_t b : g.neighbors[size_t(a)]) {
                // Scores an undirected edge once, from its smaller id; the direction of travel is
                // settled after the search.
                if (b <= a) continue;
                const glm::vec3 pa = g.positions[size_t(a)], pb = g.positions[size_t(b)];
                const glm::vec3 e = flat(pb - pa);
                const float el = glm::length(e);
                if (el < 0.01f) continue;
                const double cosine = double(glm::dot(e / el, flat(heading)));
                // Alignment is worth up to 4 m of distance, so a crossing street does not win just
                // by being closer. An aligned edge 3 m away scores -1 and beats a perpendicular
                // one 1 m away, which scores 1.
                const double score = segment_distance(car, pa, pb) - 4.0 * std::abs(cosine);
                if (score < best) best = score, ea = a, eb = b;
            }
        }
        if (ea < 0) return {};
        glm::vec3 e = flat(g.positions[size_t(eb)] - g.positions[size_t(ea)]);
        // Orients the edge along the heading, so that eb is the node ahead and ea the one behind.
        if (glm::dot(e, flat(heading)) < 0.f) std::swap(ea, eb), e = -e;
        behind = ea;
        entry = eb;
        incoming = glm::normalize(e);
    }
    const float il = glm::length(incoming);
    // Signed distance left to the entry node along the incoming direction; it turns negative once
    // the car has passed the node.
    const double room = il > 1e-6f ? double(glm::dot(g.positions[size_t(entry)] - car, incoming / il)) : 0.0;

    std::vector<int32_t> route;
    if (entry == target) {
        route = {entry};
    } else {
        route = one_way_shortest(entry, target);
        bool ok = route.size() >= 2;
        if (ok) {
            const double turn = turn_angle(incoming, g.positions[size_t(entry)], g.positions[size_t(route[1])]);
            // A first turn up to 0.6 rad (about 34 degrees) is accepted anywhere, and one up to
            // 2.2 rad (about 126 degrees) only with 1.5 m left before the node. Otherwise the
            // penalised search looks for an alternative, and the shortest path stands if that
            // finds none.
            ok = turn <= SOFT_TURN_RAD || (turn <= SHARP_TURN_RAD && room >= MIN_TURN_SETBACK_M);
        }
        if (!ok) {
            std::vector<int32_t> alt = turn_penalised(entry, incoming, room, target);
            if (!alt.empty()) route = std::move(alt);
        }
    }
    // With the node behind in front, the polyline's first segment is the edge the car is on, so
    // the projection has something to hold on to before the junction.
    if (behind >= 0 && !route.empty() && route.front() != behind) route.insert(route.begin(), behind);
    return route;
}

std::vector<int32_t> AutopilotRoute::one_way_shortest(int32_t from, int32_t to) const {
    const RoadGraph& g = *graph_;
    std::vector<int32_t> path = g.shortest_path(from, to);
    bool against = false;
    for (size_t i = 0; i + 1 < path.size() && !against; ++i)
        against = !g.allows_traffic(path[i], path[i + 1]);
    if (!against) return path;

    // Cheapest open node first (the first one found on equal cost), legal steps only.
    const size_t n = g.positions.size();
    std::vector<double> cost(n, std::numeric_limits<double>::infinity());
    std::vector<int32_t> prev(n, -1);
    std::vector<uint8_t> done(n, 0);
    std::vector<int32_t> open{from};
    cost[size_t(from)] = 0.0;
    bool found = false;
    while (!open.empty()) {
        size_t bi = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (cost[size_t(open[i])] < cost[size_t(open[bi])]) bi = i;
        const int32_t u = open[bi];
        open.erase(open.begin() + std::ptrdiff_t(bi));
        if (done[size_t(u)]) continue;
        done[size_t(u)] = 1;
        if (u == to) {
            found = true;
            break;
        }
        for (int32_t w : g.neighbors[size_t(u)]) {
            if (done[size_t(w)] || !g.allows_traffic(u, w)) continue;
            const double c = cost[size_t(u)] + double(glm::length(g.positions[size_t(w)] - g.positions[size_t(u)]));
            if (c < cost[size_t(w)]) {
                // An infinite cost marks a node not seen before, so each node is queued once and
                // later improvements only lower its cost in place.
                if (std::isinf(cost[size_t(w)])) open.push_back(w);
                cost[size_t(w)] = c;
                prev[size_t(w)] = u;
            }
        }
    }
    // With no legal way through, the path against the one-way is returned rather than nothing.
    if (!found) return path;
    std::vector<int32_t> legal;
    for (int32_t v = to; v >= 0; v = prev[size_t(v)])
        legal.push_back(v);
    std::reverse(legal.begin(), legal.end());
    return legal;
}

std::vector<int32_t> AutopilotRoute::turn_penalised(int32_t entry, const glm::vec3& incoming, double room,
                                                    int32_t target) const {
    const RoadGraph& g = *graph_;
    struct State {
        int32_t u, v;
        double cost;
        int64_t parent; // key of the state it came from, -1 for a seed
        bool done = false;
    };
    // States are directed edges, not nodes, because the cost of a turn depends on the edge the car
    // arrives by. The key is unique while node ids stay below 1000003: edge 2 to 7 gives 2000013.
    auto key = [](int32_t u, int32_t v) { return int64_t(u) * 1000003 + v; };
    auto dist = [&](int32_t a, int32_t b) {
        return double(glm::length(g.positions[size_t(b)] - g.positions[size_t(a)]));
    };
    std::map<int64_t, State> states;
    std::vector<int64_t> open; // in insertion order, scanned for the cheapest

    auto offer = [&](int32_t u, int32_t v, double c, int64_t parent) {
        const int64_t k = key(u, v);
        auto it = states.find(k);
        if (it == states.end()) {
            states.emplace(k, State{u, v, c, parent});
            open.push_back(k);
        } else if (!it->second.done && c < it->second.cost) {
            it->second.cost = c;
            it->second.parent = parent;
        }
    };

    const glm::vec3 pe = g.positions[size_t(entry)];
    for (int32_t m : g.neighbors[size_t(entry)]) {
        if (!g.allows_traffic(entry, m)) continue;
        const double turn = turn_angle(incoming, pe, g.positions[size_t(m)]);
        // Bad turns are priced, not forbidden, so a dead end still yields a route. A 50 m edge
        // after a right angle costs about 50 + 7.9; without room to turn, 5000 more. Turning
        // straight back costs about 50 + 15.7 + 400. Room matters only for these first edges.
        double c = dist(entry, m) + turn * TURN_PENALTY_PER_RAD_M;
        if (turn > SHARP_TURN_RAD)
            c += UTURN_PENALTY_M;
        else if (turn > SOFT_TURN_RAD && room < MIN_TURN_SETBACK_M)
            c += NO_ROOM_TO_TURN_PENALTY_M;
        offer(entry, m, c, -1);
    }

    int64_t reached = -1;
    while (!open.empty()) {
        size_t bi = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (states.at(open[i]).cost < states.at(open[bi]).cost) bi = i;
        const int64_t k = open[bi];
        open.erase(open.begin() + std::ptrdiff_t(bi));
        State& s = states.at(k);
        if (s.done) continue;
        s.done = true;
        // The search stops when a state reaching the target is taken as cheapest, not when it is
        // first offered, since a cheaper arrival by another edge may still be open.
        if (s.v == target) {
            reached = k;
            break;
        }
        const int32_t u = s.u, v = s.v;
        const double base = s.cost;
        const glm::vec3 dir = g.positions[size_t(v)] - g.positions[size_t(u)];
        for (int32_t w : g.neighbors[size_t(v)]) {
            if (!g.allows_traffic(v, w)) continue;
            const double turn = turn_angle(dir, g.positions[size_t(v)], g.positions[size_t(w)]);
            double c = base + dist(v, w) + turn * TURN_PENALTY_PER_RAD_M;
            if (turn > SHARP_TURN_RAD) c += UTURN_PENALTY_M;
            offer(v, w, c, k);
        }
    }
    if (reached < 0) return {};
    std::vector<int32_t> tail;
    // Each state adds only its far node, from the target back to the first edge, so the entry node
    // is put in front separately.
    for (int64_t k = reached; k >= 0; k = states.at(k).parent)
        tail.push_back(states.at(k).v);
    std::vector<int32_t> route{entry};
    route.insert(route.end(), tail.rbegin(), tail.rend());
    return route;
}

// --- polyline and projection ------------------------------------------------------------

void AutopilotRoute::build_lengths_() {
    cum_.assign(poly_.size(), 0.f);
    for (size_t i = 1; i < poly_.size(); ++i)
        cum_[i] = cum_[i - 1] + float(ground_distance(poly_[i - 1], poly_[i]));
    // Distance along the previous polyline has no meaning on this one.
    reset_projection();
}

void AutopilotRoute::reset_projection() {
    segment_ = 0;
    s_ = 0.0;
}

void AutopilotRoute::project(const glm::vec3& car) {
    const int segs = int(poly_.size()) - 1;
    if (segs < 1) return;
    segment_ = std::clamp(segment_, 0, segs - 1);
    int best = segment_;
    double best_t = 0.0;
    double best_d = segment_distance(car, poly_[size_t(best)], poly_[size_t(best) + 1], &best_t);
    // The search looks only forward and only a little way, so a route that passes close to itself
    // cannot pull the projection onto a later stretch. The grid allows two segments ahead, the
    // district those starting within 20 m.
    const int last = district_ ? segs - 1 : std::min(segs - 1, segment_ + 2);
    for (int i = segment_ + 1; i <= last; ++i) {
        if (district_ && double(cum_[size_t(i)]) > s_ + D_TRACK_WINDOW_M) break;
        double t = 0.0;
        const double d = segment_distance(car, poly_[size_t(i)], poly_[size_t(i) + 1], &t);
        // A later segment must be nearer by more than 0.25 m, which stops flicker at corners: with
        // the current one 1.0 m away, 0.9 m stays and 0.7 m switches.
        if (d < best_d - 0.25) best = i, best_d = d, best_t = t;
    }
    segment_ = best;
    const double s = double(cum_[size_t(best)]) + best_t * double(cum_[size_t(best) + 1] - cum_[size_t(best)]);
    // Progress never falls, even when the car rolls back.
    s_ = std::max(s_, s);
}

double AutopilotRoute::cross_track(const glm::vec3& car) const {
    if (poly_.size() < 2) return 0.0;
    const size_t i = size_t(std::clamp(segment_, 0, int(poly_.size()) - 2));
    // Unsigned, and measured to the segment chosen by the last projection, not to the nearest one.
    return segment_distance(car, poly_[i], poly_[i + 1]);
}

glm::vec3 AutopilotRoute::point_at(double s) const {
    if (poly_.empty()) return glm::vec3(0.f);
    if (poly_.size() == 1) return poly_[0];
    s = std::clamp(s, 0.0, length());
    size_t i = size_t(std::clamp(segment_, 0, int(poly_.size()) - 2));
    // The walk only goes forward, so a distance before the current segment gives that segment's
    // start.
    while (i + 2 < poly_.size() && double(cum_[i + 1]) < s)
        ++i;
    const double a = double(cum_[i]), b = double(cum_[i + 1]);
    // A segment without length yields its far point.
    const double t = b - a > 1e-9 ? std::clamp((s - a) / (b - a), 0.0, 1.0) : 1.0;
    return glm::mix(poly_[i], poly_[i + 1], float(t));
}

} // namespace korvane
