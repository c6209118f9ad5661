// The scripted driver on district roads, with a session in free mode heading for a marker:
// the watchdog that gets a car out of a stop it cannot reach, and a hairpin it cannot take.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_session.h"
#include "src/vehicle/car_controller.h"
#include "tests/district/graph_fixture.h"
#include "tests/support/douala_bundle.h"

namespace korvane {
namespace {

constexpr double DT = 1.0 / 60.0;

void step(kv::SceneTree& tree, int n = 1) {
    for (int i = 0; i < n; ++i) {
        tree.physics_step(DT);
        tree.process_frame(DT, DT);
    }
}

// A straight two-way road along +x from 0 to 400 m, a node every 100 m, on a flat floor; the
// car stands on it facing +x with the autopilot driving, the marker at its far end.
struct DistrictDrive {
    test::GraphFixture fixture;
    kv::PhysicsWorld world;
    kv::SceneTree tree;
    GameState* game = nullptr;
    CarController* car = nullptr;
    std::shared_ptr<AutopilotInput> autopilot;

    DistrictDrive() {
        fixture.add_line(5, 0.f, 0.f, 100.f, 0.f);
        kv::Pose floor;
        floor.position = {200.f, -0.5f, 0.f};
        world.add_static_box(floor, {400.f, 0.5f, 400.f}, 1, 0);
        DistrictLink::set_factory(DistrictSession::factory()); // as the game wires it
        game = tree.root()->add_new_child<GameState>();
        game->set_world(fixture.load());
        game->start_free(1);
        car = tree.root()->add_new_child<CarController>();
        car->attach_physics(world);
        car->reset_to({50.f, 0.05f, 2.5f}, -M_PI / 2.0);
        autopilot = std::make_shared<AutopilotInput>();
        autopilot->set_physics_world(&world);
        car->set_input_source(autopilot);
    }
    void step(int n = 1) { korvane::step(tree, n); }
};

TEST(AutopilotDistrictDrive, ACarRunOffTheEndOfItsRouteBesideTheStopIsPutBackOnTheLane) {
    DistrictDrive d;
    ASSERT_TRUE(d.game->district_mode());
    ASSERT_TRUE(d.game->set_free_marker_at({400.f, 0.f, 0.f}));
    d.step(2);
    ASSERT_TRUE(d.autopilot->route().has_route());
    // The route as it is after a corner too tight for the car: it ends 4 m to the car's left,
    // and the car has come to a stop beside its end, far from the marker.
    const int32_t target = d.autopilot->route().planned_target();
    d.autopilot->route().set_polyline({{40.f, 0.f, -1.5f}, {50.f, 0.f, -1.5f}}, target);
    double recovered_after_s = -1.0;
    for (int i = 0; i < 10 * 60 && recovered_after_s < 0.0; ++i) {
        d.step();
        if (d.car->is_recovering()) recovered_after_s = i * DT;
    }
    ASSERT_GE(recovered_after_s, 0.0) << "the car stood at the end of its route for 10 s";
    EXPECT_LT(recovered_after_s, 4.0);
}

TEST(AutopilotDistrictDrive, AHairpinAtACrossoverBetweenCarriagewaysIsDrivenRoundNotTurnedAtForEver) {
    // In douala_b, a crossover joins two carriageways (x 857 to 866, z -110 to -131). A car
    // heading north-west for node 18600 is routed back through it: after the turn-around the
    // new plan turned back at its other end, and so on for ever.
    REQUIRE_DOUALA_BUNDLE();
    std::shared_ptr<const DistrictData> data = DistrictData::load_from(test::douala_bundle_dir());
    ASSERT_TRUE(data);
    kv::PhysicsWorld world;
    kv::Pose floor;
    floor.position = {860.f, -0.5f, -120.f};
    world.add_static_box(floor, {1500.f, 0.5f, 1500.f}, 1, 0);
    kv::SceneTree tree;
    DistrictLink::set_factory(DistrictSession::factory());
    auto* game = tree.root()->add_new_child<GameState>();
    game->set_world(DistrictGraph::from_data(data));
    game->start_free(1);
    auto* car = tree.root()->add_new_child<CarController>();
    car->attach_physics(world);
    const glm::vec3 start{875.9f, 0.05f, -130.2f}, towards{862.4f, 0.05f, -118.5f};
    car->reset_to(start, std::atan2(-double(towards.x - start.x), -double(towards.z - start.z)));
    auto autopilot = std::make_shared<AutopilotInput>();
    autopilot->set_physics_world(&world);
    car->set_input_source(autopilot);
    ASSERT_TRUE(game->set_free_marker_at(data->node_positions[18600]));
    bool reached = false;
    game->free_marker_reached.connect([&](FreeMarker) { reached = true; });
    int turn_arounds = 0;
    bool turning = false;
    for (int i = 0; i < 240 * 60 && !reached; ++i) {
        step(tree);
        if (autopilot->is_turning_around() && !turning) ++turn_arounds;
        turning = autopilot->is_turning_around();
    }
    EXPECT_TRUE(reached) << turn_arounds << " turn-arounds, the car at " << car->global_position().x << ", "
                         << car->global_position().z;
    EXPECT_LE(turn_arounds, 3);
}

} // namespace
} // namespace korvane
