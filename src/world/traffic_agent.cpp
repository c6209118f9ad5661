/*
 * Drives one traffic vehicle along a list of route points. Each physics step finds its place on
 * the current segment, steers toward a point ahead, takes the lowest of several speed caps, moves
 * the body and then sets height and pitch from the route. The rays' last result, the timers and
 * the ghost state carry over between steps and decide when it waits, passes through other traffic
 * or is put back on its route. setup() must come first: set_vehicle(), respawn() and the step do
 * nothing before it. park() and respawn() let one agent be used again, and without a physics world
 * it moves freely and sees no obstacles.
 */
#include "src/world/traffic_agent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"
#include "src/world/traffic_far_mesh.h"

namespace korvane {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Pitch is applied before yaw, so it tilts about the vehicle's own side axis. A positive pitch
// raises the nose, which points along -z.
glm::quat orientation_of(double yaw, double pitch) {
    return glm::angleAxis(static_cast<float>(yaw), glm::vec3(0, 1, 0)) *
           glm::angleAxis(static_cast<float>(pitch), glm::vec3(1, 0, 0));
}
constexpr double MIN_SEGMENT_M = 0.001;
constexpr double MIN_DT_S = 0.0001;
constexpr double RAY_BACK_M = 0.25;

// Atomic, so agents made on different threads still get distinct serials.
std::atomic<std::uint64_t> next_serial{0};
std::atomic<bool> wheels_animated{true};

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

// Heading of a ground direction: 0 looks along -z, growing counterclockwise from above.
double heading_of(glm::vec2 d) { return std::atan2(-d.x, -d.y); }

// The inverse of heading_of: yaw 0 gives (0, -1), and a quarter turn gives (-1, 0), along -x.
glm::vec2 forward_of(double yaw) { return {-std::sin(yaw), -std::cos(yaw)}; }

bool tint_equal(const glm::vec4& a, const glm::vec4& b) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 1e-5f) return false;
    return true;
}

} // namespace

TrafficAgent::TrafficAgent(std::string name) : kv::Node3D(std::move(name)), serial_(next_serial++) {}

TrafficAgent::~TrafficAgent() = default;

void TrafficAgent::set_wheels_animated(bool animated) { wheels_animated = animated; }

// --- route helpers ---

int TrafficAgent::next_index(int i) const {
    // With 4 points, index 3 leads to 0 on a closed route and stays at 3 on an open one.
    const int n = point_count();
    if (n == 0) return 0;
    if (open_route) return std::min(i + 1, n - 1);
    return (i + 1) % n;
}

// An open route of 5 points has segments 0 to 3, so segment 3 is the last: 3 + 2 >= 5.
bool TrafficAgent::on_last_segment() const { return open_route && segment_ + 2 >= point_count(); }

// Needs a route with at least one point. t_along is not clamped: it is negative before the
// segment's start and larger than its length past the end, and callers rely on both.
TrafficAgent::SegmentFrame TrafficAgent::segment_frame(int index) const {
    SegmentFrame f;
    f.a = route_[index];
    f.b = route_[next_index(index)];
    const glm::vec2 d = flat(f.b - f.a);
    f.length = glm::length(d);
    // The floor keeps two coincident points from dividing by zero; the direction is then zero and
    // so is t_along.
    f.dir = d / static_cast<float>(std::max(f.length, MIN_SEGMENT_M));
    const glm::vec3 p = body_ ? body_->position() : position_;
    f.t_along = glm::dot(flat(p - f.a), f.dir);
    return f;
}

// --- collision ---

std::uint32_t TrafficAgent::wanted_mask() const {
    // Traffic is left out while ghosting, and the static world is met on closed routes but not on
    // open ones.
    std::uint32_t mask = LAYER_PLAYER;
    if (ghost_t_ <= 0.0) mask |= LAYER_TRAFFIC;
    if (!open_route) mask |= LAYER_WORLD;
    return mask;
}

