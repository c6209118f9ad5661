#pragma once
// The grid town as the autopilot meets it, without the buildings: a scene tree with the
// session singleton, a flat floor, the player car at the spawn pose driven by an
// AutopilotInput, and (optionally) the grid traffic beside it. One step() is one physics
// step and one frame of 1/60 s.

#include <cmath>
#include <memory>

#include <glm/glm.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/vehicle/car_controller.h"
#include "src/world/library_car_models.h"
#include "src/world/traffic_manager.h"

namespace korvane::test {

class AutopilotTown {
public:
    static constexpr double DT = 1.0 / 60.0;
    static constexpr uint64_t WORLD_SEED = 20261106;
    static inline const glm::vec3 SPAWN{-50.f, 0.05f, 52.5f};

    explicit AutopilotTown(bool with_traffic = true) {
        kv::Pose floor;
        floor.position = {0.f, -0.5f, 0.f};
        world.add_static_box(floor, {400.f, 0.5f, 400.f}, 1, 0);
        game = tree.root()->add_new_child<GameState>();
        graph = RoadGraph::build();
        game->set_world(graph);
        scene = tree.root()->add_new_child<kv::Node3D>("World");
        auto made = std::make_unique<CarController>();
        made->model_source = &LibraryCarModels::shared();
        car = static_cast<CarController*>(scene->add_child(std::move(made)));
        car->attach_physics(world);
        car->reset_to(SPAWN, -M_PI / 2.0);
        autopilot = std::make_shared<AutopilotInput>();
        car->set_input_source(autopilot);
        traffic = scene->add_new_child<TrafficManager>();
        traffic->set_physics_world(&world);
        if (with_traffic) traffic->setup(graph, WORLD_SEED, SPAWN);
    }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            tree.physics_step(DT);
            tree.process_frame(DT, DT);
        }
    }
    void run_for(double seconds) { step(int(std::lround(seconds / DT))); }

    kv::PhysicsWorld world;
    kv::SceneTree tree;
    GameState* game = nullptr;
    std::shared_ptr<RoadGraph> graph;
    kv::Node3D* scene = nullptr;
    CarController* car = nullptr;
    TrafficManager* traffic = nullptr;
    std::shared_ptr<AutopilotInput> autopilot;
};

} // namespace korvane::test
