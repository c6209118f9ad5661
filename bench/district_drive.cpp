// Frame time of a scripted drive across the default district (assets/districts/douala_b) at
// 1280x720 with the GL backend at the normal quality preset: the whole district world (car,
// chase camera, day cycle, streaming) steps one physics frame and one process frame, then
// draws, for 2,000 frames while the car is moved along the road graph at 3 m a frame, from
// the spawn to the farthest node within 6 km of road. Run with SDL_VIDEODRIVER=offscreen for
// the software rasteriser. Counters: average and 95th-percentile frame time in ms (goal: an
// average under 25 ms, so the automatic step-down never triggers), the slowest frame and the
// count of frames over 33 ms (printed with the five slowest, update and draw apart), the
// average update (physics, process, streaming) and draw parts, and the draw calls and
// triangles of the last frame. The argument says whether the chunks' street life is drawn
// (1) or hidden as soon as a chunk is built (0): the pair gives what street life costs a frame.
// With --models=none every model is the library's box-built stand-in: a run with and one
// without give what the model set costs a frame. Every 10th frame is drawn a second time with
// pass timing (not counted in the frame times), and the mean time of every pass is printed
// with the frame figures and the last frame's draws and triangles split into the main view's
// and the shadow map's. The processor time of the drawing, whatever the load of the machine,
// is given for all threads of the process and for the calling thread alone (the software
// rasteriser runs its vertex work and binning there, its pixel work in its own threads).
// With KORVANE_SHOT_DIR set, every 200th frame is also saved there as douala_drive_NNNN.png.
//
// --frames=N ends the drive after N frames (at most 2,000) for quicker comparisons;
// --hide=NAME,... hides every node of the world so named (e.g. GroundMesh, Buildings, Roads,
// RoadDetail, Sidewalks, Markings, Props, Landmarks) to give what it costs a frame (the walk
// that hides them after each update is left out of the frame and update times).
// --resolution=WxH draws the drive at another size than 1280x720 (e.g. 1920x1080).
// --no-run-culling draws every run of the large surfaces and every instance of the multimeshes
// (GlRenderer::set_run_culling), to compare with the default in one build.
// --no-occlusion-culling draws what the buildings' occluder boxes hide too
// (GlRenderer::set_occlusion_culling), to compare triangles, frame and pictures in one build.
// --no-far-meshes draws the street furniture's copies with their near mesh at every distance
// (MultiMesh::far_mesh taken away as chunks stream in, a walk left out of the times), to compare
// with the default in one build: triangles, frame and the pictures.
// --time-left=S holds the evening at S seconds before the shift's end (90: dusk; 1: night, in the
// rain) instead of letting it run from the shift's start, for pictures of either look.
// --time-left-start=S starts the evening S seconds before the shift's end and lets it run: from
// 105, the 2,000 frames cross the street lamps coming on (about frame 300), the twilight fill
// light (about 600) and the headlights (about 1,400), the moments that change which scene
// programs the items take. The scene programs' work is printed with the frame figures: those
// built on the spot and ahead, and the narrower programs' first draws, with their times, and
// the work frames could not afford (GlRenderer::set_frame_budget_ms) after the first and the last.
// --menu-seconds=S (3 by default, 0 for none): before the drive, the car stands at the spawn for S
// seconds of frames under the main menu's picture period (its 3D picture drawn anew 20 times a
// second, the frames between copying it), as the game stands behind its menu before a shift:
// the renderer does the scene programs' work in the frames that can afford it (the frames
// after a copy), and the drive starts with what the menu got done. Not counted in the times.
// --census=F,... prints, for each frame F, its triangles in the view and in the shadow map, its
// draws and the calling thread's processor time by node name (each name hidden in turn and the
// frame drawn again, outside the frame times), and the pixels each material shades.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_district_drive [--models=none] [--frames=N] [--hide=NAME,...]
//     [--resolution=WxH] [--no-run-culling] [--no-occlusion-culling] [--no-far-meshes] [--time-left=S]
//     [--time-left-start=S] [--menu-seconds=S] [--census=F,...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "bench/frame_path.h"
#include "bench/model_switch.h"
#include "bench/pixel_census.h"
#include "engine/core/clock.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace {

