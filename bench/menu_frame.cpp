// The session-flow screens' frames at 1280 x 720 on the window, as the game draws them: the
// main menu over the douala_b showcase (and the showcase alone, the menu hidden, to see the
// menu's own share), the settings screen opened from the menu, the pause overlay over a
// service and the summary over the ended service. Each frame runs the game one step, then builds the interface's draw
// list and draws the tree with it (waited for with glFinish). Behind the menu the showcase's 3D
// picture is drawn anew at its own rate and kept in between (Camera3D::picture_period_s): the
// count of frames that drew it is printed with each screen.
//
// BM_FirstShiftFrames: the first frames of a shift started from the menu ("Partie rapide",
// "Shift 3 min") after MENU_SECONDS of menu frames drawn as the game draws them (each with
// the menu's frame budget and the last frame's time): the first frame's wall time, the calling
// thread's processor time and the scene programs built on the spot, and the worst of the next.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "bench/frame_path.h"
#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/input/input_event.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/app/game_assembly.h"
#include "src/core/game_state.h"
#include "src/ui/settings/settings_screen.h"

namespace {

constexpr int FRAMES = 90;
constexpr int KEY_ENTER = 40, KEY_ESCAPE = 41, KEY_DOWN = 81, KEY_UP = 82;

struct Game {
    kv::App app{kv::EngineOptions::parse({"--resolution=1280x720", "--settings=none"})};
    std::unique_ptr<kv::GlRenderer> renderer;
    kv::Gui* gui = nullptr;