void TrafficAgent::apply_collision(std::uint32_t layer, std::uint32_t mask) {
    layer_ = layer;
    mask_ = mask;
    if (body_) {
        // This runs in every physics step, so the body is told only about real changes.
        if (body_->layer() != layer) body_->set_layer(layer);
        if (body_->mask() != mask) body_->set_mask(mask);
    }
}

std::uint32_t TrafficAgent::collision_mask() const { return mask_; }
std::uint32_t TrafficAgent::collision_layer() const { return layer_; }

// --- pose ---

glm::vec3 TrafficAgent::flat_forward() const {
    const glm::vec2 f = forward_of(yaw_);
    return {f.x, 0.f, f.y};
}

// Takes the heading from yaw_ and pitch_, so callers set those first. The node's transform is then
// rebuilt from the body, which holds the true position when there is one.
void TrafficAgent::set_pose(const glm::vec3& position) {
    position_ = position;
    // Position and rotation in one move of the body (one update of the collision tree).
    if (body_) body_->set_pose({position, orientation_of(yaw_, pitch_)});
    sync_orientation();
}

void TrafficAgent::sync_orientation() {
    const glm::quat q = orientation_of(yaw_, pitch_);
    // After set_pose() the body normally has this rotation already, and the comparison with the
    // normalised value avoids a second update.
    if (body_ && body_->pose().rotation != glm::normalize(q)) body_->set_rotation(q);
    const glm::vec3 p = body_ ? body_->position() : position_;
    set_global_transform(glm::translate(glm::mat4(1.f), p) * glm::mat4_cast(q));
}

void TrafficAgent::place_on_route(double start_t) {
    const int n = point_count();
    if (n == 0) return;
    if (n == 1) {
        set_pose(route_[0] + glm::vec3(0.f, ROAD_Y, 0.f));
        return;
    }
    const glm::vec3 a = route_[segment_];
    const glm::vec3 b = route_[next_index(segment_)];
    const float t = static_cast<float>(std::clamp(start_t, 0.0, 1.0));
    const glm::vec2 d = flat(b - a);
    const double run = glm::length(d);
    // Two coincident points give no direction, so the earlier heading is kept.
    if (run >= MIN_SEGMENT_M) yaw_ = heading_of(d);
    pitch_ = run < MIN_SEGMENT_M ? 0.0 : std::atan((b.y - a.y) / run);
    set_pose(glm::mix(a, b, t) + glm::vec3(0.f, ROAD_Y, 0.f));
}

// Puts the agent 1 m past the start of its current segment, level and at rest, facing along it.
// The 1 m comes from adding the unit direction once. The next step restores height and pitch from
// the route.
void TrafficAgent::snap_back() {
    const SegmentFrame f = segment_frame(segment_);
    const glm::vec3 p(f.a.x + f.dir.x, f.a.y + ROAD_Y, f.a.z + f.dir.y);
    if (f.length >= MIN_SEGMENT_M) yaw_ = heading_of(f.dir);
    pitch_ = 0.0;
    speed = 0.0;
    set_pose(p);
}

// --- operations ---