int g_frames = 2000;
std::vector<std::string> g_hidden; // --hide=
bool g_run_culling = true;         // --no-run-culling
bool g_occlusion_culling = true;   // --no-occlusion-culling
glm::ivec2 g_size(1280, 720);      // --resolution=
bool g_far_meshes = true;          // --no-far-meshes
double g_time_left_s = -1.0;       // --time-left=, negative: the evening runs
double g_time_left_start_s = -1.0; // --time-left-start=, negative: from the shift's start
std::vector<int> g_census;         // --census=F,...: frames whose triangles are told by node name
double g_menu_s = 3.0;             // --menu-seconds=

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

// One frame of the drive, for the account of the slow ones: its wall time, its update's, the
// calling thread's processor time in the update and in the draw, the chunks whose visual stage
// it built and what it uploaded to the GPU.
struct FrameRecord {
    int frame = 0;
    double ms = 0.0, update_ms = 0.0, update_cpu_ms = 0.0, draw_cpu_ms = 0.0;
    int64_t chunks = 0;
    double upload_kb = 0.0;
    int64_t triangles = 0, shadow_triangles = 0; // the main view's and the shadow map's
    int programs = 0;                            // scene programs built, on the spot or ahead
    double program_ms = 0.0;                     // building them and the narrower programs' first draws
    bool shadow_redraw = false;                  // the still casters' kept shadow map drawn anew
};

// The scene programs' work over the drive (RenderStats), in every frame drawn.
struct ProgramWork {
    int built_now = 0, built_ahead = 0, first_draws = 0, warmed_up = 0;
    double built_now_ms = 0.0, built_ahead_ms = 0.0, first_draw_ms = 0.0, most_in_a_frame_ms = 0.0;
    int64_t narrow_draws = 0, scene_draws = 0;
    void add(const kv::RenderStats& s) {
        built_now += s.programs_built_now;
        built_ahead += s.programs_built_ahead;
        first_draws += s.programs_first_drawn;
        warmed_up += s.programs_warmed_up;
        built_now_ms += s.programs_built_now_ms;
        built_ahead_ms += s.programs_built_ahead_ms;
        first_draw_ms += s.program_first_draw_ms;
        most_in_a_frame_ms =
            std::max(most_in_a_frame_ms, s.programs_built_now_ms + s.programs_built_ahead_ms + s.program_first_draw_ms);
        narrow_draws += s.narrow_draws;
        scene_draws += s.scene_draw_calls;
    }
};

constexpr double HITCH_MS = 33.0; // two frames at 60 a second: a visible hitch
constexpr double SLOW_MS = 15.0;  // the p95 goal: the frames over it set the p95

// What makes a frame heavy, the first that applies: the still casters' shadow map drawn anew,
// chunks built, an upload of 100 KB or more, 30,000 triangles or more in the view, scene
// programs built or first drawn; else none.
enum class FrameKind { SHADOW_REDRAW, CHUNK, UPLOAD, HEAVY_VIEW, PROGRAMS, PLAIN, COUNT };
constexpr const char* FRAME_KIND_NAMES[] = {"shadow redraw", "chunk", "upload", "heavy view", "programs", "plain"};

FrameKind kind_of(const FrameRecord& r) {
    if (r.shadow_redraw) return FrameKind::SHADOW_REDRAW;
    if (r.chunks > 0) return FrameKind::CHUNK;
    if (r.upload_kb >= 100.0) return FrameKind::UPLOAD;
    if (r.triangles >= 30000) return FrameKind::HEAVY_VIEW;
    if (r.programs > 0 || r.program_ms > 0.0) return FrameKind::PROGRAMS;
    return FrameKind::PLAIN;
}

