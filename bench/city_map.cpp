// The full-screen city map over the Douala district at the normal preset, on the software
// rasteriser at 1280x720 (SDL_VIDEODRIVER=offscreen), in free driving:
// - opening the map: the view's layout, the static plan, its paint into the offscreen view
//   and that view drawn (waited for), at the first zoom step and at the fourth;
// - one overlay refresh: the items, the label placement and the overlay's draw list;
// - a whole frame of the game (3D world and interface) with the map closed, as when driving,
//   with it open, and with the map closed but the phone open on its map app (the phone's
//   screen rendered whenever the app asks, ten times a second).
//
//   SDL_VIDEODRIVER=offscreen ./build/bench_city_map

#include <memory>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "bench/douala_world.h"
#include "engine/core/clock.h"
#include "engine/render/canvas.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/gui.h"
#include "src/core/district_link.h"
#include "src/district/district_session.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_state.h"
#include "src/ui/phone/apps/map_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"

namespace {

using namespace korvane;

const glm::ivec2 SIZE(1280, 720);

struct CityMapRig {
    kv::SceneTree tree;
    GameState* game = nullptr;
    kv::Gui* gui = nullptr;
    WorldRoot* world = nullptr;
    CityMap* map = nullptr;

    explicit CityMapRig(benchmark::State& state) {
        if (!bench::douala_present(state)) return;
        bench::publish_douala_normal();
        DistrictLink::set_factory(DistrictSession::factory());
        game = tree.root()->add_new_child<GameState>();
        auto hub = std::make_unique<Ui>();
        MapState::provide(hub->parts);
        hub->parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
        PhoneModel::set_app_maker(MapApp::APP_ID, [] { return std::make_shared<MapApp>(); });
        PhoneModel::provide(hub->parts);
        auto* ui = static_cast<Ui*>(tree.root()->add_child(std::move(hub)));
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size(glm::vec2(SIZE));
        gui->set_theme(ui->theme_for_root());
        CityMap::register_scene(tree.registry());
        PhoneScreen::register_scene(tree.registry());
        world = static_cast<WorldRoot*>(tree.root()->add_child(WorldRoot::make_district_scene()));
        if (!world->built) {
            state.SkipWithError("the district world was not built");
            return;
        }
        game->start_free();
        for (int i = 0; i < 30; ++i)
            step();
        map = dynamic_cast<CityMap*>(world->city_map);
        if (!map) state.SkipWithError("the world has no city map");
    }
    void step() {
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    // One frame of the game, waited for; its wall time in ms.
    double frame(kv::GlRenderer& renderer) {
        step();
        glFinish();
        const uint64_t t0 = kv::ticks_usec();
        renderer.render_frame(tree.root(), SIZE, {&gui->build_canvas()});
        glFinish();
        return double(kv::ticks_usec() - t0) / 1000.0;
    }
};

void BM_CityMapOpen(benchmark::State& state) {
    kv::GlRenderer* renderer = kv::bench::frame_renderer(state, SIZE);
    if (!renderer) return;
    CityMapRig rig(state);
    if (!rig.map) return;
    rig.map->view()->state()->set_zoom(int(state.range(0)));
    double total_ms = 0.0;
    int opens = 0;
    for (auto _ : state) {
        rig.map->close();
        glFinish();
        const uint64_t t0 = kv::ticks_usec();
        if (!rig.map->open()) {
            state.SkipWithError("the map did not open");
            return;
        }
        renderer->render_viewport(*rig.map->view()->static_viewport());
        glFinish();
        const double ms = double(kv::ticks_usec() - t0) / 1000.0;
        state.SetIterationTime(ms / 1000.0);
        total_ms += ms;
        ++opens;
    }
    const glm::ivec2 tex = rig.map->view()->static_texture_size();
    state.counters["open_ms"] = total_ms / double(opens);
    state.counters["texture_px"] = double(tex.x) * double(tex.y);
    state.counters["landmarks"] = rig.map->view()->landmark_dot_count();
}
BENCHMARK(BM_CityMapOpen)
    ->ArgName("zoom")
    ->Arg(0)
    ->Arg(3)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CityMapOverlayRefresh(benchmark::State& state) {
    CityMapRig rig(state);
    if (!rig.map || !rig.map->open()) return;
    MapView* view = rig.map->view();
    view->set_zoom_index(int(state.range(0)));
    kv::Canvas canvas;
    for (auto _ : state) {
        view->refresh_overlays();
        canvas.clear();
        view->paint_overlay(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["items"] = double(view->overlay_items().size());
    state.counters["labels"] = double(view->overlay_labels().size());
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_CityMapOverlayRefresh)->ArgName("zoom")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_CityMapFrame(benchmark::State& state) {
    kv::GlRenderer* renderer = kv::bench::frame_renderer(state, SIZE);
    if (!renderer) return;
    CityMapRig rig(state);
    if (!rig.map) return;
    const bool open = state.range(0) == 1;
    if (open && !rig.map->open()) return;
    PhoneScreen* screen = nullptr;
    if (state.range(0) == 2) {
        PhoneModel* phone = PhoneModel::of_hub();
        screen = dynamic_cast<PhoneScreen*>(Ui::instance()->phone_screen());
        if (phone == nullptr || screen == nullptr || !phone->open_app(MapApp::APP_ID)) {
            state.SkipWithError("the phone's map app did not open");
            return;
        }
        screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
    }
    for (int i = 0; i < 3; ++i) // uploads, the static picture
        rig.frame(*renderer);
    double total_ms = 0.0;
    int frames = 0;
    const int64_t phone_renders_before = screen ? screen->render_requests : 0;
    for (auto _ : state) {
        const double ms = rig.frame(*renderer);
        state.SetIterationTime(ms / 1000.0);
        total_ms += ms;
        ++frames;
    }
    state.counters["frame_ms"] = total_ms / double(frames);
    if (screen)
        state.counters["phone_renders"] = double(screen->render_requests - phone_renders_before) / double(frames);
}
BENCHMARK(BM_CityMapFrame)
    ->ArgName("map")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(120)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
