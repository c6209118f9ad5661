/*
 * Places a camera once per physics step, either chasing the target or circling it for the
 * showcase. A chase step reads the target, eases the followed position, yaw, arm, look offset and
 * field of view toward their goals, and hands a camera point and a look point to place_camera. The
 * orbit step ends there too, and both shorten their arm through free_arm. Snapping runs the same
 * chase step with smoothing switched off. The target is a raw pointer paired with a lifetime
 * token, so it is read through target(), not through target_ directly.
 */
#include "src/vehicle/camera_rig.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/physics_world.h"
#include "engine/render/camera_3d.h"
#include "src/core/game_state.h"
#include "src/core/tunables.h"
#include "src/vehicle/chase_target.h"

namespace korvane {

namespace {

constexpr double PI = glm::pi<double>();

// Share of the remaining gap to close in dt seconds. The exponential makes two half steps equal
// one whole step, so the motion does not depend on the step rate; rate 14 at 1/60 s closes about
// 21 percent.
double smoothing(double rate, double dt) { return 1.0 - std::exp(-rate * dt); }

// Brings an angle into the range from -pi up to, but not including, pi: 3.5 becomes about -2.78.
// fmod keeps the sign of its input, hence the extra turn for negative results.
double wrap_angle(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0.0) a += 2.0 * PI;
    return a - PI;
}

} // namespace

CameraRig::CameraRig(std::string name)
    : kv::Node3D(std::move(name)), arm_(Tunables::CAMERA_DISTANCE_M), fov_(Tunables::CAMERA_FOV_REST_DEG) {
    set_physics_priority(PHYSICS_PRIORITY);
    set_physics_process(true);
}

CameraRig::~CameraRig() = default;

// Once the token has expired, target_ may dangle and must not be dereferenced. A default weak_ptr
// counts as expired, so an unset target is null as well.
kv::Node3D* CameraRig::target() const { return target_life_.expired() ? nullptr : target_; }

void CameraRig::find_or_make_camera() {
    camera_ = find_child_as<kv::Camera3D>("Camera");
    if (!camera_) camera_ = add_new_child<kv::Camera3D>("Camera");
}

void CameraRig::_enter_tree() {
    set_physics_priority(PHYSICS_PRIORITY);
    find_or_make_camera();
    camera_->near_m = float(NEAR_M);
    camera_->far_m = float(FAR_M);
    camera_->fov_deg = float(Tunables::CAMERA_FOV_REST_DEG);
    camera_->picture_period_s = showcase_ ? MENU_PICTURE_PERIOD_S : 0.0;
    // Seeding again on each entry makes the shake sequence repeat.
    shake_rng_.seed(SHAKE_SEED);
    if (!target() && !target_path.empty()) {
        if (auto* node = dynamic_cast<kv::Node3D*>(get_node(target_path))) {
            target_ = node;
            target_life_ = node->lifetime().token();
        }
    }
    if (GameState* state = GameState::instance(); state && !collision_link_.connected())
        collision_link_ = state->collision.connect(lifetime(), [this](double s, bool heavy) { shake(s, heavy); });
    if (target()) snap_to_target();
    camera_->current = true;
}

void CameraRig::set_target(kv::Node3D* node) {
    target_ = node;
    target_life_ = node ? node->lifetime().token() : std::weak_ptr<void>();
    snap_to_target();
}

void CameraRig::set_showcase(bool on) {
    // Setting the same value again must not restart the orbit.
    if (on == showcase_) return;
    showcase_ = on;
    if (camera_) camera_->picture_period_s = on ? MENU_PICTURE_PERIOD_S : 0.0;
    if (on) {
        orbit_angle_ = glm::radians(MENU_ORBIT_START_DEG);
        if (target() && camera_ && is_inside_tree()) orbit_step(0.0);
    } else {
        snap_to_target();
    }
}

void CameraRig::snap_to_target() {
    if (!target() || !is_inside_tree()) return;
    if (showcase_) {
        if (camera_) orbit_step(0.0);
        return;
    }
    yaw_ = target_yaw();
    followed_ = glm::dvec3(target()->global_position());
    arm_ = Tunables::CAMERA_DISTANCE_M;
    fov_ = Tunables::CAMERA_FOV_REST_DEG;
    look_offset_ = 0.0;
    snapped_ = true;
    if (camera_) chase_step(0.0, true);
}

void CameraRig::shake(double strength, bool heavy) {
    double amplitude = Tunables::CAMERA_SHAKE_MAX_M;
    // A light hit scales with the speed lost, from a quarter to the full amplitude; a heavy one
    // takes the full amplitude whatever its strength.
    if (!heavy) amplitude *= std::clamp(strength / Tunables::HEAVY_IMPACT_MPS, 0.25, 1.0);
    double remaining = shake_amplitude_ * (shake_left_ / Tunables::CAMERA_SHAKE_DECAY_S);
    // Taking the larger keeps a light bump from cancelling a strong shake still running; the timer
    // restarts either way.
    shake_amplitude_ = std::max(remaining, amplitude);
    shake_left_ = Tunables::CAMERA_SHAKE_DECAY_S;
}

