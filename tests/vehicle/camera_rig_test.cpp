// The chase camera and the menu orbit, stepped in a scene tree at 60 Hz.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/physics_world.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/chase_target.h"

namespace korvane {
namespace {

constexpr double DT = 1.0 / 60.0;

// The rig reads speed and steering through ChaseTarget, so a test sets the two fields directly and
// needs no real vehicle.
class FakeCar : public kv::Node3D, public ChaseTarget {
public:
    FakeCar() : kv::Node3D("Car") {}
    double speed = 0.0;
    double steer = 0.0;
    double chase_speed() const override { return speed; }
    double chase_steer() const override { return steer; }
};

class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        car = tree.root()->add_new_child<FakeCar>();
        rig = tree.root()->add_new_child<CameraRig>();
    }
    // Physics steps alone are enough, as the rig moves its camera there and not in
    // process_frame().
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            tree.physics_step(DT);
    }
    glm::vec3 cam_pos() const { return rig->camera()->global_position(); }
    glm::vec3 cam_forward() const { return rig->camera()->forward(); }
    // How far `p` lies off the camera's line of sight.
    float off_sight(const glm::vec3& p) const {
        // Removes the part of d that runs along the view direction; what remains is the distance
        // from the line. This relies on forward() having unit length.
        glm::vec3 d = p - cam_pos();
        return glm::length(d - cam_forward() * glm::dot(d, cam_forward()));
    }
    // A wall across the way behind a car at the origin facing -z.
    kv::ColliderId wall_behind(float z, uint32_t layer = 1) {
        // The box is 0.2 m thick and centred 0.1 m beyond z, so its near face lies exactly at z.
        // It spans y from -1 to 5, enough to cross the arm.
        return world.add_static_box(kv::Pose{{0.f, 2.f, z + 0.1f}}, {5.f, 3.f, 0.1f}, layer, 0);
    }

    kv::SceneTree tree;
    kv::PhysicsWorld world;
    FakeCar* car = nullptr;
    CameraRig* rig = nullptr;
};

void expect_near3(const glm::vec3& got, const glm::vec3& want, float eps, const char* what) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

TEST_F(CameraRigTest, EnteringTheSceneMakesTheCameraAndTakesTheTargetPath) {
    kv::SceneTree other;
    auto* target = other.root()->add_new_child<kv::Node3D>("Target");
    target->set_position({10.f, 0.f, 0.f});
    auto rig_node = std::make_unique<CameraRig>();
    // Set before the rig joins the tree, because entering the scene is what resolves the path. The
    // target here is a plain Node3D, so a target need not be a ChaseTarget.
    rig_node->target_path = "../Target";
    auto* r = static_cast<CameraRig*>(other.root()->add_child(std::move(rig_node)));
    ASSERT_NE(r->camera(), nullptr);
    EXPECT_EQ(r->camera()->name(), "Camera");
    EXPECT_FLOAT_EQ(r->camera()->near_m, 0.2f);
    EXPECT_FLOAT_EQ(r->camera()->far_m, 700.f);
    EXPECT_TRUE(r->camera()->current);
    EXPECT_EQ(r->target(), target);
    EXPECT_EQ(r->physics_priority(), 20);
    // Snapped on entering: 7.5 m behind (+z for a node facing -z) and 3.2 m up.
    expect_near3(r->camera()->global_position(), {10.f, 3.2f, 7.5f}, 1e-4f, "snap");
}

TEST_F(CameraRigTest, SnapStandsBehindAndAboveAndLooksAheadOfTheCar) {
    const struct {
        float yaw_deg;
        glm::vec3 back;
    } cases[] = {{0.f, {0, 0, 1}}, {90.f, {1, 0, 0}}, {180.f, {0, 0, -1}}, {-90.f, {-1, 0, 0}}};
    for (const auto& c : cases) {
        // A yaw of 90 degrees faces -x, which puts the back at +x. The car is posed before
        // set_target() because that call snaps the camera at once, even when the target is the
        // same as before; no step is needed.
        car->set_yaw(glm::radians(c.yaw_deg));
        car->set_position({3.f, 0.5f, -4.f});
        rig->set_target(car);
        const glm::vec3 base = car->position();
        expect_near3(cam_pos(), base + c.back * 7.5f + glm::vec3(0, 3.2f, 0), 1e-4f, "camera");
        // The look point is 7 m ahead of the car and 1 m up.
        EXPECT_LT(off_sight(base - c.back * 7.f + glm::vec3(0, 1.f, 0)), 1e-3f) << c.yaw_deg;
        EXPECT_FLOAT_EQ(rig->camera()->fov_deg, 65.f);
    }
}