// The frames by kind, to explain the p95: how many of each, how many over SLOW_MS, and what one
// costs on average (wall, update, the calling thread's processor time in the draw, triangles in
// the view and in the shadow map).
void report_frame_kinds(benchmark::State& state, const std::vector<FrameRecord>& records) {
    struct Sum {
        int frames = 0, slow = 0;
        double ms = 0.0, update_ms = 0.0, draw_cpu_ms = 0.0, triangles = 0.0, shadow_triangles = 0.0;
    };
    std::array<Sum, size_t(FrameKind::COUNT)> sums{};
    int slow = 0;
    for (const FrameRecord& r : records) {
        Sum& s = sums[size_t(kind_of(r))];
        ++s.frames;
        s.slow += r.ms > SLOW_MS ? 1 : 0;
        slow += r.ms > SLOW_MS ? 1 : 0;
        s.ms += r.ms;
        s.update_ms += r.update_ms;
        s.draw_cpu_ms += r.draw_cpu_ms;
        s.triangles += double(r.triangles);
        s.shadow_triangles += double(r.shadow_triangles);
    }
    state.counters["over_15ms"] = slow;
    std::printf("  %d of %zu frames over %.0f ms; by kind (frames, over %.0f ms, mean wall / update / calling"
                " thread's draw ms, triangles in the view / shadow map):\n",
                slow, records.size(), SLOW_MS, SLOW_MS);
    for (size_t k = 0; k < sums.size(); ++k) {
        const Sum& s = sums[k];
        std::string key = std::string("over_15ms_") + FRAME_KIND_NAMES[k];
        std::replace(key.begin(), key.end(), ' ', '_');
        state.counters[key] = s.slow;
        if (s.frames == 0) continue;
        const double n = double(s.frames);
        std::printf("    %-14s %5d %5d  %6.2f / %5.2f / %6.2f ms  %6.0f / %6.0f\n", FRAME_KIND_NAMES[k], s.frames,
                    s.slow, s.ms / n, s.update_ms / n, s.draw_cpu_ms / n, s.triangles / n, s.shadow_triangles / n);
    }
}

// The worst frame, the count of frames over HITCH_MS and the five slowest with their parts.
void report_slow_frames(benchmark::State& state, const std::vector<FrameRecord>& records) {
    std::vector<FrameRecord> slow = records;
    std::sort(slow.begin(), slow.end(), [](const FrameRecord& a, const FrameRecord& b) { return a.ms > b.ms; });
    const auto over =
        std::count_if(records.begin(), records.end(), [](const FrameRecord& r) { return r.ms > HITCH_MS; });
    state.counters["over_33ms"] = double(over);
    // Frames whose calling thread alone worked over the same time: hitches whatever the load.
    const auto cpu_over = std::count_if(records.begin(), records.end(), [](const FrameRecord& r) {
        return r.update_cpu_ms + r.draw_cpu_ms > HITCH_MS;
    });
    state.counters["cpu_over_33ms"] = double(cpu_over);
    std::printf("  worst frame %.2f ms, %lld of %zu frames over %.0f ms (%lld by the calling thread's processor time"
                " alone); slowest (frame: wall ms = update + draw,"
                " calling thread's processor ms in update / draw, chunks built, KB uploaded, triangles in the view"
                " and in the shadow map, scene programs built and the ms of their work):\n",
                slow.empty() ? 0.0 : slow.front().ms, static_cast<long long>(over), records.size(), HITCH_MS,
                static_cast<long long>(cpu_over));
    auto line = [](const FrameRecord& r) {
        std::printf("    %4d: %6.2f = %6.2f + %6.2f  cpu %6.2f / %6.2f  chunks %lld  %.0f KB  %lld / %lld"
                    "  programs %d, %.1f ms%s\n",
                    r.frame, r.ms, r.update_ms, r.ms - r.update_ms, r.update_cpu_ms, r.draw_cpu_ms,
                    static_cast<long long>(r.chunks), r.upload_kb, static_cast<long long>(r.triangles),
                    static_cast<long long>(r.shadow_triangles), r.programs, r.program_ms,
                    r.shadow_redraw ? "  (still casters' map drawn anew)" : "");
    };
    for (size_t i = 0; i < std::min<size_t>(5, slow.size()); ++i)
        line(slow[i]);
    // On a loaded machine the wall times above are mostly waits for the rasteriser's threads;
    // the calling thread's own work shows the frames that do too much whatever the load.
    std::sort(slow.begin(), slow.end(), [](const FrameRecord& a, const FrameRecord& b) {
        return a.update_cpu_ms + a.draw_cpu_ms > b.update_cpu_ms + b.draw_cpu_ms;
    });
    std::printf("  the three with the most processor time on the calling thread:\n");
    for (size_t i = 0; i < std::min<size_t>(3, slow.size()); ++i)
        line(slow[i]);
    // The streaming's own share, whatever the draw: the updates with the most processor time.
    std::sort(slow.begin(), slow.end(),
              [](const FrameRecord& a, const FrameRecord& b) { return a.update_cpu_ms > b.update_cpu_ms; });
    std::printf("  the three with the most processor time in the update:\n");
    for (size_t i = 0; i < std::min<size_t>(3, slow.size()); ++i)
        line(slow[i]);
}

