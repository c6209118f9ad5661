#pragma once
// RouteGuide: the route the player should drive in a district world, from the car to
// the current target (the pickup of an accepted ride, the destination once the
// passenger is on board, or the free-drive marker). It plans with the route planner,
// keeps the route trimmed to the car, measures the metres left and plans again when
// the car has left the route. It draws nothing: the guidance strip, the minimap and
// the maps read it. It follows the session through GameState's signals while it is in
// the scene tree, and joins the group "route_guide" there. Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "src/core/tunables.h"

namespace kv {
class Node3D;
}

namespace korvane {

class DistrictGraph;
class GameState;

class RouteGuide : public kv::Node {
public:
    static constexpr const char* GROUP = "route_guide";
    // Only the first PROJECT_WINDOW_M of the route are searched for the car.
    static constexpr double PROJECT_WINDOW_M = 200.0;
    static constexpr double CHECK_TOLERANCE_S = 0.001;
    // A projected point this close to the next route point replaces it.
    static constexpr double COINCIDE_M = 0.001;

    explicit RouteGuide(std::string name = "RouteGuide");
    ~RouteGuide() override;

    // Takes the car and the graph, plans once over the graph's first edge (so the route
    // planner's copy of this graph is made now, on the main thread) and takes the
    // target from the session.
    void setup(kv::Node3D* car, std::shared_ptr<DistrictGraph> graph);

    // The route, trimmed so that its first point is the car's projection at the last check.
    const std::vector<glm::vec3>& route_points() const { return route_; }
    double remaining_m() const { return remaining_m_; }
    // The point ahead_m along the route from its first point; all components infinite
    // without a route.
    glm::vec3 look_ahead_point(double ahead_m = Tunables::ROUTE_LOOK_AHEAD_M) const;
    bool has_route() const { return !route_.empty(); }
    int64_t target_node() const { return target_; }

    // A node below 0 clears the target; the current target while a route exists changes
    // nothing; otherwise plans at once from the car.
    void set_target_node(int64_t node);
    void clear_target();
    // The target from the session's current state.
    void refresh_target();
    // One check at a car position and session time.
    void check_at(const glm::vec3& pos, double session_s);

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    static constexpr double NEVER = -std::numeric_limits<double>::infinity();

    void on_elapsed_(double elapsed_s);
    void sync_clock_(double session_s);
    glm::vec3 car_position_() const;
    int64_t nearest_node_(const glm::vec3& pos) const;
    void plan_from_(const glm::vec3& pos);
    // Horizontal distance from pos to the route; an unforced trim leaves a route more
    // than the off-route distance away as it was.
    double trim_(const glm::vec3& pos, bool forced);

    kv::Node3D* car_ = nullptr;
    std::weak_ptr<void> car_alive_;
    std::shared_ptr<DistrictGraph> graph_;
    int64_t target_ = -1;
    std::vector<glm::vec3> route_;
    double remaining_m_ = 0.0;
    int64_t off_count_ = 0;
    double last_plan_s_ = NEVER;
    double last_check_s_ = NEVER;
    double latest_s_ = 0.0;
    int64_t failed_from_ = -1;
    glm::vec3 last_pos_{0.f};
    std::vector<kv::ScopedConnection> connections_;
};

} // namespace korvane
