// The car reporting to the real session singleton.

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "src/core/game_state.h"
#include "src/vehicle/car_controller.h"
#include "tests/fixtures/session_harness.h"

namespace korvane::test {
namespace {

// Drives a car at full throttle into a wall and checks what the live session was told: the car's
// latest position and a single impact.
TEST(CarSession, ReportsPositionsAndImpactsToTheLiveSession) {
    SessionHarness h;
    kv::PhysicsWorld world;
    kv::Pose floor;
    floor.position = {0.f, -0.5f, 0.f};
    world.add_static_box(floor, {500.f, 0.5f, 500.f}, 1, 0);
    kv::Pose wall;
    wall.position = {0.f, 1.f, -30.f};
    world.add_static_box(wall, {20.f, 2.f, 0.5f}, 1, 0);

    auto* car = static_cast<CarController*>(h.tree().root()->add_child(std::make_unique<CarController>()));
    car->attach_physics(world);
    car->reset_to({0.f, 0.05f, 0.f}, 0.0);
    CarInput in;
    in.throttle = 1.0;
    // The lambda holds a reference to in, so in has to outlive the stepping loop below.
    car->set_input_source([&in] { return in; });
    // Cleared after the reset, so that the collision count covers this drive alone.
    h.clear_events();
    for (int i = 0; i < 240; ++i)
        h.tree().physics_step(SessionHarness::STEP_S);

    const glm::vec3 p = car->global_position();
    EXPECT_EQ(h.game().car_pos(), p);
    // Shows that the car really reached the wall, which is at z = -30.
    EXPECT_LT(p.z, -25.f);
    EXPECT_EQ(h.count("collision"), 1);
}

} // namespace
} // namespace korvane::test
