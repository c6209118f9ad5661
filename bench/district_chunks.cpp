// Chunk streaming on the default district (assets/districts/douala_b): one streaming step
// and the chunk jobs of every frame of a drive across the district, measured per frame
// against the 5 ms budget of the district builder. Counters: worst and mean frame of
// streaming work (frames with any work), how many of them went over the budget, the longest
// single chunk step and chunk, and how many chunks were built. Headless: no GL.
//
//   ./build/bench_district_chunks

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/clock.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"

namespace {

std::string bundle_dir() { return kv::resource_path("assets/districts/douala_b"); }

void BM_DoualaDriveChunkFrames(benchmark::State& state) {
    if (!kv::file_exists(kv::path_join(bundle_dir(), "manifest.json"))) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    double worst = 0.0, sum = 0.0, max_step = 0.0, max_chunk = 0.0;
    int64_t frames = 0, activations = 0, over_budget = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kv::PhysicsWorld physics;
        kv::SceneTree tree;
        auto* builder = tree.root()->add_new_child<korvane::DistrictBuilder>(&physics);
        builder->build(bundle_dir());
        const glm::vec3 spawn = builder->spawn_pose().position;
        builder->load_around(spawn);
        // West to east across the district through the spawn's row, 2 m a frame.
        const float x0 = -4800.f, x1 = 4800.f;
        state.ResumeTiming();
        for (float x = x0; x <= x1; x += 2.f) {
            const glm::vec3 pos(x, 0.f, spawn.z);
            const uint64_t start = kv::ticks_usec();
            const int changes = builder->update_streaming(pos);
            const int steps = builder->run_chunk_jobs(korvane::DistrictBuilder::FRAME_BUDGET_MS, int64_t(start));
            if (changes == 0 && steps == 0) continue;
            const double ms = double(kv::ticks_usec() - start) / 1000.0;
            worst = std::max(worst, ms);
            if (ms > korvane::DistrictBuilder::FRAME_BUDGET_MS) ++over_budget;
            sum += ms;
            ++frames;
        }
        max_step = std::max(max_step, builder->max_build_ms);
        max_chunk = std::max(max_chunk, builder->max_chunk_build_ms);
        activations += builder->chunk_activations;
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["mean_frame_ms"] = frames ? sum / double(frames) : 0.0;
    state.counters["busy_frames"] = double(frames) / double(state.iterations());
    state.counters["max_step_ms"] = max_step;
    state.counters["max_chunk_ms"] = max_chunk;
    state.counters["chunks"] = double(activations) / double(state.iterations());
    state.counters["budget_ms"] = korvane::DistrictBuilder::FRAME_BUDGET_MS;
    state.counters["frames_over_budget"] = double(over_budget) / double(state.iterations());
}

BENCHMARK(BM_DoualaDriveChunkFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The streaming step that brings each of the district's chunks in (its visual stage and its
// collision body, one frame's change), chunk by chunk: the worst case of a single frame's
// streaming work, wherever the car drives.
void BM_DoualaEveryChunkStep(benchmark::State& state) {
    if (!kv::file_exists(kv::path_join(bundle_dir(), "manifest.json"))) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    double worst = 0.0, sum = 0.0;
    int64_t steps = 0, over_budget = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kv::PhysicsWorld physics;
        kv::SceneTree tree;
        auto* builder = tree.root()->add_new_child<korvane::DistrictBuilder>(&physics);
        builder->build(bundle_dir());
        korvane::ChunkStreamer& s = *builder->streamer;
        s.load_radius_m = s.unload_radius_m = s.solid_radius_m = 0.0; // only the chunk under the point
        state.ResumeTiming();
        for (const korvane::ChunkKey& k : s.keys()) {
            const double size = s.chunk_size_m();
            const glm::vec3 centre(float((k.col + s.origin_index().col + 0.5) * size), 0.f,
                                   float((k.row + s.origin_index().row + 0.5) * size));
            const uint64_t start = kv::ticks_usec();
            builder->update_streaming(centre);
            const double ms = double(kv::ticks_usec() - start) / 1000.0;
            worst = std::max(worst, ms);
            sum += ms;
            ++steps;
            if (ms > korvane::DistrictBuilder::FRAME_BUDGET_MS) ++over_budget;
            builder->run_chunk_jobs(-1.0);
            while (builder->update_streaming(centre) > 0) { // the previous chunk is released
            }
        }
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["mean_step_ms"] = steps ? sum / double(steps) : 0.0;
    state.counters["steps_over_budget"] = double(over_budget) / double(state.iterations());
    state.counters["chunks"] = double(steps) / double(state.iterations());
}

BENCHMARK(BM_DoualaEveryChunkStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// The one-time build of the district: bundle, graph, ground minus water, banks, walls.
void BM_DoualaBuild(benchmark::State& state) {
    if (!kv::file_exists(kv::path_join(bundle_dir(), "manifest.json"))) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    for (auto _ : state) {
        kv::PhysicsWorld physics;
        kv::SceneTree tree;
        auto* builder = tree.root()->add_new_child<korvane::DistrictBuilder>(&physics);
        benchmark::DoNotOptimize(builder->build(bundle_dir()));
    }
}

BENCHMARK(BM_DoualaBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
