/*
 * Drives box-shaped bodies through small worlds and checks where they stop, what they touch and
 * how much speed they keep. Most tests follow one path: put static boxes or meshes into a
 * PhysicsWorld, place a KinematicBody, move it in fixed steps of 1/60 s, then compare its position
 * and contact flags with values worked out from the geometry. The flags and contacts are read
 * after each move and describe that move. Cars on a floor go through CarStepper or add gravity
 * themselves, while FLOATING bodies have no floor at all. The last test lets a body outlive its
 * world.
 */
#include "engine/physics/kinematic_body.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_test_scenes.h"

namespace kv {
namespace {

constexpr float DT = 1.f / 60.f;
const glm::vec3 CAR_HALF(0.95f, 0.75f, 2.15f);
// The box centre sits half a height above the body's origin, so the origin lies on the underside
// and position().y is the height of the car above the ground.
const glm::vec3 CAR_CENTER(0.f, 0.75f, 0.f);

std::unique_ptr<KinematicBody> make_car(PhysicsWorld& world, glm::vec3 at) {
    // The last two arguments are the layer the body is on and the mask of layers that block it. A
    // mask of 5 is 1 | 4: the static scenery on layer 1 and bodies on layer 4.
    auto car = std::make_unique<KinematicBody>(world, CAR_HALF, CAR_CENTER, 2, 5);
    car->floor_snap_length_m = 0.5f;
    car->floor_max_angle_rad = glm::radians(50.f);
    car->max_slides = 5;
    car->set_position(at);
    return car;
}

// Looks through all contacts of the last move for one that is not floor, so it also catches a
// brief touch on a ramp or a triangle edge.
bool any_wall(const KinematicBody& body) {
    return std::any_of(body.contacts().begin(), body.contacts().end(),
                       [](const SlideContact& c) { return !c.is_floor; });
}

TEST(KinematicBodySlide, DrivingDiagonallyIntoAWallKeepsTheSpeedAlongIt) {
    // The same wall as a box and as a two-sided triangle mesh.
    for (bool mesh_wall : {false, true}) {
        SCOPED_TRACE(mesh_wall ? "mesh wall" : "box wall");
        PhysicsWorld world;
        world.add_static_box({{0, -1, 0}}, {100, 1, 100}, 1, 0);
        if (mesh_wall) {
            std::vector<glm::vec3> wall;
            // Forty quads of two triangles each make a wall from z = -60 to 60 in the plane x = 5.
            // Its inner edges must not catch the sliding car.
            for (float z = -60; z < 60; z += 3)
                wall.insert(wall.end(), {{5, 0, z}, {5, 4, z}, {5, 0, z + 3}, {5, 4, z}, {5, 4, z + 3}, {5, 0, z + 3}});
            ASSERT_NE(world.add_static_mesh({}, wall, true, 1, 0), NO_COLLIDER);
        } else {
            // Centre 5.5 less half width 0.5 puts the face at x = 5, the same plane as the mesh,
            // so both variants share the numbers below.
            world.add_static_box({{5.5f, 2, 0}}, {0.5f, 2, 60}, 1, 0);
        }
        auto car = make_car(world, {0, 0.01f, 30});
        test::CarStepper stepper;
        const glm::vec3 push(6.f, 0.f, -12.f); // into the wall (+x) and along it (-z)
        float last_x = 0.f;
        int touching_steps = 0;
        for (int i = 0; i < 120; ++i) {
            glm::vec3 out = stepper.step(*car, push, DT);
            // Once the car has reached the wall, contact may not flicker: each later step has to
            // report it again.
            if (touching_steps > 0) {
                EXPECT_TRUE(car->is_on_wall()) << "lost the wall at step " << i;
            }
            if (car->is_on_wall()) {
                ++touching_steps;
                // The wall takes away the part of the speed that points into it and leaves the
                // part along it whole.
                EXPECT_NEAR(out.z, -12.f, 1e-3) << "step " << i;
                EXPECT_NEAR(out.x, 0.f, 1e-3) << "step " << i;
                // The first touching step still covers the last bit of the way to the wall, so x
                // can be compared from the second one on.
                if (touching_steps > 1) {
                    EXPECT_NEAR(car->position().x, last_x, 1e-4) << "step " << i;
                }
            }
            last_x = car->position().x;
            EXPECT_TRUE(car->is_on_floor()) << "step " << i;
        }
        // The gap is 5 - 0.95 = 4.05 m, covered at 6 m/s in about 41 steps, which leaves some 79
        // of the 120 for sliding.
        EXPECT_GT(touching_steps, 70); // the wall is 4 m away at the start
        EXPECT_NEAR(car->position().x, 5.f - CAR_HALF.x - car->safe_margin_m, 5e-3);
        EXPECT_NEAR(car->position().y, 0.f, 0.02f);
        // 120 steps are 2 s, so the car goes 24 m along the wall, from z = 30 to z = 6.
        EXPECT_NEAR(car->position().z, 30.f - 12.f * 2.f, 0.05f);
    }
}

TEST(KinematicBodySlide, RampsAreClimbedWithoutLosingSpeed) {
    // All three angles are well below the car's limit of 50 degrees, so the slope has to count as
    // floor and never as a wall.
    for (float angle : {10.f, 15.f, 20.f}) {
        SCOPED_TRACE(testing::Message() << angle << " degrees");
        PhysicsWorld world;
        const float rise = 4.f;
        world.add_static_mesh({}, test::ramp(angle, rise), true, 1, 0);
        auto car = make_car(world, {-20, 0.01f, 0});
        // At rest the car faces -z; a turn of -90 degrees about y points it along +x, with its
        // long side in the direction of travel.
        car->set_rotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 1, 0))); // facing +x
        test::CarStepper stepper;
        const float speed = 15.f;
        // 220 steps at 15 m/s are 55 m, from x = -20 to about 35. The longest ramp, at 10 degrees,
        // runs 4 / tan(10), about 22.7 m, so the car ends on the top.
        for (int i = 0; i < 220; ++i) {
            glm::vec3 out = stepper.step(*car, {speed, 0, 0}, DT);
            // The horizontal speed is what must hold, so climbing may not be paid for out of it.
            ASSERT_GT(test::horizontal_speed(out), speed - 0.05f) << "step " << i;
            EXPECT_FALSE(any_wall(*car)) << "step " << i;
        }
        EXPECT_TRUE(car->is_on_floor());
        EXPECT_NEAR(car->position().y, rise, 0.05f);
        EXPECT_GT(car->position().x, rise / std::tan(glm::radians(angle)));
        // And back down: the floor snap keeps the car on the slope at full speed.
        for (int i = 0; i < 220; ++i) {
            glm::vec3 out = stepper.step(*car, {-speed, 0, 0}, DT);
            ASSERT_GT(test::horizontal_speed(out), speed - 0.05f) << "down, step " << i;
            ASSERT_TRUE(car->is_on_floor()) << "down, step " << i;
            EXPECT_FALSE(any_wall(*car)) << "down, step " << i;
        }
        EXPECT_NEAR(car->position().y, 0.f, 0.05f);
    }
}

