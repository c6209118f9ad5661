#pragma once
// A box-shaped body moved by the game, not by forces: move_and_slide sweeps the box along
// the wanted motion and slides it along what it meets.
//
// GROUNDED bodies (cars) sort contacts into floor, wall and ceiling by the angle of their
// normal to the up direction; along a floor the horizontal speed is kept and the height
// follows the slope, and a body that was on a floor and is not moving up is snapped back
// down to it (floor snap). FLOATING bodies (traffic) have no floor: every contact is a wall,
// and they slide along it horizontally only.
//
// The box keeps a small safety margin (safe_margin_m) from everything it touches, and a body
// found overlapping something at the start of a move is pushed out first. Rays, box queries
// and areas see the box at its true size. A body whose world is
// destroyed first keeps moving freely, touching nothing.

#include <cstdint>
#include <vector>

#include "engine/physics/physics_world.h"

namespace kv {

struct ColliderRecord;

struct SlideContact {
    glm::vec3 position{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f}; // unit, pointing away from the obstacle
    ColliderRef collider;
    bool is_floor = false;
    bool is_ceiling = false;
};

enum class MotionMode { GROUNDED, FLOATING };

class KinematicBody {
public:
    // The box is given by its half extents and the position of its centre in the body's
    // frame (the body's origin is its pose; the box may sit above it).
    KinematicBody(PhysicsWorld& world, glm::vec3 half_extents, glm::vec3 box_center = glm::vec3(0.f),
                  std::uint32_t layer = 1, std::uint32_t mask = 1, void* user = nullptr);
    ~KinematicBody();
    KinematicBody(const KinematicBody&) = delete;
    KinematicBody& operator=(const KinematicBody&) = delete;

    ColliderId id() const { return id_; }
    bool in_world() const { return world_ != nullptr; }

    const Pose& pose() const { return pose_; }
    void set_pose(const Pose& pose);
    glm::vec3 position() const { return pose_.position; }
    void set_position(glm::vec3 position);
    void set_rotation(glm::quat rotation);

    // Changes the box (for a new vehicle model).
    void set_box(glm::vec3 half_extents, glm::vec3 box_center);
    glm::vec3 half_extents() const { return half_extents_; }
    glm::vec3 box_center() const { return box_center_; }

    std::uint32_t layer() const { return layer_; }
    std::uint32_t mask() const { return mask_; }
    void set_layer(std::uint32_t layer);
    void set_mask(std::uint32_t mask);
    void* user() const { return user_; }
    void set_user(void* user);

    // Motion settings.
    MotionMode motion_mode = MotionMode::GROUNDED;
    glm::vec3 up_direction{0.f, 1.f, 0.f};
    float floor_max_angle_rad = 0.785398163f; // 45 degrees
    float floor_snap_length_m = 0.1f;
    int max_slides = 4;
    float safe_margin_m = 0.01f;

    // Moves by velocity x delta, sliding along contacts; returns the velocity left after the
    // slides. The contacts and floor, wall and ceiling flags describe this move.
    glm::vec3 move_and_slide(glm::vec3 velocity, float delta);

    bool is_on_floor() const { return on_floor_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    glm::vec3 floor_normal() const { return floor_normal_; }
    const std::vector<SlideContact>& contacts() const { return contacts_; }

private:
    friend class PhysicsWorld;

    void sync_();
    void forget_world_();
    void recover_(glm::vec3& center);

    PhysicsWorld* world_ = nullptr;
    ColliderId id_ = NO_COLLIDER;
    ColliderRecord* record_ = nullptr; // ours in the world's collision space, while in a world
    Pose pose_;
    glm::vec3 half_extents_;
    glm::vec3 box_center_;
    std::uint32_t layer_;
    std::uint32_t mask_;
    void* user_;

    bool on_floor_ = false;
    bool on_wall_ = false;
    bool on_ceiling_ = false;
    glm::vec3 floor_normal_{0.f, 1.f, 0.f};
    std::vector<SlideContact> contacts_;
};

} // namespace kv
