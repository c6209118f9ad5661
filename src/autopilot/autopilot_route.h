#pragma once
// AutopilotRoute: the route side of the scripted driver. It plans a lane route on the
// session's road graph from wherever the car stands to a target node, keeps the lane
// polyline the car follows with its cumulative lengths, and projects the car onto it.
//
// The grid town is planned here: the route starts at the junction just ahead of the car
// (or on the edge it stands on, with the node behind first), keeps to one-way rules and
// avoids turns the car has no room for. District graphs get their own planner
// (autopilot_route_district.cpp): a start edge found around the car, legal, wrong-way and
// turn-back variants of the path priced against each other, detours around walls found
// by sweeping a box along the lane, and curve speed limits. A failed district plan is
// counted and retried after a cooldown; meanwhile the car parks.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace kv {
class AStar;
class PhysicsWorld;
} // namespace kv

namespace korvane {

class DistrictGraph;
class RoadGraph;

class AutopilotRoute {
public:
    static constexpr double LANE_M = 2.5;
    static constexpr double END_SETBACK_M = 3.0;
    static constexpr double END_LANE_M = 1.5;
    static constexpr double NODE_ZONE_M = 9.0;
    static constexpr double TURN_PENALTY_PER_RAD_M = 5.0;
    static constexpr double UTURN_PENALTY_M = 400.0;
    static constexpr double MIN_TURN_SETBACK_M = 1.5;
    static constexpr double NO_ROOM_TO_TURN_PENALTY_M = 5000.0;
    static constexpr double SOFT_TURN_RAD = 0.6;
    static constexpr double SHARP_TURN_RAD = 2.2;
    static constexpr double PLAN_RETRY_S = 1.0;
    static constexpr double D_EDGE_SEARCH_M = 30.0;
    static constexpr double D_HEIGHT_TOLERANCE_M = 1.5;
    static constexpr double D_WRONG_WAY_PENALTY_M = 150.0;
    static constexpr double D_UTURN_PENALTY_M = 250.0;
    static constexpr double D_MIN_POINT_GAP_M = 1.5;
    static constexpr int D_MAX_DETOURS = 8;
    static constexpr double D_WALL_AHEAD_M = 120.0;
    static constexpr double D_WALL_STEP_M = 1.0;
    static constexpr double D_WALL_BOX_WIDTH_M = 1.9;
    static constexpr double D_WALL_BOX_HEIGHT_M = 1.2;
    static constexpr double D_WALL_BOX_LENGTH_M = 1.4;
    static constexpr double D_WALL_BOX_LIFT_M = 0.9;
    static constexpr double D_TRACK_WINDOW_M = 20.0;
    static constexpr double D_CURVE_WINDOW_M = 14.0;
    static constexpr double D_LAT_ACCEL_MPS2 = 5.5;
    static constexpr double D_MIN_CURVE_MPS = 4.0;
    static constexpr double D_CRUISE_MPS = 20.0;
    static constexpr uint32_t WALL_MASK = 1;

