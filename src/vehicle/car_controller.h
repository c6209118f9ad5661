#pragma once
// The player's taxi: one kinematic body that slides along floors and walls, stepped at the
// fixed physics rate. Each step it reads one CarInput from its input source, drives by an
// arcade model (or hops back onto the road while recovering, or tumbles while not
// upright), updates its wheels, lights and body lean, reports to the session and feeds its
// engine sound. It also decides what counts as an impact or a hard brake.
//
// Index of the implementation files:
//   car_controller.cpp           set-up, input sources, the physics step, reports
//   car_controller_drive.cpp     the driving model, impacts and hard brakes
//   car_controller_recovery.cpp  the recover hold, the recovery hop and tumbling
//   car_controller_visuals.cpp   the model, wheels, lights and body lean

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "src/vehicle/car_input.h"
#include "src/vehicle/car_input_source.h"
#include "src/vehicle/car_model_source.h"
#include "src/vehicle/car_session_link.h"
#include "src/vehicle/chase_target.h"
#include "src/vehicle/recovery_pose.h"

namespace kv {
class KinematicBody;
class PhysicsWorld;
class StandardMaterial;
} // namespace kv

namespace korvane {

class HumanInput;

class CarController : public kv::Node3D, public ChaseTarget {
public:
    // Body settings.
    static constexpr unsigned COLLISION_LAYER = 2;
    static constexpr unsigned COLLISION_MASK = 1 | 4; // static world and traffic
    static constexpr double FLOOR_SNAP_M = 0.5;
    static constexpr double FLOOR_MAX_ANGLE_DEG = 50.0;
    static constexpr int MAX_SLIDES = 5;
    // The collision box when the world gives none: 1.8 x 1.44 x 4.4 m standing on the origin.
    static constexpr glm::vec3 DEFAULT_HALF_EXTENTS_M{0.9f, 0.72f, 2.2f};
    static constexpr glm::vec3 DEFAULT_BOX_CENTER_M{0.f, 0.74f, 0.f};

    // Driving model.
    static constexpr double WHEELBASE_M = 2.6;
    static constexpr double GRIP_RATE = 10.0;
    static constexpr double LATERAL_ACCEL_MPS2 = 22.0;
    static constexpr double COAST_DECEL_MPS2 = 2.6;
    static constexpr double AERO_DRAG = 0.0012;
    static constexpr double HANDBRAKE_DECEL_MPS2 = 6.0;
    static constexpr double HANDBRAKE_YAW_GAIN = 1.35;
    static constexpr double BRAKE_RAMP_PER_S = 7.0;
    static constexpr double STEER_RAMP_PER_S = 7.0;
    static constexpr double STEER_RETURN_PER_S = 11.0;
    static constexpr double REVERSE_DELAY_S = 0.12;
    static constexpr double IMPACT_MIN_LOSS_MPS = 1.0;
    static constexpr double IMPACT_COOLDOWN_S = 0.25;
    static constexpr double IMPACT_BOUNCE = 0.12;
    static constexpr double HARD_BRAKE_SUSTAIN_S = 0.15;
    static constexpr double HARD_BRAKE_COOLDOWN_S = 1.0;
    static constexpr double HARD_BRAKE_MIN_SPEED_MPS = 6.0;
    static constexpr double JAM_EASE_MPS2 = 12.0;
    static constexpr double SLIP_SCRUB = 0.1;

    // Recovery and looks.
    static constexpr double RECOVER_ANIM_S = 0.6;
    static constexpr double RECOVER_HOP_M = 1.2;
    static constexpr double RECOVER_LANE_M = RecoveryPose::RECOVER_LANE_M;
    static constexpr double RECOVER_ROAD_HEIGHT_RADIUS_M = RecoveryPose::RECOVER_ROAD_HEIGHT_RADIUS_M;
    static constexpr double UPRIGHT_MIN_DOT = 0.9;
    static constexpr double WHEEL_RADIUS_M = 0.34;
    static constexpr double TUMBLE_DECEL_MPS2 = 12.0;
    // A car this far below the lowest ground of its world has fallen out of it.
    static constexpr double FALL_DEPTH_M = 10.0;

    explicit CarController(std::string name = "PlayerCar");
    ~CarController() override;

    // --- settings a scene may change before the car enters it ---
    std::string model_name = "car_player";
    // Where the model comes from (not owned; it must outlive the car). None: an empty model.
    const CarModelSource* model_source = nullptr;
    bool use_brand_color = true;
    // The height of the lowest ground the world has (set by the world scene); a car fallen
    // FALL_DEPTH_M below it is put back on the road by a recovery. None: no such check.
    std::optional<double> lowest_ground_y;

    // --- public state, written every physics step ---
    double speed = 0.0;         // horizontal speed, m/s, never negative
    double forward_speed = 0.0; // along the flat heading; negative reversing; 0 tumbling or recovering
    double steer_amount = 0.0;  // this step's input steer, as the source gave it
    double throttle_amount = 0.0;
    double speed_limit_scale = 1.0; // on the top speed, clamped to 0.05 .. 1.0 when used