// Hides every node of the world named in `names`; the street life ("StreetLife") of chunks
// built since is hidden as soon as it appears.
void hide_named(kv::Node& node, const std::vector<std::string>& names) {
    for (const auto& c : node.children()) {
        if (std::find(names.begin(), names.end(), c->name()) != names.end()) {
            if (auto* n3 = dynamic_cast<kv::Node3D*>(c.get()); n3 && n3->visible()) n3->set_visible(false);
            continue;
        }
        hide_named(*c, names);
    }
}

// The name a node is counted under: its own up to a "_<digit>" (Batch_3, Cell_2_5: Batch, Cell).
std::string census_name(const std::string& name) {
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '_' && name[i + 1] >= '0' && name[i + 1] <= '9') return name.substr(0, i);
    return name;
}

void collect_named(kv::Node& node, std::map<std::string, std::vector<kv::Node3D*>>& out) {
    for (const auto& c : node.children()) {
        if (auto* n3 = dynamic_cast<kv::Node3D*>(c.get()); n3 && n3->visible())
            out[census_name(c->name())].push_back(n3);
        collect_named(*c, out);
    }
}

// The frame's triangles in the view and in the shadow map by what draws them, with their draws
// (the view's and the shadow map's) and the calling thread's processor ms: each name of the
// world's nodes is hidden in turn and the frame drawn again, three times, the least processor
// time kept (nested names overlap: Props holds Lamps). Names under 500 triangles in the view are
// left out. Not counted in the frame times.
struct CensusDraw {
    int64_t view = 0, shadow = 0;
    int draws = 0, shadow_draws = 0;
    double cpu_ms = 0.0;
};
CensusDraw census_draw(kv::GlRenderer& renderer, kv::SceneTree& tree, glm::ivec2 size) {
    CensusDraw d;
    d.cpu_ms = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double t0 = kv::thread_cpu_msec();
        renderer.render_frame(tree.root(), size);
        glFinish();
        d.cpu_ms = std::min(d.cpu_ms, kv::thread_cpu_msec() - t0);
    }
    d.view = renderer.stats().triangles;
    d.shadow = renderer.stats().shadow_triangles;
    d.draws = renderer.stats().scene_draw_calls;
    d.shadow_draws = renderer.stats().shadow_draw_calls;
    return d;
}

// The frame drawn once more with the renderer counting the pixels each material shades (the
// depth test passed) in the views: the materials of at least 1000 pixels, most first.
void print_pixel_census(kv::GlRenderer& renderer, kv::SceneTree& tree, glm::ivec2 size) {
    const kv::bench::PixelCensus census = kv::bench::take_pixel_census(renderer, *tree.root(), size);
    std::printf("    pixels shaded by material (%lld in all, %.2f a pixel of the screen):\n",
                static_cast<long long>(census.total), census.per_screen_pixel(size));
    kv::bench::print_pixel_census_rows(census, "      ");
}

