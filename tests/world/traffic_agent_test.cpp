/*
 * Drives traffic agents along hand-made routes in a small physics town and checks their speed,
 * place and collision bits after fixed ticks. Town owns the collision world and the scene tree,
 * sets an agent up in one call, and advances everything through the tree's physics step.
 * Situations are provoked from outside, with a player body, a horn, a hit, a wall or a zero speed
 * scale, and then left to run. The later tests turn to the vehicle's model: swapping it, its
 * wheels and its far mesh.
 */
#include "src/world/traffic_agent.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/world/model_library.h"
#include "src/world/traffic_far_mesh.h"

namespace korvane {
namespace {

// One physics tick. Durations in these tests are whole numbers of ticks, and several tolerances
// are about one tick of change.
constexpr double DT = 1.0 / 60.0;
using Kind = TrafficAgent::Kind;

// A long thin closed loop: 400 m straight along -z, then back along x = 20.
std::vector<glm::vec3> long_loop() { return {{0, 0, 0}, {0, 0, -400}, {20, 0, -400}, {20, 0, 0}}; }

// The collision world outlives the tree, so agents leave it in order.
struct Town {
    // Members are destroyed in reverse order of declaration, so the tree and its agents go first.
    // Swapping these two lines would destroy the world while agents still use it.
    kv::PhysicsWorld world;
    kv::SceneTree tree;

