#pragma once
// One AI vehicle of the city traffic: a floor-less kinematic body on the traffic layer that
// follows a lane polyline (a closed loop, or an open route its owner lengthens), keeps its
// distance through three forward rays, yields to the horn, stops when hit, drives through
// an agent that has blocked it longer than its patience (ghosting) and snaps back onto its
// route when it has stood still too long. Owners may park an agent (no layer, no mask, not
// stepped) and respawn it later on a new route.
//
// Frame: forward is -z; the heading of a ground direction (dx, dz) is atan2(-dx, -dz); the
// orientation is the heading about +y followed by the nose pitch about the body's x axis.
//
// The body's collider carries the agent (as a kv::Node*) as its user pointer, so the car
// reaches on_hit through CarHitTarget.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/node_3d.h"
#include "src/vehicle/car_hit_target.h"

namespace kv {
class KinematicBody;
class PhysicsWorld;
} // namespace kv

namespace korvane {

class TrafficAgent : public kv::Node3D, public CarHitTarget {
public:
    enum class Kind { CAR, MOTO };

    static constexpr double ROAD_Y = 0.02; // m above the polyline
    static constexpr double ACCEL_MPS2 = 3.5;
    static constexpr double BRAKE_MPS2 = 9.0;
    static constexpr double PLAN_DECEL_MPS2 = 6.0; // assumed when capping before an obstacle
    static constexpr double STOP_GAP_M = 3.2;
    static constexpr double RAY_LENGTH_M = 22.0;
    static constexpr double HIT_PAUSE_S = 2.0;
    static constexpr double HORN_RANGE_M = 15.0;
    static constexpr double HORN_YIELD_S = 1.2;
    static constexpr double PATIENCE_S = 3.0;
    static constexpr double GHOST_S = 2.5;
    static constexpr double STUCK_S = 7.0;
    static constexpr double WHEEL_RADIUS_M = 0.33;
    static constexpr double PITCH_RATE = 6.0; // per s

    // Collision layers (bits).
    static constexpr std::uint32_t LAYER_WORLD = 1;
    static constexpr std::uint32_t LAYER_PLAYER = 2;
    static constexpr std::uint32_t LAYER_TRAFFIC = 4;

    Kind kind = Kind::CAR;
    std::string model_name = "car_traffic_a";
    glm::vec4 tint{1.f};
    double cruise_speed = 8.0; // m/s on a free straight road
    double speed = 0.0;        // commanded forward speed, never negative
    double real_speed = 0.0;   // measured ground speed, smoothed
    double speed_scale = 1.0;  // factor on the cruise speed
    bool open_route = false;   // false: the polyline is a closed loop

    explicit TrafficAgent(std::string name = "TrafficAgent");
    ~TrafficAgent() override;

    // Whether the wheel nodes are turned as the agents drive (on by default). A run that never
    // draws (--headless) turns it off: the wheels are only ever looked at.
    static void set_wheels_animated(bool animated);

    // The collision world the agent moves and looks in; set before setup. Without one the
    // agent moves freely and its rays find nothing.
    void set_physics_world(kv::PhysicsWorld* world) { physics_world_ = world; }

    void setup(Kind kind, const std::string& model, glm::vec4 tint, std::vector<glm::vec3> route, int start_index,
               double start_t, double speed);
    void set_vehicle(Kind kind, const std::string& model, glm::vec4 tint);
    void respawn(std::vector<glm::vec3> route, int start_index, double start_t, double speed);
    void park();
    void unpark();
    bool has_obstacle_ahead() const;
    void extend_route(const std::vector<glm::vec3>& points);
    double route_remaining_m(double limit = std::numeric_limits<double>::infinity()) const;
    // Called by the player car for every contact of its slide: stops for a while and drifts
    // away from `by`.
    void on_hit(const kv::Node* by, double impact_speed) override;
    void react_to_horn(const glm::vec3& from);
    bool is_paused() const { return pause_t_ > 0.0; }

    // --- read-outs for owners, readers and tests ---
    bool is_set_up() const { return set_up_; }
    bool is_active() const { return active_; }
    bool is_ghosting() const { return ghost_t_ > 0.0; }
    bool is_yielding() const { return horn_t_ > 0.0; }
    double patience() const { return patience_; }
    double stuck_time() const { return stuck_t_; }
    double obstacle_distance() const { return obstacle_m_; }
    bool obstacle_is_agent() const { return obstacle_is_agent_; }
    int segment_index() const { return segment_; }
    double heading() const { return yaw_; }
    double pitch() const { return pitch_; }
    double half_length() const { return half_length_; }
    const std::vector<glm::vec3>& route() const { return route_; }
    // Horizontal forward (-z of the orientation), unit length.
    glm::vec3 flat_forward() const;
    const glm::vec3& push_velocity() const { return push_; }
    kv::KinematicBody* body() const { return body_.get(); }
    std::uint32_t collision_mask() const;
    std::uint32_t collision_layer() const;
    // The vehicle model below the agent (null before setup).
    kv::Node3D* model() const { return model_; }
    const std::vector<kv::Node3D*>& wheels() const { return wheels_; }

protected:
    void _physics_process(double delta) override;

private:
    struct SegmentFrame {
        glm::vec3 a{0.f}, b{0.f};
        glm::vec2 dir{0.f, -1.f}; // flat, unit
        double length = 0.0;      // flat
        double t_along = 0.0;
    };

    int point_count() const { return static_cast<int>(route_.size()); }
    int next_index(int i) const;
    SegmentFrame segment_frame(int index) const;
    bool on_last_segment() const;
    std::uint32_t wanted_mask() const;
    void apply_collision(std::uint32_t layer, std::uint32_t mask);
    void place_on_route(double start_t);
    void snap_back();
    void scan_obstacles();
    void surface_under(double& height, double& slope) const;
    void update_wheels(double dt);
    void set_pose(const glm::vec3& position);
    void sync_orientation();
    void build_vehicle();
    void add_far_model();
    void free_vehicle();
    void apply_tint();

    kv::PhysicsWorld* physics_world_ = nullptr;
    std::unique_ptr<kv::KinematicBody> body_;
    glm::vec3 position_{0.f}; // the body's origin when there is no body

    std::vector<glm::vec3> route_;
    int segment_ = 0;
    double half_length_ = 2.0;
    kv::Node3D* model_ = nullptr;
    std::vector<kv::Node3D*> wheels_;
    std::vector<kv::Node3D*> front_wheels_;
    double wheel_spin_ = 0.0;
    double pause_t_ = 0.0, horn_t_ = 0.0, blocked_t_ = 0.0, ghost_t_ = 0.0, stuck_t_ = 0.0;
    double patience_ = PATIENCE_S;
    glm::vec3 push_{0.f};
    double yaw_rate_ = 0.0;
    std::uint64_t ray_steps_ = 0;
    std::vector<kv::ColliderId> exclude_; // the rays' list of colliders to pass through, kept
    double obstacle_m_ = std::numeric_limits<double>::infinity();
    bool obstacle_is_agent_ = false;
    bool set_up_ = false;
    bool active_ = true;
    double yaw_ = 0.0;
    double pitch_ = 0.0;
    std::uint32_t layer_ = 0, mask_ = 0; // kept when there is no body
    std::uint64_t serial_ = 0;
};

} // namespace korvane