void TrafficAgent::setup(Kind new_kind, const std::string& model, glm::vec4 new_tint, std::vector<glm::vec3> new_route,
                         int start_index, double start_t, double new_speed) {
    kind = new_kind;
    model_name = model;
    tint = new_tint;
    cruise_speed = new_speed;
    route_ = std::move(new_route);
    const int n = point_count();
    // The double modulo also wraps negative indices: -1 on 5 points becomes 4, which an open route
    // then lowers to 3.
    segment_ = n > 0 ? ((start_index % n) + n) % n : 0;
    // An open route has no segment starting at its last point.
    if (open_route) segment_ = std::min(segment_, std::max(n - 2, 0));
    // Spreads the patience over 0 to 1.6 s by serial, so two agents blocking each other seldom
    // give way at the same moment. Serial 20 waits 0.3 s longer than the base.
    patience_ = PATIENCE_S + 0.1 * static_cast<double>(serial_ % 17);
    // The body starts on no layer and with a placeholder box. It has to exist before
    // build_vehicle(), which fits the box to the model.
    if (!body_ && physics_world_) {
        body_ = std::make_unique<kv::KinematicBody>(*physics_world_, glm::vec3(0.35f, 0.6f, 2.f),
                                                    glm::vec3(0.f, 0.65f, 0.f), 0, 0, static_cast<kv::Node*>(this));
        body_->motion_mode = kv::MotionMode::FLOATING;
    }
    apply_collision(LAYER_TRAFFIC, wanted_mask());
    build_vehicle();
    place_on_route(start_t);
    // Starts at 60 % of cruising speed, so a new agent does not stand in the way. real_speed
    // starts equal, or the stuck guard would see a standing agent.
    speed = 0.6 * cruise_speed;
    real_speed = speed;
    set_up_ = true;
    active_ = true;
    set_physics_process(true);
}

void TrafficAgent::set_vehicle(Kind new_kind, const std::string& model, glm::vec4 new_tint) {
    if (!set_up_) return;
    kind = new_kind;
    // The same model keeps its nodes and at most changes colour, which spares a rebuild.
    if (model == model_name) {
        if (!tint_equal(new_tint, tint)) {
            tint = new_tint;
            apply_tint();
        }
        return;
    }
    // The old model goes first, because build_vehicle() overwrites model_ and the wheel lists.
    free_vehicle();
    model_name = model;
    tint = new_tint;
    build_vehicle();
}

void TrafficAgent::respawn(std::vector<glm::vec3> new_route, int start_index, double start_t, double new_speed) {
    if (!set_up_) return;
    route_ = std::move(new_route);
    const int n = point_count();
    // An open route clamps where a closed one wraps: index 9 on 5 points gives segment 3 here and
    // 4 there.
    if (open_route)
        segment_ = std::clamp(start_index, 0, std::max(n - 2, 0));
    else
        segment_ = n > 0 ? ((start_index % n) + n) % n : 0;
    cruise_speed = new_speed;
    speed_scale = 1.0;
    // The ghost timer must be zero before unpark(), which derives the collision mask from it.
    pause_t_ = horn_t_ = blocked_t_ = ghost_t_ = stuck_t_ = 0.0;
    push_ = glm::vec3(0.f);
    yaw_rate_ = 0.0;
    // An even count makes the first step scan at once instead of trusting the cleared obstacle for
    // a step.
    ray_steps_ = 0;
    obstacle_m_ = std::numeric_limits<double>::infinity();
    obstacle_is_agent_ = false;
    place_on_route(start_t);
    speed = 0.6 * cruise_speed;
    real_speed = speed;
    // Comes last, so the agent becomes visible and solid only at its new place.
    unpark();
}

void TrafficAgent::park() {
    active_ = false;
    set_visible(false);
    // Without a layer, other agents' rays and bodies no longer meet a parked vehicle.
    apply_collision(0, 0);
    speed = 0.0;
    set_physics_process(false);
    set_process(false);
}

void TrafficAgent::unpark() {
    active_ = true;
    set_visible(true);
    apply_collision(LAYER_TRAFFIC, wanted_mask());
    set_physics_process(set_up_);
}

bool TrafficAgent::has_obstacle_ahead() const { return obstacle_m_ <= RAY_LENGTH_M; }

// Replaces the last route point with the given points, so these should begin where the old route
// ended. Points behind are dropped except one, which surface_under() needs for the stretch before
// a joint. With 6 points and segment 4, three are dropped, segment_ becomes 1 and the old end
// gives way to the new points.
void TrafficAgent::extend_route(const std::vector<glm::vec3>& points) {
    if (points.empty() || route_.empty()) return;
    const int drop = std::max(segment_ - 1, 0);
    route_.erase(route_.begin(), route_.begin() + drop);
    segment_ -= drop;
    route_.pop_back();
    route_.insert(route_.end(), points.begin(), points.end());
}

