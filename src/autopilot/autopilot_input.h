#pragma once
// AutopilotInput: the scripted driver, an input source the car reads every physics step.
// It plays the whole game by itself: accepts each ride offer, plans its own lane route to
// the pickup and the destination (AutopilotRoute), follows the route by pure pursuit under
// a speed profile that slows for corners, traffic and the stop, confirms cash payments and
// gets itself out of trouble by holding the recover input (stuck or no progress) or, in a
// district, by a three-point turn. It never brakes harder than MAX_BRAKE, so its rides
// record no hard brakes.
//
// Traffic comes from the node "TrafficManager" beside the car and from three forward rays.
// With the environment variable "AUTOPILOT_LOG" set (non-empty) it writes its decisions to
// standard output as lines beginning with "AUTOPILOT ".

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/scene_tree.h"
#include "src/autopilot/autopilot_route.h"
#include "src/core/tunables.h"
#include "src/vehicle/car_input_source.h"

namespace kv {
class PhysicsWorld;
}

namespace korvane {

class CarController;
class GameState;
class TrafficManager;

class AutopilotInput : public CarInputReader {
public:
    static constexpr double ACCEPT_DELAY_S = 0.5;
    static constexpr double CASH_PRESS_DELAY_S = 0.5;
    static constexpr int MODE_FREE = 2;
    static constexpr double CRUISE_MPS = 18.0;
    static constexpr double CORNER_MPS = 6.5;
    static constexpr double CORNER_LEAD_M = 5.0;
    static constexpr double PLAN_DECEL_MPS2 = 10.0;
    static constexpr double D_CRUISE_MPS = 20.0;
    static constexpr double D_CORNER_LEAD_M = 3.0;
    static constexpr double D_HORIZON_M = 80.0;
    static constexpr double D_STOP_DECEL_MPS2 = 6.0;
    static constexpr double D_NEAR_END_M = 20.0;
    static constexpr double STOP_MARGIN_M = 0.5;
    static constexpr double MAX_BRAKE = 0.6;
    static constexpr double LOOKAHEAD_BASE_M = 2.5;
    static constexpr double LOOKAHEAD_PER_MPS = 0.3;
    static constexpr double LOOKAHEAD_MIN_M = 4.0;
    static constexpr double LOOKAHEAD_MAX_M = 7.5;
    static constexpr double WHEELBASE_M = 2.6;
    static constexpr double OFF_ROUTE_M = 14.0;
    static constexpr double STUCK_S = 3.0;
    static constexpr double STUCK_SPEED_MPS = 0.4;
    // Farther than this from the session's target at the end of the route, the car has
    // stopped short (the session's stop circle).
    static constexpr double STOPPED_SHORT_M = Tunables::BEACON_RADIUS_M;
    static constexpr double D_PROGRESS_WINDOW_S = 10.0;
    static constexpr double D_PROGRESS_MIN_M = 2.0;
    static constexpr double D_WALL_PERIOD_S = 0.4;
    static constexpr double FOLLOW_GAP_M = 4.0;
    static constexpr double CAR_LENGTH_M = 4.4;
    static constexpr double LANE_CLEARANCE_M = 1.9;
    static constexpr double RAY_LENGTH_M = 26.0;
    static constexpr uint32_t TRAFFIC_MASK = 4;
    static constexpr double CROSSING_HALF_WIDTH_M = 2.2;
    static constexpr double CROSSING_HALF_LENGTH_M = 5.0;
    static constexpr double CROSSING_HORIZON_S = 3.0;
    static constexpr double CROSSING_REF_SPEED_MPS = 5.0;
    static constexpr double CROSSING_STOP_M = 5.0;
    static constexpr double TA_TRIGGER_ALPHA = 2.0;
    static constexpr double TA_TRIGGER_MAX_MPS = 4.5;
    static constexpr double TA_DONE_RAD = 2.3;
    static constexpr double TA_SPEED_MPS = 2.2;
    static constexpr double TA_CLEAR_M = 1.6;
    static constexpr double TA_PHASE_MAX_S = 3.0;
    static constexpr double TA_TOTAL_MAX_S = 40.0;
    static constexpr double TA_RAY_M = 4.0;
    static constexpr double TA_BUMPER_M = 2.2;
    // A turn-around wanted again within this distance of the last one's start, and this soon
    // after it, toward the same target: the route turns back at a hairpin.
    static constexpr double TA_AGAIN_M = 40.0;
    static constexpr double TA_AGAIN_S = 30.0;
    static constexpr double TRACE_PERIOD_S = 1.0;
    // One physics step of the tree (each a fixed slice of game time).
    static constexpr double STEP_S = 1.0 / kv::SceneTree::PHYSICS_TICKS_PER_SECOND;

