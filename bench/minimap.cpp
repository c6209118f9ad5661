// The HUD minimap in the Douala district at the spawn, a 200-px map at a 300 m window (the
// normal preset redraws it every frame, within the 25 ms frame of the software rasteriser):
// - a redraw from the cached static picture: one textured quad, the route, labels, target
//   and car, with the window's edge collection;
// - the same redraw when no picture serves the window, the static layer painted directly;
// - one static-layer rebuild: the draw list of a 900 m cache picture (water, demand discs,
//   every road with its jam tint), as the cache's painter makes it.
// Draw lists only: the rasteriser's share is in the frame benchmarks.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/douala_world.h"
#include "engine/render/canvas.h"
#include "engine/scene/scene_tree.h"
#include "src/ui/minimap/minimap.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"

namespace {

using namespace korvane;

struct MinimapRig {
    kv::SceneTree tree;
    WorldRoot* world = nullptr;
    Minimap* map = nullptr;

    explicit MinimapRig(benchmark::State& state) {
        if (!bench::douala_present(state)) return;
        bench::publish_douala_normal();
        world = bench::start_douala_shift(tree, state);
        if (!world) return;
        map = tree.root()->add_new_child<Minimap>();
        map->setup(world->car, world->world_graph());
        if (world->district_builder) map->set_district_data(world->district_builder->data);
        map->set_route_guide(world->route_guide);
        map->round_view = true;
        map->set_size({200.f, 200.f});
    }
    void draw(kv::Canvas& canvas) {
        canvas.clear();
        map->draw_tree(canvas, glm::mat3(1.f), glm::vec4(1.f));
    }
};

void BM_MinimapRedrawFromCache(benchmark::State& state) {
    MinimapRig rig(state);
    if (!rig.map) return;
    for (int i = 0; i < 30; ++i)
        rig.tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    if (!rig.map->cache() || !rig.map->cache()->has_picture()) {
        state.SkipWithError("the cache made no picture");
        return;
    }
    kv::Canvas canvas;
    for (auto _ : state) {
        rig.draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    if (!rig.map->last_draw_stats().cached) state.SkipWithError("the redraw did not use the picture");
    state.counters["edges"] = rig.map->last_draw_stats().edges;
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_MinimapRedrawFromCache)->Unit(benchmark::kMicrosecond);

void BM_MinimapRedrawDirect(benchmark::State& state) {
    MinimapRig rig(state);
    if (!rig.map) return;
    kv::Canvas canvas;
    for (auto _ : state) {
        rig.draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["edges"] = rig.map->last_draw_stats().edges;
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_MinimapRedrawDirect)->Unit(benchmark::kMicrosecond);

void BM_MinimapStaticLayerRebuild(benchmark::State& state) {
    MinimapRig rig(state);
    if (!rig.map) return;
    const glm::vec3 car = rig.world->car->global_position();
    const MinimapCache::Plan plan =
        MinimapCache::plan({car.x, car.z}, rig.map->window_radius_m(), rig.map->px_per_m(), 1.0);
    kv::Canvas canvas;
    for (auto _ : state) {
        canvas.clear();
        rig.map->paint_static_picture(canvas, plan);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["commands"] = double(canvas.commands().size());
    state.counters["side_px"] = plan.side_px;
}
BENCHMARK(BM_MinimapStaticLayerRebuild)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
