// What the layout checks of one screen cost: the driving HUD of the grid town with an offer
// card up, its notifications, minimap and readouts, collected into items and checked with the
// rules of a HUD capture (two passes), each iteration from the laid-out tree. With no kind
// table every node is a group of its own, so every pair is compared: the most work a screen
// can ask. Headless: the checks read only the interface's rectangles.
//
//   ./build/bench_layout_check

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/harness/layout_checker.h"
#include "src/harness/ui_screen_set.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/world/world_root.h"

namespace {

void BM_LayoutCheckHud(benchmark::State& state) {
    const glm::vec2 size(1280.f, 720.f);
    korvane::CliFlags::set_test_args({"--district=grid", "--profile=pc"});
    kv::HeadlessPlatform platform;
    kv::Platform::install(&platform);
    {
        kv::SceneTree tree;
        auto* game = tree.root()->add_new_child<korvane::GameState>();
        auto hub = std::make_unique<korvane::Ui>();
        korvane::GameNotifier::provide(hub->parts);
        tree.root()->add_child(std::move(hub));
        auto* gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size(size);
        korvane::Hud::register_scene(tree.registry());
        korvane::PauseOverlay::register_scene(tree.registry());
        tree.root()->add_child(korvane::WorldRoot::make_grid_scene());
        game->start_shift();
        // Until the first offer is on the card, and a little longer for its motion.
        for (int i = 0; i < 60 * 4 && (!game->offer() || i < 60 * 3); ++i) {
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
        gui->layout();
        const korvane::LaunchOptions& options = korvane::LaunchOptions::current();
        int items = 0;
        for (auto _ : state) {
            std::vector<korvane::LayoutItem> found = korvane::LayoutChecker::collect(tree.root(), {});
            korvane::LayoutReport report = korvane::UiScreenSet::check_capture(found, size, "hud", options);
            items = report.items;
            benchmark::DoNotOptimize(report);
        }
        state.counters["items"] = items;
        state.counters["offer_shown"] = game->offer() ? 1 : 0;
    }
    kv::Platform::install(nullptr);
    korvane::CliFlags::set_test_args({});
}

BENCHMARK(BM_LayoutCheckHud)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