TEST_F(CameraRigTest, LongJumpIsReframedAtOnceAndShortMovesAreFollowedSmoothly) {
    rig->set_target(car);
    step();
    // The reframing threshold lies between the two moves: 30 m in one step snaps, 20 m is still
    // followed, leaving the camera more than 10 m behind after one step and within 0.05 m a second
    // later.
    car->set_position({0.f, 0.f, -30.f});
    step();
    expect_near3(cam_pos(), {0.f, 3.2f, -22.5f}, 1e-3f, "after a 30 m jump");

    car->set_position({0.f, 0.f, -50.f}); // 20 m in one step
    step();
    float behind = glm::length(cam_pos() - glm::vec3(0.f, 3.2f, -42.5f));
    EXPECT_GT(behind, 10.f);
    step(60);
    EXPECT_LT(glm::length(cam_pos() - glm::vec3(0.f, 3.2f, -42.5f)), 0.05f);
}

TEST_F(CameraRigTest, ArmShortensInFrontOfAStaticWallAndGrowsBackOnceClear) {
    rig->set_physics_world(&world);
    rig->set_target(car);
    step();
    EXPECT_DOUBLE_EQ(rig->arm_length_m(), 7.5);

    kv::ColliderId wall = wall_behind(3.f);
    step(18); // 0.3 s
    EXPECT_LT(rig->arm_length_m(), 2.6);
    step(60);
    // The wall would allow 3 - 0.6 = 2.4 m, but the arm goes no shorter than 2.5 m. The camera
    // height shrinks with it, to 0.55 of 3.2 m, which is 1.76 m.
    EXPECT_NEAR(rig->arm_length_m(), 2.5, 1e-6);
    EXPECT_LT(cam_pos().z, 3.f); // never behind the wall
    EXPECT_NEAR(cam_pos().y, 0.55 * 3.2, 1e-4);

    world.remove(wall);
    // The arm retracts faster than it extends: 0.3 s nearly completes the way in, whereas the way
    // out needs about a second to pass 7 m.
    step(15); // a quarter second: still well short
    EXPECT_LT(rig->arm_length_m(), 5.0);
    step(45);
    EXPECT_GT(rig->arm_length_m(), 7.0);
}

TEST_F(CameraRigTest, ArmRayIgnoresEverythingButTheStaticWorld) {
    rig->set_physics_world(&world);
    wall_behind(3.f, 2);
    wall_behind(4.f, 4);
    rig->set_target(car);
    step(30);
    EXPECT_DOUBLE_EQ(rig->arm_length_m(), 7.5);
    wall_behind(5.f, 1);
    // Snapping skips the smoothing, so the arm length is exact at once. The walls at 3 m and 4 m
    // are still there and nearer, so 4.4 also shows that they do not count.
    rig->snap_to_target();
    // Hit at 5/7.5 of the ray: 7.5 x 2/3 - 0.6.
    EXPECT_NEAR(rig->arm_length_m(), 4.4, 0.01);
}

TEST_F(CameraRigTest, ShakeAmplitudeFollowsTheImpactAndDecaysWithinFourTenths) {
    // Amplitude is 0.35 x strength / 8, held between 0.0875 and 0.35: strength 2.5 gives 0.109375,
    // while 1.0 would give 0.04375 and is raised to the floor. A heavy hit takes the full 0.35
    // whatever its strength.
    const struct {
        double strength;
        bool heavy;
        double amplitude;
    } cases[] = {{1.0, false, 0.0875}, {2.5, false, 0.109375}, {5.0, false, 0.21875},
                 {8.0, false, 0.35},   {20.0, false, 0.35},    {3.0, true, 0.35}};
    rig->set_target(car);
    for (const auto& c : cases) {
        step(30); // let any earlier shake die out
        ASSERT_DOUBLE_EQ(rig->shake_amplitude_m(), 0.0);
        rig->shake(c.strength, c.heavy);
        EXPECT_NEAR(rig->shake_amplitude_m(), c.amplitude, 1e-9) << c.strength;
        // Twelve steps are 0.2 s, half of the shake's life. The amplitude falls with the square of
        // the time left, so half the time leaves a quarter.
        step(12);
        EXPECT_NEAR(rig->shake_amplitude_m(), c.amplitude / 4.0, 1e-6) << c.strength;
        step(12);
        EXPECT_NEAR(rig->shake_amplitude_m(), 0.0, 1e-9) << c.strength;
    }
}