double CameraRig::shake_amplitude_m() const {
    if (shake_left_ <= 0.0) return 0.0;
    // Squared fade: with half the time left, a quarter of the amplitude remains.
    double f = shake_left_ / Tunables::CAMERA_SHAKE_DECAY_S;
    return shake_amplitude_ * f * f;
}

void CameraRig::_physics_process(double delta) {
    if (!enabled || !target() || !camera_) return;
    if (showcase_) {
        orbit_step(delta);
        return;
    }
    if (!snapped_) snap_to_target();
    chase_step(delta, false);
}

CameraRig::TargetState CameraRig::read_target() const {
    TargetState t;
    kv::Node3D* node = target();
    t.position = glm::dvec3(node->global_position());
    if (auto* ct = dynamic_cast<const ChaseTarget*>(node)) {
        t.speed = ct->chase_speed();
        t.steer = std::clamp(ct->chase_steer(), -1.0, 1.0);
        if (!std::isfinite(t.speed)) t.speed = 0.0;
        // std::clamp passes NaN through, so this check is still needed after it; an infinite steer
        // has already become 1 or -1.
        if (!std::isfinite(t.steer)) t.steer = 0.0;
    }
    return t;
}

double CameraRig::target_yaw() const {
    kv::Node3D* node = target();
    glm::dvec3 h(node->forward());
    if (auto* ct = dynamic_cast<const ChaseTarget*>(node))
        if (auto given = ct->chase_heading()) h = glm::dvec3(*given);
    h.y = 0.0;
    double len2 = h.x * h.x + h.z * h.z;
    // The negated comparison also catches NaN, which would otherwise enter the smoothed yaw and
    // stay there.
    if (!(len2 >= 0.0001)) return yaw_;
    h /= std::sqrt(len2);
    return std::atan2(-h.x, -h.z);
}

// Casts a ray from start to wanted and applies the hit's share of it to full, which need not be
// the ray's own length. With full 8, a hit halfway gives 8 * 0.5 - 0.6 = 3.4; one at a quarter
// gives 1.4, raised to the minimum of 2.5.
double CameraRig::free_arm(const glm::dvec3& start, const glm::dvec3& wanted, double full) const {
    if (!is_inside_tree() || !physics_) return full;
    auto hit = physics_->intersect_ray(glm::vec3(start), glm::vec3(wanted), ARM_RAY_MASK);
    if (!hit) return full;
    double span = std::max(glm::length(wanted - start), 0.001);
    double f = std::clamp(glm::length(glm::dvec3(hit->position) - start) / span, 0.0, 1.0);
    return std::max(MIN_ARM_M, full * f - CAMERA_MARGIN_M);
}

void CameraRig::chase_step(double dt, bool immediate) {
    const TargetState t = read_target();
    const double goal_yaw = target_yaw();

    if (!immediate) {
        glm::dvec2 gap(t.position.x - followed_.x, t.position.z - followed_.z);
        // A ground gap this large is treated as a jump, since easing across it would sweep the
        // camera over the map. A change of height alone does not trigger it.
        if (glm::length(gap) > JUMP_RESET_M) {
            yaw_ = goal_yaw;
            followed_ = t.position;
            arm_ = Tunables::CAMERA_DISTANCE_M;
        }
    }

    const double kp = immediate ? 1.0 : smoothing(POSITION_RATE, dt);
    const double kh = immediate ? 1.0 : smoothing(HEIGHT_RATE, dt);
    const double ky = immediate ? 1.0 : smoothing(YAW_RATE, dt);
    followed_.x += (t.position.x - followed_.x) * kp;
    followed_.z += (t.position.z - followed_.z) * kp;
    followed_.y += (t.position.y - followed_.y) * kh;
    // Wrapping the difference turns the short way round: from 3.0 to -3.0 the goal is +0.28 rad
    // away, not -6.
    yaw_ = wrap_angle(yaw_ + wrap_angle(goal_yaw - yaw_) * ky);

    const glm::dvec3 back(std::sin(yaw_), 0.0, std::cos(yaw_));
    const glm::dvec3 forward = -back;
    const glm::dvec3 right(-forward.z, 0.0, forward.x);
    const glm::dvec3 up(0.0, 1.0, 0.0);

    const glm::dvec3 anchor = followed_ + up * ANCHOR_HEIGHT_M;
    const glm::dvec3 wanted = followed_ + back * Tunables::CAMERA_DISTANCE_M + up * Tunables::CAMERA_HEIGHT_M;
    const double free = free_arm(anchor, wanted, Tunables::CAMERA_DISTANCE_M);
    // Shrinking is much faster than growing: at 1/60 s a step closes about 21 percent of the gap
    // inward but only 4 percent outward, so the arm does not pump in and out between obstacles.
    if (immediate)
        arm_ = free;
    else
        arm_ += (free - arm_) * smoothing(free < arm_ ? ARM_SHRINK_RATE : ARM_GROW_RATE, dt);

    const double height =
        Tunables::CAMERA_HEIGHT_M * std::clamp(arm_ / Tunables::CAMERA_DISTANCE_M, MIN_HEIGHT_SHARE, 1.0);
    glm::dvec3 point = followed_ + back * arm_ + up * height;

    if (shake_left_ > 0.0) {
        const double amplitude = shake_amplitude_m();
        glm::dvec3 jitter;
        for (int i = 0; i < 3; ++i)
            jitter[i] = shake_rng_.randf_range(-1.0, 1.0);
        point += jitter * amplitude;
        shake_left_ = std::max(0.0, shake_left_ - dt);
    }

    // Full steering at 4 m/s gives half the swing, and a standing car gives none. A negative speed
    // counts as 0.
    const double look_goal = t.steer * std::clamp(t.speed / FULL_LOOK_SPEED_MPS, 0.0, 1.0);
    look_offset_ += (look_goal - look_offset_) * (immediate ? 1.0 : smoothing(LOOK_RATE, dt));
    const glm::dvec3 look =
        followed_ + forward * LOOK_AHEAD_M + right * (look_offset_ * LOOK_SIDE_M) + up * LOOK_HEIGHT_M;

    // The top of the view tilts toward the side the look point swings to.
    place_camera(point, look, -ROLL_PER_OFFSET_RAD * look_offset_);

    const double ratio = std::clamp(t.speed / Tunables::CAR_MAX_SPEED_MPS, 0.0, 1.0);
    // ratio * (2 - ratio) rises quickly and levels off: half the top speed already gives 0.75 of
    // the widening.
    const double fov_goal = Tunables::CAMERA_FOV_REST_DEG +
                            (Tunables::CAMERA_FOV_MAX_DEG - Tunables::CAMERA_FOV_REST_DEG) * ratio * (2.0 - ratio);
    fov_ = immediate ? fov_goal : fov_ + (fov_goal - fov_) * smoothing(FOV_RATE, dt);
    camera_->fov_deg = float(fov_);
}

