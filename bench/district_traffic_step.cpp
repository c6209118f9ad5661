// One physics step of a district's traffic with its full pool of 28 agents: a 2 km square
// town of 50 m blocks on a ground slab, a jam at the player car (so the wanted count is 28),
// the agents looking ahead with their rays, lengthening their routes and being recycled as
// they drift off. Reported in microseconds per step of the whole traffic.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/district/congestion_model.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/world/district_traffic.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/district_town.h"

namespace {

struct DistrictTrafficTown {
    korvane::test::BundleWriter writer;
    kv::PhysicsWorld world;
    kv::SceneTree tree;
    kv::Node3D* player = nullptr;
    korvane::DistrictTraffic* traffic = nullptr;

    DistrictTrafficTown() {
        korvane::test::DistrictTown{}.write_into(writer);
        auto data = korvane::DistrictData::load_from(writer.write());
        auto graph = korvane::DistrictGraph::from_data(data);
        world.add_static_box({{1000.f, -0.5f, 1000.f}}, {1100.f, 0.5f, 1100.f}, 1, 0);
        player = tree.root()->add_new_child<kv::Node3D>("PlayerCar");
        player->set_global_position({1000.f, 0.f, 1000.f});
        traffic = tree.root()->add_new_child<korvane::DistrictTraffic>();
        traffic->set_physics_world(&world);
        traffic->shift_fraction = 0.5;
        auto jam = korvane::CongestionModel::from_bottlenecks({{"b", "", 1000.0, 1000.0, 600.0, 0.5, 0.4}});
        traffic->setup(graph, jam, 20261106, player);
        // Let the traffic settle into its flow before measuring.
        for (int s = 0; s < 600; ++s)
            tree.physics_step(1.0 / 60.0);
    }
};

void BM_DistrictTrafficStep(benchmark::State& state) {
    DistrictTrafficTown town;
    for (auto _ : state)
        town.tree.physics_step(1.0 / 60.0);
    state.counters["agents"] = double(town.traffic->active_count());
    state.counters["spawns"] = double(town.traffic->spawn_count());
}
BENCHMARK(BM_DistrictTrafficStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