// Measures straight to the next point and then along the list to its end. It stops adding once the
// limit is reached, so the result can exceed the limit by part of a segment.
double TrafficAgent::route_remaining_m(double limit) const {
    const int n = point_count();
    if (n < 2) return 0.0;
    const glm::vec3 p = body_ ? body_->position() : position_;
    int i = next_index(segment_);
    double total = glm::length(flat(route_[i] - p));
    while (total < limit && i + 1 < n) {
        total += glm::length(flat(route_[i + 1] - route_[i]));
        ++i;
    }
    return total;
}

void TrafficAgent::on_hit(const kv::Node* by, double impact_speed) {
    pause_t_ = HIT_PAUSE_S;
    // The stop and the pause apply even when the other node is null or has no position; just the
    // push needs one.
    speed = 0.0;
    const auto* by3d = dynamic_cast<const kv::Node3D*>(by);
    if (!by3d) return;
    const glm::vec3 p = body_ ? body_->position() : position_;
    const glm::vec2 off = flat(p - by3d->global_position());
    const double len = glm::length(off);
    // Closer than 10 cm, the direction away from the other node means too little to push along.
    if (len <= 0.1) return;
    const double impact = std::isfinite(impact_speed) ? impact_speed : 0.0;
    // An impact of 10 gives a push of 2.5 m/s; below 2 it stays at 0.5 and above 16 at 4. An
    // impact speed that is not finite counts as 0.
    const double push = std::clamp(0.25 * impact, 0.5, 4.0);
    const glm::vec2 v = off / static_cast<float>(len) * static_cast<float>(push);
    push_ = glm::vec3(v.x, 0.f, v.y);
}

void TrafficAgent::react_to_horn(const glm::vec3& from) {
    const glm::vec3 p = body_ ? body_->position() : position_;
    if (glm::length(flat(p - from)) <= HORN_RANGE_M) horn_t_ = HORN_YIELD_S;
}

// --- the physics step ---

