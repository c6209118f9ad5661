// District buildings on the default district (assets/districts/douala_b).
//
// BM_DoualaBuildingBatches: the mesh build of every building batch (64 footprints, as the
// district builder's jobs take them) of every chunk, with the bundle's labels, and its occluder
// boxes. Counters: the mean and slowest batch in ms (each batch is one chunk job within the
// 5 ms frame budget), batches, buildings and triangles per batch, and the occluder boxes' part:
// mean and slowest ms, boxes per batch.
//
// BM_DoualaDensestView/detail: frame time at 1280x720 with the GL backend at the normal
// quality preset, looking down the street at the graph node nearest to the centre of the
// chunk with the most buildings, at night (lit windows), for 120 frames; argument 1 with the
// facade detail, 0 without it (the "low" preset's facade). Run with SDL_VIDEODRIVER=offscreen
// for the software rasteriser. Counters: average and 95th-percentile frame time in ms (goal:
// under 25 ms), the buildings loaded, draw calls and triangles of the last frame.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_district_buildings

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "engine/core/clock.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/building_mesh.h"
#include "src/world/district/building_occluders.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace {

std::string bundle_dir() { return korvane::bench::douala_dir(); }

void BM_DoualaBuildingBatches(benchmark::State& state) {
    const std::shared_ptr<const korvane::DistrictData> data = korvane::DistrictData::load_from(bundle_dir());
    if (!data) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    std::vector<std::vector<korvane::BuildingRecord>> batches;
    for (const korvane::ChunkKey& k : data->chunk_keys()) {
        const korvane::ChunkRecord c = data->load_chunk(k.col, k.row);
        for (size_t i = 0; i < c.buildings.size(); i += korvane::DistrictBuilder::BUILDING_BATCH) {
            const size_t end = std::min(c.buildings.size(), i + size_t(korvane::DistrictBuilder::BUILDING_BATCH));
            batches.emplace_back(c.buildings.begin() + std::ptrdiff_t(i), c.buildings.begin() + std::ptrdiff_t(end));
        }
    }
    double worst = 0.0, sum = 0.0, occluder_worst = 0.0, occluder_sum = 0.0;
    int64_t built = 0, buildings = 0, triangles = 0, occluders = 0;
    for (auto _ : state)
        for (const auto& batch : batches) {
            const uint64_t start = kv::ticks_usec();
            korvane::BuildingMesh::Result r = korvane::BuildingMesh::build(batch, data->labels);
            const uint64_t meshed = kv::ticks_usec();
            const std::vector<kv::OccluderBox> boxes = korvane::BuildingOccluders::build(batch);
            const double ms = double(kv::ticks_usec() - start) / 1000.0;
            const double occluder_ms = double(kv::ticks_usec() - meshed) / 1000.0;
            benchmark::DoNotOptimize(r.mesh);
            worst = std::max(worst, ms);
            sum += ms;
            occluder_worst = std::max(occluder_worst, occluder_ms);
            occluder_sum += occluder_ms;
            ++built;
            buildings += r.stats.buildings;
            triangles += r.stats.triangles;
            occluders += int64_t(boxes.size());
        }
    if (built == 0) return;
    state.counters["mean_batch_ms"] = sum / double(built);
    state.counters["worst_batch_ms"] = worst;
    state.counters["batches"] = double(batches.size());
    state.counters["buildings_per_batch"] = double(buildings) / double(built);
    state.counters["triangles_per_batch"] = double(triangles) / double(built);
    // Of the batch's time, the occluder boxes (BuildingOccluders), made in the same job.
    state.counters["occluder_mean_ms"] = occluder_sum / double(built);
    state.counters["occluder_worst_ms"] = occluder_worst;
    state.counters["occluders_per_batch"] = double(occluders) / double(built);
}

BENCHMARK(BM_DoualaBuildingBatches)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The graph node nearest to the centre of the chunk with the most buildings.
glm::vec3 densest_point(const korvane::DistrictData& data, const korvane::DistrictGraph& graph) {
    size_t most = 0;
    glm::vec3 at(0.f);
    for (const korvane::ChunkKey& k : data.chunk_keys()) {
        const korvane::ChunkRecord c = data.load_chunk(k.col, k.row);
        if (c.buildings.size() <= most) continue;
        most = c.buildings.size();
        glm::dvec2 centre(0.0);
        for (const korvane::BuildingRecord& b : c.buildings)
            if (!b.ring.empty()) centre += glm::dvec2(b.ring.front());
        centre /= double(c.buildings.size());
        at = glm::vec3(float(centre.x), 0.f, float(centre.y));
    }
    const int32_t node = graph.nearest_node(at);
    return node >= 0 ? graph.positions[size_t(node)] : at;
}

void BM_DoualaDensestView(benchmark::State& state) {
    const bool detail = state.range(0) != 0;
    if (!korvane::bench::douala_present(state)) return;
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = korvane::bench::frame_renderer(state, size);
    if (!renderer) return;
    kv::HeadlessPlatform platform(size);
    kv::Platform::install(&platform);
    korvane::bench::publish_douala_normal();

    std::vector<double> frame_ms;
    double draw_calls = 0, triangles = 0, loaded = 0;
    for (auto _ : state) {
        kv::SceneTree tree;
        korvane::WorldRoot* world = korvane::bench::start_douala_shift(tree, state);
        if (!world) break;
        korvane::DistrictBuilder& builder = *world->district_builder;
        korvane::QualitySettings q = korvane::QualitySettings::normal();
        q.facade_detail = detail;
        builder.apply_quality(&q);
        const glm::vec3 at = densest_point(*builder.data, *builder.graph);
        const int32_t node = builder.graph->nearest_node(at);
        const korvane::DistrictBuilder::Pose pose = builder.node_pose(node);
        builder.force_solid_at(pose.position);
        world->car->reset_to(pose.position, pose.yaw);
        builder.load_around(pose.position);
        world->day_cycle->apply_elapsed(korvane::DayCycle::CURVE_END_S);
        for (int i = 0; i < 30; ++i) { // the chase camera settles behind the car
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
        renderer->render_frame(tree.root(), size); // uploads
        glFinish();
        for (int f = 0; f < 120; ++f) {
            const uint64_t start = kv::ticks_usec();
            renderer->render_frame(tree.root(), size);
            glFinish();
            frame_ms.push_back(double(kv::ticks_usec() - start) / 1000.0);
        }
        draw_calls = renderer->stats().draw_calls;
        triangles = double(renderer->stats().triangles);
        loaded = double(builder.buildings_loaded);
    }
    kv::Platform::install(nullptr);
    korvane::LaunchOptions::publish(korvane::LaunchOptions());
    if (frame_ms.empty()) return;
    std::vector<double> sorted = frame_ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double ms : frame_ms)
        sum += ms;
    state.counters["avg_ms"] = sum / double(frame_ms.size());
    state.counters["p95_ms"] = sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
    state.counters["buildings_loaded"] = loaded;
    state.counters["draw_calls"] = draw_calls;
    state.counters["triangles"] = triangles;
    state.SetLabel(renderer->renderer_string());
}

BENCHMARK(BM_DoualaDensestView)
    ->ArgName("detail")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