    // start_t is the fraction along the segment that begins at start_index: on the 400 m first
    // side of the loop, 0.05 puts the agent at z = -20.
    TrafficAgent* add(std::vector<glm::vec3> route, double start_t, double cruise, bool open = false,
                      int start_index = 0) {
        auto* agent = tree.root()->add_new_child<TrafficAgent>("Agent");
        agent->open_route = open;
        agent->set_physics_world(&world);
        agent->setup(Kind::CAR, "car_traffic_a", glm::vec4(1.f), std::move(route), start_index, start_t, cruise);
        return agent;
    }
    // A car-sized body on the player layer, standing still.
    std::unique_ptr<kv::KinematicBody> player_at(glm::vec3 at) {
        // The sizes are half extents, so the body is 4.3 m long, and the 0.75 m offset rests its
        // underside on the ground. The caller owns it and must declare it after the Town, so that
        // it is destroyed before the world it was built on.
        auto car = std::make_unique<kv::KinematicBody>(world, glm::vec3(0.95f, 0.75f, 2.15f),
                                                       glm::vec3(0.f, 0.75f, 0.f), TrafficAgent::LAYER_PLAYER,
                                                       TrafficAgent::LAYER_WORLD | TrafficAgent::LAYER_TRAFFIC);
        car->set_position(at);
        return car;
    }
    void run(double seconds) {
        // Rounding matters, because a quotient such as 0.2 / DT may land just under a whole number
        // and plain truncation would lose a tick.
        for (int i = 0; i < int(std::lround(seconds / DT)); ++i)
            tree.physics_step(DT);
    }
};

TEST(TrafficAgent, StartsAtSixTenthsOfCruiseAndAcceleratesOnAFreeRoad) {
    Town town;
    TrafficAgent* agent = town.add(long_loop(), 0.05, 10.0);
    EXPECT_DOUBLE_EQ(agent->speed, 6.0);
    EXPECT_EQ(agent->collision_layer(), TrafficAgent::LAYER_TRAFFIC);
    EXPECT_EQ(agent->collision_mask(), 1u | 2u | 4u); // a loop also meets the static world
    const float z0 = agent->global_position().z;
    town.run(1.0);
    // 6 + 3.5 m/s after one second of acceleration; the tolerance is about one tick's gain, 3.5 /
    // 60 = 0.058.
    EXPECT_NEAR(agent->speed, 9.5, 0.06);
    town.run(0.2);
    // The missing 0.5 m/s takes about 0.14 s, after which the speed is held at exactly the cruise
    // speed.
    EXPECT_DOUBLE_EQ(agent->speed, 10.0);
    // Distance driven: 6 -> 10 m/s in 8/7 s, then 10 m/s.
    const double expected = (6.0 + 10.0) / 2.0 * (4.0 / 3.5) + 10.0 * (1.2 - 4.0 / 3.5);
    // About 9.14 m while accelerating plus 0.57 m at cruise, 9.71 m in all. The loop's first side
    // runs towards -z, so progress is the start minus the current z.
    EXPECT_NEAR(z0 - agent->global_position().z, expected, 0.3);
    EXPECT_NEAR(agent->global_position().x, 0.f, 1e-3);
    EXPECT_NEAR(agent->global_position().y, TrafficAgent::ROAD_Y, 1e-4);
}

TEST(TrafficAgent, StopsBehindABlockedAgentAndGhostsThroughItAfterItsPatience) {
    Town town;
    auto car = town.player_at({0, 0, -100});
    TrafficAgent* front = town.add(long_loop(), 0.15, 8.0); // z = -60
    TrafficAgent* back = town.add(long_loop(), 0.05, 8.0);  // z = -20
    bool front_ghosted = false, front_stuck = false, back_mask_without_traffic = false;
    double back_ghost_at = -1.0, back_stopped_at = -1.0;
    float front_stop_z = 0.f;
    for (int i = 0; i < 20 * 60; ++i) {
        town.tree.physics_step(DT);
        const double t = (i + 1) * DT;
        front_ghosted |= front->is_ghosting();
        front_stuck |= front->stuck_time() > 0.0;
        // The agent starts at 4.8 m/s, so the first tick below 0.4 is its stop, and the obstacle
        // test ties that stop to the agent in front rather than to the player car.
        if (back_stopped_at < 0 && back->speed < 0.4 && back->obstacle_is_agent()) {
            back_stopped_at = t;
            front_stop_z = front->global_position().z;
        }
        if (back_ghost_at < 0 && back->is_ghosting()) back_ghost_at = t;
        // While ghosting, the agent drops the traffic bit from its mask, which is what lets it
        // pass through the other one.
        if (back->is_ghosting() && (back->collision_mask() & TrafficAgent::LAYER_TRAFFIC) == 0)
            back_mask_without_traffic = true;
    }
    // The front agent waits behind the player car, neither ghosting nor counting as stuck.
    EXPECT_FALSE(front_ghosted);
    // Waiting behind the player's car must not run the stuck clock, or the front agent would be
    // put back on its route after seven seconds.
    EXPECT_FALSE(front_stuck);
    EXPECT_LT(front->speed, 0.05);
    // Nose to tail: the agent heads towards -z, so its nose is at z minus half its length, and the
    // player's rear is at -100 + 2.15 = -97.85.
    const double front_gap = front->global_position().z - front->half_length() - (-100.0 + 2.15);
    EXPECT_GT(front_gap, 2.9);
    EXPECT_LT(front_gap, 3.8);
    // The back agent stopped behind it, ghosted after its patience and drove through.
    ASSERT_GT(back_stopped_at, 0.0);
    ASSERT_GT(back_ghost_at, 0.0);
    // The recorded stop is only the first tick below 0.4 m/s, so the wait measured from it may
    // differ a little from the agent's own patience.
    EXPECT_GE(back_ghost_at - back_stopped_at, back->patience() - 0.1);
    EXPECT_LE(back_ghost_at - back_stopped_at, back->patience() + 0.5);
    EXPECT_TRUE(back_mask_without_traffic);
    // It has driven into the front agent's place, which stayed where it stopped.
    EXPECT_NEAR(back->global_position().z, front_stop_z, 0.5f);
    // The much tighter tolerance shows that the agent driving through did not push this one.
    EXPECT_NEAR(front->global_position().z, front_stop_z, 1e-4f);
}

TEST(TrafficAgent, PatienceDiffersBetweenAgentsInTenthsOfASecond) {
    Town town;
    TrafficAgent* a = town.add(long_loop(), 0.1, 8.0);
    TrafficAgent* b = town.add(long_loop(), 0.2, 8.0);
    for (TrafficAgent* agent : {a, b}) {
        EXPECT_GE(agent->patience(), 3.0);
        EXPECT_LE(agent->patience(), 4.6 + 1e-9);
        // Patience is 3.0 s plus a whole number of tenths up to 16: a patience of 3.7 gives 7
        // here. The small tolerance absorbs binary rounding of the tenths.
        const double tenths = (agent->patience() - 3.0) * 10.0;
        EXPECT_NEAR(tenths, std::round(tenths), 1e-9);
    }
    EXPECT_NE(a->patience(), b->patience());
}

TEST(TrafficAgent, TheHornIsHeardWithinFifteenMetresOnTheGround) {
    struct Case {
        double distance_m;
        bool yields;
    };
    // The limit is inclusive: 15.0 m still counts and 15.1 m does not.
    for (Case c : {Case{0.0, true}, Case{15.0, true}, Case{15.1, false}}) {
        SCOPED_TRACE(c.distance_m);
        Town town;
        TrafficAgent* agent = town.add(long_loop(), 0.1, 8.0);
        // The horn sounds 5 m above this point. Measured in three dimensions, the 15 m case would
        // be about 15.8 m away and fail, so it also proves that height is ignored.
        const glm::vec3 at = agent->global_position();
        // Height does not count.
        agent->react_to_horn(at + glm::vec3(float(c.distance_m), 5.f, 0.f));
        EXPECT_EQ(agent->is_yielding(), c.yields);
        double top_speed = 0.0;
        for (int i = 0; i < 66; ++i) { // 1.1 s
            town.tree.physics_step(DT);
            // The first 40 ticks, about 0.67 s, are left out because a yielding agent is still
            // braking from 4.8 m/s.
            if (i >= 40) top_speed = std::max(top_speed, agent->speed);
        }
        if (c.yields) {
            EXPECT_LE(top_speed, 1.0);
            // 1.3 s after the horn the yielding must be over; the next half second at 3.5 m/s² can
            // then add up to 1.75 m/s.
            town.run(0.2);
            EXPECT_FALSE(agent->is_yielding());
            town.run(0.5);
            EXPECT_GT(agent->speed, 1.5);
        } else {
            // Undisturbed, the agent gets from 4.8 to 8 m/s in about 0.9 s, inside the 1.1 s
            // driven.
            EXPECT_GT(top_speed, 7.5);
        }
    }
}

TEST(TrafficAgent, AHitStopsTheAgentForTwoSecondsAndPushesItAwayFromTheCar) {
    struct Case {
        double impact_mps;
        double push_mps;
    };
    // The push matches a quarter of the impact speed, held between 0.5 and 4 m/s: 8 gives 2, 40
    // would give 10 but is cut to 4, and a touch at 0 still gives 0.5.
    for (Case c : {Case{0.0, 0.5}, Case{8.0, 2.0}, Case{40.0, 4.0}}) {
        SCOPED_TRACE(c.impact_mps);
        Town town;
        TrafficAgent* agent = town.add(long_loop(), 0.1, 8.0);
        kv::Node3D* car = town.tree.root()->add_new_child<kv::Node3D>("Car");
        // The agent faces -z, so +x is its right side and the push must point to -x.
        car->set_global_position(agent->global_position() + glm::vec3(3.f, 0.f, 0.f)); // to its right
        agent->on_hit(car, c.impact_mps);
        EXPECT_TRUE(agent->is_paused());
        EXPECT_EQ(agent->speed, 0.0);
        EXPECT_NEAR(agent->push_velocity().x, -c.push_mps, 1e-5);
        EXPECT_NEAR(agent->push_velocity().z, 0.0, 1e-5);
        town.tree.physics_step(DT);
        // The push fades by 0.1 m/s in a tick, which is 6 m/s each second, and stops at zero
        // instead of turning round.
        EXPECT_NEAR(glm::length(agent->push_velocity()), std::max(0.0, c.push_mps - 0.1), 1e-4);
        // With the tick above this makes just under 2 s, so the agent must still stand; the 0.2 s
        // after it crosses the limit.
        town.run(1.9);
        EXPECT_EQ(agent->speed, 0.0);
        town.run(0.2);
        EXPECT_FALSE(agent->is_paused());
        EXPECT_GT(agent->speed, 0.0);
    }
}

TEST(TrafficAgent, StandingStillForSevenSecondsSnapsBackOntoTheRoute) {
    Town town;
    TrafficAgent* agent = town.add(long_loop(), 0.05, 8.0); // z = -20
    agent->speed_scale = 0.0;                               // brought to a halt, nothing ahead
    // The agent first has to brake from 4.8 m/s, so after 7 s the stuck clock is past 6 but short
    // of its limit, and the agent is still near z = -20.
    town.run(7.0);
    EXPECT_LT(agent->global_position().z, -19.0f);
    EXPECT_GT(agent->stuck_time(), 6.0);
    town.run(1.0);
    // The snap goes to 1 m past the start of the current segment, not to the place where the agent
    // got stuck.
    EXPECT_NEAR(agent->global_position().z, -1.f, 1e-3);
    EXPECT_NEAR(agent->global_position().x, 0.f, 1e-3);
    EXPECT_EQ(agent->speed, 0.0);
    EXPECT_EQ(agent->pitch(), 0.0);
    EXPECT_EQ(agent->segment_index(), 0);
}

TEST(TrafficAgent, PressingAgainstAWallItCannotSeeAlsoSnapsBack) {
    Town town;
    town.world.add_static_box({{0, 1, -40}}, {5, 1, 0.5f}, TrafficAgent::LAYER_WORLD, 0);
    TrafficAgent* agent = town.add(long_loop(), 0.05, 8.0); // z = -20
    double contact_at = -1.0, snapped_at = -1.0;
    for (int i = 0; i < 12 * 60 && snapped_at < 0; ++i) {
        const float before = agent->global_position().z;
        town.tree.physics_step(DT);
        const float z = agent->global_position().z;
        if (contact_at < 0 && agent->body()->is_on_wall()) contact_at = i * DT;
        // Driving only lowers z here, so a rise of more than 5 m within one tick can only be the
        // snap back.
        if (z > before + 5.f) snapped_at = i * DT;
    }
    ASSERT_GT(contact_at, 0.0);
    ASSERT_GT(snapped_at, 0.0);
    // The rays never see the static world, so the agent keeps pressing on; it is put back
    // 1 m past its segment's start once it has made no progress for seven seconds.
    EXPECT_GT(snapped_at - contact_at, TrafficAgent::STUCK_S);
    EXPECT_LT(snapped_at - contact_at, TrafficAgent::STUCK_S + 1.0);
    EXPECT_NEAR(agent->global_position().z, -1.f, 1e-3);
}

TEST(TrafficAgent, AnOpenRouteEndsOneMetreBeforeItsLastPoint) {
    Town town;
    // A start index past the end is clamped onto the last segment's start.
    TrafficAgent* bad = town.add({{10, 0, 0}, {10, 0, -30}, {10, 0, -60}}, 0.0, 8.0, true, 5);
    // With three points the last segment starts at point 1, so a start index of 5 becomes 1.
    EXPECT_EQ(bad->segment_index(), 1);
    TrafficAgent* agent = town.add({{0, 0, 0}, {0, 0, -30}, {0, 0, -60}}, 0.0, 8.0, true);
    EXPECT_EQ(agent->collision_mask(), 2u | 4u); // never the static world
    // At 8 m/s the 59 m take about 8 s, so 13 s leaves time to slow down and settle at the end.
    town.run(13.0);
    EXPECT_EQ(agent->segment_index(), 1);
    EXPECT_NEAR(agent->global_position().z, -59.f, 0.3f);
    EXPECT_LT(agent->speed, 0.3);
}

TEST(TrafficAgent, RemainingDistanceStopsSummingAtItsLimitAndRoutesExtend) {
    Town town;
    std::vector<glm::vec3> route;
    for (int i = 0; i < 10; ++i)
        route.push_back({0, 0, -50.f * i});
    TrafficAgent* agent = town.add(route, 0.0, 8.0, true);
    EXPECT_NEAR(agent->route_remaining_m(), 450.0, 1e-3);
    // Whole segments are added until the limit is reached: 50 + 50 passes 70 and returns 100,
    // while a limit of 40 stops after the first 50. The result may exceed the limit, so it tells
    // whether enough road is left rather than how much.
    EXPECT_NEAR(agent->route_remaining_m(70.0), 100.0, 1e-3);
    EXPECT_NEAR(agent->route_remaining_m(40.0), 50.0, 1e-3);

    // Halfway along the segment from point 3 is z = -175. The extension then keeps point 2 as the
    // one point behind that segment, so segment index 3 becomes 1 and the count is 10 - 2 - 1 + 2
    // = 9.
    agent->respawn(route, 3, 0.5, 8.0); // on the segment from point 3
    agent->extend_route({{0, 0, -450}, {30, 0, -450}});
    EXPECT_EQ(agent->segment_index(), 1);
    ASSERT_EQ(agent->route().size(), 9u); // two dropped behind, last replaced, two added
    EXPECT_EQ(agent->route().front(), glm::vec3(0, 0, -100));
    EXPECT_EQ(agent->route().back(), glm::vec3(30, 0, -450));
    // An empty extension must leave the route alone, including its last point, which an extension
    // otherwise replaces.
    agent->extend_route({});
    EXPECT_EQ(agent->route().size(), 9u);
}

TEST(TrafficAgent, AParkedAgentHasNoCollisionAndDoesNotMove) {
    Town town;
    TrafficAgent* agent = town.add(long_loop(), 0.1, 8.0, true);
    agent->park();
    EXPECT_EQ(agent->collision_layer(), 0u);
    EXPECT_EQ(agent->collision_mask(), 0u);
    // The physics body holds a layer of its own, which has to be cleared along with the agent's.
    EXPECT_EQ(agent->body()->layer(), 0u);
    EXPECT_FALSE(agent->visible());
    const glm::vec3 at = agent->global_position();
    town.run(1.0);
    EXPECT_EQ(agent->global_position(), at);
    // Respawning undoes the parking. The route is still open, as set when the agent was added, so
    // the mask comes back without the static world.
    agent->respawn({{50, 0, 0}, {50, 0, -100}}, 0, 0.5, 10.0);
    EXPECT_EQ(agent->collision_layer(), TrafficAgent::LAYER_TRAFFIC);
    EXPECT_EQ(agent->collision_mask(), 2u | 4u);
    EXPECT_TRUE(agent->visible());
    EXPECT_NEAR(agent->global_position().z, -50.f, 1e-3);
    EXPECT_DOUBLE_EQ(agent->speed, 6.0);
    town.run(0.5);
    // Half a second at 6 m/s or more covers at least 3 m, which proves that the agent drives
    // again.
    EXPECT_LT(agent->global_position().z, -52.f);
}

TEST(TrafficAgent, ChangingTheVehicleRebuildsOnlyForAnotherModel) {
    Town town;
    TrafficAgent* agent = town.add(long_loop(), 0.1, 8.0);
    kv::Node3D* model = agent->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "Model");
    EXPECT_EQ(agent->wheels().size(), 4u);
    // The colour differs by a millionth, which counts as equal: the model node is kept and so is
    // the old tint.
    agent->set_vehicle(Kind::CAR, "car_traffic_a", glm::vec4(1.f, 1.f, 0.999999f, 1.f));
    EXPECT_EQ(agent->model(), model);
    EXPECT_EQ(agent->tint, glm::vec4(1.f));
    agent->set_vehicle(Kind::MOTO, "moto_taxi", glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_NE(agent->model(), nullptr);
    EXPECT_EQ(agent->kind, Kind::MOTO);
    EXPECT_EQ(agent->model_name, "moto_taxi");
    // The wheel list is replaced with the model; wheels left from the car would make it six.
    EXPECT_EQ(agent->wheels().size(), 2u);
    EXPECT_EQ(agent->model()->name(), "Model");
}

// The wheels turn as the agent drives; a run that never draws leaves them as built, and the
// agent drives exactly as far.
TEST(TrafficAgent, WheelsTurnOnlyWhenAnimatedAndTheDriveIsTheSameEitherWay) {
    glm::vec3 end[2];
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        // The switch is static and applies to every agent, so it is set before the town is built
        // and turned back on after the loop for later tests in the same process.
        TrafficAgent::set_wheels_animated(animated);
        Town town;
        TrafficAgent* agent = town.add(long_loop(), 0.05, 8.0);
        ASSERT_FALSE(agent->wheels().empty());
        const glm::mat4 built = agent->wheels()[0]->transform();
        town.run(0.5);
        EXPECT_EQ(agent->wheels()[0]->transform() != built, animated);
        // Only the rotation may change: column 3 of the built matrix is the wheel's mounting
        // point.
        EXPECT_EQ(agent->wheels()[0]->position(), glm::vec3(built[3]));
        end[animated ? 0 : 1] = agent->global_position();
    }
    TrafficAgent::set_wheels_animated(true);
    // Exact equality is meant, since turning the wheels must not feed back into the drive at all.
    EXPECT_EQ(end[0], end[1]);
}

// From afar a vehicle is one shared mesh of every part it shows near, the body in the agent's
// colour; its parts and that mesh change over at one distance from the agent.
TEST(TrafficAgent, FromAfarTheVehicleIsOneMeshOfItsPartsInItsColour) {
    for (const char* model : {"car_traffic_a", "moto_taxi"}) {
        SCOPED_TRACE(model);
        // GTEST_SKIP returns from the whole test, so one missing model also ends the loop for the
        // other.
        if (!ModelLibrary::has_model(model)) GTEST_SKIP() << "no model files";
        Town town;
        TrafficAgent* agent = town.add(long_loop(), 0.1, 8.0);
        const glm::vec4 tint(0.2f, 0.6f, 0.3f, 1.f);
        agent->set_vehicle(Kind::CAR, model, tint);
        auto* far = agent->model()->find_child_as<kv::MeshInstance3D>("FarModel");
        ASSERT_NE(far, nullptr);
        // Comparing the pointers shows that the mesh is shared and not merely equal.
        EXPECT_EQ(far->mesh(), TrafficFarMesh::of(model)) << "shared by every agent of the model";
        EXPECT_EQ(far->visibility_range_begin_m, TrafficFarMesh::FAR_FROM_M);
        // Near parts and far mesh both measure from the agent. Measured from their own origins
        // they would switch at different distances, leaving a gap or drawing both.
        EXPECT_EQ(far->visibility_range_from, agent);

        size_t near_triangles = 0;
        std::vector<kv::Node*> stack{agent->model()};
        while (!stack.empty()) {
            kv::Node* n = stack.back();
            stack.pop_back();
            for (const auto& c : n->children())
                stack.push_back(c.get());
            auto* mi = dynamic_cast<kv::MeshInstance3D*>(n);
            // Shadow-only proxies are never seen near, so they are not part of the far mesh and
            // must not enter the triangle count.
            if (!mi || mi == far || mi->cast_shadow == kv::ShadowCasting::SHADOWS_ONLY) continue;
            SCOPED_TRACE(mi->name());
            EXPECT_EQ(mi->visibility_range_end_m, TrafficFarMesh::FAR_FROM_M);
            EXPECT_EQ(mi->visibility_range_from, agent);
            near_triangles += mi->mesh()->triangle_count();
        }
        EXPECT_EQ(far->mesh()->triangle_count(), near_triangles);
        bool tinted = false;
        // One surface in the body colour is enough; glass, tyres and the like keep their own
        // materials. The tint's six hex digits are part of the material's name.
        for (size_t i = 0; i < far->mesh()->surface_count(); ++i)
            tinted = tinted || far->active_material(i)->name == "pal_body_" + ModelLibrary::hex6(tint);
        EXPECT_TRUE(tinted);
    }
}

} // namespace
} // namespace korvane