void TrafficAgent::_physics_process(double dt) {
    if (!set_up_ || !active_ || point_count() < 2) return;

    // 1. Timers and the mask.
    pause_t_ = std::max(0.0, pause_t_ - dt);
    horn_t_ = std::max(0.0, horn_t_ - dt);
    // Counted down before the mask is set, so traffic becomes solid again in the same step in
    // which ghosting ends.
    ghost_t_ = std::max(0.0, ghost_t_ - dt);
    apply_collision(LAYER_TRAFFIC, wanted_mask());

    // 2-3. Where on the current segment; advance at most one segment.
    SegmentFrame seg = segment_frame(segment_);
    // The switch comes earlier at speed: 2.5 m before the joint when standing, 5.5 m at 10 m/s and
    // 6 m at the most.
    const double arrival = std::clamp(2.0 + 0.35 * speed, 2.5, 6.0);
    if (seg.length - seg.t_along < arrival && !on_last_segment()) {
        segment_ = next_index(segment_);
        seg = segment_frame(segment_);
        // Having switched early, the agent may still lie before the new segment's start; counting
        // from 0 keeps the aim point on that segment.
        seg.t_along = std::max(seg.t_along, 0.0);
    }
    const bool last = on_last_segment();
    const double left = seg.length - seg.t_along;

    // 4. Steering toward the look-ahead point.
    const glm::vec3 pos = body_ ? body_->position() : position_;
    const double look = 5.0 + 0.7 * speed;
    // At 10 m/s the aim lies 12 m ahead, but no more than 2 m past the segment's end, so the agent
    // follows this segment until it switches.
    const float reach = static_cast<float>(std::min(seg.t_along + look, seg.length + 2.0));
    const glm::vec2 aim = flat(seg.a) + seg.dir * reach;
    const glm::vec2 to_aim = aim - flat(pos);
    const double wanted = glm::dot(to_aim, to_aim) > 1e-12f ? heading_of(to_aim) : yaw_;
    // Takes the shorter way round: from 3.0 to -3.0 rad the error is +0.28, not -6.
    const double error = std::remainder(wanted - yaw_, TWO_PI);
    // The turn rate grows with speed, from 0.7 rad/s below about 2.5 m/s to 2.4 rad/s above about
    // 8.6 m/s.
    const double max_turn = std::clamp(speed / 3.6, 0.7, 2.4) * dt;
    const double turn = std::clamp(error, -max_turn, max_turn);
    yaw_ = std::remainder(yaw_ + turn, TWO_PI);
    yaw_rate_ = turn / std::max(dt, MIN_DT_S);

    // 5. Target speed and its caps.
    double target = cruise_speed * speed_scale;
    if (!last) {
        // Looks at the segment after this one. A bend sharper than about 45 degrees (cosine under
        // 0.7) caps the speed at 5 within 14 m of the joint.
        const glm::vec2 next_d = flat(route_[next_index(next_index(segment_))] - seg.b);
        const float sq = glm::dot(next_d, next_d);
        if (sq > 0.01f && glm::dot(seg.dir, next_d / std::sqrt(sq)) < 0.7f && left < 14.0)
            target = std::min(target, 5.0);
    }
    if (std::abs(error) > 0.5) target = std::min(target, 4.5);
    // The speed from which the planned deceleration still stops in the distance left, v =
    // sqrt(2as), with the last metre held back. From 1 m before the end the target is 0.
    if (last) target = std::min(target, std::sqrt(2.0 * PLAN_DECEL_MPS2 * std::max(0.0, left - 1.0)));

    // 6-7. Obstacles (scanned every second step).
    if (ray_steps_ % 2 == 0) scan_obstacles();
    ++ray_steps_;
    bool blocked = false;
    if (std::isfinite(obstacle_m_)) {
        const double allowed = std::sqrt(2.0 * PLAN_DECEL_MPS2 * std::max(0.0, obstacle_m_ - STOP_GAP_M));
        // blocked means that the obstacle is the tightest cap so far. An obstacle far enough away
        // does not count as blocking.
        if (allowed < target) {
            target = allowed;
            blocked = true;
        }
    }

    // 8. Horn and hit.
    if (horn_t_ > 0.0) target = std::min(target, 1.0);
    // Applied after blocked is decided, so a pause does not hide an obstacle; the timers below
    // check paused themselves.
    if (pause_t_ > 0.0) target = 0.0;

    // 9. Speed toward the target.
    if (speed < target)
        speed = std::min(target, speed + ACCEL_MPS2 * dt);
    else
        speed = std::max(target, speed - BRAKE_MPS2 * dt);
    speed = std::max(speed, 0.0);

    // 10. Ghosting through an agent that has blocked us too long.
    const bool paused = pause_t_ > 0.0;
    // Time counts while the agent is nearly still behind something. Ghosting needs that something
    // to be traffic, so the agent never passes through the player this way.
    if (blocked && speed < 0.4 && !paused) {
        blocked_t_ += dt;
        if (blocked_t_ > patience_ && obstacle_is_agent_) {
            // The body's mask follows at the start of the next step, and later scans leave out
            // traffic as long as the timer runs.
            ghost_t_ = GHOST_S;
            blocked_t_ = 0.0;
        }
    } else {
        blocked_t_ = 0.0;
    }

    // 11. Stuck guard (never while held up by the player car). Standing still is judged by
    // the measured speed too: an agent pressing on against something its rays cannot see
    // (the static world) keeps its commanded speed but goes nowhere.
    const bool held_by_player = blocked && !obstacle_is_agent_;
    const bool standing = speed < 0.3 || real_speed < 0.3;
    // A pause, a horn or the player ahead is a good reason to stand, so these reset the timer
    // instead of counting toward a jump back.
    if (standing && !paused && horn_t_ <= 0.0 && !held_by_player) {
        stuck_t_ += dt;
        if (stuck_t_ > STUCK_S) {
            stuck_t_ = 0.0;
            snap_back();
        }
    } else {
        stuck_t_ = 0.0;
    }

    // 12. Move.
    const float push_len = glm::length(push_);
    // The push loses 6 m/s per second and ends at exactly zero, so a push of 2.5 lasts about 0.42
    // s. The exact zero lets the test below find a standing agent.
    if (push_len > 0.f) {
        const float reduced = std::max(0.f, push_len - static_cast<float>(6.0 * dt));
        push_ *= reduced / push_len;
    }
    const glm::vec3 start = body_ ? body_->position() : position_;
    const glm::vec3 velocity = flat_forward() * static_cast<float>(speed) + push_;
    glm::vec3 moved_to;
    if (body_) {
        // A standing agent does not move at all, so it is never shoved about by an agent
        // ghosting through it.
        if (velocity != glm::vec3(0.f)) body_->move_and_slide(velocity, static_cast<float>(dt));
        moved_to = body_->position();
    } else {
        moved_to = start + velocity * static_cast<float>(dt);
    }

    // 13. Measured speed.
    const double ground_speed = glm::length(flat(moved_to - start)) / std::max(dt, MIN_DT_S);
    // Smoothed per step, not per second. An agent moving at 10 that runs against a wall measures
    // 8.5 after one step and falls below 0.3 after 22.
    real_speed += 0.15 * (ground_speed - real_speed);

    // 14. Height and pitch from the route.
    position_ = moved_to;
    double height = 0.0, slope = 0.0;
    // Without a body this reads position_, which therefore has to hold the new place already.
    surface_under(height, slope);
    moved_to.y = static_cast<float>(height + ROAD_Y);
    const double wanted_pitch = std::atan(slope);
    // Eases toward the slope. The cap of 1 keeps a long step from overshooting it.
    const double new_pitch = pitch_ + (wanted_pitch - pitch_) * std::min(1.0, PITCH_RATE * dt);
    if (std::abs(new_pitch - pitch_) > 0.00001) pitch_ = new_pitch;
    set_pose(moved_to);

    // 15. Wheels.
    update_wheels(dt);
}