TEST(KinematicBodySlide, RestsOnALargeTriangleFloorWithoutDriftOrPhantomContacts) {
    PhysicsWorld world;
    // 100 by 100 squares of two triangles give 20,000 triangles, and three corners each make the
    // 60,000 points checked next.
    auto floor = test::grid_floor(100, 2.f, 0.f); // 20,000 triangles
    ASSERT_EQ(floor.size(), 60000u);
    world.add_static_mesh({}, floor, true, 1, 0);

    // At rest, with gravity every step.
    auto car = make_car(world, {0.3f, 0.02f, 0.7f});
    car->set_rotation(glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
    glm::vec3 v(0.f);
    // Lets the car sink the last bit to the floor, so that this drop does not count as drift when
    // positions are compared with settled.
    car->move_and_slide({0, -1, 0}, DT);
    glm::vec3 settled = car->position();
    for (int i = 0; i < 600; ++i) {
        // The velocity returned by one move goes into the next. The floor must take out the 0.33
        // m/s that gravity adds each step, without turning any of it into sideways speed.
        v.y -= 20.f * DT;
        v = car->move_and_slide(v, DT);
        ASSERT_TRUE(car->is_on_floor()) << "step " << i;
        ASSERT_FALSE(car->is_on_wall()) << "step " << i;
        ASSERT_LT(test::horizontal_speed(v), 1e-6f) << "step " << i;
    }
    EXPECT_LT(glm::length(car->position() - settled), 1e-4f);
    EXPECT_NEAR(settled.y, car->safe_margin_m, 2e-3);

    // Cruising across it at an angle to the triangle edges.
    auto cruiser = make_car(world, {-70, 0.02f, -40});
    const glm::vec3 cruise(12.f, 0.f, 6.f);
    test::CarStepper stepper;
    for (int i = 0; i < 600; ++i) {
        glm::vec3 out = stepper.step(*cruiser, cruise, DT);
        ASSERT_NEAR(out.x, cruise.x, 1e-4) << "step " << i;
        ASSERT_NEAR(out.z, cruise.z, 1e-4) << "step " << i;
        ASSERT_FALSE(any_wall(*cruiser)) << "step " << i;
        // The cruiser starts 2 cm up and needs a few steps to settle, so its height is checked
        // from the seventh step on.
        if (i > 5) {
            ASSERT_NEAR(cruiser->position().y, cruiser->safe_margin_m, 2e-3) << "step " << i;
        }
    }
    // 600 steps are 10 s, so 120 m along x, crossing a great many triangle edges without losing
    // speed to them.
    EXPECT_NEAR(cruiser->position().x, -70.f + 12.f * 10.f, 0.01f);
}

TEST(KinematicBodySnap, StaysOnTheFloorDownASmallStepButFallsOffAHighOne) {
    struct Case {
        float drop;
        bool stays_on_floor;
    };
    // The car's snap length is 0.5 m: a drop of 0.3 m is within its reach, one of 1.5 m is not.
    for (const Case& c : {Case{0.3f, true}, Case{1.5f, false}}) {
        SCOPED_TRACE(testing::Message() << "drop " << c.drop);
        PhysicsWorld world;
        world.add_static_box({{-25, -1, 0}}, {25, 1, 10}, 1, 0);
        // The two boxes meet at x = 0. The first has its top at y = 0, this one at -drop.
        world.add_static_box({{25, -1 - c.drop, 0}}, {25, 1, 10}, 1, 0);
        auto car = make_car(world, {-6, 0.01f, 0});
        car->set_rotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 1, 0)));
        test::CarStepper stepper;
        bool left_floor = false;
        for (int i = 0; i < 90; ++i) {
            stepper.step(*car, {8, 0, 0}, DT);
            // Once set it stays set, so a single step off the floor is enough to fail the small
            // drop.
            left_floor = left_floor || !car->is_on_floor();
        }
        EXPECT_EQ(left_floor, !c.stays_on_floor);
        EXPECT_GT(car->position().x, 5.f);
        // Both cases end on the lower floor, the high drop after a fall. The body rests one safe
        // margin above the surface.
        EXPECT_NEAR(car->position().y, -c.drop + car->safe_margin_m, 0.02f);
    }
}