TEST_F(CameraRigTest, WeakImpactDuringAStrongShakeDoesNotCutItShort) {
    rig->set_target(car);
    rig->shake(8.0, true);
    step(6); // 0.1 s: 0.3 s left
    // The share carried over is linear in the time left, 0.3 / 0.4 = 0.75, and not the squared
    // value that shake_amplitude_m() shows while decaying. The weak hit alone would give 0.109375,
    // so the larger 0.2625 is kept.
    rig->shake(2.5);
    // The old shake's remaining share (0.35 x 0.75) beats the weak one, with the time reset.
    EXPECT_NEAR(rig->shake_time_left_s(), 0.4, 1e-9);
    EXPECT_NEAR(rig->shake_amplitude_m(), 0.2625, 1e-9);
}

TEST_F(CameraRigTest, ShakeMovesTheCameraWithinItsAmplitudeTheSameWayEveryRun) {
    // Builds its own tree, car and rig on each call, so nothing carries over between the two runs
    // that are compared.
    auto run = [](std::vector<glm::vec3>& offsets) {
        kv::SceneTree t;
        auto* c = t.root()->add_new_child<FakeCar>();
        auto* r = t.root()->add_new_child<CameraRig>();
        r->set_target(c);
        r->shake(8.0, true);
        for (int i = 0; i < 10; ++i) {
            // Read before the step, since the step itself lets the amplitude decay. The offset on
            // each axis must stay within it, plus a little float error.
            double amplitude = r->shake_amplitude_m();
            t.physics_step(DT);
            glm::vec3 off = r->camera()->global_position() - glm::vec3(0.f, 3.2f, 7.5f);
            EXPECT_LE(std::abs(off.x), amplitude + 1e-5);
            EXPECT_LE(std::abs(off.y), amplitude + 1e-5);
            EXPECT_LE(std::abs(off.z), amplitude + 1e-5);
            offsets.push_back(off);
        }
    };
    std::vector<glm::vec3> a, b;
    run(a);
    run(b);
    // Exact equality: the shake may not depend on the clock or on an unseeded random source. The
    // next check rules out two runs that agree only because nothing moved.
    EXPECT_EQ(a, b);
    EXPECT_GT(glm::length(a[0]), 0.01f);
}

TEST_F(CameraRigTest, CollisionsOfTheSessionShakeTheCamera) {
    // Exists before the rig and is never handed to it, so the rig has to find the session and
    // connect to its signal when entering the tree.
    GameState state;
    kv::SceneTree t;
    auto* r = t.root()->add_new_child<CameraRig>();
    state.collision.emit(8.0, true);
    EXPECT_NEAR(r->shake_amplitude_m(), 0.35, 1e-9);
}

TEST_F(CameraRigTest, FieldOfViewWidensWithSpeedOnAnEaseOutCurve) {
    // The view angle is 65 + 20 x (1 - (1 - v / 26)^2), with v capped at 26 m/s: at 13 m/s that is
    // 65 + 20 x 0.75 = 80.
    const struct { double speed, fov; } cases[] = {{0.0, 65.0}, {13.0, 80.0}, {26.0, 85.0}, {40.0, 85.0}};
    rig->set_target(car);
    for (const auto& c : cases) {
        car->speed = c.speed;
        // Five seconds, long enough for the smoothing to settle within the tolerance.
        step(300);
        EXPECT_NEAR(rig->fov_deg(), c.fov, 1e-3) << c.speed;
        EXPECT_NEAR(rig->camera()->fov_deg, c.fov, 1e-3) << c.speed;
    }
    // Eased, not jumped: a quarter second after a stop the view is still wide.
    car->speed = 0.0;
    step(15);
    EXPECT_GT(rig->fov_deg(), 70.0);
}

