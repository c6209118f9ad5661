/*
 * Moves a box through the world by repeated sweeps and keeps its collider in step with it. The
 * setters store a value and then run sync_, which copies pose, size, layer, mask and user pointer
 * into the collision record, so the body's own fields are the master copy. move_and_slide syncs,
 * lets recover_ push the box out of overlaps, sweeps, turns the leftover motion along whatever was
 * hit and repeats, then stores the new pose and syncs again. Body and world may be destroyed in
 * either order, because the world clears world_ through forget_world_.
 */
#include "engine/physics/kinematic_body.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_space.h"

namespace kv {

namespace {

constexpr int RECOVER_PASSES = 4;
constexpr float MIN_HALF_EXTENT_M = 0.005f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 sane_half_extents(glm::vec3 h) {
    // One bad component replaces the whole size: (NaN, 1, 1) becomes (0.5, 0.5, 0.5). Zero and
    // negative extents are raised to the minimum below.
    if (!finite(h)) h = glm::vec3(0.5f);
    return glm::max(h, glm::vec3(MIN_HALF_EXTENT_M));
}

// The velocity along a floor: the horizontal part is kept and the height follows the slope.
glm::vec3 along_floor(glm::vec3 v, glm::vec3 n, glm::vec3 up) {
    // With v = (10, 0, 0) and a 30 degree rise, n = (-0.5, 0.866, 0), t is 5 / 0.866 = 5.77 and
    // the result (10, 5.77, 0) lies in the floor plane. The 0.05 bound keeps a nearly upright
    // plane from giving a huge climb.
    glm::vec3 h = v - up * glm::dot(v, up);
    float t = -glm::dot(h, n) / std::max(glm::dot(n, up), 0.05f);
    return h + up * t;
}

// Removes the part of v that goes into the plane of normal n.
glm::vec3 clip(glm::vec3 v, glm::vec3 n) {
    float into = glm::dot(v, n);
    return into < 0.f ? v - n * into : v;
}

} // namespace

KinematicBody::KinematicBody(PhysicsWorld& world, glm::vec3 half_extents, glm::vec3 box_center, std::uint32_t layer,
                             std::uint32_t mask, void* user)
    : world_(&world), half_extents_(sane_half_extents(half_extents)),
      box_center_(finite(box_center) ? box_center : glm::vec3(0.f)), layer_(layer), mask_(mask), user_(user) {
    auto rec = std::make_unique<ColliderRecord>();
    rec->ref.kind = ColliderKind::KINEMATIC;
    rec->ref.layer = layer_;
    rec->ref.user = user_;
    rec->mask = mask_;
    rec->shape_kind = ShapeKind::BOX;
    world.space_->set_box(*rec, half_extents_, std::max(safe_margin_m, 0.f));
    Pose p = pose_;
    p.position += box_center_;
    // The pointer is taken before the record is moved away; the move changes the owner, not the
    // address.
    record_ = rec.get();
    id_ = world.space_->add(std::move(rec), to_bt(p));
    world.attach_(this);
}

KinematicBody::~KinematicBody() {
    if (world_) {
        world_->space_->remove(id_);
        world_->detach_(this);
    }
}

void KinematicBody::forget_world_() {
    world_ = nullptr;
    record_ = nullptr;
}

void KinematicBody::sync_() {
    if (!world_) return;
    ColliderRecord* rec = record_;
    if (!rec) return;
    float margin = std::max(safe_margin_m, 0.f);
    // safe_margin_m is a public field with no setter, so a change to it is noticed here, at the
    // next sync.
    if (rec->size != half_extents_ || rec->cast_size != half_extents_ + glm::vec3(margin))
        world_->space_->set_box(*rec, half_extents_, margin);
    rec->ref.layer = layer_;
    rec->ref.user = user_;
    rec->mask = mask_;
    Pose p = pose_;
    p.position += glm::normalize(p.rotation) * box_center_;
    world_->space_->set_transform(*rec, to_bt(p));
}

void KinematicBody::set_pose(const Pose& pose) {
    // The length test is negated so that a NaN length is refused too. A refused pose leaves the
    // old one in place.
    if (!finite(pose.position) || !(glm::length(pose.rotation) > 1e-6f)) return;
    pose_.position = pose.position;
    pose_.rotation = glm::normalize(pose.rotation);
    sync_();
}

void KinematicBody::set_position(glm::vec3 position) { set_pose({position, pose_.rotation}); }

void KinematicBody::set_rotation(glm::quat rotation) { set_pose({pose_.position, rotation}); }

void KinematicBody::set_box(glm::vec3 half_extents, glm::vec3 box_center) {
    half_extents_ = sane_half_extents(half_extents);
    box_center_ = finite(box_center) ? box_center : glm::vec3(0.f);
    sync_();
}

void KinematicBody::set_layer(std::uint32_t layer) {
    layer_ = layer;
    sync_();
}

void KinematicBody::set_mask(std::uint32_t mask) {
    mask_ = mask;
    sync_();
}

void KinematicBody::set_user(void* user) {
    user_ = user;
    sync_();
}

void KinematicBody::recover_(glm::vec3& center) {
    ColliderRecord* rec = record_;
    glm::vec3 up = up_direction;
    BoxFilter filter{id_, mask_, motion_mode == MotionMode::FLOATING, up};
    float floor_cos = std::cos(std::clamp(floor_max_angle_rad, 0.f, 1.5f));
    float margin = std::max(safe_margin_m, 0.f);
    for (int pass = 0; pass < RECOVER_PASSES; ++pass) {
        // Overlaps of the grown box up to half the margin are tolerated, so a body resting at its
        // margin is not pushed again on every move.
        auto found = world_->space_->penetrations(*rec, center, filter, 0.5f * margin);
        if (found.empty()) return;
        // Only the deepest overlap is resolved in a pass, since that push may also free or worsen
        // the others; the next pass measures again from the new centre.
        const Penetration& deepest = *std::max_element(
            found.begin(), found.end(), [](const Penetration& a, const Penetration& b) { return a.depth < b.depth; });
        glm::vec3 dir = deepest.normal;
        float amount = deepest.depth;
        float n_up = glm::dot(dir, up);
        if (motion_mode == MotionMode::GROUNDED && n_up >= floor_cos) {
            // Out of a floor straight up, so a floor never pushes the body sideways.
            amount = amount / std::max(n_up, 0.25f);
            dir = up;
        }
        center += dir * amount;
    }
}

glm::vec3 KinematicBody::move_and_slide(glm::vec3 velocity, float delta) {
    contacts_.clear();
    // Saved before the flags are cleared; wall sliding and the floor snap both depend on the
    // previous move's result.
    bool was_on_floor = on_floor_;
    on_floor_ = on_wall_ = on_ceiling_ = false;
    if (!finite(velocity)) velocity = glm::vec3(0.f);
    if (!std::isfinite(delta) || delta <= 0.f) return velocity;
    if (!world_) {
        pose_.position += velocity * delta;
        return velocity;
    }
    ColliderRecord* rec = record_;
    if (!rec) return velocity;
    sync_();

    glm::vec3 up = glm::length(up_direction) > 1e-6f ? glm::normalize(up_direction) : glm::vec3(0, 1, 0);
    bool grounded = motion_mode == MotionMode::GROUNDED;
    float floor_cos = std::cos(std::clamp(floor_max_angle_rad, 0.f, 1.5f));
    BoxFilter filter{id_, mask_, !grounded, up};
    glm::quat rot = glm::normalize(pose_.rotation);
    glm::vec3 center = pose_.position + rot * box_center_;
    float vertical_in = glm::dot(velocity, up);

    if (mask_ != 0) recover_(center);

    glm::vec3 vel = velocity;
    glm::vec3 motion = velocity * delta;
    std::vector<glm::vec3> planes;
    // At least one sweep is made even if max_slides is zero or negative. Motion still left after
    // the last slide is dropped, while the velocity is returned.
    int slides = std::max(1, max_slides);
    for (int i = 0; i < slides && glm::dot(motion, motion) > 1e-12f; ++i) {
        std::optional<SweepHit> hit;
        if (mask_ != 0) hit = world_->space_->sweep_box(*rec, center, motion, filter);
        if (!hit) {
            center += motion;
            motion = glm::vec3(0.f);
            break;
        }
        center += motion * hit->fraction;
        glm::vec3 n = hit->normal;
        float n_up = glm::dot(n, up);
        SlideContact c;
        c.position = hit->point;
        c.normal = n;
        c.collider = hit->collider;
        // A FLOATING body gets neither flag, so its contacts all take the wall branch below.
        c.is_floor = grounded && n_up >= floor_cos;
        c.is_ceiling = grounded && -n_up >= floor_cos;
        contacts_.push_back(c);

        glm::vec3 rest = motion * (1.f - hit->fraction);
        glm::vec3 plane = n;
        if (c.is_floor) {
            on_floor_ = true;
            floor_normal_ = n;
            rest = along_floor(rest, n, up);
            // A velocity already leaving the floor, as in a jump, is kept as it is.
            if (glm::dot(vel, n) < 0.f) vel = along_floor(vel, n, up);
        } else {
            if (c.is_ceiling) {
                on_ceiling_ = true;
            } else {
                on_wall_ = true;
                // A body on a floor slides along walls horizontally: a steep slope neither
                // lifts it nor presses it down.
                if (grounded && (on_floor_ || was_on_floor)) {
                    glm::vec3 flat = n - up * n_up;
                    // When the normal is almost vertical its level part is too short to give a
                    // reliable direction, so the true normal stays in use.
                    if (glm::length(flat) > 0.05f) plane = glm::normalize(flat);
                }
            }
            rest = clip(rest, plane);
            vel = clip(vel, plane);
        }
        // Between two planes the motion follows their crease.
        for (const glm::vec3& p : planes) {
            // An earlier plane matters only if the new motion or velocity runs back into it. For
            // walls facing +x and +z the crease is vertical, so the level motion stops in the
            // corner. Nearly parallel planes have no usable crease and are skipped.
            if (glm::dot(rest, p) >= -1e-6f && glm::dot(vel, p) >= -1e-6f) continue;
            glm::vec3 crease = glm::cross(p, plane);
            float len = glm::length(crease);
            if (len < 1e-3f) continue;
            crease /= len;
            rest = crease * glm::dot(rest, crease);
            vel = crease * glm::dot(vel, crease);
        }
        planes.push_back(plane);
        motion = rest;
    }

    // The snap looks at the vertical speed passed in, not the one left after the slides, so a body
    // told to rise is not pulled back to the floor.
    if (grounded && !on_floor_ && was_on_floor && vertical_in <= 0.f && floor_snap_length_m > 0.f && mask_ != 0) {
        auto hit = world_->space_->sweep_box(*rec, center, -up * floor_snap_length_m, filter);
        if (hit && glm::dot(hit->normal, up) >= floor_cos) {
            center += -up * (floor_snap_length_m * hit->fraction);
            on_floor_ = true;
            floor_normal_ = hit->normal;
            vel = along_floor(vel, hit->normal, up);
            SlideContact c;
            c.position = hit->point;
            c.normal = hit->normal;
            c.collider = hit->collider;
            c.is_floor = true;
            contacts_.push_back(c);
        }
    }

    pose_.position = center - rot * box_center_;
    sync_();
    return vel;
}

} // namespace kv