TEST(KinematicBodyFloating, SlidesHorizontallyAlongAnotherBody) {
    PhysicsWorld world;
    world.add_static_box({{0, -1, 0}}, {100, 1, 100}, 1, 0);
    KinematicBody parked(world, {0.9f, 0.6f, 2.f}, {0, 0.65f, 0}, 4, 0);
    parked.set_position({3, 0, 0});
    // Its box dips 2 cm into the ground: floor-less bodies ignore that.
    KinematicBody agent(world, {0.9f, 0.6f, 2.f}, {0, 0.58f, 0}, 4, 1 | 2 | 4);
    agent.motion_mode = MotionMode::FLOATING;
    agent.set_position({0, 0, 8});

    // The agent comes level with the parked body's near end at z = 4 after 0.5 s. It is then at x
    // = 1.0, short of the 1.2 where the two sides meet, so it touches the long side and slides
    // along it rather than running into the end.
    const glm::vec3 v(2.f, 0.f, -8.f);
    int touching = 0;
    for (int i = 0; i < 90; ++i) {
        glm::vec3 out = agent.move_and_slide(v, DT);
        EXPECT_FALSE(agent.is_on_floor());
        EXPECT_FLOAT_EQ(agent.position().y, 0.f) << "step " << i;
        if (agent.is_on_wall()) {
            ++touching;
            EXPECT_NEAR(out.z, -8.f, 1e-3) << "step " << i;
            EXPECT_NEAR(out.x, 0.f, 1e-3) << "step " << i;
            ASSERT_FALSE(agent.contacts().empty());
            EXPECT_EQ(agent.contacts()[0].collider.id, parked.id());
        }
    }
    EXPECT_GT(touching, 30);
    // Both boxes are 0.9 m to the side, so their centres stay 1.8 m apart plus the margin.
    EXPECT_NEAR(agent.position().x, 3.f - 1.8f - agent.safe_margin_m, 5e-3);
}