// Leaves the nearest obstacle's distance from the vehicle's front in obstacle_m_, or infinity when
// the rays meet nothing or there is no body in the world.
void TrafficAgent::scan_obstacles() {
    obstacle_m_ = std::numeric_limits<double>::infinity();
    obstacle_is_agent_ = false;
    if (!body_ || !body_->in_world() || !physics_world_) return;
    const glm::vec3 fwd = flat_forward();
    // The rays tilt with the pitch, so on a slope they run along the road instead of into it.
    const glm::vec3 dir =
        fwd * static_cast<float>(std::cos(pitch_)) + glm::vec3(0.f, static_cast<float>(std::sin(pitch_)), 0.f);
    const glm::vec3 right(std::cos(yaw_), 0.f, -std::sin(yaw_));
    // Each ray is cast from a little inside the vehicle's front (the body itself is excluded)
    // so that something touching the front is still seen; distances count from the front.
    const glm::vec3 base = body_->position() + dir * static_cast<float>(half_length_) + glm::vec3(0.f, 0.6f, 0.f);
    // For a very short vehicle the start is pulled back no further than its centre.
    const float back = static_cast<float>(std::min(RAY_BACK_M, half_length_));
    const std::uint32_t mask = LAYER_PLAYER | (ghost_t_ > 0.0 ? 0u : LAYER_TRAFFIC);
    exclude_.assign(1, body_->id());
    // One ray along the middle and one 0.8 m to each side, so something that overlaps just one
    // side is seen. The nearest hit wins.
    for (float side : {0.f, -0.8f, 0.8f}) {
        const glm::vec3 from = base + right * side;
        const glm::vec3 to = from + dir * static_cast<float>(RAY_LENGTH_M);
        const auto hit = physics_world_->intersect_ray(from - dir * back, to, mask, exclude_);
        if (!hit) continue;
        // The pull-back is taken off again. A hit 0.1 m inside the front is 0.15 m from the ray's
        // start, which gives -0.1 and counts as 0.
        const double d = std::max(0.0, double(glm::length(hit->position - from + dir * back)) - back);
        if (d < obstacle_m_) {
            obstacle_m_ = d;
            obstacle_is_agent_ = (hit->collider.layer & LAYER_TRAFFIC) != 0;
        }
    }
}

