#pragma once
// Frame timing along a fixed camera path, for the rendering benchmarks of any scene (the grid
// town, a district): a camera is moved through the keys of a closed path, one frame per step,
// each frame drawn into the window at the benchmark's size and waited for (glFinish); the
// wall time of every frame, and on a second walk of the path the time of every pass
// (GlRenderer::set_pass_timing), are kept,
// and the mean, the 95th percentile and the per-pass means are reported as benchmark counters
// and as one printed table. A district benchmark builds its scene, a path over its streets,
// and calls time_path and report the same way.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/core/clock.h"
#include "engine/platform/gl_window.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/node.h"

namespace kv::bench {

// A closed path of camera keys (eye, point looked at), walked at an even pace in `frames` steps.
struct CameraPath {
    struct Key {
        glm::vec3 eye;
        glm::vec3 at;
    };
    std::vector<Key> keys;

    Key sample(double t01) const {
        if (keys.empty()) return {{0, 10, 10}, {0, 0, 0}};
        const double s = std::fmod(std::max(t01, 0.0), 1.0) * double(keys.size());
        const size_t i = size_t(s) % keys.size(), j = (i + 1) % keys.size();
        const float f = float(s - std::floor(s));
        return {glm::mix(keys[i].eye, keys[j].eye, f), glm::mix(keys[i].at, keys[j].at, f)};
    }
};

struct PathTimes {
    std::vector<double> frame_ms;
    std::vector<double> cpu_ms;     // issuing the frame on the calling thread
    std::vector<double> gather_ms;  // of which walking the tree and gathering the draw items
    std::vector<double> process_ms; // processor time of every thread of the process (the
                                    // rasteriser's included): the work, whatever the load
    std::vector<double> thread_ms;  // processor time of the calling thread (the rasteriser's
                                    // vertex work and binning run there)
    std::array<std::vector<double>, RenderStats::PASS_COUNT> pass_ms;
    std::array<std::vector<double>, RenderStats::PASS_COUNT> pass_cpu_ms; // all threads, per pass
    std::vector<double> shadow_draws, shadow_triangles;                   // of the shadow map, frame by frame
    int kept_redraws = 0; // frames that drew the still casters' kept shadow map anew
    RenderStats last;

    static double mean(const std::vector<double>& v) {
        double s = 0.0;
        for (double x : v)
            s += x;
        return v.empty() ? 0.0 : s / double(v.size());
    }
    static double percentile(std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const size_t k = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - 1);
        return v[k];
    }
};

// The program's one GL window and renderer, made on first use: the process-wide mesh caches
// keep the buffers of the first context they were drawn in, so every run of the program shares
// it. Null, with the benchmark skipped, without a GL 3.3 context.
inline GlRenderer* frame_renderer(benchmark::State& state, glm::ivec2 size) {
    static std::unique_ptr<GlWindow> window = GlWindow::create("bench", size.x, size.y, true);
    static std::unique_ptr<GlRenderer> renderer = window ? GlRenderer::create() : nullptr;
    if (!renderer) state.SkipWithError("no GL 3.3 window (SDL_VIDEODRIVER=offscreen)");
    return renderer.get();
}

// Passes are timed with glFinish around each (right on the software rasteriser, whose timer
// queries report a pass's drawing under the next one), or with GL timer queries when
// KORVANE_PASS_TIMING=queries. The frame times come from separate frames without pass
// timing, so that they carry no extra waits.
inline PassTiming pass_timing_mode() {
    const char* m = std::getenv("KORVANE_PASS_TIMING");
    return m && std::string(m) == "queries" ? PassTiming::QUERIES : PassTiming::FINISH;
}