// The angle is measured from the target's own heading, so the orbit turns with it. A dt of 0
// places the camera without advancing.
void CameraRig::orbit_step(double dt) {
    orbit_angle_ = wrap_angle(orbit_angle_ + glm::radians(MENU_ORBIT_DEG_PER_S) * dt);

    const glm::dmat4 basis(target()->global_transform());
    glm::dvec3 heading = -glm::dvec3(basis[2]);
    heading.y = 0.0;
    const double len = glm::length(heading);
    heading = len > 1e-9 ? heading / len : glm::dvec3(0.0, 0.0, -1.0);

    const double c = std::cos(orbit_angle_), s = std::sin(orbit_angle_);
    // Turned counterclockwise seen from above (about +y).
    const glm::dvec3 offset =
        glm::dvec3(heading.x * c + heading.z * s, 0.0, -heading.x * s + heading.z * c) * MENU_ORBIT_RADIUS_M;

    const glm::dvec3 base(target()->global_position());
    const glm::dvec3 look = base + glm::dvec3(0.0, MENU_ORBIT_LOOK_HEIGHT_M, 0.0);
    const glm::dvec3 wanted = base + offset + glm::dvec3(0.0, MENU_ORBIT_HEIGHT_M, 0.0);
    const double full = glm::length(wanted - look);
    const double arm = free_arm(look, wanted, full);
    const glm::dvec3 point = full > 1e-9 ? look + (wanted - look) * (arm / full) : wanted;

    camera_->fov_deg = float(MENU_ORBIT_FOV_DEG);
    const double aspect = double(view_size_.x) / double(std::max(view_size_.y, 1));
    const double distance = glm::length(look - point);
    // Half the view's width at the car's distance: about 7.7 m at 1280 x 720 and 9.29 m. Aiming
    // half of that, 3.85 m, to the left of the car puts it midway between the centre and the right
    // edge.
    const double half_width = std::tan(glm::radians(MENU_ORBIT_FOV_DEG) / 2.0) * aspect * distance;
    glm::dvec3 right = glm::cross(look - point, glm::dvec3(0.0, 1.0, 0.0));
    const double rlen = glm::length(right);
    right = rlen > 1e-9 ? right / rlen : glm::dvec3(0.0);
    place_camera(point, look - right * (half_width * MENU_ORBIT_CAR_NDC_X), 0.0);
}

void CameraRig::place_camera(const glm::dvec3& at, const glm::dvec3& look, double roll_rad) {
    // The order matters: this sets the position and clears the old rotation, look_at then aims
    // from there, and the roll comes last, about the camera's own view axis, so it moves neither
    // the position nor the aim.
    camera_->set_global_transform(glm::translate(glm::mat4(1.f), glm::vec3(at)));
    camera_->look_at(glm::vec3(look));
    if (roll_rad != 0.0)
        camera_->set_transform(glm::rotate(camera_->transform(), float(roll_rad), glm::vec3(0.f, 0.f, 1.f)));
}

} // namespace korvane
