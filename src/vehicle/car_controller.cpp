/*
 * Runs the car's physics step: it takes one input reading, picks one of three kinds of movement,
 * then passes the result to the visuals, the speed listeners, the session link and the engine
 * sound. The node's transform and the collision body both hold the pose, so set_pose_ writes the
 * first and then copies it into the second. Body, input source and session link each have a
 * fallback, so a car that was given none of them can still step.
 */
#include "src/vehicle/car_controller.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "src/vehicle/engine_sound_feed.h"
#include "src/vehicle/game_state_link.h"
#include "src/vehicle/human_input.h"

namespace korvane {

CarController::CarController(std::string name) : kv::Node3D(std::move(name)), link_(std::make_shared<GameStateLink>()) {
    set_physics_process(true);
}

CarController::~CarController() = default;

// --- physics ---------------------------------------------------------------------------

void CarController::attach_physics(kv::PhysicsWorld& world, glm::vec3 half_extents, glm::vec3 box_center) {
    // The old body goes first because it may live in own_world_, which is dropped below when the
    // new body belongs to another world.
    body_.reset();
    body_ = std::make_unique<kv::KinematicBody>(world, half_extents, box_center, COLLISION_LAYER, COLLISION_MASK,
                                                static_cast<kv::Node*>(this));
    body_->motion_mode = kv::MotionMode::GROUNDED;
    body_->up_direction = {0.f, 1.f, 0.f};
    body_->floor_snap_length_m = float(FLOOR_SNAP_M);
    body_->floor_max_angle_rad = float(FLOOR_MAX_ANGLE_DEG * M_PI / 180.0);
    body_->max_slides = MAX_SLIDES;
    if (&world != own_world_.get()) own_world_.reset();
    on_floor_ = false;
    sync_body_();
}

void CarController::ensure_body_() {
    if (body_) return;
    own_world_ = std::make_unique<kv::PhysicsWorld>();
    // attach_physics recognises own_world_ by its address and keeps it.
    attach_physics(*own_world_);
}

CarController::PoseSnapshot CarController::pose_() const {
    const glm::mat4 m = is_inside_tree() ? global_transform() : transform();
    PoseSnapshot p;
    p.position = glm::vec3(m[3]);
    p.rotation = glm::normalize(glm::quat_cast(glm::mat3(m)));
    return p;
}

void CarController::set_pose_(const PoseSnapshot& pose) {
    // Rebuilt from rotation and position alone, so a scale in the old transform is not kept.
    glm::mat4 m = glm::mat4_cast(glm::normalize(pose.rotation));
    m[3] = glm::vec4(pose.position, 1.f);
    if (is_inside_tree()) {
        set_global_transform(m);
    } else {
        set_transform(m);
    }
    sync_body_();
}

void CarController::sync_body_() {
    if (!body_) return;
    const PoseSnapshot p = pose_();
    kv::Pose pose;
    pose.position = p.position;
    pose.rotation = p.rotation;
    body_->set_pose(pose);
}

glm::vec3 CarController::flat_heading_of(const glm::quat& rotation) {
    const glm::vec3 fwd = rotation * glm::vec3(0.f, 0.f, -1.f);
    glm::vec3 flat(fwd.x, 0.f, fwd.z);
    if (glm::length(flat) >= 0.01f) return glm::normalize(flat);
    const glm::vec3 up = rotation * glm::vec3(0.f, 1.f, 0.f);
    flat = glm::vec3(up.x, 0.f, up.z);
    if (glm::length(flat) >= 0.01f) return glm::normalize(flat);
    return {0.f, 0.f, -1.f};
}

glm::vec3 CarController::heading() const { return flat_heading_of(pose_().rotation); }

bool CarController::is_upright() const {
    const glm::vec3 up = glm::normalize(pose_().rotation * glm::vec3(0.f, 1.f, 0.f));
    return double(up.y) > UPRIGHT_MIN_DOT;
}

void CarController::reset_to(const glm::vec3& pos, double yaw) {
    PoseSnapshot p;
    p.position = pos;
    p.rotation = glm::angleAxis(float(yaw), glm::vec3(0.f, 1.f, 0.f));
    set_pose_(p);
    // Leftover speed, cooldowns or a half-done recovery would otherwise act on the car at its new
    // place. last_kmh_ is left alone, so the next announcement still compares with the speed last
    // sent.
    velocity_ = glm::dvec3(0.0);
    speed = 0.0;
    forward_speed = 0.0;
    steer_smooth_ = 0.0;
    brake_smooth_ = 0.0;
    impact_cooldown_ = 0.0;
    hard_brake_timer_ = 0.0;
    hard_brake_cooldown_ = 0.0;
    recovering_ = false;
    recover_progress_ = 0.0;
    recover_hold_ = 0.0;
    recover_latch_ = false;
    on_floor_ = false;
}

// --- input sources ---------------------------------------------------------------------

void CarController::set_input_source(std::nullptr_t) {
    if (!human_) human_ = std::make_shared<HumanInput>();
    source_ = CarInputSource::object(human_);
}

void CarController::set_input_source(std::shared_ptr<CarInputReader> reader) {
    if (!reader) {
        set_input_source(nullptr);
        return;
    }
    source_ = CarInputSource::object(std::move(reader));
}

void CarController::set_input_source(const CarInputSource& source) {
    if (!source.is_callable()) {
        kv::log_warning("CarController.set_input_source: unsupported source, keeping the current one");
        return;
    }
    source_ = source;
}

CarInput CarController::read_input_() {
    std::optional<CarInput> in = source_.read(*this);
    // A source that returns no value yields a default CarInput, not a repeat of the previous
    // step's input.
    return in ? *in : CarInput{};
}

void CarController::set_session_link(std::shared_ptr<CarSessionLink> link) {
    // link_ must never be null, because the physics step calls it unchecked.
    link_ = link ? std::move(link) : std::make_shared<GameStateLink>();
}

// --- the physics step ------------------------------------------------------------------

void CarController::_ready() {
    ensure_body_();
    // The human source is made now whatever is installed: making it registers the game's
    // input actions, and it is there when a later swap hands the car back to the player.
    if (!human_) human_ = std::make_shared<HumanInput>();
    if (!source_.is_usable()) set_input_source(nullptr);
    build_visual_();
}

namespace {
// Timers and cooldowns count in steps of 1/60 s; this keeps their sums from missing a
// threshold by a rounding error.
constexpr double TIME_EPS_S = 1e-9;

// Never returns a negative time: a remainder of a nanosecond or less becomes exactly 0.
double lower(double t, double dt) {
    t -= dt;
    return t <= TIME_EPS_S ? 0.0 : t;
}
} // namespace

void CarController::_physics_process(double dt) {
    ensure_body_();
    const CarInput in = read_input_();
    steer_amount = in.steer;
    throttle_amount = in.throttle;
    impact_cooldown_ = lower(impact_cooldown_, dt);
    hard_brake_cooldown_ = lower(hard_brake_cooldown_, dt);

    // Fires on the press only: a horn held for 60 steps emits once.
    if (in.horn && !horn_held_) horn_pressed.emit();
    horn_held_ = in.horn;

    recover_input_(in, dt);
    // With no lowest ground set, the fall check is off. It comes before the branch below so that a
    // recovery begun here can take over in this same step.
    if (!recovering_ && lowest_ground_y && double(pose_().position.y) < *lowest_ground_y - FALL_DEPTH_M)
        start_recover();

    if (recovering_) {
        recovery_hop_(dt);
    } else if (!is_upright()) {
        tumble_(dt);
    } else {
        drive_(in, dt);
    }

    update_visuals_(dt);

    announce_speed_();
    // Reported after the movement, so the link gets the position and speed this step ended with.
    link_->report_vehicle(pose_().position, speed, dt);

    // Looked up on each step, so the child may be absent or of another type; the cast then gives
    // null and the sound is skipped.
    if (auto* sound = dynamic_cast<EngineSoundFeed*>(find_child("EngineSound"))) {
        sound->update_from_car(speed, throttle_amount);
    }
}

void CarController::announce_speed_() {
    const double kmh = speed * 3.6;
    // Compares with the value last sent, not with the last step, so slow drift adds up to an
    // announcement. The second test covers coming to rest: from 0.7 to 0.3 is a change of only
    // 0.4, yet it is still sent.
    if (std::abs(kmh - last_kmh_) >= 0.5 || (kmh < 0.5 && last_kmh_ >= 0.5)) {
        last_kmh_ = kmh;
        speed_changed.emit(kmh);
    }
}

} // namespace korvane