// Draws `frames` frames of `root` seen by `camera` along `path` into the current window.
// `before_frame` (optional) runs untimed before each frame (to step a simulation).
// With KORVANE_SHOT_DIR set, every 30th frame is also saved there as SHOT_NAME_NNN.png.
// `overlays` (optional) gives the 2D canvases drawn over each frame (the interface), built
// inside the timed part as the game's own draw does.
template <typename BeforeFrame>
PathTimes time_path(GlRenderer& renderer, Node& root, Camera3D& camera, const CameraPath& path, glm::ivec2 size,
                    int frames, BeforeFrame before_frame, const std::string& shot_name = "frame",
                    const std::function<std::vector<const Canvas*>()>& overlays = {}) {
    auto draw = [&] { renderer.render_frame(&root, size, overlays ? overlays() : std::vector<const Canvas*>{}); };
    auto place = [&](int i) {
        const CameraPath::Key k = path.sample(double(std::max(i, 0)) / double(frames));
        camera.set_position(k.eye);
        camera.look_at(k.at);
        before_frame(i);
    };
    const char* shot_dir = std::getenv("KORVANE_SHOT_DIR");
    PathTimes out;
    // One draw a frame, as the game draws: what one frame keeps for the next (the still
    // casters' shadow map) is kept as in the game.
    for (int i = -3; i < frames; ++i) { // three frames to upload and warm up, not counted
        // Those three may do all the scene programs' work they find, as the game's menu frames
        // do before a shift (GlRenderer::set_frame_budget_ms); the counted ones as the game's.
        renderer.set_frame_budget_ms(i < 0 ? 1e9 : GlRenderer::DEFAULT_FRAME_BUDGET_MS);
        place(i);
        glFinish();
        const uint64_t t0 = ticks_usec();
        const double c0 = process_cpu_msec(), m0 = thread_cpu_msec();
        draw();
        glFinish();
        const double ms = double(ticks_usec() - t0) / 1000.0;
        const double cpu = process_cpu_msec() - c0, main_cpu = thread_cpu_msec() - m0;
        if (i < 0) continue;
        if (shot_dir && i % 30 == 0) {
            char file[64];
            std::snprintf(file, sizeof file, "_%03d.png", i);
            renderer.read_screen(size).save_png(std::string(shot_dir) + "/" + shot_name + file);
        }
        out.frame_ms.push_back(ms);
        out.process_ms.push_back(cpu);
        out.thread_ms.push_back(main_cpu);
        out.cpu_ms.push_back(renderer.stats().cpu_ms);
        out.gather_ms.push_back(renderer.stats().gather_ms);
        out.shadow_draws.push_back(renderer.stats().shadow_draw_calls);
        out.shadow_triangles.push_back(double(renderer.stats().shadow_triangles));
        out.kept_redraws += renderer.stats().shadow_kept_redraws;
        out.last = renderer.stats();
    }
    // The path again, pass by pass (the scene steps on from where the timed walk left it).
    renderer.set_pass_timing(pass_timing_mode());
    for (int i = 0; i < frames; ++i) {
        place(i);
        draw();
        for (int p = 0; p < RenderStats::PASS_COUNT; ++p) {
            out.pass_ms[size_t(p)].push_back(renderer.stats().pass_ms[p]);
            out.pass_cpu_ms[size_t(p)].push_back(renderer.stats().pass_cpu_ms[p]);
        }
    }
    renderer.set_pass_timing(PassTiming::OFF);
    return out;
}

// The figures as counters of the benchmark and as a printed table.
inline void report(benchmark::State& state, const std::string& name, const PathTimes& t) {
    const double mean = PathTimes::mean(t.frame_ms), p95 = PathTimes::percentile(t.frame_ms, 0.95);
    state.counters["mean_ms"] = mean;
    state.counters["p95_ms"] = p95;
    state.counters["cpu_ms"] = PathTimes::mean(t.cpu_ms);
    state.counters["gather_ms"] = PathTimes::mean(t.gather_ms);
    state.counters["process_ms"] = PathTimes::mean(t.process_ms);
    state.counters["main_thread_ms"] = PathTimes::mean(t.thread_ms);
    state.counters["draws"] = t.last.draw_calls;
    state.counters["tris"] = double(t.last.triangles);
    std::printf("%-28s frame mean %6.2f ms  p95 %6.2f ms  issue %5.2f ms (gather %4.2f)  all threads %6.2f ms"
                "  main thread %5.2f ms  (%zu frames, %d draws, %lld triangles)\n",
                name.c_str(), mean, p95, PathTimes::mean(t.cpu_ms), PathTimes::mean(t.gather_ms),
                PathTimes::mean(t.process_ms), PathTimes::mean(t.thread_ms), t.frame_ms.size(), t.last.draw_calls,
                static_cast<long long>(t.last.triangles));
    state.counters["shadow_draws"] = PathTimes::mean(t.shadow_draws);
    state.counters["shadow_tris"] = PathTimes::mean(t.shadow_triangles);
    state.counters["kept_redraws"] = t.kept_redraws;
    std::printf("%-28s shadow map: %.1f draws, %.0f triangles a frame; still casters' map drawn in %d of %zu frames\n",
                "", PathTimes::mean(t.shadow_draws), PathTimes::mean(t.shadow_triangles), t.kept_redraws,
                t.frame_ms.size());
    std::printf("%-28s",
                pass_timing_mode() == PassTiming::QUERIES ? "  per pass, queries (ms):" : "  per pass, finish (ms):");
    for (int p = 0; p < RenderStats::PASS_COUNT; ++p) {
        const double m = PathTimes::mean(t.pass_ms[size_t(p)]);
        state.counters[std::string(RenderStats::pass_name(p)) + "_ms"] = m;
        std::printf(" %s %.2f", RenderStats::pass_name(p), m);
    }
    std::printf("\n");
    if (pass_timing_mode() == PassTiming::FINISH) {
        std::printf("%-28s", "  per pass, all threads (ms):");
        for (int p = 0; p < RenderStats::PASS_COUNT; ++p) {
            const double m = PathTimes::mean(t.pass_cpu_ms[size_t(p)]);
            state.counters[std::string(RenderStats::pass_name(p)) + "_cpu_ms"] = m;
            std::printf(" %s %.2f", RenderStats::pass_name(p), m);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace kv::bench