void TrafficAgent::surface_under(double& height, double& slope) const {
    const SegmentFrame f = segment_frame(segment_);
    if (f.length > MIN_SEGMENT_M && f.t_along >= 0.0) {
        // Past the end the height stays at the end point's, since the fraction is capped at 1.
        height = f.a.y + (f.b.y - f.a.y) * std::min(f.t_along / f.length, 1.0);
        slope = (f.b.y - f.a.y) / f.length;
        return;
    }
    const int n = point_count();
    // Segments switch some metres before the joint, so the agent can still be on the previous one.
    // Using that one's height and slope avoids a step in the road there.
    const bool has_prev = !open_route || segment_ > 0;
    if (has_prev) {
        // On a closed route segment 0 of 5 falls back on segment 4.
        const int prev = (segment_ - 1 + n) % n;
        const glm::vec3 pa = route_[prev];
        const glm::vec3 pb = f.a;
        const glm::vec2 d = flat(pb - pa);
        const double len = glm::length(d);
        if (len > MIN_SEGMENT_M) {
            const glm::vec3 p = body_ ? body_->position() : position_;
            const double u = std::clamp(glm::dot(flat(p - pa), d) / (len * len), 0.0, 1.0);
            height = pa.y + (pb.y - pa.y) * u;
            slope = (pb.y - pa.y) / len;
            return;
        }
    }
    // Before the first point of an open route, or after a previous segment of no length, the road
    // counts as level.
    height = f.a.y;
    slope = 0.0;
}

void TrafficAgent::update_wheels(double dt) {
    // Rolling toward -z turns a wheel the negative way about its x axis. The angle is then kept
    // within one turn, so it does not lose precision over a long drive.
    wheel_spin_ -= speed / WHEEL_RADIUS_M * dt;
    wheel_spin_ = std::fmod(wheel_spin_, TWO_PI);
    if (wheel_spin_ < 0.0) wheel_spin_ += TWO_PI;
    // The angle is tracked even while animation is off, so wheels continue from it when it is
    // switched on again.
    if (wheels_.empty() || !wheels_animated) return;
    // The front wheels follow the yaw rate; the highest rate of 2.4 rad/s gives about 0.29 rad.
    double steer = std::min(0.12 * std::abs(yaw_rate_), 0.5);
    if (yaw_rate_ < 0.0) steer = -steer;
    const glm::quat spin = glm::angleAxis(static_cast<float>(wheel_spin_), glm::vec3(1, 0, 0));
    // The spin is applied before the steering, so a steered wheel still rolls about its own axle.
    const glm::quat steered = glm::angleAxis(static_cast<float>(steer), glm::vec3(0, 1, 0)) * spin;
    for (kv::Node3D* w : wheels_) {
        const bool front = std::find(front_wheels_.begin(), front_wheels_.end(), w) != front_wheels_.end();
        const glm::vec3 at = w->position();
        // The transform is rebuilt from position and rotation alone, so a scale set on a wheel
        // node would be lost.
        w->set_transform(glm::translate(glm::mat4(1.f), at) * glm::mat4_cast(front ? steered : spin));
    }
}

// --- the vehicle model ---

