// Frame time of the grid town at 1280x720 along a fixed drive through its streets, at dusk
// and at night in the rain, with the mean, the 95th percentile and the GPU time of every
// pass; with "hud" at 1 the driving HUD of the game (the interface hub, the window's Gui and
// the world's scenes/hud) is built and drawn over every frame, so the pair of runs gives
// what the HUD costs a frame; "hud" at 2 adds the on-screen touch controls ("--touch"). Run with
// SDL_VIDEODRIVER=offscreen for the software rasteriser (LP_NUM_THREADS sets its threads). The quality preset's
// renderer knobs come from --quality=normal|low|mobile among the benchmark's own flags (default normal); --models=none
// draws the box-built stand-ins instead of the model set; --no-run-culling draws every run of the
// large surfaces and every instance of the multimeshes (GlRenderer::set_run_culling); --no-kept-shadows
// draws every shadow caster every frame (GlRenderer::set_keep_shadows). "town dusk drive" drives
// at a taxi's pace with the evening running; --census=F,... prints, for each frame F of that
// drive, the frame's draws and the pixels each material shades (drawn once more, untimed).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/frame_path.h"
#include "bench/model_switch.h"
#include "bench/pixel_census.h"
#include "engine/platform/gl_window.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/render_quality.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/touch/touch_controls.h"
#include "src/vehicle/camera_rig.h"
#include "src/world/world_root.h"

namespace {

std::string g_quality = "normal";
// Renderer knobs given on the command line: (which, value).
std::vector<std::pair<int, int>> g_knobs;
bool g_run_culling = true;  // --no-run-culling
bool g_keep_shadows = true; // --no-kept-shadows
std::vector<int> g_census;  // --census=F,...: frames of the drive whose pixels are told by material

void apply_knobs() {
    kv::RenderQuality q = kv::RenderQuality::current();
    for (auto [which, v] : g_knobs) {
        if (which == 0) q.shadow_map_px = v;
        if (which == 1) q.shadow_taps = v;
        if (which == 2) q.glow_divisor = v;
        if (which == 3) q.shadows = v != 0;
        if (which == 4) q.glow = v != 0;
    }
    kv::RenderQuality::set_current(q);
}

// A loop round the town centre along its streets, seen from about where the chase camera
// rides, with two looks from above at the corners.
kv::bench::CameraPath town_drive() {
    kv::bench::CameraPath path;
    const float h = 3.2f, ahead = 18.f, lane = 2.5f;
    auto leg = [&](glm::vec3 a, glm::vec3 b, int steps) {
        const glm::vec3 dir = glm::normalize(b - a);
        const glm::vec3 right(-dir.z, 0.f, dir.x);
        for (int i = 0; i < steps; ++i) {
            const glm::vec3 p = glm::mix(a, b, float(i) / float(steps)) + right * lane;
            path.keys.push_back({p + glm::vec3(0, h, 0), p + dir * ahead + glm::vec3(0, 1.2f, 0)});
        }
    };
    leg({-100, 0, 50}, {100, 0, 50}, 8);
    path.keys.push_back({{110, 40, 70}, {0, 0, 0}});
    leg({100, 0, 50}, {100, 0, -100}, 6);
    leg({100, 0, -100}, {-100, 0, -100}, 8);
    path.keys.push_back({{-110, 45, -120}, {0, 0, -20}});
    leg({-100, 0, -100}, {-100, 0, 50}, 6);
    return path;
}

// A drive at a taxi's pace (12 m/s) along the south street and round the corner into the
// east one, one key a frame, seen from the chase camera's place: what a frame of the game
// sees of the last, where the tour above moves several metres a frame.
kv::bench::CameraPath town_street_drive(int frames) {
    const std::vector<glm::vec3> route = {{-40, 0, 50}, {100, 0, 50}, {100, 0, -100}};
    auto at_distance = [&](float s) {
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            const float len = glm::distance(route[i], route[i + 1]);
            if (s <= len || i + 2 == route.size()) {
                const glm::vec3 dir = glm::normalize(route[i + 1] - route[i]);
                return route[i] + dir * s + glm::vec3(-dir.z, 0.f, dir.x) * 2.5f; // the right-hand lane
            }
            s -= len;
        }
        return route.back();
    };
    kv::bench::CameraPath path;
    const float speed = 12.f, frame_s = 1.f / 60.f;
    for (int i = 0; i < frames; ++i) {
        const float s = 6.f + speed * frame_s * float(i);
        path.keys.push_back(
            {at_distance(s - 6.f) + glm::vec3(0, 3.2f, 0), at_distance(s + 12.f) + glm::vec3(0, 1.2f, 0)});
    }
    return path;
}