void print_census(kv::GlRenderer& renderer, kv::SceneTree& tree, korvane::WorldRoot& world, glm::ivec2 size,
                  int frame) {
    const CensusDraw all = census_draw(renderer, tree, size);
    std::map<std::string, std::vector<kv::Node3D*>> named;
    collect_named(world, named);
    std::vector<std::tuple<CensusDraw, std::string, size_t>> rows;
    for (auto& [name, nodes] : named) {
        for (kv::Node3D* n : nodes)
            n->set_visible(false);
        const CensusDraw less = census_draw(renderer, tree, size);
        for (kv::Node3D* n : nodes)
            n->set_visible(true);
        const CensusDraw d{all.view - less.view, all.shadow - less.shadow, all.draws - less.draws,
                           all.shadow_draws - less.shadow_draws, all.cpu_ms - less.cpu_ms};
        if (d.view >= 500) rows.emplace_back(d, name, nodes.size());
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a).view > std::get<0>(b).view; });
    std::printf("  frame %d: %lld triangles in the view, %lld in the shadow map, %d + %d draws, calling thread"
                " %.2f ms; by node name (view / shadow triangles, view + shadow draws, calling thread ms, nodes):\n",
                frame, static_cast<long long>(all.view), static_cast<long long>(all.shadow), all.draws,
                all.shadow_draws, all.cpu_ms);
    for (const auto& [d, name, count] : rows)
        std::printf("    %-18s %7lld / %7lld  %4d + %4d  %6.2f ms  (%zu)\n", name.c_str(),
                    static_cast<long long>(d.view), static_cast<long long>(d.shadow), d.draws, d.shadow_draws, d.cpu_ms,
                    count);
    print_pixel_census(renderer, tree, size);
    renderer.render_frame(tree.root(), size);
}

// Takes the far mesh from every multimesh under `node`.
void drop_far_meshes(kv::Node& node) {
    for (const auto& c : node.children()) {
        if (auto* mmi = dynamic_cast<kv::MultiMeshInstance3D*>(c.get()); mmi && mmi->multimesh())
            mmi->multimesh()->far_mesh = nullptr;
        drop_far_meshes(*c);
    }
}

