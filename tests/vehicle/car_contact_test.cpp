// The car against the world: walls, ramps, mesh floors, impacts and hard brakes.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/node.h"
#include "src/vehicle/car_hit_target.h"
#include "tests/engine/physics/physics_test_scenes.h"
#include "tests/vehicle/car_rig.h"

namespace korvane::test {
namespace {

constexpr double DT = CarRig::DT;
constexpr double FACE_MINUS_X = M_PI / 2; // yaw that faces -x
constexpr double FACE_PLUS_X = -M_PI / 2;

// A moving-body wall on the traffic layer that counts the car's hits.
class HitWall : public kv::Node, public CarHitTarget {
public:
    // The body gets the wall's own pointer, cast explicitly to the Node base because the class has
    // two bases. Its mask is 0.
    HitWall(kv::PhysicsWorld& world, glm::vec3 center, glm::vec3 half)
        : kv::Node("HitWall"), body(world, half, glm::vec3(0.f), 4, 0, static_cast<kv::Node*>(this)) {
        body.motion_mode = kv::MotionMode::FLOATING;
        body.set_position(center);
    }
    void on_hit(const kv::Node* by, double impact_speed) override {
        // Counts each call, including contacts too weak for the car to report or inside its
        // cooldown, so hits can exceed the number of reported impacts.
        ++hits;
        last_by = by;
        last_speed = impact_speed;
    }
    kv::KinematicBody body;
    int hits = 0;
    const kv::Node* last_by = nullptr;
    double last_speed = 0.0;
};

// The wall's face toward the car is at z = -9.5; the car's nose is 2.2 m ahead of it.
glm::vec3 car_at_gap(double gap) { return {0.f, 0.05f, float(-9.5 + 2.2 + gap)}; }

TEST(CarContacts, ImpactsAreReportedFromOneMetrePerSecondOfLoss) {
    struct Case {
        double gap_m; // full throttle from rest: the contact speed is sqrt(24 gap)
        bool reported;
    };
    // The contact speeds come to about 0.69, 2.68 and 6 m/s, so just the first stays below the 1
    // m/s limit. The wall is hit in all three cases.
    const Case cases[] = {{0.02, false}, {0.3, true}, {1.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap_m);
        CarRig rig;
        HitWall wall(rig.world, {0.f, 1.f, -10.f}, {10.f, 2.f, 0.5f});
        rig.step(10);
        rig.car->reset_to(car_at_gap(c.gap_m), 0.0);
        rig.step(2);
        rig.hold(throttle(1.0), 1.0);
        EXPECT_GT(wall.hits, 0);
        EXPECT_EQ(wall.last_by, rig.car);
        // One report, although the throttle stays down for a full second and keeps pressing the
        // car against the wall.
        ASSERT_EQ(rig.link->impacts.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_NEAR(rig.link->impacts[0], std::sqrt(24.0 * c.gap_m), 0.35);
        }
    }
}

TEST(CarContacts, ASecondImpactWithinTheCooldownIsNotReportedButStillHits) {
    CarRig rig;
    HitWall wall(rig.world, {0.f, 1.f, -10.f}, {10.f, 2.f, 0.5f});
    rig.step(10);
    rig.car->reset_to(car_at_gap(0.3), 0.0);
    rig.step(2);
    rig.input = throttle(1.0);
    // Each time the car stops against the wall, put it back a little (keeping its timers).
    const double gaps[] = {0.15, 0.3, 0.0};
    std::vector<int> stops;
    int step = 0;
    for (double next_gap : gaps) {
        double before = rig.car->speed;
        for (int i = 0; i < 60; ++i, ++step) {
            rig.step();
            // Losing at least 1 m/s within one step marks a stop. Under full throttle the speed
            // otherwise rises, so before has to follow it step by step.
            if (before - rig.car->speed >= 1.0) break;
            before = rig.car->speed;
        }
        stops.push_back(step);
        if (next_gap > 0.0) rig.car->set_global_position(car_at_gap(next_gap));
    }
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_LT((stops[1] - stops[0]) * DT, CarController::IMPACT_COOLDOWN_S);
    EXPECT_GT((stops[2] - stops[0]) * DT, CarController::IMPACT_COOLDOWN_S);
    // Stops one and three are reported; the second falls within the cooldown yet still reaches the
    // wall's on_hit().
    EXPECT_EQ(rig.link->impacts.size(), 2u);
    EXPECT_GE(wall.hits, 3);
}

TEST(CarContacts, AHardContactPushesTheCarBackByTwelvePercentOfTheLoss) {
    CarRig rig;
    HitWall wall(rig.world, {0.f, 1.f, -10.f}, {10.f, 2.f, 0.5f});
    rig.car->reset_to(car_at_gap(1.5), 0.0);
    rig.step(2);
    rig.input = throttle(1.0);
    // Ends on the very step that reports the impact. With the throttle still held, later steps
    // would eat up the bounce: a loss of 6 m/s leaves only about 0.72 m/s backwards.
    for (int i = 0; i < 120 && rig.link->impacts.empty(); ++i)
        rig.step();
    ASSERT_EQ(rig.link->impacts.size(), 1u);
    ASSERT_GT(rig.link->impacts[0], 4.0);
    EXPECT_NEAR(rig.car->forward_speed, -CarController::IMPACT_BOUNCE * rig.link->impacts[0], 0.05);
}

TEST(CarContacts, DrivingDiagonallyIntoAWallSlidesAlongIt) {
    CarRig rig;
    kv::Pose wall;
    // With a half thickness of 1 m the near face is at z = -20.
    wall.position = {0.f, 1.f, -21.f};
    rig.world.add_static_box(wall, {200.f, 2.f, 1.f}, 1, 0);
    rig.car->reset_to({0.f, 0.05f, 0.f}, -M_PI / 4); // heading (+x, -z)
    // Three seconds bring the car to the wall, and the ASSERT on z makes sure it got there; the
    // loop below then watches two seconds of sliding.
    rig.hold(throttle(1.0), 3.0);
    const glm::vec3 at_wall = rig.car->global_position();
    ASSERT_LT(at_wall.z, -16.f);
    float min_z = at_wall.z, max_z = at_wall.z;
    double slow = 1e9;
    for (int i = 0; i < 120; ++i) {
        rig.step();
        const glm::vec3 p = rig.car->global_position();
        min_z = std::min(min_z, p.z);
        max_z = std::max(max_z, p.z);
        slow = std::min(slow, rig.car->speed);
    }
    EXPECT_GT(rig.car->global_position().x, at_wall.x + 10.f);
    EXPECT_GT(min_z, -20.f - 0.01f); // never through the wall's face
    EXPECT_LT(max_z - min_z, 1.5f);  // hugging it, no bouncing off
    EXPECT_GT(slow, 3.0);
}

TEST(CarContacts, DrivesUpATriangleMeshRamp) {
    CarRig rig(false);
    rig.world.add_static_mesh(kv::Pose{}, kv::test::ramp(15.f, 4.f), false, 1, 0);
    rig.car->reset_to({-25.f, 0.1f, 0.f}, FACE_PLUS_X);
    rig.input = throttle(1.0);
    // Stops as soon as the car is past x = 20 and gives up after 600 steps, so a car stuck on the
    // ramp fails the checks instead of hanging the test.
    for (int i = 0; i < 600 && rig.car->global_position().x < 20.f; ++i)
        rig.step();
    EXPECT_GT(rig.car->global_position().x, 20.f);
    EXPECT_NEAR(rig.car->global_position().y, 4.f, 0.1f);
    EXPECT_GT(rig.car->speed, 10.0);
    // Small losses at the foot or the top of the ramp are accepted, as long as each stays below
    // 2.5 m/s.
    for (double loss : rig.link->impacts)
        EXPECT_LT(loss, 2.5) << "a ramp is not a crash";
}

TEST(CarContacts, RestingAndCruisingOnAMeshFloorLoseNoSpeed) {
    CarRig rig(false);
    rig.world.add_static_mesh(kv::Pose{}, kv::test::grid_floor(100, 2.f, 0.f), false, 1, 0);
    rig.car->reset_to({0.3f, 0.05f, 0.7f}, 0.4);
    rig.step(30);
    const glm::vec3 start = rig.car->global_position();
    for (int i = 0; i < 600; ++i) {
        rig.step();
        // Checked on every step, so a short twitch is caught even if the car ends up where it
        // started.
        ASSERT_LT(rig.car->speed, 1e-3) << "step " << i;
    }
    const glm::vec3 end = rig.car->global_position();
    EXPECT_LT(glm::length(glm::vec2(end.x - start.x, end.z - start.z)), 0.01f);
    EXPECT_NEAR(end.y, 0.f, 0.05f);

    rig.car->reset_to({-60.f, 0.05f, 0.3f}, FACE_PLUS_X);
    rig.hold(throttle(1.0), 5.0);
    EXPECT_GT(rig.car->speed, 20.0);
    // The car crosses many triangle edges at speed; none of them may act as a small wall and be
    // reported as an impact.
    EXPECT_TRUE(rig.link->impacts.empty());
}

TEST(CarContacts, HardBrakesCountOnlyAboveTwentyMetresPerSecondSquaredAndSixMetresPerSecond) {
    struct Case {
        double speed;
        double pedal;
        int reports;
    };
    // Pedal 0.6 stays below the limit because 20 m/s² is reached at about two thirds of the pedal,
    // which makes 0.6 about 18. The last case brakes fully but starts below 6 m/s. A longer stop
    // from 26 m/s still counts once.
    const Case cases[] = {{20.0, 1.0, 1}, {26.0, 1.0, 1}, {20.0, 0.6, 0}, {5.5, 1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, pedal " << c.pedal);
        CarRig rig;
        rig.accelerate_to(c.speed);
        rig.input = brake(c.pedal);
        for (int i = 0; i < 180 && rig.car->forward_speed > 0.3; ++i)
            rig.step();
        EXPECT_LE(rig.car->forward_speed, 0.3);
        EXPECT_EQ(rig.link->hard_brakes, c.reports);
    }
}

TEST(CarContacts, FirstHardBrakeComesAQuarterSecondAfterThePedal) {
    CarRig rig;
    rig.accelerate_to(20.0);
    rig.input = brake(1.0);
    int at = 0;
    // Counting from 1 makes at the number of steps since the pedal went down, with 0 meaning no
    // report yet. Steps 6 to 14 are the nine above the limit, and 14 / 60 is about 0.23 s.
    for (int i = 1; i <= 60 && at == 0; ++i) {
        rig.step();
        if (rig.link->hard_brakes > 0) at = i;
    }
    // The smoothed brake passes 2/3 on the sixth step; nine steps of sustain follow.
    EXPECT_EQ(at, 14);
}

} // namespace
} // namespace korvane::test
