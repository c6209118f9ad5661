// What the driving HUD's 2D pass costs the software rasteriser, on its own: the grid town with
// its HUD is built and stepped once, the window's canvas is built from it once, and then only
// that canvas is drawn over a 1280x720 window that already holds a finished picture, frame
// after frame, each waited for; the arm "hud" at 0 draws an empty canvas. Counters:
// the wall time of a frame, and the processor time of all the process's threads (the
// rasteriser's included), which holds better than the wall time on a loaded machine.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_hud_canvas

#include <memory>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/frame_path.h"
#include "engine/core/clock.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_canvas_renderer.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gpu_handle.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/world/world_root.h"

namespace {

void BM_HudCanvas(benchmark::State& state) {
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = kv::bench::frame_renderer(state, size);
    if (!renderer) return;
    const bool hud = state.range(0) != 0;
    kv::SceneTree tree;
    auto* game = tree.root()->add_new_child<korvane::GameState>();
    auto* ui = tree.root()->add_new_child<korvane::Ui>();
    auto* gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size(glm::vec2(size));
    gui->set_theme(ui->theme_for_root());
    korvane::Hud::register_scene(tree.registry());
    tree.root()->add_child(korvane::WorldRoot::make_grid_scene());
    game->start_shift();
    for (int i = 0; i < 90; ++i) {
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    const kv::Canvas& canvas = gui->build_canvas();
    // The canvas is drawn on its own, as the renderer does after the 3D picture: over a
    // framebuffer that already holds a finished frame.
    static std::unique_ptr<kv::GlResources> resources = std::make_unique<kv::GlResources>();
    static std::unique_ptr<kv::GlCanvasRenderer> painter = std::make_unique<kv::GlCanvasRenderer>(*resources);
    const kv::Canvas empty;
    const kv::Canvas& drawn = hud ? canvas : empty;
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.2f, 0.25f, 0.3f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const uint64_t t0 = kv::ticks_usec();
        const double c0 = kv::process_cpu_msec();
        const int draws = painter->draw(drawn, size, false);
        glFinish();
        return std::make_tuple(double(kv::ticks_usec() - t0) / 1000.0, kv::process_cpu_msec() - c0, draws);
    };
    for (int i = 0; i < 3; ++i) // uploads and programs
        frame();
    double wall_ms = 0.0, cpu_ms = 0.0;
    int frames = 0, draws = 0;
    for (auto _ : state) {
        auto [wall, cpu, n] = frame();
        wall_ms += wall;
        cpu_ms += cpu;
        draws = n;
        ++frames;
    }
    state.counters["frame_ms"] = wall_ms / double(frames);
    state.counters["process_ms"] = cpu_ms / double(frames);
    state.counters["canvas_draws"] = draws;
    state.counters["vertices"] = double(canvas.vertices().size());
}

BENCHMARK(BM_HudCanvas)->ArgName("hud")->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