// Whether a move is blocked hangs on the mover's mask and the other body's layer. The other body's
// own mask is 0 in all cases, and it still blocks.
TEST(KinematicBodyLayers, MaskAndLayerDecideWhoBlocksWhom) {
    struct Case {
        const char* what;
        std::uint32_t mover_mask;
        std::uint32_t other_layer;
        bool blocked;
    };
    const std::vector<Case> cases = {
        {"traffic on the mask", 2 | 4, 4, true},
        {"ghosting: traffic dropped from the mask", 2, 4, false},
        {"pooled other body: layer 0", 2 | 4, 0, false},
        {"pooled mover: mask 0", 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        KinematicBody other(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 4, 0);
        other.set_position({0, 0, 0});
        other.set_layer(c.other_layer);
        KinematicBody mover(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 4, 0);
        mover.motion_mode = MotionMode::FLOATING;
        mover.set_mask(c.mover_mask);
        mover.set_position({0, 0, 10});
        for (int i = 0; i < 120; ++i)
            mover.move_and_slide({0, 0, -10}, DT);
        // Unhindered, the mover goes 20 m in 2 s and ends at z = -10; blocked, it stops near z =
        // 4, where the two half lengths of 2 m meet. The sign of z tells the two apart.
        EXPECT_EQ(mover.position().z > 0.f, c.blocked) << mover.position().z;
        // The ray runs across the other body at z = 0, clear of the mover's final place in either
        // outcome, so a hit depends on the other body's layer alone.
        EXPECT_EQ(world.intersect_ray({-20, 0.6f, 0}, {20, 0.6f, 0}, 4).has_value(), c.other_layer == 4);
    }
}

// Moving boxes skip the collision tree when no collider is near: every way a static collider
// comes, goes, moves or changes layer must still be seen by the next move.
TEST(KinematicBodyNearby, StaticCollidersChangedAfterTheFirstMovesStillBlock) {
    struct Case {
        const char* what;
        bool way_blocked; // the wall ids[1] stands in the way from the start
        std::function<void(PhysicsWorld&, std::vector<ColliderId>&)> change; // after the first moves
        float stop_z; // where the mover's centre must stay (NAN: nothing stops it)
    };
    // Far beyond the reach of the move, so a wall placed here blocks nothing until it is moved.
    const Pose far{{500, 2, 500}};
    const Pose ahead{{0, 2, 0}};
    const glm::vec3 wall(3, 2, 0.5f);
    // Blocked by the wall at z = 0 (its face at 0.5, the mover's half length 2).
    const float wall_stop = 2.5f;
    const std::vector<Case> cases = {
        {"added late", false, [&](PhysicsWorld& w, auto&) { w.add_static_box(ahead, wall, 1, 0); }, wall_stop},
        {"moved into the way", false, [&](PhysicsWorld& w, auto& ids) { w.set_pose(ids[0], ahead); }, wall_stop},
        {"moved out of the way", true, [&](PhysicsWorld& w, auto& ids) { w.set_pose(ids[1], far); }, NAN},
        {"layer set on the mask", false, [&](PhysicsWorld& w, auto& ids) { w.set_layer_mask(ids[2], 1, 0); },
         wall_stop},
        {"removed", true, [&](PhysicsWorld& w, auto& ids) { w.remove(ids[1]); }, NAN},
        {"a wall across the whole town", false,
         [&](PhysicsWorld& w, auto&) {
             // Half a width of 400 m puts the wall's centre and ends far from where it is hit, so
             // nearness has to be judged by its extent.
             w.add_static_box(ahead, {400, 2, 0.5f}, 1, 0);
         },
         wall_stop},
        // The mover's front is at z = 9.83: pushed out backwards to the new wall's face.
        {"added into the body", false,
         [&](PhysicsWorld& w, auto&) {
             // This wall covers z from 9.5 to 10.5 and so appears around the mover's front. Pushed
             // back out, the mover's centre rests at 10.5 + 2 = 12.5, and later moves must not get
             // it through.
             w.add_static_box({{0, 2, 10}}, wall, 1, 0);
         },
         12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        std::vector<ColliderId> ids = {
            world.add_static_box(far, wall, 1, 0), // may be moved into the way
            world.add_static_box(c.way_blocked ? ahead : far, wall, 1, 0),
            world.add_static_box(ahead, wall, 0, 0), // in the way, seen by nothing
        };
        // Removing the wall and adding it again makes ids[1] a collider that came after a removal,
        // so the later changes must reach the new one and not the old.
        world.remove(ids[1]);
        ids[1] = world.add_static_box(c.way_blocked ? ahead : far, wall, 1, 0);
        // Comes after the colliders are set up and before the first move; the changes made later
        // in each case get no such call.
        world.optimize();
        KinematicBody mover(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 4, 1);
        mover.motion_mode = MotionMode::FLOATING;
        mover.set_position({0, 0, 12});
        // Ten slow steps cover just 0.17 m, to z = 11.83. They let the body move while nothing is
        // in reach, so anything it remembers about its surroundings is out of date once the change
        // is made.
        for (int i = 0; i < 10; ++i)
            mover.move_and_slide({0, 0, -1}, DT);
        c.change(world, ids);
        // 20 m of travel would take the body from 11.83 to -8.17, which is why a free run must end
        // below -8.
        for (int i = 0; i < 120; ++i)
            mover.move_and_slide({0, 0, -10}, DT);
        // NAN never compares equal to or near anything, so it has to be asked for with isnan.
        if (std::isnan(c.stop_z))
            EXPECT_LT(mover.position().z, -8.f);
        else
            EXPECT_NEAR(mover.position().z, c.stop_z, 0.05f);
    }
}

// One long move toward a moving box it starts far from, turned every way: the sweep must still
// meet it, and a move that passes beside it must not.
TEST(KinematicBodyNearby, ALongMoveMeetsATurnedBodyItStartedFarFrom) {
    struct Case {
        float yaw_deg;
        float offset_x; // of the other body, across the move
        bool meets;
    };
    // At 37 degrees the other box reaches cos(37) + 2 * sin(37), about 2.0 m, to the side. With
    // the mover's 1 m that makes 3.0, so an offset of 2.4 meets; without the turn the reach would
    // be 2 and it would miss. At 90 degrees the reach is also 3, and 3.5 passes with 0.5 m to
    // spare.
    const Case cases[] = {{0, 0, true}, {37, 0, true}, {90, 0, true}, {37, 2.4f, true}, {90, 3.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw_deg << " offset " << c.offset_x);
        PhysicsWorld world;
        KinematicBody other(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 4, 0);
        other.set_pose({{c.offset_x, 0, 0}, glm::angleAxis(glm::radians(c.yaw_deg), glm::vec3(0, 1, 0))});
        KinematicBody mover(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 4, 4);
        mover.motion_mode = MotionMode::FLOATING;
        // One slide leaves a single sweep to find the other body, with no second try after a miss.
        mover.max_slides = 1;
        mover.set_position({0, 0, 20});
        mover.move_and_slide({0, 0, -30}, 1.f); // 30 m in one move
        EXPECT_EQ(mover.is_on_wall(), c.meets);
        if (c.meets)
            EXPECT_GT(mover.position().z, 1.f); // stopped at the other body, not through it
        else
            EXPECT_NEAR(mover.position().z, -10.f, 1e-3f);
    }
}

// A standing cylinder (a roundabout's island, radius 10 at the origin): a move into it stops at
// its round side; a diagonal move through the corner of its bounds, clear of the round side,
// does not.
TEST(KinematicBodyNearby, AStandingCylinderBlocksByItsRoundSideNotItsBounds) {
    struct Case {
        const char* what;
        glm::vec3 from, direction;
        bool meets;
    };
    // The distance of a diagonal path from the axis is the difference of x and z over sqrt(2): 12
    // / 1.414 is about 8.5 and 16 / 1.414 about 11.3. The second path still crosses the square of
    // half width 10 around the cylinder.
    const glm::vec3 diagonal = glm::normalize(glm::vec3(-1, 0, -1));
    const Case cases[] = {
        {"straight at it", {0, 0, 30}, {0, 0, -1}, true},
        {"straight, off centre", {7.5f, 0, 30}, {0, 0, -1}, true},
        {"diagonal, 8.5 m from the axis", {26, 0, 14}, diagonal, true},
        {"diagonal through the bounds' corner, 11.3 m from the axis", {28, 0, 12}, diagonal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        // Radius 10 and half height 4 around a centre at y = 4, so it stands on y = 0 and reaches
        // 8 m up.
        world.add_static_cylinder({{0, 4, 0}}, 10.f, 4.f, 1, 0);
        // A small mover: its corner sticks out 0.42 m across a diagonal path, so at 11.3 m from
        // the axis it still clears the radius of 10.
        KinematicBody mover(world, {0.3f, 0.6f, 0.3f}, {0, 0.65f, 0}, 4, 1);
        mover.motion_mode = MotionMode::FLOATING;
        mover.max_slides = 1;
        mover.set_position(c.from);
        for (int i = 0; i < 180; ++i)
            mover.move_and_slide(c.direction * 20.f, DT);
        // Progress is measured along the intended direction, so any sideways shift is left out. A
        // free run covers 60 m in 180 steps, hence the limit of 50.
        const float travelled = glm::dot(mover.position() - c.from, c.direction);
        EXPECT_EQ(travelled < 50.f, c.meets) << travelled;
    }
}

TEST(KinematicBodyRecovery, APenetratingBodyIsPushedOutAndThenStaysPut) {
    PhysicsWorld world;
    world.add_static_box({{0, -1, 0}}, {100, 1, 100}, 1, 0);
    world.add_static_box({{5.5f, 2, 0}}, {0.5f, 2, 20}, 1, 0);
    // Turned or moved into the wall by the game: 0.3 m inside it.
    auto car = make_car(world, {5.f - CAR_HALF.x + 0.3f, 0.01f, 0});
    test::CarStepper stepper;
    // No speed is given, so any change in x comes from pushing the body out of the wall. This one
    // step has to undo the whole 0.3 m.
    stepper.step(*car, {0, 0, 0}, DT);
    float freed_x = car->position().x;
    EXPECT_NEAR(freed_x, 5.f - CAR_HALF.x - car->safe_margin_m, 5e-3);
    for (int i = 0; i < 60; ++i)
        stepper.step(*car, {0, 0, 0}, DT);
    // Having been freed, the car must hold still: a push repeated each step would show up as creep
    // away from the wall.
    EXPECT_NEAR(car->position().x, freed_x, 1e-5);
    EXPECT_NEAR(car->position().z, 0.f, 1e-5);
}

TEST(KinematicBodyLifetime, KeepsMovingFreelyWhenItsWorldIsGone) {
    auto world = std::make_unique<PhysicsWorld>();
    world->add_static_box({{0, -1, 0}}, {10, 1, 10}, 1, 0);
    KinematicBody body(*world, {1, 1, 1}, {}, 2, 1);
    // The body registers a collider of its own beside the static box.
    EXPECT_EQ(world->collider_count(), 2u);
    // The world goes first, while the body is destroyed at the end of the test, so its destructor
    // has to cope with the missing world as well.
    world.reset();
    EXPECT_FALSE(body.in_world());
    glm::vec3 out = body.move_and_slide({1, -2, 0}, 0.5f);
    EXPECT_EQ(out, glm::vec3(1, -2, 0));
    // Half a second at (1, -2, 0) is a plain step to (0.5, -1, 0): the floor went with the world
    // and no longer stops it.
    EXPECT_EQ(body.position(), glm::vec3(0.5f, -1.f, 0.f));
}

} // namespace
} // namespace kv