void TrafficAgent::build_vehicle() {
    std::unique_ptr<kv::Node3D> instance = ModelLibrary::instantiate(model_name);
    instance->set_name("Model");
    ModelLibrary::share_materials(*instance);
    model_ = static_cast<kv::Node3D*>(add_child(std::move(instance)));
    apply_tint();

    glm::vec3 size = ModelLibrary::nominal_size(model_name);
    const kv::Aabb bounds = ModelLibrary::aabb_of(*model_);
    // Bounds no longer than 0.5 m are not believed, and the nominal size is used instead.
    if (bounds.valid && bounds.size().z > 0.5f) size = bounds.size();
    half_length_ = size.z * 0.5;
    // The box is at least 0.7 m wide and a fixed 1.2 m high, from 0.05 to 1.25 m above the origin.
    // half_length_ uses the same length, so the rays start near the box's front.
    if (body_)
        body_->set_box(glm::vec3(std::max(size.x, 0.7f) * 0.5f, 0.6f, size.z * 0.5f), glm::vec3(0.f, 0.65f, 0.f));

    wheels_.clear();
    front_wheels_.clear();
    for (const char* name : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "Wheel_F", "Wheel_R"}) {
        auto* wheel = dynamic_cast<kv::Node3D*>(model_->find_child(name, true));
        if (!wheel) continue;
        wheels_.push_back(wheel);
        // The prefix matches Wheel_FL, Wheel_FR and the single Wheel_F, so the front wheel of a
        // two-wheeler steers too.
        if (std::string_view(name).starts_with("Wheel_F")) front_wheels_.push_back(wheel);
    }
    add_far_model();
}

void TrafficAgent::add_far_model() {
    std::shared_ptr<kv::Mesh> far = TrafficFarMesh::of(model_name);
    // Without a far mesh or named wheels the parts stay visible at every distance.
    if (!far || wheels_.empty()) return;
    // The parts give way to the far mesh at one distance from the agent's origin.
    bool parts_cast = false;
    std::vector<kv::Node*> stack{model_};
    while (!stack.empty()) {
        kv::Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children())
            stack.push_back(c.get());
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(n);
        // Shadow-only meshes get no range, so the shadow does not change where the parts give way.
        if (!mi || mi->cast_shadow == kv::ShadowCasting::SHADOWS_ONLY) continue;
        parts_cast = parts_cast || mi->cast_shadow == kv::ShadowCasting::ON;
        mi->visibility_range_end_m = TrafficFarMesh::FAR_FROM_M;
        mi->visibility_range_end_margin_m = 0.f;
        mi->visibility_range_from = this;
    }
    // Added after the walk, which would otherwise have given this node the same end distance as
    // the parts.
    auto* node = model_->add_new_child<kv::MeshInstance3D>("FarModel", std::move(far));
    node->visibility_range_begin_m = TrafficFarMesh::FAR_FROM_M;
    node->visibility_range_from = this;
    // A model with a shadow proxy keeps it at every distance; without one the far mesh casts.
    node->cast_shadow = parts_cast ? kv::ShadowCasting::ON : kv::ShadowCasting::OFF;
    // build_vehicle() tinted the model before this node existed, so it needs its own tint here.
    ModelLibrary::tint_body(*node, tint);
}

void TrafficAgent::free_vehicle() {
    // The lists hold plain pointers into the model, so they are emptied before its nodes are
    // freed.
    wheels_.clear();
    front_wheels_.clear();
    if (model_) {
        remove_child(model_); // the returned owner frees it here
        model_ = nullptr;
    }
}

void TrafficAgent::apply_tint() {
    if (!model_) return;
    ModelLibrary::tint_body(*model_, tint);
    if (!ModelLibrary::is_fallback(model_)) return;
    // A fallback model's body gets a material named by its colour.
    if (auto* body = dynamic_cast<kv::MeshInstance3D*>(model_->find_child("Body", true)))
        body->material_override = ModelLibrary::material("fallback_body_" + ModelLibrary::hex6(tint), tint);
}

} // namespace korvane