TEST_F(CameraRigTest, SteeringAtSpeedSwingsTheLookPointAndRollsTheCamera) {
    // The offset is the steering scaled by speed, with full effect from 8 m/s: 4 m/s gives half,
    // and standing still gives none even at steering 3. At offset 1 the look point moves 3 m
    // sideways and the camera rolls 0.025 rad.
    const struct {
        double steer, speed, offset;
    } cases[] = {{1.0, 8.0, 1.0}, {1.0, 20.0, 1.0}, {-1.0, 8.0, -1.0}, {1.0, 4.0, 0.5}, {3.0, 0.0, 0.0}};
    rig->set_target(car);
    for (const auto& c : cases) {
        car->steer = c.steer;
        car->speed = c.speed;
        step(300);
        EXPECT_NEAR(rig->look_offset(), c.offset, 1e-4) << c.steer << " " << c.speed;
        // The car faces -z, so its right is +x.
        EXPECT_LT(off_sight({float(3.0 * c.offset), 1.f, -7.f}), 1e-3f) << c.steer << " " << c.speed;
        // Roll: the top of the view leans toward the side of the offset.
        glm::mat4 g = rig->camera()->global_transform();
        // The right-hand direction without any roll. Column 1 of the camera's transform is its up
        // axis, so their dot product is the sine of the roll angle.
        glm::vec3 level_right = glm::normalize(glm::cross(cam_forward(), glm::vec3(0.f, 1.f, 0.f)));
        EXPECT_NEAR(std::asin(glm::dot(glm::vec3(g[1]), level_right)), 0.025 * c.offset, 1e-4)
            << c.steer << " " << c.speed;
    }
}

TEST_F(CameraRigTest, ShowcaseOrbitsOnceIn144SecondsWithTheCarRightOfCentre) {
    rig->set_target(car);
    rig->set_showcase(true);
    EXPECT_NEAR(rig->orbit_angle_rad(), glm::radians(150.0), 1e-9);
    // Behind the car, 30 degrees to its left, at the orbit radius and height.
    glm::vec3 start = cam_pos();
    EXPECT_LT(start.x, 0.f);
    EXPECT_GT(start.z, 0.f);
    EXPECT_NEAR(glm::length(glm::vec2(start.x, start.z)), 9.0, 1e-3);
    EXPECT_NEAR(start.y, 3.4, 1e-4);
    EXPECT_FLOAT_EQ(rig->camera()->fov_deg, 50.f);

    // Dividing by w gives screen coordinates from -1 to 1, so 0.5 puts the car three quarters of
    // the way across.
    glm::vec4 clip = rig->camera()->projection_matrix(1280.f / 720.f) * rig->camera()->view_matrix() *
                     glm::vec4(0.f, 1.1f, 0.f, 1.f);
    EXPECT_NEAR(clip.x / clip.w, 0.5, 0.05);

    glm::vec3 prev = start;
    float largest_move = 0.f;
    // One full turn takes 144 x 60 = 8640 steps. The circle of radius 9 m is about 56.5 m long, so
    // a step moves the camera about 0.0065 m, below the 0.01 limit checked after the loop.
    for (int i = 0; i < 144 * 60; ++i) {
        step();
        // The angle is kept within plus or minus pi and jumps from one end to the other during the
        // turn; the position must not jump with it.
        ASSERT_LE(std::abs(rig->orbit_angle_rad()), glm::pi<double>() + 1e-12);
        largest_move = std::max(largest_move, glm::length(cam_pos() - prev));
        prev = cam_pos();
    }
    EXPECT_LT(largest_move, 0.01f); // about 0.4 m/s along the circle, no jump at the wrap
    EXPECT_NEAR(rig->orbit_angle_rad(), glm::radians(150.0), 1e-6);

    rig->set_showcase(false);
    expect_near3(cam_pos(), {0.f, 3.2f, 7.5f}, 1e-4f, "back to the chase view");
}

TEST_F(CameraRigTest, OrbitIsPulledInByWallsButNoNearerThanTheShortestArm) {
    rig->set_physics_world(&world);
    rig->set_target(car);
    // The near face is at z = 1.4, which cuts the line from the look point to the orbit position
    // after about 1.7 m. That is less than 2.5 m, so the shortest arm decides.
    world.add_static_box(kv::Pose{{0.f, 0.f, 1.5f}}, {20.f, 20.f, 0.1f}, 1, 0);
    rig->set_showcase(true);
    glm::vec3 look(0.f, 1.1f, 0.f);
    EXPECT_NEAR(glm::length(cam_pos() - look), 2.5, 1e-3);
}

TEST_F(CameraRigTest, DisabledOrTargetlessRigLeavesTheCameraAlone) {
    step(); // no target: nothing happens
    rig->set_target(car);
    glm::vec3 before = cam_pos();
    rig->enabled = false;
    car->set_position({5.f, 0.f, 0.f});
    step(10);
    // A tolerance of zero demands exactly the same position, not one that is merely close.
    expect_near3(cam_pos(), before, 0.f, "disabled");
    // The target is cleared before the rig is enabled again; otherwise the next step would start
    // moving the camera to the car's new place.
    rig->set_target(nullptr);
    rig->enabled = true;
    step(10);
    expect_near3(cam_pos(), before, 0.f, "no target");
}

} // namespace
} // namespace korvane
