// One physics step of the grid town's traffic: 60 looping agents (obstacle rays on every
// second step, floor-less slides) among a ground slab and 64 block-sized buildings.
// Reported in microseconds per step of all agents.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/core/road_graph.h"
#include "src/world/traffic_manager.h"

namespace {

struct GridTraffic {
    kv::PhysicsWorld world;
    kv::SceneTree tree;
    korvane::TrafficManager* traffic = nullptr;

    explicit GridTraffic(int count) {
        world.add_static_box({{0.f, -0.5f, 0.f}}, {260.f, 0.5f, 260.f}, 1, 0);
        const float spacing = float(korvane::RoadGraph::SPACING_M);
        for (int j = 0; j < korvane::RoadGraph::GRID_SIZE - 1; ++j)
            for (int i = 0; i < korvane::RoadGraph::GRID_SIZE - 1; ++i) {
                const glm::vec3 centre((i - 4) * spacing + spacing / 2, 6.f, (j - 4) * spacing + spacing / 2);
                world.add_static_box({centre}, {15.f, 6.f, 15.f}, 1, 0);
            }
        traffic = tree.root()->add_new_child<korvane::TrafficManager>();
        traffic->set_physics_world(&world);
        traffic->agent_count = count;
        traffic->setup(korvane::RoadGraph::build(), 20261106, glm::vec3(-50.f, 0.05f, 52.5f));
        // Let the traffic settle into its flow before measuring.
        for (int s = 0; s < 120; ++s)
            tree.physics_step(1.0 / 60.0);
    }
};

void BM_GridTrafficStep(benchmark::State& state) {
    GridTraffic town(int(state.range(0)));
    for (auto _ : state)
        town.tree.physics_step(1.0 / 60.0);
    state.counters["agents"] = double(town.traffic->agents->size());
}
BENCHMARK(BM_GridTrafficStep)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
