/*
 * Keeps a planned route from the car to the current target and shortens it as the car drives. Game
 * signals choose the target node, a plan turns it into a list of points, and the elapsed-time
 * signal drives periodic checks that trim the driven part or plan again when the car has strayed.
 * The target, the route, the remaining length and the planning times are shared by all these
 * paths, so changes go through set_target_node, clear_target and check_at to keep them in step. An
 * empty route with a target still set means the last plan failed and may be retried.
 */
#include "src/world/route_guide.h"

#include <cmath>

#include "engine/scene/node_3d.h"
#include "src/core/game_state.h"
#include "src/core/tunables.h"
#include "src/district/district_graph.h"
#include "src/district/route_planner.h"

namespace korvane {

namespace {

double distance_3d(const glm::vec3& a, const glm::vec3& b) {
    glm::dvec3 d = glm::dvec3(a) - glm::dvec3(b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

double horizontal_distance(const glm::vec3& a, const glm::vec3& b) {
    double dx = double(a.x) - double(b.x), dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dz * dz);
}

bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

RouteGuide::RouteGuide(std::string name) : kv::Node(std::move(name)) {}
RouteGuide::~RouteGuide() = default;

// The lifetime token is taken along with the raw pointer, so that car_position_ can tell when the
// car has been destroyed. Ends by taking up whatever target the game state already holds, since
// signals sent earlier were not heard.
void RouteGuide::setup(kv::Node3D* car, std::shared_ptr<DistrictGraph> graph) {
    car_ = car;
    car_alive_ = car ? car->lifetime().token() : std::weak_ptr<void>();
    graph_ = std::move(graph);
    if (graph_) {
        for (int32_t id : graph_->node_ids()) {
            if (graph_->neighbors[size_t(id)].empty()) continue;
            RoutePlanner::plan(graph_, id, graph_->neighbors[size_t(id)].front());
            break;
        }
    }
    refresh_target();
}

void RouteGuide::_enter_tree() {
    add_to_group(GROUP);
    connections_.clear();
    GameState* gs = GameState::instance();
    if (!gs) return;
    const kv::Lifetime& life = lifetime();
    // -2 means there is no offer to read and leaves the current target alone, while a node of -1
    // from the offer goes on to set_target_node and clears it.
    auto target_of = [](const std::shared_ptr<Ride>& ride, bool pickup) -> int64_t {
        if (!ride || !ride->offer) return -2; // nothing to do
        return pickup ? ride->offer->pickup_node : ride->offer->dest_node;
    };
    connections_.emplace_back(gs->ride_accepted.connect(life, [this, target_of](std::shared_ptr<Ride> ride) {
        const int64_t node = target_of(ride, true);
        if (node != -2) set_target_node(node);
    }));
    connections_.emplace_back(
        gs->passenger_boarded.connect(life, [this, target_of](std::shared_ptr<Ride> ride, std::string) {
            const int64_t node = target_of(ride, false);
            if (node != -2) set_target_node(node);
        }));
    connections_.emplace_back(
        gs->ride_completed.connect(life, [this](std::shared_ptr<RideResult>) { clear_target(); }));
    connections_.emplace_back(
        gs->ride_cancelled.connect(life, [this](std::shared_ptr<Ride>, std::string) { clear_target(); }));
    connections_.emplace_back(gs->shift_started.connect(life, [this](int64_t) { clear_target(); }));
    connections_.emplace_back(gs->free_marker_changed.connect(life, [this](FreeMarker marker) {
        if (marker.empty()) {
            clear_target();
            return;
        }
        // The marker's own node is preferred; otherwise the node nearest its position is used, and
        // the game state's target position stands in when that is not finite. If no node results,
        // the -1 clears the target.
        if (graph_ && graph_->has_node(marker.node)) {
            set_target_node(marker.node);
            return;
        }
        glm::vec3 pos = marker.position;
        if (!finite(pos)) {
            GameState* g = GameState::instance();
            pos = g ? g->target_position() : pos;
        }
        set_target_node(nearest_node_(pos));
    }));
    connections_.emplace_back(gs->free_marker_reached.connect(life, [this](FreeMarker) { clear_target(); }));
    connections_.emplace_back(gs->elapsed_changed.connect(life, [this](double s) { on_elapsed_(s); }));
}

void RouteGuide::_exit_tree() { connections_.clear(); }

// With no route the result is infinite on every axis, so callers must test for that before using
// it. Otherwise the distance counts from the route's first point, which trim_ keeps at the car's
// last accepted projection.
glm::vec3 RouteGuide::look_ahead_point(double ahead_m) const {
    if (route_.empty()) {
        const float inf = std::numeric_limits<float>::infinity();
        return glm::vec3(inf, inf, inf);
    }
    return RoutePlanner::point_along(route_, 0.0, ahead_m);
}

void RouteGuide::set_target_node(int64_t node) {
    if (node < 0) {
        clear_target();
        return;
    }
    // The same target with a live route is not planned again. With an empty route it is, at once
    // and without waiting for the replan interval. target_ must be set before plan_from_, which
    // reads it.
    if (node == target_ && !route_.empty()) return;
    target_ = node;
    plan_from_(car_position_());
}

void RouteGuide::clear_target() {
    target_ = -1;
    failed_from_ = -1;
    off_count_ = 0;
    route_.clear();
    remaining_m_ = 0.0;
}

void RouteGuide::refresh_target() {
    GameState* gs = GameState::instance();
    if (!gs) {
        clear_target();
        return;
    }
    const std::shared_ptr<const Ride> ride = gs->ride();
    // During a ride the offer decides the target by ride state, and a ride in any other state
    // clears it. The free target position is consulted only when there is no ride to follow.
    if (gs->mode() != GameState::Mode::FREE && ride && ride->offer) {
        if (ride->state == Ride::State::TO_PICKUP)
            set_target_node(ride->offer->pickup_node);
        else if (ride->state == Ride::State::ON_BOARD)
            set_target_node(ride->offer->dest_node);
        else
            clear_target();
        return;
    }
    const glm::vec3 pos = gs->target_position();
    if (!finite(pos)) {
        clear_target();
        return;
    }
    set_target_node(nearest_node_(pos));
}

void RouteGuide::sync_clock_(double session_s) {
    // Time running backwards is the sign of a new session. Without the reset, the differences
    // against the old times would be negative and would hold back checks and replans until the
    // clock caught up.
    if (session_s < latest_s_) {
        // A new session restarted its clock.
        last_check_s_ = NEVER;
        last_plan_s_ = NEVER;
        off_count_ = 0;
    }
    latest_s_ = session_s;
}

void RouteGuide::on_elapsed_(double elapsed_s) {
    sync_clock_(elapsed_s);
    if (elapsed_s - last_check_s_ < Tunables::ROUTE_CHECK_S - CHECK_TOLERANCE_S) return;
    check_at(car_position_(), elapsed_s);
}

void RouteGuide::check_at(const glm::vec3& pos, double session_s) {
    sync_clock_(session_s);
    last_pos_ = pos;
    last_check_s_ = session_s;
    if (!graph_ || target_ < 0) return;
    // After a failed plan, a retry needs both the replan interval to pass and the car to be
    // nearest a different node, since the same start and target would be searched again for
    // nothing.
    if (route_.empty()) {
        if (session_s - last_plan_s_ >= Tunables::ROUTE_REPLAN_MIN_S && nearest_node_(pos) != failed_from_)
            plan_from_(pos);
        return;
    }
    const double off = trim_(pos, false);
    // Checks off the route must be consecutive: one check back within ROUTE_OFF_M returns the
    // count to 0, so a brief swerve causes no replan.
    off_count_ = off > Tunables::ROUTE_OFF_M ? off_count_ + 1 : 0;
    if (off_count_ >= Tunables::ROUTE_OFF_CHECKS && session_s - last_plan_s_ >= Tunables::ROUTE_REPLAN_MIN_S)
        plan_from_(pos);
}

glm::vec3 RouteGuide::car_position_() const {
    // The token is tested before the pointer is followed. Without a usable car the last checked
    // position serves instead.
    if (car_ && !car_alive_.expired() && car_->is_inside_tree()) return car_->global_position();
    return last_pos_;
}

int64_t RouteGuide::nearest_node_(const glm::vec3& pos) const {
    if (!graph_ || !finite(pos)) return -1;
    return graph_->nearest_node(pos);
}

// Replaces the route even when planning fails, leaving it empty and remembering the start node in
// failed_from_. The time is recorded either way, so failures are also held to the replan interval.
void RouteGuide::plan_from_(const glm::vec3& pos) {
    last_plan_s_ = latest_s_;
    const int64_t start = nearest_node_(pos);
    std::vector<int32_t> nodes;
    if (start >= 0 && target_ >= 0) nodes = RoutePlanner::plan(graph_, start, target_);
    failed_from_ = nodes.empty() ? start : -1;

    off_count_ = 0;
    route_.clear();
    route_.reserve(nodes.size());
    for (int32_t id : nodes)
        route_.push_back(graph_->positions[size_t(id)]);
    remaining_m_ = 0.0;
    // Forced, because the car may stand far from the first node and the new route must still begin
    // beside it.
    if (!route_.empty()) trim_(pos, true);
}

// Cuts the route so that it begins at the point nearest the car, and returns the car's distance
// from it. Unless forced, a car farther off than ROUTE_OFF_M leaves the route and remaining length
// untouched.
double RouteGuide::trim_(const glm::vec3& pos, bool forced) {
    if (route_.size() < 2) {
        remaining_m_ = 0.0;
        return route_.empty() ? 0.0 : horizontal_distance(pos, route_.front());
    }
    // Only the first stretch is searched, so a later part of the route that passes close by cannot
    // swallow everything before it. The segment that crosses the limit is included: if the first
    // one already does, i is 0 and the window holds 2 points.
    size_t window_end = route_.size();
    double sum = 0.0;
    for (size_t i = 0; i + 1 < route_.size(); ++i) {
        sum += distance_3d(route_[i], route_[i + 1]);
        if (sum > PROJECT_WINDOW_M) {
            window_end = i + 2;
            break;
        }
    }
    std::vector<glm::vec3> window(route_.begin(), route_.begin() + std::ptrdiff_t(window_end));
    const RoutePlanner::Projection p = RoutePlanner::project(window, pos, 0);
    if (!forced && p.distance_m > Tunables::ROUTE_OFF_M) return p.distance_m;

    std::vector<glm::vec3> trimmed;
    trimmed.reserve(route_.size() - size_t(p.index));
    trimmed.push_back(p.point);
    size_t next = size_t(p.index) + 1;
    // Drops a next point that practically coincides with the projection, which would leave a
    // near-zero first segment. The route's last point is never dropped, so the trimmed route keeps
    // at least two points.
    if (next + 1 < route_.size() && distance_3d(p.point, route_[next]) <= COINCIDE_M) ++next;
    trimmed.insert(trimmed.end(), route_.begin() + std::ptrdiff_t(next), route_.end());
    route_ = std::move(trimmed);
    double left = 0.0;
    for (size_t i = 0; i + 1 < route_.size(); ++i)
        left += distance_3d(route_[i], route_[i + 1]);
    remaining_m_ = left;
    return p.distance_m;
}

} // namespace korvane