void BM_DoualaDriveFrames(benchmark::State& state) {
    const bool street_life = state.range(0) != 0;
    if (!korvane::bench::douala_present(state)) return;
    const glm::ivec2 size = g_size;
    kv::GlRenderer* renderer = korvane::bench::frame_renderer(state, size);
    if (!renderer) return;
    renderer->set_run_culling(g_run_culling);
    renderer->set_occlusion_culling(g_occlusion_culling);
    kv::HeadlessPlatform platform(size);
    kv::Platform::install(&platform);
    korvane::bench::publish_douala_normal();

    std::vector<double> frame_ms;
    std::vector<FrameRecord> records;
    double update_sum = 0.0, draw_sum = 0.0, gather_sum = 0.0, walked_sum = 0.0, issue_sum = 0.0, process_sum = 0.0,
           thread_sum = 0.0, triangle_sum = 0.0;
    kv::RenderStats last;
    std::array<double, kv::RenderStats::PASS_COUNT> pass_sum{};
    std::array<double, kv::RenderStats::PASS_COUNT> pass_cpu_sum{}; // all threads
    int pass_frames = 0;
    ProgramWork programs;
    int first_frame_programs = 0;
    double first_frame_programs_ms = 0.0;
    // The program work put off (GlRenderer::set_frame_budget_ms) in the drive's first frame and in
    // its last: queued programs, narrower programs not yet first drawn.
    ProgramWork menu_programs; // in the frames before the drive (--menu-seconds=)
    int queued_first = 0, waiting_first = 0, queued_last = 0, waiting_last = 0;
    const char* shot_dir = std::getenv("KORVANE_SHOT_DIR");
    for (auto _ : state) {
        kv::SceneTree tree;
        korvane::WorldRoot* world = korvane::bench::start_douala_shift(tree, state);
        if (!world) break;
        const std::vector<glm::vec3> path =
            drive_path(*world->district_builder->graph, world->district_builder->data->spawn.node, 6000.0);
        size_t seg = 0;
        float along = 0.f;
        std::vector<std::string> hidden = g_hidden;
        if (!street_life) hidden.push_back("StreetLife");
        if (!hidden.empty()) hide_named(*world, hidden);
        if (!g_far_meshes) drop_far_meshes(*world);
        auto* game = tree.root()->find_child_as<korvane::GameState>("GameState");
        if (g_time_left_s >= 0.0 && game) game->debug_force_time_left(g_time_left_s);
        if (g_time_left_start_s >= 0.0 && game) game->debug_force_time_left(g_time_left_start_s);
        renderer->render_frame(tree.root(), size); // uploads
        glFinish();
        first_frame_programs = renderer->stats().programs_built_now;
        first_frame_programs_ms = renderer->stats().programs_built_now_ms;
        kv::Camera3D* camera = world->camera_rig ? world->camera_rig->camera() : nullptr;
        if (camera && g_menu_s > 0.0) {
            camera->picture_period_s = korvane::CameraRig::MENU_PICTURE_PERIOD_S;
            for (int f = 0; f < int(g_menu_s * 60.0); ++f) {
                if (g_time_left_s >= 0.0 && game) game->debug_force_time_left(g_time_left_s);
                tree.physics_step(1.0 / 60.0);
                tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
                renderer->render_frame(tree.root(), size);
                glFinish();
                menu_programs.add(renderer->stats());
            }
            camera->picture_period_s = 0.0;
            if (g_time_left_start_s >= 0.0 && game) game->debug_force_time_left(g_time_left_start_s);
        }
        for (int f = 0; f < g_frames && seg + 1 < path.size(); ++f) {
            FrameRecord rec;
            rec.frame = f;
            rec.chunks = world->district_builder->chunk_activations;
            rec.upload_kb = double(renderer->stats().buffer_bytes + renderer->stats().texture_bytes);
            const double update_cpu0 = kv::thread_cpu_msec();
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
            if (g_time_left_s >= 0.0 && game) game->debug_force_time_left(g_time_left_s);
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
            const uint64_t updated = kv::ticks_usec();
            rec.update_cpu_ms = kv::thread_cpu_msec() - update_cpu0;
            // The walks for --hide= and --no-far-meshes are not part of the game's frame: left out.
            if (!hidden.empty()) hide_named(*world, hidden);
            if (!g_far_meshes) drop_far_meshes(*world);
            const uint64_t drawn = kv::ticks_usec();
            const double cpu0 = kv::process_cpu_msec(), thread0 = kv::thread_cpu_msec();
            renderer->render_frame(tree.root(), size);
            glFinish();
            const uint64_t end = kv::ticks_usec();
            process_sum += kv::process_cpu_msec() - cpu0;
            thread_sum += kv::thread_cpu_msec() - thread0;
            issue_sum += renderer->stats().cpu_ms;
            frame_ms.push_back(double((updated - start) + (end - drawn)) / 1000.0);
            rec.ms = frame_ms.back();
            rec.update_ms = double(updated - start) / 1000.0;
            rec.draw_cpu_ms = kv::thread_cpu_msec() - thread0;
            rec.triangles = renderer->stats().triangles;
            rec.shadow_triangles = renderer->stats().shadow_triangles;
            rec.shadow_redraw = renderer->stats().shadow_kept_redraws > 0;
            rec.programs = renderer->stats().programs_built_now + renderer->stats().programs_built_ahead;
            rec.program_ms = renderer->stats().programs_built_now_ms + renderer->stats().programs_built_ahead_ms +
                             renderer->stats().program_first_draw_ms;
            programs.add(renderer->stats());
            queued_last = renderer->stats().programs_queued;
            waiting_last = renderer->stats().first_draws_waiting;
            if (f == 0) {
                queued_first = queued_last;
                waiting_first = waiting_last;
            }
            rec.chunks = world->district_builder->chunk_activations - rec.chunks;
            rec.upload_kb =
                (double(renderer->stats().buffer_bytes + renderer->stats().texture_bytes) - rec.upload_kb) / 1024.0;
            records.push_back(rec);
            update_sum += double(updated - start) / 1000.0;
            draw_sum += double(end - drawn) / 1000.0;
            gather_sum += renderer->stats().gather_ms;
            walked_sum += double(renderer->stats().nodes_walked);
            triangle_sum += double(renderer->stats().triangles);
            last = renderer->stats();
            if (shot_dir && f % 200 == 0) {
                char file[64];
                std::snprintf(file, sizeof file, "/douala_drive_%04d.png", f);
                renderer->read_screen(size).save_png(std::string(shot_dir) + file);
            }
            if (std::find(g_census.begin(), g_census.end(), f) != g_census.end())
                print_census(*renderer, tree, *world, size, f);
            if (f % 10 == 0) { // the same frame again, pass by pass
                renderer->set_pass_timing(kv::bench::pass_timing_mode());
                renderer->render_frame(tree.root(), size);
                renderer->set_pass_timing(kv::PassTiming::OFF);
                programs.add(renderer->stats());
                for (int p = 0; p < kv::RenderStats::PASS_COUNT; ++p) {
                    pass_sum[size_t(p)] += renderer->stats().pass_ms[p];
                    pass_cpu_sum[size_t(p)] += renderer->stats().pass_cpu_ms[p];
                }
                ++pass_frames;
            }
        }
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
    state.counters["objects"] = last.objects_drawn + last.objects_culled;
    state.counters["frames"] = double(frame_ms.size());
    state.counters["issue_avg_ms"] = issue_sum / double(frame_ms.size());
    state.counters["all_threads_ms"] = process_sum / double(frame_ms.size());
    state.counters["main_thread_ms"] = thread_sum / double(frame_ms.size());
    state.counters["draw_calls"] = last.draw_calls;
    state.counters["scene_draws"] = last.scene_draw_calls;
    state.counters["shadow_draws"] = last.shadow_draw_calls;
    state.counters["triangles"] = double(last.triangles);
    state.counters["triangles_avg"] = triangle_sum / double(frame_ms.size()); // the main view's, a frame
    state.counters["runs_culled"] = last.runs_culled;
    state.counters["shadow_runs_culled"] = last.shadow_runs_culled;
    state.counters["instances_culled"] = last.instances_culled;
    state.counters["shadow_instances_culled"] = last.shadow_instances_culled;
    std::printf(
        "douala_b drive %dx%d street_life:%d  frame mean %6.2f ms  p95 %6.2f ms  update %5.2f ms  issue %5.2f ms"
        "  gather %5.2f ms  processor: all threads %6.2f ms, main thread %5.2f ms  triangles %.0f a frame"
        "  (%zu frames; last: %d draws, %d scene, %d shadow, %lld triangles, %lld in the shadow map, "
        "runs culled %d scene %d shadow, "
        "instances culled %d scene %d shadow; occluders %d, objects %d and runs or instances %d hidden by them)\n",
        size.x, size.y, street_life ? 1 : 0, state.counters["avg_ms"].value, state.counters["p95_ms"].value,
        update_sum / double(frame_ms.size()), issue_sum / double(frame_ms.size()), gather_sum / double(frame_ms.size()),
        process_sum / double(frame_ms.size()), thread_sum / double(frame_ms.size()),
        triangle_sum / double(frame_ms.size()), frame_ms.size(), last.draw_calls, last.scene_draw_calls,
        last.shadow_draw_calls, static_cast<long long>(last.triangles), static_cast<long long>(last.shadow_triangles),
        last.runs_culled, last.shadow_runs_culled, last.instances_culled, last.shadow_instances_culled,
        last.occluders_drawn, last.objects_occluded, last.runs_occluded);
    report_slow_frames(state, records);
    report_frame_kinds(state, records);
    state.counters["programs_built_now"] = programs.built_now;
    state.counters["programs_built_ahead"] = programs.built_ahead;
    std::printf("  scene programs: %d built for the first frame (%.1f ms); then, in every frame drawn (the"
                " pass-timed ones too): built on the spot %d (%.1f ms),"
                " ahead %d (%.1f ms); narrower programs first drawn %d (%d of them by a warm-up, %.1f ms);"
                " most in a frame %.1f ms;"
                " %.0f %% of the scene's draws with a narrower program; put off for want of time (queued to"
                " build / first draws waiting): in the first frame %d / %d, in the last %d / %d; before the drive"
                " (%.1f s as behind the menu): built %d (%.1f ms), first drawn %d (%.1f ms)\n",
                first_frame_programs, first_frame_programs_ms, programs.built_now, programs.built_now_ms,
                programs.built_ahead, programs.built_ahead_ms, programs.first_draws, programs.warmed_up,
                programs.first_draw_ms, programs.most_in_a_frame_ms,
                programs.scene_draws > 0 ? 100.0 * double(programs.narrow_draws) / double(programs.scene_draws) : 0.0,
                queued_first, waiting_first, queued_last, waiting_last, g_menu_s, menu_programs.built_ahead,
                menu_programs.built_ahead_ms, menu_programs.first_draws, menu_programs.first_draw_ms);
    state.counters["programs_waiting"] = queued_last + waiting_last;
    std::printf("  per pass (%s, ms):",
                kv::bench::pass_timing_mode() == kv::PassTiming::QUERIES ? "queries" : "finish");
    for (int p = 0; p < kv::RenderStats::PASS_COUNT; ++p) {
        const double m = pass_frames > 0 ? pass_sum[size_t(p)] / pass_frames : 0.0;
        state.counters[std::string(kv::RenderStats::pass_name(p)) + "_ms"] = m;
        std::printf(" %s %.2f", kv::RenderStats::pass_name(p), m);
    }
    std::printf("\n");
    if (kv::bench::pass_timing_mode() == kv::PassTiming::FINISH) {
        std::printf("  per pass, all threads (ms):");
        for (int p = 0; p < kv::RenderStats::PASS_COUNT; ++p) {
            const double m = pass_frames > 0 ? pass_cpu_sum[size_t(p)] / pass_frames : 0.0;
            state.counters[std::string(kv::RenderStats::pass_name(p)) + "_cpu_ms"] = m;
            std::printf(" %s %.2f", kv::RenderStats::pass_name(p), m);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            g_frames = std::clamp(std::atoi(argv[i] + 9), 1, 2000);
        } else if (std::strncmp(argv[i], "--menu-seconds=", 15) == 0) {
            g_menu_s = std::clamp(std::atof(argv[i] + 15), 0.0, 600.0);
        } else if (std::strncmp(argv[i], "--hide=", 7) == 0) {
            std::string list = argv[i] + 7;
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at) g_hidden.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (std::strncmp(argv[i], "--resolution=", 13) == 0) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i] + 13, "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 7680 && h <= 4320)
                g_size = glm::ivec2(w, h);
            else
                std::fprintf(stderr, "bench_district_drive: ignored %s (want WxH, 64x64 to 7680x4320)\n", argv[i]);
        } else if (std::strcmp(argv[i], "--no-run-culling") == 0) {
            g_run_culling = false;
        } else if (std::strcmp(argv[i], "--no-occlusion-culling") == 0) {
            g_occlusion_culling = false;
        } else if (std::strncmp(argv[i], "--census=", 9) == 0) {
            for (const char* at = argv[i] + 9; *at;) {
                g_census.push_back(std::atoi(at));
                at += std::strcspn(at, ",");
                if (*at) ++at;
            }
        } else if (std::strcmp(argv[i], "--no-far-meshes") == 0) {
            g_far_meshes = false;
        } else if (std::strncmp(argv[i], "--time-left-start=", 18) == 0) {
            g_time_left_start_s = std::clamp(std::atof(argv[i] + 18), 0.0, 3600.0);
        } else if (std::strncmp(argv[i], "--time-left=", 12) == 0) {
            g_time_left_s = std::clamp(std::atof(argv[i] + 12), 0.0, 3600.0);
        } else {
            continue;
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
