// The phone's rides app: one redraw of the phone with the offer panel shown (laid out and its
// draw list made: the work of each of the ten redraws a second while an offer shows), and one
// rebuild of the offer panel (what a change of panel costs before its redraw).

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/canvas.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/hub/ui.h"
#include "src/ui/phone/apps/courses_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/fixtures/session_harness.h"

namespace {

using namespace korvane;

struct OfferOnThePhone {
    korvane::test::SessionHarness session;
    Ui* ui = nullptr;
    PhoneScreen* screen = nullptr;
    std::shared_ptr<CoursesApp> app = std::make_shared<CoursesApp>();

    OfferOnThePhone() {
        CliFlags::set_test_args({"--profile=pc", "--district=grid", "--settings=none"});
        auto hub = std::make_unique<Ui>();
        GameNotifier::provide(hub->parts);
        PhoneModel::provide(hub->parts);
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        session.tree().root()->add_new_child<kv::Gui>()->set_size({1280.f, 720.f});
        PhoneScreen::register_scene(session.tree().registry());
        screen = static_cast<PhoneScreen*>(ui->phone_screen());
        phone().register_app(app, 100);
        session.game().shift_duration_s = 100000.0;
        session.game().start_shift();
        session.wait_for_offer();
        phone().open();
        phone().open_app(CoursesApp::APP_ID);
        screen->set_pixel_size({292, 633});
        for (int i = 0; i < 4; ++i)
            session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    ~OfferOnThePhone() { CliFlags::set_test_args({}); }
    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
};

void BM_CoursesOfferRedraw(benchmark::State& state) {
    OfferOnThePhone p;
    kv::Canvas canvas;
    for (auto _ : state) {
        p.screen->view_gui()->layout();
        canvas.clear();
        p.screen->view_gui()->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_CoursesOfferRedraw)->Unit(benchmark::kMicrosecond);

void BM_CoursesOfferRebuild(benchmark::State& state) {
    OfferOnThePhone p;
    kv::Canvas canvas;
    for (auto _ : state) {
        p.app->on_link({{"screen", CoursesApp::PANEL_OFFER}});
        p.screen->view_gui()->layout();
        canvas.clear();
        p.screen->view_gui()->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
        // The removed panels are freed at the end of the frame.
        p.session.tree().process_frame(0.0, 0.0);
    }
}
BENCHMARK(BM_CoursesOfferRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