    AutopilotInput();
    ~AutopilotInput() override;

    // One step of controls for `car` (an empty input without a car or a session).
    std::optional<CarInput> read(CarController* car) override;

    // The collision world of the rays; without one the world of the "TrafficManager"
    // beside the car is used, and without that no ray is cast.
    void set_physics_world(kv::PhysicsWorld* world) { physics_world_ = world; }
    // Turns the "AUTOPILOT" lines on or off (set from "AUTOPILOT_LOG" when made).
    void set_logging(bool on) { logging_ = on; }
    bool logging() const { return logging_; }

    // Counters read by the service result line.
    int64_t illegal_route_count() const { return route_.illegal_route_count; }
    int64_t no_route_count() const { return route_.no_route_count; }
    int64_t uturn_count() const { return route_.uturn_count; }
    int64_t closed_edge_count() const { return route_.closed_edge_count; }

    // --- read-outs for checks ---
    const AutopilotRoute& route() const { return route_; }
    AutopilotRoute& route() { return route_; }
    double wanted_speed() const { return v_wanted_; }
    double route_speed() const { return v_route_; }
    double blocked_gap() const { return blocked_gap_; }
    double stuck_time() const { return stuck_t_; }
    bool is_recovering() const { return recovering_; }
    bool is_turning_around() const { return ta_active_; }

    // The speed profile of the grid town at the current projection (d_end: distance to the end).
    double grid_route_speed(double d_end) const;
    // The traffic cap for the car's pose and speed; also sets the blocked gap.
    double traffic_cap(CarController& car);
    // The projection has reached the route's end (at `projected` of `length`) while the car
    // stands d_end from that end and to_target (ground metres) from the session's target,
    // too far for the session to go on: the car has run off the end of its route.
    static bool stopped_short(double projected, double length, double d_end, double to_target);
    // Throttle, brake and handbrake for the wanted speed.
    static CarInput pedals(double wanted, double forward_speed, double speed, double d_end);

private:
    CarInput park_(CarController& car);
    CarInput hold_recover_(double dt);
    CarInput drive_(CarController& car, GameState& game, double dt);
    double district_route_speed_(double d_end, bool free_drive) const;
    void side_actions_(GameState& game, double dt);
    void stuck_watch_(CarController& car, GameState& game, double v_route, double d_end, double dt, CarInput& in);
    void progress_watch_(CarController& car, double v_route, double d_end, double dt, CarInput& in);
    void wall_watch_(double dt);
    bool turning_back_again_(const glm::vec3& pos, int32_t target) const;
    void begin_turn_around_(CarController& car, double alpha);
    CarInput turn_around_step_(CarController& car, double dt);
    double clearance_(CarController& car, bool forward);
    kv::PhysicsWorld* world_of_(CarController& car) const;
    TrafficManager* traffic_of_(CarController& car) const;
    void log_(const std::string& message) const;
    void trace_(CarController& car, const CarInput& in, double alpha, double xte, double d_end);

    AutopilotRoute route_;
    kv::PhysicsWorld* physics_world_ = nullptr;
    bool logging_ = false;

    double offered_t_ = 0.0;
    double collecting_t_ = 0.0;
    double stuck_t_ = 0.0;
    bool recovering_ = false;
    double recover_hold_t_ = 0.0;
    double blocked_gap_ = std::numeric_limits<double>::infinity();
    bool free_drive_ = false;
    double progress_t_ = 0.0;
    double progress_ref_ = 0.0;
    double wall_t_ = 0.0;
    bool ta_active_ = false;
    double ta_dir_ = 1.0;
    double ta_start_heading_ = 0.0;
    bool ta_forward_ = true;
    double ta_phase_t_ = 0.0;
    double ta_total_t_ = 0.0;
    glm::vec3 ta_last_pos_{0.f}; // where the last turn-around began, toward ta_last_target_
    int32_t ta_last_target_ = -1;
    double ta_last_age_s_ = 0.0;
    double trace_t_ = 0.0;
    double v_wanted_ = 0.0;
    double v_route_ = 0.0;
};

} // namespace korvane
