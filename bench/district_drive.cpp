// Frame time of a scripted drive across the default district (assets/districts/douala_b) at
// 1280x720 with the GL backend at the normal quality preset: the whole district world (car,
// chase camera, day cycle, streaming) steps one physics frame and one process frame, then
// draws, for 2,000 frames while the car is moved along the road graph at 3 m a frame, from
// the spawn to the farthest node within 6 km of road. Run with SDL_VIDEODRIVER=offscreen for
// the software rasteriser. Counters: average and 95th-percentile frame time in ms (goal: an
// average under 25 ms, so the automatic step-down never triggers), the slowest frame, the
// average update (physics, process, streaming) and draw parts, and the draw calls and
// triangles of the last frame. The argument says whether the chunks' street life is drawn
// (1) or hidden as soon as a chunk is built (0): the pair gives what street life costs a frame.
// With --models=none every model is the library's box-built stand-in: a run with and one
// without give what the model set costs a frame.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_district_drive [--models=none]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "bench/model_switch.h"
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
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace {

const bool RELEASE_QUEUE_FIRST = (kv::gpu_release_queue(), true);

// The road path from the spawn node to the farthest node within `radius_m` of road.
std::vector<glm::vec3> drive_path(const korvane::DistrictGraph& g, int64_t from, double radius_m) {
    const korvane::DistrictGraph::SearchResult r = g.dijkstra_within(from, radius_m);
    int32_t far = int32_t(from);
    double best = -1.0;
    for (const auto& [node, d] : r.dist)
        if (d > best || (d == best && node < far)) {
            best = d;
            far = node;
        }
    std::vector<glm::vec3> path;
    for (int32_t n = far;;) {
        path.push_back(g.positions[size_t(n)]);
        auto it = r.parent.find(n);
        if (it == r.parent.end()) break;
        n = it->second;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Hides the "StreetLife" node of every built chunk.
void hide_street_life(korvane::DistrictBuilder& b) {
    kv::Node* chunks = b.find_child("Chunks");
    if (!chunks) return;
    for (const auto& c : chunks->children())
        if (auto* life = c->find_child_as<kv::Node3D>("StreetLife"); life && life->visible()) life->set_visible(false);
}

void BM_DoualaDriveFrames(benchmark::State& state) {
    const bool street_life = state.range(0) != 0;
    if (!korvane::bench::douala_present(state)) return;
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = korvane::bench::frame_renderer(state, size);
    if (!renderer) return;
    kv::HeadlessPlatform platform(size);
    kv::Platform::install(&platform);
    korvane::bench::publish_douala_normal();

    std::vector<double> frame_ms;
    double update_sum = 0.0, draw_sum = 0.0, gather_sum = 0.0, walked_sum = 0.0;
    double draw_calls = 0, triangles = 0, objects = 0;
    for (auto _ : state) {
        kv::SceneTree tree;
        korvane::WorldRoot* world = korvane::bench::start_douala_shift(tree, state);
        if (!world) break;
        const std::vector<glm::vec3> path =
            drive_path(*world->district_builder->graph, world->district_builder->data->spawn.node, 6000.0);
        size_t seg = 0;
        float along = 0.f;
        if (!street_life) hide_street_life(*world->district_builder);
        renderer->render_frame(tree.root(), size); // uploads
        glFinish();
        for (int f = 0; f < 2000 && seg + 1 < path.size(); ++f) {
            const uint64_t start = kv::ticks_usec();
            along += 3.f;
            while (seg + 1 < path.size() && along > glm::distance(path[seg], path[seg + 1])) {
                along -= glm::distance(path[seg], path[seg + 1]);
                ++seg;
            }
            if (seg + 1 < path.size()) {
                const glm::vec3 a = path[seg], b = path[seg + 1];
                const glm::vec3 d = glm::normalize(b - a);
                world->car->reset_to(a + d * along + glm::vec3(0.f, 0.05f, 0.f), std::atan2(-d.x, -d.z));
            }
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
            if (!street_life) hide_street_life(*world->district_builder);
            const uint64_t drawn = kv::ticks_usec();
            renderer->render_frame(tree.root(), size);
            glFinish();
            const uint64_t end = kv::ticks_usec();
            frame_ms.push_back(double(end - start) / 1000.0);
            update_sum += double(drawn - start) / 1000.0;
            draw_sum += double(end - drawn) / 1000.0;
            gather_sum += renderer->stats().gather_ms;
            walked_sum += double(renderer->stats().nodes_walked);
        }
        draw_calls = renderer->stats().draw_calls;
        objects = renderer->stats().objects_drawn + renderer->stats().objects_culled;
        triangles = double(renderer->stats().triangles);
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
    state.counters["max_ms"] = sorted.back();
    state.counters["update_avg_ms"] = update_sum / double(frame_ms.size()); // physics, process, streaming
    state.counters["draw_avg_ms"] = draw_sum / double(frame_ms.size());
    // Main-thread time walking the tree and gathering, culling and sorting the draw items.
    state.counters["gather_avg_ms"] = gather_sum / double(frame_ms.size());
    // Nodes the tree walks visited one by one a frame (chunks streaming in), and the 3D
    // nodes frustum-tested in the last frame.
    state.counters["walked_avg"] = walked_sum / double(frame_ms.size());
    state.counters["objects"] = objects;
    state.counters["frames"] = double(frame_ms.size());
    state.counters["draw_calls"] = draw_calls;
    state.counters["triangles"] = triangles;
    state.SetLabel(renderer->renderer_string());
}

BENCHMARK(BM_DoualaDriveFrames)
    ->ArgName("street_life")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // --models=none draws the box-built stand-ins instead of the model set.
    std::unique_ptr<korvane::bench::StandInFolder> stand_ins;
    if (korvane::bench::take_models_flag(argc, argv)) stand_ins = std::make_unique<korvane::bench::StandInFolder>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
