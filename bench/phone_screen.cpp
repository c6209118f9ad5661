// The phone's screen: one redraw of its home page (the page built again, laid out and its draw
// list made, which is the work of each of the two frames a change renders), and one frame of
// the game with the phone open and idle, which renders nothing (the counter "renders" is the
// number of renders per frame). Also one redraw of the messages app's fullest thread (twenty
// bubbles, a line arriving while it shows). Over the small test district: one redraw of the map
// app's page (its map's overlays refreshed, laid out and the draw list made), and one frame of
// the game with the map app shown, which renders the phone at the map's overlay period.

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/canvas.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"
#include "src/ui/phone/apps/map_app.h"
#include "src/ui/phone/apps/messages_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/ui/phone/thread_store.h"
#include "tests/fixtures/session_harness.h"
#include "tests/fixtures/small_district.h"

namespace {

using namespace korvane;

struct OpenPhone {
    korvane::test::SmallDistrict town;
    korvane::test::SessionHarness session;
    Ui* ui = nullptr;
    PhoneScreen* screen = nullptr;

    // With `district`, over the small test district with the map app shown.
    explicit OpenPhone(bool district = false) {
        CliFlags::set_test_args({"--profile=pc", "--district=grid", "--settings=none"});
        auto hub = std::make_unique<Ui>();
        hub->parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
        PhoneModel::provide(hub->parts);
        ThreadStore::provide(hub->parts);
        if (district) {
            MapState::provide(hub->parts);
            PhoneModel::set_app_maker(MapApp::APP_ID, [] { return std::make_shared<MapApp>(); });
        }
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        session.tree().root()->add_new_child<kv::Gui>()->set_size({1280.f, 720.f});
        PhoneScreen::register_scene(session.tree().registry());
        screen = static_cast<PhoneScreen*>(ui->phone_screen());
        phone().register_app(std::make_shared<MessagesApp>(), 200);
        if (district) {
            town.w.write();
            session.game().set_world(DistrictGraph::from_data(DistrictData::load_from(town.dir())));
        }
        session.game().start_shift();
        phone().register_defaults();
        phone().open();
        if (district) phone().open_app(MapApp::APP_ID);
        screen->set_pixel_size({292, 633});
        for (int i = 0; i < 4; ++i)
            frame();
    }
    ~OpenPhone() {
        PhoneModel::set_app_maker(MapApp::APP_ID, nullptr);
        CliFlags::set_test_args({});
    }
    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    void frame() { session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0); }
    // The screen's page laid out and its draw list made anew into `canvas`.
    void redraw(kv::Canvas& canvas) {
        screen->view_gui()->layout();
        canvas.clear();
        screen->view_gui()->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
};

// Frames of the game over `p`, with the screen's renders per frame as the counter "renders".
void time_frames(benchmark::State& state, OpenPhone& p) {
    const int64_t before = p.screen->render_requests;
    int64_t frames = 0;
    for (auto _ : state) {
        p.frame();
        ++frames;
    }
    state.counters["renders"] = frames > 0 ? double(p.screen->render_requests - before) / double(frames) : 0.0;
}

void BM_PhoneHomeRedraw(benchmark::State& state) {
    OpenPhone p;
    kv::Canvas canvas;
    for (auto _ : state) {
        p.screen->shell->refresh_home();
        p.redraw(canvas);
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_PhoneHomeRedraw)->Unit(benchmark::kMicrosecond);

void BM_MessagesThreadRedraw(benchmark::State& state) {
    OpenPhone p;
    auto* threads = static_cast<ThreadStore*>(p.ui->threads.get());
    for (int i = 0; i < 20; ++i)
        threads->add_line("Awa", "Je suis devant la pharmacie, à côté du taxi jaune.");
    p.phone().open_app(MessagesApp::APP_ID, {{"thread", "t_awa"}});
    for (int i = 0; i < 4; ++i)
        p.frame();
    kv::Canvas canvas;
    for (auto _ : state) {
        threads->add_line("Awa", "J'attends toujours.");
        p.redraw(canvas);
        state.PauseTiming();
        p.frame(); // frees the rows the redraw replaced
        state.ResumeTiming();
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_MessagesThreadRedraw)->Unit(benchmark::kMicrosecond);

void BM_PhoneOpenIdleFrame(benchmark::State& state) {
    OpenPhone p;
    time_frames(state, p);
}
BENCHMARK(BM_PhoneOpenIdleFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the phone closed, for the difference an open phone makes.
void BM_PhoneClosedFrame(benchmark::State& state) {
    OpenPhone p;
    p.phone().close();
    for (auto _ : state)
        p.frame();
}
BENCHMARK(BM_PhoneClosedFrame)->Unit(benchmark::kMicrosecond);

void BM_PhoneMapAppRedraw(benchmark::State& state) {
    OpenPhone p(true);
    auto app = std::dynamic_pointer_cast<MapApp>(p.phone().app(MapApp::APP_ID));
    MapView* view = app ? app->map_view() : nullptr;
    if (view == nullptr || !view->is_active()) {
        state.SkipWithError("the map app did not show its map");
        return;
    }
    kv::Canvas canvas;
    for (auto _ : state) {
        view->refresh_overlays();
        p.redraw(canvas);
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_PhoneMapAppRedraw)->Unit(benchmark::kMicrosecond);

// A frame of the game with the map app shown: the phone is asked to render at the overlay
// period.
void BM_PhoneMapAppFrame(benchmark::State& state) {
    OpenPhone p(true);
    time_frames(state, p);
}
BENCHMARK(BM_PhoneMapAppFrame)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
