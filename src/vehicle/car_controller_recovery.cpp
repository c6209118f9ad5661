// CarController: the recover hold, the recovery hop back onto the nearest lane, and the
// helpless slide of a car that is not upright.

#include <algorithm>
#include <cmath>

#include "engine/physics/kinematic_body.h"
#include "src/core/road_graph.h"
#include "src/core/tunables.h"
#include "src/vehicle/car_controller.h"
#include "src/vehicle/recovery_pose.h"

namespace korvane {

namespace {
// Turns a held recover control into a timed hop: recover_input_ counts the hold and calls
// start_recover, which fixes the start and target poses, and recovery_hop_ blends between them
// until it clears recovering_. tumble_ instead bleeds off horizontal speed and goes through move_,
// which syncs the body, slides it and copies velocity, floor state and position back.
constexpr double TIME_EPS_S = 1e-9;
} // namespace

void CarController::recover_input_(const CarInput& in, double dt) {
    if (!in.recover) {
        recover_hold_ = 0.0;
        recover_latch_ = false;
        return;
    }
    recover_hold_ += dt;
    // The epsilon accepts a sum of steps that rounding leaves just short. The latch lasts until
    // release, so holding on after the hop does not start a second one.
    if (recover_hold_ + TIME_EPS_S >= Tunables::RECOVER_HOLD_S && !recover_latch_ && !recovering_) {
        recover_latch_ = true;
        start_recover();
    }
}

void CarController::start_recover() {
    if (recovering_) return;
    const PoseSnapshot now = pose_();
    const std::shared_ptr<const RoadGraph> graph = link_->road_graph();
    const RecoveryPose target = RecoveryPose::compute(graph.get(), link_->is_district(), now.position, heading());
    recover_start_ = now;
    recover_target_.position = target.position;
    recover_target_.rotation = glm::angleAxis(float(target.yaw), glm::vec3(0.f, 1.f, 0.f));
    recover_progress_ = 0.0;
    recovering_ = true;
    velocity_ = glm::dvec3(0.0);
}

void CarController::recovery_hop_(double dt) {
    recover_progress_ += dt / RECOVER_ANIM_S;
    velocity_ = glm::dvec3(0.0);
    speed = 0.0;
    forward_speed = 0.0;
    // The last step sets the target itself, not a blend. Clearing on_floor_ makes the next drive_
    // or tumble_ apply gravity instead of the fixed -0.5 m/s press.
    if (recover_progress_ + TIME_EPS_S >= 1.0) {
        set_pose_(recover_target_);
        recovering_ = false;
        on_floor_ = false;
        steer_smooth_ = 0.0;
        brake_smooth_ = 0.0;
        return;
    }
    const double u = std::clamp(recover_progress_, 0.0, 1.0);
    // Smoothstep eases both ends: u = 0.25 gives e = 0.156; u = 0.5 gives e = 0.5, where the sine
    // adds the full 1.2 m.
    const double e = u * u * (3.0 - 2.0 * u);
    PoseSnapshot p;
    p.position = glm::mix(recover_start_.position, recover_target_.position, float(e));
    p.position.y += float(std::sin(u * M_PI) * RECOVER_HOP_M);
    p.rotation = glm::slerp(recover_start_.rotation, recover_target_.rotation, float(e));
    set_pose_(p);
}

void CarController::tumble_(double dt) {
    glm::dvec3 h(velocity_.x, 0.0, velocity_.z);
    const double len = glm::length(h);
    const double slow = TUMBLE_DECEL_MPS2 * dt;
    // A speed no larger than this step's loss becomes exactly zero, which also keeps len = 0 out
    // of the division.
    h = len <= slow ? glm::dvec3(0.0) : h * ((len - slow) / len);
    const double vy = on_floor_ ? -0.5 : velocity_.y - Tunables::GRAVITY_MPS2 * dt;
    move_(glm::dvec3(h.x, vy, h.z), dt);
    speed = glm::length(glm::dvec2(velocity_.x, velocity_.z));
    forward_speed = 0.0;
}

void CarController::move_(const glm::dvec3& velocity, double dt) {
    sync_body_();
    const glm::vec3 left = body_->move_and_slide(glm::vec3(velocity), float(dt));
    velocity_ = glm::dvec3(left);
    on_floor_ = body_->is_on_floor();
    // The body only moves; the node follows it and keeps its own rotation.
    const bool global = is_inside_tree();
    glm::mat4 m = global ? global_transform() : transform();
    m[3] = glm::vec4(body_->position(), 1.f);
    if (global) {
        set_global_transform(m);
    } else {
        set_transform(m);
    }
}

} // namespace korvane