    bool open(benchmark::State& state) {
        if (!korvane::bench::douala_present(state)) return false;
        korvane::CliFlags::set_user_args(app.options().user_args());
        if (!app.open() || !(renderer = kv::GlRenderer::create())) {
            state.SkipWithError("no GL 3.3 window (needs SDL_VIDEODRIVER=offscreen and Mesa)");
            return false;
        }
        gui = korvane::GameAssembly::assemble(app.tree(), app.options().resolution());
        return true;
    }
    korvane::EntryScript& entry() {
        return *app.tree().root()->find_child_as<korvane::EntryScript>(korvane::EntryScript::NODE_NAME);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            app.iterate(1.0 / 60.0);
    }
    void key(int code) {
        app.tree().dispatch_input(kv::InputEvent::key(code, true));
        app.tree().dispatch_input(kv::InputEvent::key(code, false));
        step(2);
    }
    std::string focused() const {
        kv::Control* c = gui->focus_owner();
        return c ? c->name() : "";
    }
    // Game steps until `done`, at most `max`.
    bool until(const std::function<bool()>& done, int max = 600) {
        for (int i = 0; i < max && !done(); ++i)
            step();
        return done();
    }
    double ui_ms = 0.0; // building the interface's draw list, summed
    kv::bench::PathTimes time(int frames) {
        kv::bench::PathTimes t;
        ui_ms = 0.0;
        int pictures = 0;                     // frames that drew the kept 3D picture anew
        double drawn_ms = 0.0, kept_ms = 0.0; // the wall time of those and of the others
        const glm::ivec2 size = app.window()->drawable_size();
        for (int i = -3; i < frames; ++i) { // three frames to warm up, not counted
            // The warm-up frames may do all the scene programs' work (GlRenderer::set_frame_budget_ms),
            // as the game's menu does in the frames its frame-rate cap leaves idle; the counted
            // ones have the game's budget.
            renderer->set_frame_budget_ms(i < 0 ? 1e9 : kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
            step();
            glFinish();
            const uint64_t t0 = kv::ticks_usec();
            const double c0 = kv::process_cpu_msec(), m0 = kv::thread_cpu_msec();
            gui->set_size(glm::vec2(size));
            const uint64_t u0 = kv::ticks_usec();
            const kv::Canvas& canvas = gui->build_canvas();
            ui_ms += double(kv::ticks_usec() - u0) / 1000.0;
            renderer->render_frame(app.tree().root(), size, {&canvas});
            glFinish();
            if (i < 0) continue;
            pictures += renderer->stats().main_pictures_drawn;
            const double ms = double(kv::ticks_usec() - t0) / 1000.0;
            (renderer->stats().main_pictures_drawn > 0 ? drawn_ms : kept_ms) += ms;
            t.frame_ms.push_back(ms);
            t.process_ms.push_back(kv::process_cpu_msec() - c0);
            t.thread_ms.push_back(kv::thread_cpu_msec() - m0);
            t.cpu_ms.push_back(renderer->stats().cpu_ms);
            t.gather_ms.push_back(renderer->stats().gather_ms);
            t.last = renderer->stats();
        }
        std::printf("  interface draw list: %.2f ms a frame; kept 3D picture drawn anew in %d of %d frames"
                    " (those %.2f ms a frame, the others %.2f)\n",
                    ui_ms / double(frames + 3), pictures, frames, pictures ? drawn_ms / pictures : 0.0,
                    pictures < frames ? kept_ms / (frames - pictures) : 0.0);
        // The same frames again, pass by pass (a pass's figures are its share of the average frame).
        renderer->set_pass_timing(kv::bench::pass_timing_mode());
        for (int i = 0; i < frames; ++i) {
            step();
            gui->set_size(glm::vec2(size));
            renderer->render_frame(app.tree().root(), size, {&gui->build_canvas()});
            for (int p = 0; p < kv::RenderStats::PASS_COUNT; ++p) {
                t.pass_ms[size_t(p)].push_back(renderer->stats().pass_ms[p]);
                t.pass_cpu_ms[size_t(p)].push_back(renderer->stats().pass_cpu_ms[p]);
            }
        }
        renderer->set_pass_timing(kv::PassTiming::OFF);
        return t;
    }
};

// One frame drawn as the game's draw callback draws it: the frame budget of the window's
// frame-rate cap (the menu's), the last frame's time, the interface over the scene.
void gui_frame(Game& g, glm::ivec2 size, double last_ms) {
    const int cap = g.app.window()->frame_rate_cap();
    g.renderer->set_last_frame_ms(last_ms);
    g.renderer->set_frame_budget_ms(cap > 0 ? 1000.0 / cap : kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
    g.gui->set_size(glm::vec2(size));
    g.renderer->render_frame(g.app.tree().root(), size, {&g.gui->build_canvas()});
}

void BM_MenuScreens(benchmark::State& state) {
    Game g;
    if (!g.open(state)) return;
    if (!g.until([&] { return g.focused() == "Entry_quick"; })) {
        state.SkipWithError("the menu did not show");
        return;
    }
    g.step(30);
    for (auto _ : state) {
        kv::bench::report(state, "menu over the showcase", g.time(FRAMES));
        auto* menu = dynamic_cast<kv::Control*>(g.entry().menu());
        if (menu) menu->hide();
        kv::bench::report(state, "showcase, menu hidden", g.time(FRAMES));
        if (menu) menu->show();
        // "Paramètres": its first page, its longest (the key bindings and touch rows) and
        // the licence text, then back to the menu.
        if (kv::Control* entry = menu ? kv::Control::find(menu, "**/Entry_settings") : nullptr) entry->grab_focus();
        g.key(KEY_ENTER);
        auto* settings =
            dynamic_cast<korvane::SettingsScreen*>(g.app.tree().first_node_in_group(korvane::SettingsScreen::GROUP));
        if (settings == nullptr) {
            state.SkipWithError("the settings screen did not open");
            return;
        }
        g.step(30);
        kv::bench::report(state, "settings, image page", g.time(FRAMES));
        settings->open_page("controls");
        kv::bench::report(state, "settings, controls page", g.time(FRAMES));
        settings->open_licence();
        kv::bench::report(state, "settings, licence text", g.time(FRAMES));
        g.key(KEY_ESCAPE);
        g.key(KEY_ESCAPE);
        if (!g.until([&] { return g.focused() == "Entry_settings"; }, 30)) {
            state.SkipWithError("the settings screen did not give the focus back to the menu");
            return;
        }
        g.key(KEY_UP);
        g.key(KEY_UP);
        // "Partie rapide", "Service", then the pause.
        g.key(KEY_ENTER);
        g.key(KEY_ENTER);
        g.step(30);
        g.key(KEY_ESCAPE);
        kv::bench::report(state, "pause over a service", g.time(FRAMES));
        g.key(KEY_DOWN);
        g.key(KEY_DOWN);
        g.key(KEY_ENTER); // "Terminer le service"
        g.until([&] { return g.entry().summary() != nullptr; }, 30);
        kv::bench::report(state, "summary", g.time(FRAMES));
    }
}
BENCHMARK(BM_MenuScreens)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr double MENU_SECONDS = 3.0;
constexpr int SHIFT_FRAMES = 60;

void BM_FirstShiftFrames(benchmark::State& state) {
    Game g;
    if (!g.open(state)) return;
    if (!g.until([&] { return g.focused() == "Entry_quick"; })) {
        state.SkipWithError("the menu did not show");
        return;
    }
    const glm::ivec2 size = g.app.window()->drawable_size();
    double last_ms = 0.0;
    // One game step and its frame drawn as the game's draw callback draws it; the wall time of
    // the draw, and the calling thread's processor time.
    auto frame = [&](double& thread_ms) {
        g.step();
        glFinish();
        const uint64_t t0 = kv::ticks_usec();
        const double m0 = kv::thread_cpu_msec();
        gui_frame(g, size, last_ms);
        glFinish();
        thread_ms = kv::thread_cpu_msec() - m0;
        last_ms = double(kv::ticks_usec() - t0) / 1000.0;
        return last_ms;
    };
    for (auto _ : state) {
        double thread_ms = 0.0;
        for (int i = 0; i < int(MENU_SECONDS * 60.0); ++i)
            frame(thread_ms);
        g.key(KEY_ENTER); // "Partie rapide"
        g.key(KEY_DOWN);
        g.key(KEY_ENTER); // "Shift 3 min"
        const auto* game = g.app.tree().root()->find_child_as<korvane::GameState>("GameState");
        if (!game || game->shift() == nullptr) {
            state.SkipWithError("the shift did not start");
            return;
        }
        double first_ms = 0.0, first_thread_ms = 0.0, first_programs_ms = 0.0, worst_ms = 0.0, worst_thread_ms = 0.0;
        int first_programs = 0, later_programs = 0, worst_frame = 0;
        for (int i = 0; i < SHIFT_FRAMES; ++i) {
            const double ms = frame(thread_ms);
            const kv::RenderStats& s = g.renderer->stats();
            if (i == 0) {
                first_ms = ms;
                first_thread_ms = thread_ms;
                first_programs = s.programs_built_now;
                first_programs_ms = s.programs_built_now_ms + s.program_first_draw_ms;
                continue;
            }
            later_programs += s.programs_built_now;
            if (thread_ms > worst_thread_ms) {
                worst_thread_ms = thread_ms;
                worst_ms = ms;
                worst_frame = i;
            }
        }
        state.counters["first_frame_ms"] = first_ms;
        state.counters["first_frame_thread_ms"] = first_thread_ms;
        state.counters["first_frame_programs"] = first_programs;
        state.counters["later_worst_thread_ms"] = worst_thread_ms;
        std::printf("first shift frame after %.0f s of menu: %.2f ms, calling thread %.2f ms, %d scene programs"
                    " built on the spot (%.1f ms with first draws); of the next %d, the most calling-thread time:"
                    " frame %d, %.2f ms (wall %.2f); %d programs built on the spot in them\n",
                    MENU_SECONDS, first_ms, first_thread_ms, first_programs, first_programs_ms, SHIFT_FRAMES - 1,
                    worst_frame, worst_thread_ms, worst_ms, later_programs);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_FirstShiftFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