struct Town {
    kv::SceneTree tree;
    korvane::GameState* game = nullptr;
    korvane::WorldRoot* world = nullptr;
    kv::Camera3D* camera = nullptr;
    kv::Gui* gui = nullptr;

    double time_left_s;

    Town(double left_s, bool hud, bool touch) : time_left_s(left_s) {
        std::vector<std::string> args = {"--quality=" + g_quality};
        if (touch) args.push_back("--touch");
        korvane::CliFlags::set_test_args(args);
        korvane::LaunchOptions options = korvane::LaunchOptions::current();
        options.touch = touch;
        korvane::LaunchOptions::publish(options);
        game = tree.root()->add_new_child<korvane::GameState>();
        if (hud) {
            auto* ui = tree.root()->add_new_child<korvane::Ui>();
            gui = tree.root()->add_new_child<kv::Gui>();
            gui->set_size({1280.f, 720.f});
            gui->set_theme(ui->theme_for_root());
            korvane::Hud::register_scene(tree.registry());
            korvane::TouchControls::register_scene(tree.registry());
        }
        world = static_cast<korvane::WorldRoot*>(tree.root()->add_child(korvane::WorldRoot::make_grid_scene()));
        camera = world->add_new_child<kv::Camera3D>("BenchCamera");
        // As far as the game's own camera sees at the preset in force (--quality=).
        camera->far_m = float(world->quality.camera_far(600.0));
        if (world->camera_rig && world->camera_rig->camera()) world->camera_rig->camera()->current = false;
        camera->current = true;
        game->start_shift();
        for (int i = 0; i < 90; ++i)
            step();
    }
    // One step of the world with the evening held at its moment, or running at the game's pace.
    bool evening_runs = false;
    void step() {
        if (evening_runs) time_left_s = std::max(time_left_s - 1.0 / 60.0, 0.5);
        game->debug_force_time_left(time_left_s);
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
};

// The frame drawn once more with the renderer counting the pixels each material shades: its
// draws, and the materials of at least 1000 pixels, most first.
void print_census(kv::GlRenderer& renderer, kv::Node& root, glm::ivec2 size, int frame) {
    const kv::bench::PixelCensus census = kv::bench::take_pixel_census(renderer, root, size);
    const kv::RenderStats& stats = renderer.stats();
    std::printf("  frame %d: %d draws (%d in the view), %lld triangles; pixels shaded by material (%lld in all,"
                " %.2f a pixel of the screen):\n",
                frame, stats.draw_calls, stats.scene_draw_calls, static_cast<long long>(stats.triangles),
                static_cast<long long>(census.total), census.per_screen_pixel(size));
    kv::bench::print_pixel_census_rows(census, "    ");
}

// The program's renderer with the switches given on the command line.
kv::GlRenderer* town_renderer(benchmark::State& state, glm::ivec2 size) {
    kv::GlRenderer* renderer = kv::bench::frame_renderer(state, size);
    if (!renderer) return nullptr;
    renderer->set_run_culling(g_run_culling);
    renderer->set_keep_shadows(g_keep_shadows);
    return renderer;
}

void BM_GridTown(benchmark::State& state) {
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = town_renderer(state, size);
    if (!renderer) return;
    const bool night = state.range(0) != 0;
    const bool hud = state.range(1) != 0;
    const bool touch = state.range(1) == 2;
    Town town(night ? 1.0 : 90.0, hud, touch);
    apply_knobs();
    renderer->set_shader_time(10.0);
    const kv::bench::CameraPath path = town_drive();
    kv::bench::PathTimes times;
    for (auto _ : state) {
        times = kv::bench::time_path(
            *renderer, *town.tree.root(), *town.camera, path, size, 120, [&](int) { town.step(); },
            std::string(night ? "town_night" : "town_dusk") + (hud ? "_hud" : "") + (touch ? "_touch" : ""),
            [&]() -> std::vector<const kv::Canvas*> {
                if (!town.gui) return {};
                return {&town.gui->build_canvas()};
            });
    }
    const std::string name = std::string(night ? "town night rain" : "town dusk") + (hud ? " hud" : "") +
                             (touch ? " touch" : "") + " [" + g_quality + "]";
    kv::bench::report(state, name, times);
    state.SetLabel(renderer->renderer_string());
}

// The drive at a taxi's pace at dusk, with the evening (the sun) running as in a shift.
void BM_GridTownDrive(benchmark::State& state) {
    const glm::ivec2 size(1280, 720);
    kv::GlRenderer* renderer = town_renderer(state, size);
    if (!renderer) return;
    Town town(90.0, false, false);
    town.evening_runs = true;
    apply_knobs();
    renderer->set_shader_time(10.0);
    constexpr int FRAMES = 720;
    const kv::bench::CameraPath path = town_street_drive(FRAMES);
    kv::bench::PathTimes times;
    std::vector<int> told; // each census frame is told once, on the timed walk
    auto before_frame = [&](int i) {
        town.step();
        if (std::find(g_census.begin(), g_census.end(), i) == g_census.end()) return;
        if (std::find(told.begin(), told.end(), i) != told.end()) return;
        told.push_back(i);
        print_census(*renderer, *town.tree.root(), size, i);
    };
    for (auto _ : state)
        times = kv::bench::time_path(*renderer, *town.tree.root(), *town.camera, path, size, FRAMES, before_frame,
                                     "town_drive");
    kv::bench::report(state, "town dusk drive [" + g_quality + "]", times);
    state.SetLabel(renderer->renderer_string());
}

BENCHMARK(BM_GridTownDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_GridTown)
    ->ArgNames({"night", "hud"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Our own flags first: --quality=WORD, and single renderer knobs over the preset's:
    // --shadow-px=N, --shadow-taps=N, --glow-divisor=N, --shadows=0|1, --glow=0|1; --census=F,...
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* prefix) -> const char* {
            return a.rfind(prefix, 0) == 0 ? argv[i] + std::strlen(prefix) : nullptr;
        };
        if (const char* v = value("--quality="))
            g_quality = v;
        else if (const char* v = value("--shadow-px="))
            g_knobs.push_back({0, std::atoi(v)});
        else if (const char* v = value("--shadow-taps="))
            g_knobs.push_back({1, std::atoi(v)});
        else if (const char* v = value("--glow-divisor="))
            g_knobs.push_back({2, std::atoi(v)});
        else if (const char* v = value("--shadows="))
            g_knobs.push_back({3, std::atoi(v)});
        else if (const char* v = value("--glow="))
            g_knobs.push_back({4, std::atoi(v)});
        else if (a == "--no-run-culling")
            g_run_culling = false;
        else if (a == "--no-kept-shadows")
            g_keep_shadows = false;
        else if (const char* v = value("--census=")) {
            for (const char* at = v; *at;) {
                g_census.push_back(std::atoi(at));
                at = std::strchr(at, ',');
                if (!at) break;
                ++at;
            }
        } else
            argv[kept++] = argv[i];
    }
    argc = kept;
    std::unique_ptr<korvane::bench::StandInFolder> stand_ins;
    if (korvane::bench::take_models_flag(argc, argv)) stand_ins = std::make_unique<korvane::bench::StandInFolder>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
