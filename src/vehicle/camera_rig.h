#pragma once
// CameraRig: the camera node of both world scenes ("CameraRig", with its Camera3D child
// "Camera"). In play it gives the chase view of the followed car: a smoothed follow of its
// position and heading, an arm behind and above it that shortens in front of the static
// world (layer 1), a look point ahead that swings toward the steering side with a slight
// roll, a field of view that widens with speed, and a shake on collisions. Behind the main
// menu it gives the showcase: a slow orbit around the frozen car, which stands to the right
// of the screen centre.
//
// It steps after the car (physics priority 20), so it frames the car's final pose of each
// step. The followed node may implement ChaseTarget for its speed, steering and heading.

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/pcg32.h"
#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"

namespace kv {
class Camera3D;
class PhysicsWorld;
} // namespace kv

namespace korvane {

class CameraRig : public kv::Node3D {
public:
    static constexpr double POSITION_RATE = 14.0; // per s
    static constexpr double HEIGHT_RATE = 7.0;
    static constexpr double YAW_RATE = 4.2;
    static constexpr double LOOK_AHEAD_M = 7.0;
    static constexpr double LOOK_SIDE_M = 3.0;
    static constexpr double LOOK_RATE = 4.0;
    static constexpr double FOV_RATE = 4.0;
    static constexpr double ARM_SHRINK_RATE = 14.0;
    static constexpr double ARM_GROW_RATE = 2.5;
    static constexpr double CAMERA_MARGIN_M = 0.6;

    static constexpr double NEAR_M = 0.2;
    static constexpr double FAR_M = 700.0;
    static constexpr double ANCHOR_HEIGHT_M = 1.4;
    static constexpr double LOOK_HEIGHT_M = 1.0;
    static constexpr double JUMP_RESET_M = 25.0;
    static constexpr double MIN_ARM_M = 2.5;
    static constexpr double MIN_HEIGHT_SHARE = 0.55;
    static constexpr double FULL_LOOK_SPEED_MPS = 8.0;
    static constexpr double ROLL_PER_OFFSET_RAD = 0.025;
    static constexpr uint64_t SHAKE_SEED = 7;
    static constexpr int PHYSICS_PRIORITY = 20;
    static constexpr uint32_t ARM_RAY_MASK = 1; // the static world only

    // Menu orbit.
    static constexpr double MENU_ORBIT_START_DEG = 150.0;
    static constexpr double MENU_ORBIT_DEG_PER_S = 2.5;
    static constexpr double MENU_ORBIT_RADIUS_M = 9.0;
    static constexpr double MENU_ORBIT_HEIGHT_M = 3.4;
    static constexpr double MENU_ORBIT_LOOK_HEIGHT_M = 1.1;
    static constexpr double MENU_ORBIT_FOV_DEG = 50.0;
    static constexpr double MENU_ORBIT_CAR_NDC_X = 0.5;
    // The orbit turns the view by a few pixels a twentieth of a second at 1280 px: the
    // showcase's picture is drawn anew at 20 Hz and kept in between (Camera3D::picture_period_s),
    // the menu over it at the full frame rate.
    static constexpr double MENU_PICTURE_PERIOD_S = 1.0 / 20.0;

    explicit CameraRig(std::string name = "CameraRig");
    ~CameraRig() override;

    // Path of the node to follow, taken on entering the scene when no target is set.
    std::string target_path;
    // While false the rig leaves the camera alone.
    bool enabled = true;

    // The followed node (null until set, or once it is freed).
    kv::Node3D* target() const;
    // The child "Camera" (null until the rig first enters a scene, unless one was added).
    kv::Camera3D* camera() const { return camera_; }

    // Follows `node` and snaps to it at once (null: follows nothing).
    void set_target(kv::Node3D* node);
    // The world the arm ray asks (layer 1 only); none: the arm is never shortened.
    void set_physics_world(kv::PhysicsWorld* world) { physics_ = world; }
    kv::PhysicsWorld* physics_world() const { return physics_; }
    // Size of the view the camera draws into, for the showcase framing (default 1280 x 720).
    void set_view_size(glm::ivec2 size) { view_size_ = size; }

    void set_showcase(bool on);
    bool showcase() const { return showcase_; }
    // Frames the target at once, without smoothing (nothing without a target or outside a scene).
    void snap_to_target();
    // A collision: `strength` is the speed lost (m/s), `heavy` whether the impact was heavy.
    void shake(double strength, bool heavy = false);

    // --- read-outs ---
    double arm_length_m() const { return arm_; }
    double fov_deg() const { return fov_; }
    double look_offset() const { return look_offset_; }
    double orbit_angle_rad() const { return orbit_angle_; }
    double shake_time_left_s() const { return shake_left_; }
    // The amplitude the next step would apply (m).
    double shake_amplitude_m() const;

protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;

private:
    struct TargetState {
        glm::dvec3 position{0.0};
        double speed = 0.0;
        double steer = 0.0;
    };

    TargetState read_target() const;
    // The target's flat heading as a yaw; the current followed yaw when it is degenerate.
    double target_yaw() const;
    double free_arm(const glm::dvec3& start, const glm::dvec3& wanted, double full) const;
    void chase_step(double dt, bool immediate);
    void orbit_step(double dt);
    void place_camera(const glm::dvec3& at, const glm::dvec3& look, double roll_rad);
    void find_or_make_camera();

    kv::Node3D* target_ = nullptr;
    std::weak_ptr<void> target_life_;
    kv::Camera3D* camera_ = nullptr;
    kv::PhysicsWorld* physics_ = nullptr;
    glm::ivec2 view_size_{1280, 720};

    double yaw_ = 0.0;
    glm::dvec3 followed_{0.0};
    double arm_;
    double fov_;
    double look_offset_ = 0.0;
    double shake_amplitude_ = 0.0;
    double shake_left_ = 0.0;
    bool snapped_ = false;
    kv::Pcg32 shake_rng_{SHAKE_SEED};
    bool showcase_ = false;
    double orbit_angle_ = 0.0;
    kv::Connection collision_link_;
};

} // namespace korvane
