// What the district traffic costs a frame: douala_b at 1280x720 with the GL backend at the
// normal quality preset, the car waiting at the spawn while the traffic drives round it and the
// chase camera looks down the street, for 600 frames, with the traffic at its preset density (1)
// and with none at all (0). Counters: average and 95th-percentile frame time in ms (goal: under 25 ms
// on the software rasteriser), the update and draw parts, and the agents on the road. Run with
// SDL_VIDEODRIVER=offscreen; compare the two arms of one run.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_district_traffic_frames

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "engine/core/clock.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/scene/scene_tree.h"
#include "src/core/launch_options.h"
#include "src/world/district_traffic.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_root.h"

namespace {

void BM_DoualaTrafficFrames(benchmark::State& state) {
    const bool traffic_on = state.range(0) != 0;
    if (!korvane::bench::douala_present(state)) return;
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = korvane::bench::frame_renderer(state, size);
    if (!renderer) return;
    kv::HeadlessPlatform platform(size);
    kv::Platform::install(&platform);
    korvane::bench::publish_douala_normal();

    std::vector<double> frame_ms;
    double update_sum = 0.0, draw_sum = 0.0, agents = 0.0;
    for (auto _ : state) {
        kv::SceneTree tree;
        korvane::WorldRoot* world = korvane::bench::start_douala_shift(tree, state);
        if (!world) break;
        if (!traffic_on && world->traffic) world->traffic->clear();
        // Settle: the traffic finds its flow.
        for (int s = 0; s < 1200; ++s)
            tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        renderer->render_frame(tree.root(), size); // uploads
        glFinish();
        for (int f = 0; f < 600; ++f) {
            const uint64_t start = kv::ticks_usec();
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
            const uint64_t drawn = kv::ticks_usec();
            renderer->render_frame(tree.root(), size);
            glFinish();
            const uint64_t end = kv::ticks_usec();
            frame_ms.push_back(double(end - start) / 1000.0);
            update_sum += double(drawn - start) / 1000.0;
            draw_sum += double(end - drawn) / 1000.0;
        }
        const korvane::DistrictTraffic* traffic = world->traffic ? world->traffic->district_traffic() : nullptr;
        agents = traffic ? double(traffic->active_count()) : 0.0;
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
    state.counters["update_avg_ms"] = update_sum / double(frame_ms.size());
    state.counters["draw_avg_ms"] = draw_sum / double(frame_ms.size());
    state.counters["agents"] = agents;
    state.SetLabel(renderer->renderer_string());
}

BENCHMARK(BM_DoualaTrafficFrames)
    ->ArgName("traffic")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