    // An undirected edge, smaller node id first.
    using Edge = std::pair<int32_t, int32_t>;
    static Edge edge_key(int32_t a, int32_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

    AutopilotRoute();
    ~AutopilotRoute();
    AutopilotRoute(const AutopilotRoute&) = delete;
    AutopilotRoute& operator=(const AutopilotRoute&) = delete;

    // Counters, never reset (district planning feeds them).
    int64_t illegal_route_count = 0;
    int64_t uturn_count = 0;
    int64_t no_route_count = 0;
    int64_t closed_edge_count = 0;

    // --- graph ---
    // True when the graph or the district flag changed (the route is then dropped and a
    // new plan wanted).
    bool set_graph(std::shared_ptr<const RoadGraph> graph, bool district);
    const RoadGraph* graph() const { return graph_.get(); }
    bool is_district() const { return district_; }

    // --- planning ---
    // Plans to `target` from the car's pose (heading: flat, unit). False when no route.
    bool plan(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    // Whether a plan is due now for `target`.
    bool plan_due(int32_t target) const;
    void request_replan() { replan_ = true; }
    void forget_target() { planned_target_ = -1; }
    int32_t planned_target() const { return planned_target_; }
    // Lowers the retry cooldown.
    void tick(double dt);

    // Grid helpers (exposed for checks).
    // Node ids from the node behind the car (when known) to the target.
    std::vector<int32_t> grid_route_from_pose(const glm::vec3& car, const glm::vec3& heading, int32_t target) const;
    // The graph's shortest path, or when it runs against a one-way a search that keeps to
    // the allowed directions.
    std::vector<int32_t> one_way_shortest(int32_t from, int32_t to) const;
    // Cheapest route whose costs add turn penalties; empty when `target` is not reached.
    std::vector<int32_t> turn_penalised(int32_t entry, const glm::vec3& incoming, double room, int32_t target) const;
    // Unsigned angle between direction d and the ground step a -> b (0 when either is short).
    static double turn_angle(const glm::vec3& d, const glm::vec3& a, const glm::vec3& b);

    // --- district helpers (exposed for checks) ---
    // The collision world the wall sweeps probe; null (the car out of the scene) sweeps nothing.
    void set_sweep_world(kv::PhysicsWorld* world) { sweep_world_ = world; }
    // Receives the planner's log messages (without the "AUTOPILOT " prefix).
    void set_logger(std::function<void(const std::string&)> log) { log_ = std::move(log); }
    // Node ids from the node behind the car to the target; sets the wrong-way flag.
    std::vector<int32_t> district_route_from_pose(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    // The cheapest of the legal, wrong-way and turn-back variants from a to target.
    std::vector<int32_t> district_path(int32_t a, int32_t target, int32_t behind);
    // Removes the edge from both path-finders / links it again where traffic may drive.
    void close_edge(int32_t a, int32_t b);
    void reopen_edge(int32_t a, int32_t b);
    bool is_closed(int32_t a, int32_t b) const { return closed_.count(edge_key(a, b)) > 0; }
    bool is_walled(int32_t a, int32_t b) const { return walled_.count(edge_key(a, b)) > 0; }
    bool wrong_way() const { return wrong_way_; }
    // Route edge index of each polyline point (district only).
    const std::vector<int>& point_edges() const { return point_edge_; }
    // The route edge under the polyline at distance s (district only; none on the grid).
    std::optional<Edge> edge_at(double s) const;
    // The first wall on the lane from s0 to s1 along the polyline on a route edge after e0
    // that is neither closed nor walled; logs it.
    std::optional<Edge> sweep_walls(double s0, double s1, int e0);
    // Driving: sweeps D_WALL_AHEAD_M beyond the projection; a wall closes its edge and asks
    // for a new plan. True when it found one.
    bool watch_walls();

    // --- the polyline ---
    const std::vector<int32_t>& route_nodes() const { return route_; }
    const std::vector<glm::vec3>& polyline() const { return poly_; }
    const std::vector<float>& lengths() const { return cum_; }
    // District curve speed limits, one per point (empty on the grid).
    const std::vector<float>& curve_limits() const { return curve_limits_; }
    bool has_route() const { return poly_.size() >= 2; }
    double length() const { return cum_.empty() ? 0.0 : double(cum_.back()); }
    void clear_route();
    // Follows the given points instead of a planned route (scripted paths, checks).
    void set_polyline(std::vector<glm::vec3> points, int32_t target);

    // --- projection ---
    void reset_projection();
    // Moves the projection onto the segment nearest the car (never backwards).
    void project(const glm::vec3& car);
    int segment() const { return segment_; }
    double projected() const { return s_; }
    // Ground distance from the car to the current segment.
    double cross_track(const glm::vec3& car) const;
    // The point at distance s along the polyline (clamped), from the current segment on.
    glm::vec3 point_at(double s) const;

private:
    // The index of the route edge under the polyline at distance s, or -1.
    int route_edge_at_(double s) const;
    bool plan_grid_(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    bool plan_district_(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    void build_district_polyline_();
    void build_curve_limits_();
    glm::vec3 point_from_start_(double s) const;
    const DistrictGraph* district_graph_() const;
    kv::AStar& legal_finder_();
    kv::AStar& plain_finder_();
    void drop_finders_();
    void build_lengths_();
    void log_line_(const std::string& message) const;

    std::shared_ptr<const RoadGraph> graph_;
    bool district_ = false;
    std::vector<int32_t> route_;
    std::vector<glm::vec3> poly_;
    std::vector<float> cum_;
    std::vector<float> curve_limits_;
    int32_t planned_target_ = -1;
    bool replan_ = true;
    double cooldown_s_ = 0.0;
    int segment_ = 0;
    double s_ = 0.0;

    std::vector<int> point_edge_;
    bool wrong_way_ = false;
    std::unique_ptr<kv::AStar> legal_;
    std::unique_ptr<kv::AStar> plain_;
    std::set<Edge> closed_;
    std::set<Edge> walled_;
    kv::PhysicsWorld* sweep_world_ = nullptr;
    std::function<void(const std::string&)> log_;
};

} // namespace korvane