    kv::Signal<double> speed_changed; // km/h
    kv::Signal<> horn_pressed;

    // --- physics ---
    // Puts the car's body into `world` (replacing any earlier body), with the given box in
    // the car's frame. A car that has none when it first steps makes a world of its own,
    // in which it touches nothing.
    void attach_physics(kv::PhysicsWorld& world, glm::vec3 half_extents = DEFAULT_HALF_EXTENTS_M,
                        glm::vec3 box_center = DEFAULT_BOX_CENTER_M);
    kv::KinematicBody* body() const { return body_.get(); }
    // The velocity the last move left (m/s, world space).
    glm::dvec3 velocity() const { return velocity_; }

    // Places the car at pos facing yaw (about +y only), in world space once in a tree;
    // clears the motion, the smoothing, the cooldowns and any recovery.
    void reset_to(const glm::vec3& pos, double yaw);
    // The flat heading (unit, y = 0).
    glm::vec3 heading() const;

    // --- input sources ---
    // Nothing: the car's own HumanInput.
    void set_input_source(std::nullptr_t);
    // A stored source (for example one saved with get_input_source); an empty one is
    // refused with a warning and the current source stays.
    void set_input_source(const CarInputSource& source);
    // An object source; a null object means the human source.
    void set_input_source(std::shared_ptr<CarInputReader> reader);
    // A callable taking nothing or the car.
    template <class F>
    requires(std::invocable<F&> || std::invocable<F&, CarController&> ||
             std::invocable<F&, CarController*>) void set_input_source(F fn) {
        set_input_source(CarInputSource::callable(std::move(fn)));
    }
    const CarInputSource& get_input_source() const { return source_; }

    // --- session ---
    // The session the car reports to (the live GameState by default); null restores it.
    void set_session_link(std::shared_ptr<CarSessionLink> link);
    CarSessionLink& session_link() const { return *link_; }

    // --- recovery and looks ---
    void start_recover();
    bool is_recovering() const { return recovering_; }
    bool is_upright() const;
    void set_headlights(bool on);
    bool headlights_on() const;

    // Nodes built when the car enters the scene (null when absent).
    kv::Node3D* visual() const { return visual_; }
    // What the chase camera reads.
    double chase_speed() const override { return speed; }
    double chase_steer() const override { return steer_amount; }
    std::optional<glm::vec3> chase_heading() const override { return heading(); }

    kv::Node3D* model() const { return model_; }
    kv::Node3D* headlights() const { return headlights_; }
    const std::shared_ptr<kv::StandardMaterial>& taillight_material() const { return tail_material_; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;

private:
    struct PoseSnapshot {
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    };

    CarInput read_input_();
    void ensure_body_();
    void sync_body_();
    PoseSnapshot pose_() const;
    void set_pose_(const PoseSnapshot& pose);
    static glm::vec3 flat_heading_of(const glm::quat& rotation);

    // car_controller_drive.cpp
    void drive_(const CarInput& in, double dt);
    void track_hard_brake_(double a_brake, double v, double dt);
    void handle_contacts_(double loss, double speed_before);

    // car_controller_recovery.cpp
    void recover_input_(const CarInput& in, double dt);
    void recovery_hop_(double dt);
    void tumble_(double dt);
    void move_(const glm::dvec3& velocity, double dt);

    // car_controller_visuals.cpp
    void build_visual_();
    void dress_model_(kv::Node3D* model, const BrandConfig& brand);
    void update_visuals_(double dt);

    void announce_speed_();

    // Sources and links.
    CarInputSource source_;
    std::shared_ptr<HumanInput> human_;
    std::shared_ptr<CarSessionLink> link_;

    // Physics.
    std::unique_ptr<kv::PhysicsWorld> own_world_;
    std::unique_ptr<kv::KinematicBody> body_;
    glm::dvec3 velocity_{0.0};
    bool on_floor_ = false;

    // Driving model.
    double brake_smooth_ = 0.0;
    double steer_smooth_ = 0.0;
    double reverse_timer_ = 0.0;
    double impact_cooldown_ = 0.0;
    double hard_brake_timer_ = 0.0;
    double hard_brake_cooldown_ = 0.0;
    double last_kmh_ = -100.0;
    bool horn_held_ = false;

    // Recovery.
    double recover_hold_ = 0.0;
    bool recover_latch_ = false;
    bool recovering_ = false;
    double recover_progress_ = 0.0;
    PoseSnapshot recover_start_;
    PoseSnapshot recover_target_;

    // Looks.
    kv::Node3D* visual_ = nullptr;
    kv::Node3D* model_ = nullptr;
    kv::Node3D* headlights_ = nullptr;
    std::vector<kv::Node3D*> wheels_;
    std::vector<bool> wheel_steers_;
    std::shared_ptr<kv::StandardMaterial> tail_material_;
    double wheel_spin_ = 0.0;
    double body_roll_ = 0.0;
    double body_pitch_ = 0.0;
    double prev_forward_speed_ = 0.0;
};

} // namespace korvane
