#pragma once
// AutopilotRoute: the route side of the scripted driver. It plans a lane route on the
// session's road graph from wherever the car stands to a target node, keeps the lane
// polyline the car follows with its cumulative lengths, and projects the car onto it.
//
// The grid town is planned here: the route starts at the junction just ahead of the car
// (or on the edge it stands on, with the node behind first), keeps to one-way rules and
// avoids turns the car has no room for. District graphs are recognised but their planner
// (start-edge search, wrong-way and turn-back variants, wall detours, curve limits) plugs
// in through plan_district_; until it does, a district plan finds no route, which is
// counted and retried after a cooldown, and the car parks.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace korvane {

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
    static constexpr double D_TRACK_WINDOW_M = 20.0;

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
    std::vector<int32_t> turn_penalised(int32_t entry, const glm::vec3& incoming, double room,
                                        int32_t target) const;
    // Unsigned angle between direction d and the ground step a -> b (0 when either is short).
    static double turn_angle(const glm::vec3& d, const glm::vec3& a, const glm::vec3& b);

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
    bool plan_grid_(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    bool plan_district_(const glm::vec3& car, const glm::vec3& heading, int32_t target);
    void build_lengths_();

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
};

} // namespace korvane
