// The arcade driving model of CarController: pedals, reverse, drag and top speed along the
// heading, a bicycle-model yaw, sideways grip, then one move and slide; impacts and hard
// brakes are judged from its outcome.

#include <algorithm>
#include <cmath>

#include "engine/physics/kinematic_body.h"
#include "engine/scene/node.h"
#include "src/core/tunables.h"
#include "src/vehicle/car_controller.h"
#include "src/vehicle/car_hit_target.h"

namespace korvane {

namespace {
constexpr double TIME_EPS_S = 1e-9;

double move_toward(double from, double to, double step) {
    if (std::abs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

int sign_of(double x) { return (x > 0.0) - (x < 0.0); }

// An input value clamped to its range; a value that is not a number counts as released
// (left through, it would walk the smoothed brake and steer off their ranges for good).
double input_value(double x, double lo, double hi) { return std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0; }

glm::dvec3 right_of(const glm::dvec3& d) { return {-d.z, 0.0, d.x}; }
} // namespace

void CarController::drive_(const CarInput& in, double dt) {
    // 1. Split the horizontal velocity along the heading and its right.
    const glm::dvec3 f(heading());
    const glm::dvec3 r = right_of(f);
    const glm::dvec3 hv(velocity_.x, 0.0, velocity_.z);
    double v = glm::dot(hv, f);
    const double s = glm::dot(hv, r);

    // 2. Top speed.
    const double vmax = Tunables::CAR_MAX_SPEED_MPS;
    const double scale = std::isfinite(speed_limit_scale) ? speed_limit_scale : 1.0;
    const double vtop = vmax * std::clamp(scale, 0.05, 1.0);
    const double t = input_value(in.throttle, 0.0, 1.0);

    // 3. Smoothed brake.
    brake_smooth_ = move_toward(brake_smooth_, input_value(in.brake, 0.0, 1.0), BRAKE_RAMP_PER_S * dt);
    const double b = brake_smooth_;
    double a_brake = 0.0;

    // 4. Throttle.
    if (t > 0.0) {
        if (v < -0.5) {
            v = std::min(0.0, v + Tunables::CAR_BRAKE_MPS2 * t * dt);
        } else {
            const double taper = std::clamp((vtop - v) / (0.3 * vtop), 0.0, 1.0);
            v += Tunables::CAR_ACCEL_MPS2 * t * taper * dt;
        }
    }

    // 5. Brake, and reverse from a standstill.
    if (b > 0.0) {
        if (v > 0.3) {
            a_brake = Tunables::CAR_BRAKE_MPS2 * b;
            v = std::max(0.0, v - a_brake * dt);
            reverse_timer_ = 0.0;
        } else if (t < 0.1) {
            reverse_timer_ += dt;
            if (reverse_timer_ + TIME_EPS_S >= REVERSE_DELAY_S) {
                v = std::max(-Tunables::CAR_REVERSE_MAX_MPS, v - Tunables::CAR_ACCEL_MPS2 * 0.6 * b * dt);
            } else if (v > 0.0) {
                v = 0.0;
            }
        }
    } else {
        reverse_timer_ = 0.0;
    }

    // 6. Drag.
    double d = AERO_DRAG * v * v;
    if (t == 0.0 && b == 0.0) d += COAST_DECEL_MPS2;
    if (in.handbrake) d += HANDBRAKE_DECEL_MPS2;
    if (std::abs(v) <= d * dt) {
        if (t == 0.0) v = 0.0;
    } else {
        v = move_toward(v, 0.0, d * dt);
    }

    // 7. Speed limits; above a lowered top speed, ease down to it.
    v = std::clamp(v, -Tunables::CAR_REVERSE_MAX_MPS, vmax);
    if (v > vtop) v = std::max(vtop, v - JAM_EASE_MPS2 * dt);

    // 8. Hard brakes.
    track_hard_brake_(a_brake, v, dt);

    // 9. Smoothed steer: outward at the ramp rate, back or across at the return rate.
    const double want = input_value(in.steer, -1.0, 1.0);
    const bool returning = std::abs(want) < std::abs(steer_smooth_) || sign_of(want) != sign_of(steer_smooth_);
    steer_smooth_ = move_toward(steer_smooth_, want, (returning ? STEER_RETURN_PER_S : STEER_RAMP_PER_S) * dt);

    // 10-11. Steering lock and yaw rate (bicycle model).
    const double k_speed = std::clamp(std::abs(v) / vmax, 0.0, 1.0);
    const double lock = Tunables::CAR_STEER_LOCK_STANDSTILL_RAD +
                        (Tunables::CAR_STEER_LOCK_MAX_SPEED_RAD - Tunables::CAR_STEER_LOCK_STANDSTILL_RAD) * k_speed;
    double omega = v * std::tan(lock * steer_smooth_) / WHEELBASE_M;
    if (in.handbrake) {
        omega *= HANDBRAKE_YAW_GAIN;
    } else {
        const double cap = LATERAL_ACCEL_MPS2 / std::max(std::abs(v), 3.0);
        omega = std::clamp(omega, -cap, cap);
    }

    // 12. Keep the world velocity; turn the body (positive omega turns right).
    const glm::dvec3 w = f * v + r * s;
    PoseSnapshot pose = pose_();
    pose.rotation = glm::angleAxis(float(-omega * dt), glm::vec3(0.f, 1.f, 0.f)) * pose.rotation;
    set_pose_(pose);

    // 13-15. Grip: the sideways part decays; what it loses turns forward, minus a scrub.
    const glm::dvec3 f2(flat_heading_of(pose.rotation));
    const glm::dvec3 r2 = right_of(f2);
    const double v1 = glm::dot(w, f2);
    const double s1 = glm::dot(w, r2);
    const double total = glm::length(w);
    const double grip = GRIP_RATE * (in.handbrake ? Tunables::CAR_HANDBRAKE_GRIP : 1.0);
    const double s2 = s1 * std::exp(-grip * dt);
    double v2 = std::sqrt(std::max(0.0, total * total - s2 * s2));
    if (v1 < 0.0) v2 = -v2;
    if (v2 != 0.0) v2 -= sign_of(v2) * (std::abs(s1) - std::abs(s2)) * SLIP_SCRUB;

    // 16. Only the easing of step 7 may leave the car above a lowered top speed.
    v2 = std::clamp(v2, -Tunables::CAR_REVERSE_MAX_MPS, std::min(vmax, std::max(vtop, v)));

    // 17-19. Move with gravity, pressed to the road while on a floor.
    const glm::dvec3 h = f2 * v2 + r2 * s2;
    const double speed_before = glm::length(h);
    const double vy = on_floor_ ? -0.5 : velocity_.y - Tunables::GRAVITY_MPS2 * dt;
    move_(glm::dvec3(h.x, vy, h.z), dt);

    // 20. Impacts, and a push back from a wall after a hard contact.
    const double loss = speed_before - glm::length(glm::dvec2(velocity_.x, velocity_.z));
    const auto& contacts = body_->contacts();
    if (!contacts.empty()) {
        handle_contacts_(loss, speed_before);
        if (loss > 4.0) {
            for (const kv::SlideContact& c : contacts) {
                if (std::abs(c.normal.y) >= 0.5f) continue;
                glm::dvec3 n(c.normal.x, 0.0, c.normal.z);
                if (glm::length(n) > 0.0) velocity_ += glm::normalize(n) * loss * IMPACT_BOUNCE;
                break;
            }
        }
    }

    // 21. Public speeds.
    const glm::dvec3 hv2(velocity_.x, 0.0, velocity_.z);
    forward_speed = glm::dot(hv2, f2);
    speed = glm::length(hv2);
}

void CarController::track_hard_brake_(double a_brake, double v, double dt) {
    if (a_brake > Tunables::HARD_BRAKE_MPS2 && v + a_brake * dt > HARD_BRAKE_MIN_SPEED_MPS) {
        hard_brake_timer_ += dt;
        if (hard_brake_timer_ + TIME_EPS_S >= HARD_BRAKE_SUSTAIN_S && hard_brake_cooldown_ == 0.0) {
            hard_brake_cooldown_ = HARD_BRAKE_COOLDOWN_S;
            link_->report_hard_brake();
        }
    } else {
        hard_brake_timer_ = 0.0;
    }
}

void CarController::handle_contacts_(double loss, double speed_before) {
    // Only moving bodies are asked: their user pointer is their node (see car_hit_target.h).
    const std::vector<kv::SlideContact> contacts = body_->contacts();
    for (const kv::SlideContact& c : contacts) {
        if (c.collider.kind != kv::ColliderKind::KINEMATIC || c.collider.user == nullptr) continue;
        auto* node = static_cast<kv::Node*>(c.collider.user);
        if (auto* target = dynamic_cast<CarHitTarget*>(node)) target->on_hit(this, speed_before);
    }
    if (loss >= IMPACT_MIN_LOSS_MPS && impact_cooldown_ == 0.0) {
        impact_cooldown_ = IMPACT_COOLDOWN_S;
        hard_brake_timer_ = 0.0;
        link_->report_impact(loss);
    }
}

} // namespace korvane
