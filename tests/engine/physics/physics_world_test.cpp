/*
 * Puts PhysicsWorld through rays, box overlaps, area checks and collider changes, and compares the
 * answers with positions worked out from the shapes' sizes. A test builds its own world, adds
 * colliders to it and uses the returned ids to name the hits it expects. KinematicBody objects act
 * as the moving boxes and are declared after their world, so they are destroyed before it. A query
 * picks colliders by the layer bits in its mask, while an area has a mask of its own for the
 * bodies it watches. Where input is dropped or refused, LogCapture is read for the warning as
 * well.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/kinematic_body.h"
#include "tests/engine/physics/physics_test_scenes.h"

namespace kv {
namespace {

// Compares ids alone, so a ref's layer, kind or part plays no role. An empty list gives false.
bool has_id(const std::vector<ColliderRef>& refs, ColliderId id) {
    return std::any_of(refs.begin(), refs.end(), [&](const ColliderRef& r) { return r.id == id; });
}

TEST(PhysicsWorldRay, HitsNearestColliderOnMaskAndSkipsExcluded) {
    PhysicsWorld world;
    int near_tag = 0, far_tag = 0;
    // The colliders stand along +x by distance on layers 1, 4, 8 and, for the agent, 4 again, so
    // the mask and the exclude list decide which one a ray down the axis meets first. The near box
    // is centred at 5 with half size 0.5, which puts its face at x 4.5.
    ColliderId near_box = world.add_static_box({{5, 0, 0}}, {0.5f, 2, 2}, 1, 0, &near_tag);
    ColliderId far_box = world.add_static_box({{10, 0, 0}}, {0.5f, 2, 2}, 4, 0, &far_tag);
    ColliderId pillar = world.add_static_cylinder({{15, 0, 0}}, 1.f, 3.f, 8, 0);
    KinematicBody agent(world, {1, 1, 1}, {}, 4, 0);
    agent.set_position({20, 0, 0});

    struct Case {
        std::uint32_t mask;
        std::vector<ColliderId> exclude;
        ColliderId expected;
        float hit_x;
    };
    // Mask 5 joins layers 1 and 4: with the near box excluded the ray goes on to the far box at 10
    // - 0.5 = 9.5. Excluding the far box under mask 4 leaves the agent at 20 - 1 = 19. Nothing is
    // on layer 2, so that case is a miss.
    const std::vector<Case> cases = {
        {1, {}, near_box, 4.5f},
        {4, {}, far_box, 9.5f},
        {5, {near_box}, far_box, 9.5f},
        {4, {far_box}, agent.id(), 19.f}, // a kinematic box has its true size for queries
        {8, {}, pillar, 14.f},
        {2, {}, NO_COLLIDER, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        auto hit = world.intersect_ray({0, 0, 0}, {30, 0, 0}, c.mask, c.exclude);
        if (c.expected == NO_COLLIDER) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider.id, c.expected);
        EXPECT_NEAR(hit->position.x, c.hit_x, 1e-3);
        EXPECT_NEAR(hit->normal.x, -1.f, 1e-3);
        // The fraction is measured along the whole segment, not in metres: the near box gives 4.5
        // / 30 = 0.15.
        EXPECT_NEAR(hit->fraction, c.hit_x / 30.f, 1e-4);
    }
    auto hit = world.intersect_ray({0, 0, 0}, {30, 0, 0}, 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.user, &near_tag);
    EXPECT_EQ(hit->collider.layer, 1u);
    EXPECT_EQ(hit->collider.kind, ColliderKind::STATIC);

    // A short ray stops before the box; a removed box is gone.
    EXPECT_FALSE(world.intersect_ray({0, 0, 0}, {4, 0, 0}, 1));
    // The second remove of the same id must report false rather than true again.
    EXPECT_TRUE(world.remove(near_box));
    EXPECT_FALSE(world.remove(near_box));
    EXPECT_FALSE(world.intersect_ray({0, 0, 0}, {30, 0, 0}, 1));
}

TEST(PhysicsWorldRay, OneSidedMeshBlocksOnlyFromItsFront) {
    PhysicsWorld world;
    // A 10 x 10 m deck at y = 1 facing up, and a two-sided copy at y = 5.
    auto deck = test::grid_floor(5, 2.f, 0.f);
    // The deck's corners are made at y 0 and the pose lifts them. The copies are on different
    // layers, so a ray's mask picks which one it can meet.
    ColliderId one_sided = world.add_static_mesh({{0, 1, 0}}, deck, false, 1, 0);
    ColliderId two_sided = world.add_static_mesh({{0, 5, 0}}, deck, true, 2, 0);
    ASSERT_NE(one_sided, NO_COLLIDER);
    ASSERT_NE(two_sided, NO_COLLIDER);

    // The point x 0.3, z 0.7 is inside a single triangle: its cell runs from -1 to 1 on both axes
    // and is split along x + z = 0, so the ray touches no shared edge.
    auto from_above = world.intersect_ray({0.3f, 3, 0.7f}, {0.3f, -3, 0.7f}, 1);
    ASSERT_TRUE(from_above);
    EXPECT_EQ(from_above->collider.id, one_sided);
    EXPECT_NEAR(from_above->position.y, 1.f, 1e-4);
    EXPECT_NEAR(from_above->normal.y, 1.f, 1e-4);
    EXPECT_FALSE(world.intersect_ray({0.3f, -3, 0.7f}, {0.3f, 3, 0.7f}, 1));

    auto from_below = world.intersect_ray({0.3f, 3, 0.7f}, {0.3f, 9, 0.7f}, 2);
    ASSERT_TRUE(from_below);
    EXPECT_NEAR(from_below->position.y, 5.f, 1e-4);
    // The triangles face up, yet a hit from below on the two-sided mesh reports a normal turned
    // towards the ray's start.
    EXPECT_NEAR(from_below->normal.y, -1.f, 1e-4);
}

TEST(PhysicsWorldOverlap, BoxQueryFindsEachColliderOnItsMaskOnce) {
    PhysicsWorld world;
    ColliderId wall = world.add_static_box({{0, 1, 0}}, {5, 1, 0.5f}, 1, 0);
    ColliderId floor = world.add_static_mesh({}, test::grid_floor(10, 1.f, 0.f), true, 1, 0);
    KinematicBody car(world, {1, 0.75f, 2}, {}, 2, 5);
    car.set_position({0, 0.8f, 3});
    world.add_area_box({{0, 1, 3}}, {3, 3, 3}, 8, 2);

    // The probe spans y -0.1 to 1.1 and z 0 to 4, so it cuts the wall (z up to 0.5), the floor at
    // y 0 and the car (z from 1). It crosses many floor triangles, which must still count as one
    // collider, and mask 0xff includes the area's layer 8.
    auto found = world.overlap_box({0, 0.5f, 2}, {1, 0.6f, 2}, {}, 0xff);
    EXPECT_TRUE(has_id(found, wall));
    EXPECT_TRUE(has_id(found, floor));
    EXPECT_TRUE(has_id(found, car.id()));
    EXPECT_EQ(found.size(), 3u) << "each collider once, areas never";

    EXPECT_FALSE(has_id(world.overlap_box({0, 0.5f, 2}, {1, 0.6f, 2}, {}, 1), car.id()));
    EXPECT_FALSE(has_id(world.overlap_box({0, 0.5f, 2}, {1, 0.6f, 2}, {}, 0xff, {car.id()}), car.id()));

    // A long thin probe beside the wall reaches it only when turned across it.
    glm::vec3 half(0.2f, 0.3f, 3.f);
    glm::vec3 beside(8.f, 1.f, 0.f);
    // Unturned, the probe spans x 7.8 to 8.2, clear of the wall's end at x 5. A quarter turn about
    // y lays its half length of 3 along x, so it then spans 5 to 11. Its lowest point is y 0.7,
    // above the floor.
    EXPECT_TRUE(world.overlap_box(beside, half, {}, 1).empty());
    glm::quat turned = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
    EXPECT_TRUE(has_id(world.overlap_box(beside, half, turned, 1), wall));
}

TEST(PhysicsWorldArea, ReportsWhichBodiesAreInside) {
    PhysicsWorld world;
    ColliderId zone = world.add_area_cylinder({{0, 1, 0}}, 4.f, 2.f, 8, 2);
    // The last two numbers are the area's own layer and the layers it watches, so this one can
    // report both the car and the agent.
    ColliderId box_zone = world.add_area_box({{20, 1, 0}}, {2, 2, 2}, 8, 2 | 4);
    world.add_static_box({{0, -1, 0}}, {50, 1, 50}, 1, 0);
    KinematicBody car(world, {0.95f, 0.75f, 2.15f}, {0, 0.75f, 0}, 2, 5);
    KinematicBody agent(world, {0.9f, 0.6f, 2.f}, {0, 0.65f, 0}, 4, 2);

    struct Case {
        glm::vec3 car_at;
        bool in_zone;
        bool in_box_zone;
    };
    // The car's half length is 2.15 and the cylinder's radius 4: at z 5.5 the near end is at 3.35,
    // inside, and at z 7 it is at 4.85, outside. At z 3 by the box area the end is at 0.85, within
    // its half size of 2.
    const std::vector<Case> cases = {
        {{0, 0, 0}, true, false},    {{0, 0, 5.5f}, true, false}, // the car's end reaches into the cylinder
        {{0, 0, 7.f}, false, false}, {{20, 0, 3.f}, false, true}, {{0, 10, 0}, false, false}, // above the area
    };
    agent.set_position({2, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "car at " << c.car_at.x << "," << c.car_at.y << "," << c.car_at.z);
        car.set_position(c.car_at);
        EXPECT_EQ(world.area_contains(zone, car.id()), c.in_zone);
        EXPECT_EQ(world.area_contains(box_zone, car.id()), c.in_box_zone);
    }
    // The cylinder watches only layer 2: the agent inside it and the ground under it are not reported.
    car.set_position({0, 0, 0});
    auto inside = world.area_overlaps(zone);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].id, car.id());
    EXPECT_EQ(inside[0].kind, ColliderKind::KINEMATIC);
    // Moving the area.
    ASSERT_TRUE(world.set_pose(zone, {{40, 1, 0}}));
    // The ray below ends at y 1.5, inside the moved area but above the ground's top at y 0, so the
    // ground cannot be what it meets.
    EXPECT_FALSE(world.area_contains(zone, car.id()));
    // An area is never hit by rays.
    EXPECT_FALSE(world.intersect_ray({40, 10, 0}, {40, 1.5f, 0}, 0xff));
}

TEST(PhysicsWorldRay, RaysThatOnlyMovingBoxesCanMeetFindTheSameHitsAsTheTreeWalk) {
    // Statics on layer 1 only, moving boxes on layers 2 and 4. A second world holds the same
    // boxes plus a far static box on layers 2 and 4, so that its rays walk the collision tree.
    struct Scene {
        // Declared before the boxes because members are destroyed in reverse order: the bodies go
        // first, then the world they were made with.
        PhysicsWorld world;
        std::vector<std::unique_ptr<KinematicBody>> boxes;
        explicit Scene(bool far_static) {
            world.add_static_box({{0, -1, 0}}, {100, 1, 100}, 1, 0);
            if (far_static) world.add_static_box({{0, 0, 900}}, {1, 1, 1}, 2 | 4, 0);
            for (int i = 0; i < 6; ++i) {
                boxes.push_back(std::make_unique<KinematicBody>(world, glm::vec3(1, 0.6f, 2), glm::vec3(0, 0.6f, 0),
                                                                i % 2 ? 2u : 4u, 0u));
                // Box i is centred at x 6i + 4, with z cycling through -1, 0 and 1. Odd boxes are
                // on layer 2, even ones on layer 4. With a half length of 2, all six cross the
                // line z = 0.
                boxes.back()->set_position({float(i) * 6.f + 4.f, 0, float(i % 3) - 1.f});
            }
        }
    };
    Scene fast(false), walked(true);
    struct Ray {
        glm::vec3 from, to;
        std::uint32_t mask;
        std::vector<int> exclude;
    };
    // Worked through for the first round: the first ray meets box 0 at x 3, fraction 3 / 60 =
    // 0.05; mask 2 alone gives box 1 at x 9; mask 4 without box 0 gives box 2 at x 15. The rays at
    // y 3 pass over the boxes, whose tops are at 1.2.
    const std::vector<Ray> rays = {
        {{0, 0.6f, 0}, {60, 0.6f, 0}, 2 | 4, {}}, {{0, 0.6f, 0}, {60, 0.6f, 0}, 2, {}},
        {{0, 0.6f, 0}, {60, 0.6f, 0}, 4, {0}},    {{0, 0.6f, -1}, {60, 0.6f, -1}, 6, {0, 1}},
        {{30, 5, 0}, {30, -5, 0}, 6, {}},         {{16, 0.6f, 0.5f}, {0, 0.6f, 0.5f}, 6, {}},
        {{0, 3, 0}, {60, 3, 0}, 6, {}},           {{4, 0.6f, -1}, {60, 0.6f, -1}, 6, {}}, // starts inside
        {{0, 0.6f, 0}, {60, 0.6f, 0}, 8, {}},
    };
    auto cast = [](Scene& s, const Ray& r) {
        std::vector<ColliderId> exclude;
        for (int i : r.exclude)
            exclude.push_back(s.boxes[size_t(i)]->id());
        return s.world.intersect_ray(r.from, r.to, r.mask, exclude);
    };
    // Hits are compared by box index because the walked world has one more collider, added before
    // the boxes, so ids need not match between the two.
    auto index_of = [](const Scene& s, ColliderId id) {
        for (size_t i = 0; i < s.boxes.size(); ++i)
            if (s.boxes[i]->id() == id) return int(i);
        return -1;
    };
    // The second round repeats the rays after the changes at the end of the first. Those changes
    // run again after the second round, so the checks below start from boxes moved twice.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < rays.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << " ray " << k);
            auto a = cast(fast, rays[k]), b = cast(walked, rays[k]);
            ASSERT_EQ(a.has_value(), b.has_value());
            if (!a) continue;
            EXPECT_EQ(index_of(fast, a->collider.id), index_of(walked, b->collider.id));
            EXPECT_FLOAT_EQ(a->fraction, b->fraction);
            EXPECT_EQ(a->normal, b->normal);
            EXPECT_EQ(a->collider.layer, b->collider.layer);
        }
        // The boxes move, one leaves its layers, and one is gone.
        for (Scene* s : {&fast, &walked}) {
            for (auto& box : s->boxes)
                box->set_position(box->position() + glm::vec3(-2.f, 0, 0.7f));
            s->boxes[1]->set_layer(0);
            s->boxes.erase(s->boxes.begin() + 2);
        }
    }
    // A static collider that joins the layer is seen again by those rays.
    ColliderId wall = fast.world.add_static_box({{1, 1, 0}}, {0.2f, 2, 3}, 4, 0);
    // After two moves box 0 is centred at x 0 and surrounds the ray's start. The ray must not
    // report it, but go on to the wall's face at x 0.8.
    auto hit = fast.world.intersect_ray({0, 0.6f, 0}, {60, 0.6f, 0}, 4);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.id, wall);
    ASSERT_TRUE(fast.world.set_layer_mask(wall, 1, 0));
    // With the wall back on layer 1, the next box on layer 4 is the one that began at x 28: it is
    // now at x 24, with its face at 23.
    hit = fast.world.intersect_ray({0, 0.6f, 0}, {60, 0.6f, 0}, 4);
    ASSERT_TRUE(hit);
    EXPECT_NE(hit->collider.id, wall);
}

TEST(PhysicsWorldCompound, ManyPartsAreOneColliderThatReportsThePartMet) {
    PhysicsWorld world;
    LogCapture log;
    int chunk_tag = 0;
    const glm::quat turned = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
    std::vector<StaticPart> parts = {
        {StaticPart::Shape::BOX, {{10, 2, 0}}, {0.5f, 2, 6}},          // a wall across +x
        {StaticPart::Shape::CYLINDER, {{0, 2, 10}}, {0.4f, 2, 0.4f}},  // a post on +z
        {StaticPart::Shape::BOX, {{-10, 2, 0}, turned}, {6, 2, 0.5f}}, // a turned wall across -x
        {StaticPart::Shape::BOX, {{0, 0, 0}}, {0, 1, 1}},              // unusable: dropped
    };
    // Part poses are relative to the compound's pose, so its z of 5 shifts them all: the post, for
    // one, stands at z 15. The last part has a zero half size and is dropped, and the three that
    // remain count as one collider.
    const ColliderId chunk = world.add_static_compound({{0, 0, 5}}, parts, 1, 0, &chunk_tag);
    ASSERT_NE(chunk, NO_COLLIDER);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "dropped 1 parts"));
    EXPECT_EQ(world.collider_count(), 1u);

    struct Case {
        glm::vec3 to;
        int part;
        glm::vec3 normal;
    };
    // The rays start at the compound's own z of 5. The third wall is long along x until its
    // quarter turn, after which its thin side faces the ray and the normal is +x.
    const std::vector<Case> cases = {
        {{30, 1, 5}, 0, {-1, 0, 0}}, {{0, 1, 30}, 1, {0, 0, -1}}, {{-30, 1, 5}, 2, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        auto hit = world.intersect_ray({0, 1, 5}, c.to, 1);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider.id, chunk);
        EXPECT_EQ(hit->collider.user, &chunk_tag);
        EXPECT_EQ(hit->collider.part, c.part);
        EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.f, 1e-4);
    }
    auto plain = world.add_static_box({{0, 0, -50}}, {1, 1, 1}, 1, 0);
    // A collider that is not a compound reports part -1, which cannot be mistaken for the first
    // part, 0.
    EXPECT_EQ(world.intersect_ray({0, 0, -40}, {0, 0, -60}, 1)->collider.part, -1);
    auto found = world.overlap_box({10, 1, 5}, {1, 1, 1}, {}, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].part, 0);

    // A car driving diagonally into the compound's wall slides along it as along a box.
    KinematicBody car(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 2, 1);
    car.motion_mode = MotionMode::FLOATING;
    car.set_position({5, 0, 5});
    for (int i = 0; i < 60; ++i)
        car.move_and_slide({8, 0, 4}, 1.f / 60.f);
    // The wall's face is at 9.5 and the car's half width is 1, so it stops at x 8.5 less the safe
    // margin.
    EXPECT_NEAR(car.position().x, 9.5f - 1.f - car.safe_margin_m, 0.02f);
    // The wall is reached after about 3.5 m in x, when z has gained 1.75 m and stands near 6.75.
    // Passing 8 therefore takes sliding on after the contact.
    EXPECT_GT(car.position().z, 8.f);
    ASSERT_FALSE(car.contacts().empty());
    EXPECT_EQ(car.contacts().back().collider.part, 0);
    EXPECT_NEAR(car.contacts().back().normal.x, -1.f, 1e-4);

    // One remove takes every part out.
    EXPECT_TRUE(world.remove(chunk));
    EXPECT_FALSE(world.intersect_ray({0, 1, 5}, {30, 1, 5}, 1));
    EXPECT_TRUE(world.remove(plain));
    log.clear();
    // The only part has a negative half height, so no usable part is left and the whole compound
    // is refused.
    EXPECT_EQ(world.add_static_compound({}, {{StaticPart::Shape::BOX, {}, {1, -1, 1}}}, 1, 0), NO_COLLIDER);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "refused a compound body"));
}

TEST(PhysicsWorldTree, RebalancingKeepsEveryAnswer) {
    PhysicsWorld world;
    std::vector<ColliderId> boxes;
    // For each i the condition holds for 8 of the 40 k values, which gives 320 boxes scattered
    // over a 4 m grid.
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 40; ++k)
            if ((i * 7 + k * 3) % 5 == 0)
                boxes.push_back(world.add_static_box({{float(i) * 4.f, 1, float(k) * 4.f}}, {1, 1, 1}, 1, 0));
    KinematicBody car(world, {1, 0.6f, 2}, {0, 0.65f, 0}, 2, 1);
    car.set_position({2, 0, 2});
    auto answers = [&] {
        std::vector<std::pair<ColliderId, float>> out;
        for (int i = 0; i < 40; ++i) {
            glm::vec3 from(-5.f, 1.f, float(i) * 4.f + 0.5f), to(170.f, 1.f, float(i) * 3.f);
            auto hit = world.intersect_ray(from, to, 3);
            // A miss is stored as fraction 2, outside the 0 to 1 range of a hit. The next line
            // puts the number of overlaps in the id's place, so one list holds both kinds of
            // answer.
            out.emplace_back(hit ? hit->collider.id : NO_COLLIDER, hit ? hit->fraction : 2.f);
            out.emplace_back(ColliderId(world.overlap_box(from + glm::vec3(20, 0, 0), {3, 1, 3}, {}, 3).size()), 0.f);
        }
        return out;
    };
    // Compared exactly, floats included, so rebalancing may not change even the last bit of a
    // fraction.
    const auto before = answers();
    world.optimize();
    EXPECT_EQ(answers(), before);
    // The tree is rebuilt while the car is elsewhere. Once the car is back, the answers must not
    // depend on where it stood during the rebuild.
    car.set_position({50, 0, 50});
    world.optimize();
    car.set_position({2, 0, 2});
    EXPECT_EQ(answers(), before);
}

TEST(PhysicsWorldInput, RefusesUnusableCollidersWithAWarning) {
    PhysicsWorld world;
    LogCapture log;
    const float nan = std::nanf("");
    EXPECT_EQ(world.add_static_box({{nan, 0, 0}}, {1, 1, 1}, 1, 0), NO_COLLIDER);
    EXPECT_EQ(world.add_static_box({}, {1, 0, 1}, 1, 0), NO_COLLIDER);
    EXPECT_EQ(world.add_static_cylinder({}, -1.f, 1.f, 1, 0), NO_COLLIDER);
    // The three corners lie on one line, so the triangle has no area and the mesh has nothing left
    // to hold.
    EXPECT_EQ(world.add_static_mesh({}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true, 1, 0), NO_COLLIDER);
    EXPECT_EQ(world.add_static_mesh({}, {}, true, 1, 0), NO_COLLIDER);
    EXPECT_EQ(world.collider_count(), 0u);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "PhysicsWorld: refused"));

    // A mesh keeps its good triangles and drops the rest.
    log.clear();
    // Seven corners: one good triangle, one with all its corners in the same place, and a single
    // left-over corner, so 3 + 1 = 4 are dropped.
    std::vector<glm::vec3> mixed = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {nan, 0, 0}};
    ColliderId mesh = world.add_static_mesh({}, mixed, true, 1, 0);
    EXPECT_NE(mesh, NO_COLLIDER);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "dropped 4 corners"));
    EXPECT_TRUE(world.intersect_ray({0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, 1));
    // A ray of no length finds nothing, even though it lies on a corner of the mesh. Likewise, the
    // box below covers the mesh but has mask 0, which matches no layer.
    EXPECT_FALSE(world.intersect_ray({0, 0, 0}, {0, 0, 0}, 1));
    EXPECT_TRUE(world.overlap_box({0, 0, 0}, {1, 1, 1}, {}, 0).empty());
}

TEST(PhysicsWorldInput, AMeshPreparedOnAnotherThreadIsAddedAsItsCornersWouldBe) {
    const float nan = std::nanf("");
    // A one-sided deck facing up, with two bad triangles and a last incomplete one.
    std::vector<glm::vec3> corners = test::grid_floor(5, 2.f, 0.f);
    for (const glm::vec3& p :
         std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {nan, 0, 0}, {0, 0, 1}, {1, 0, 0}, {4, 0, 4}})
        corners.push_back(p);
    PreparedMesh prepared, empty;
    // The worker writes both meshes through references, so they may not be read until the join.
    std::thread worker([&] {
        prepared = PreparedMesh::make(corners, false);
        empty = PreparedMesh::make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
    });
    worker.join();
    // Two bad triangles of three corners and one left-over corner: 3 + 3 + 1 = 7.
    EXPECT_EQ(prepared.corners_dropped(), 7u);

    PhysicsWorld world;
    LogCapture log;
    int tag = 0;
    const ColliderId id = world.add_static_mesh({{0, 1, 0}}, std::move(prepared), 2, 0, &tag);
    ASSERT_NE(id, NO_COLLIDER);
    // The capture began after the worker had finished, so this warning comes from adding the mesh,
    // not from preparing it.
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "dropped 7 corners"));
    EXPECT_EQ(prepared.triangle_count(), 0u); // the world holds it now
    const auto hit = world.intersect_ray({0.3f, 3, 0.7f}, {0.3f, -3, 0.7f}, 2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.id, id);
    EXPECT_EQ(hit->collider.user, &tag);
    EXPECT_NEAR(hit->position.y, 1.f, 1e-4);
    EXPECT_FALSE(world.intersect_ray({0.3f, 3, 0.7f}, {0.3f, -3, 0.7f}, 1)) << "on its layer only";
    EXPECT_FALSE(world.intersect_ray({0.3f, -3, 0.7f}, {0.3f, 3, 0.7f}, 2)) << "one-sided";

    log.clear();
    // Preparing a mesh with no usable triangle is allowed; the refusal comes when it is added, and
    // the world keeps its one collider.
    EXPECT_EQ(world.add_static_mesh({}, std::move(empty), 1, 0), NO_COLLIDER);
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "without a usable triangle"));
    EXPECT_EQ(world.collider_count(), 1u);
}

} // namespace
} // namespace kv
