// The phone's screen: one redraw of its home page (the page built again, laid out and its draw
// list made, which is the work of each of the two frames a change renders), and one frame of
// the game with the phone open and idle, which renders nothing (the counter "renders" is the
// number of renders per frame). Also one redraw of the messages app's fullest thread (twenty
// bubbles, a line arriving while it shows).

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/canvas.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/phone/apps/messages_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/ui/phone/thread_store.h"
#include "tests/fixtures/session_harness.h"

namespace {

using namespace korvane;

struct OpenPhone {
    korvane::test::SessionHarness session;
    Ui* ui = nullptr;
    PhoneScreen* screen = nullptr;

    OpenPhone() {
        CliFlags::set_test_args({"--profile=pc", "--district=grid", "--settings=none"});
        auto hub = std::make_unique<Ui>();
        hub->parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
        PhoneModel::provide(hub->parts);
        ThreadStore::provide(hub->parts);
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        session.tree().root()->add_new_child<kv::Gui>()->set_size({1280.f, 720.f});
        PhoneScreen::register_scene(session.tree().registry());
        screen = static_cast<PhoneScreen*>(ui->phone_screen());
        phone().register_app(std::make_shared<MessagesApp>(), 200);
        session.game().start_shift();
        phone().register_defaults();
        phone().open();
        screen->set_pixel_size({292, 633});
        for (int i = 0; i < 4; ++i)
            frame();
    }
    ~OpenPhone() { CliFlags::set_test_args({}); }
    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    void frame() { session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0); }
};

void BM_PhoneHomeRedraw(benchmark::State& state) {
    OpenPhone p;
    kv::Canvas canvas;
    for (auto _ : state) {
        p.screen->shell->refresh_home();
        p.screen->view_gui()->layout();
        canvas.clear();
        p.screen->view_gui()->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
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
        p.screen->view_gui()->layout();
        canvas.clear();
        p.screen->view_gui()->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
        state.PauseTiming();
        p.frame(); // frees the rows the redraw replaced
        state.ResumeTiming();
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_MessagesThreadRedraw)->Unit(benchmark::kMicrosecond);

void BM_PhoneOpenIdleFrame(benchmark::State& state) {
    OpenPhone p;
    const int64_t before = p.screen->render_requests;
    int64_t frames = 0;
    for (auto _ : state) {
        p.frame();
        ++frames;
    }
    state.counters["renders"] = frames > 0 ? double(p.screen->render_requests - before) / double(frames) : 0.0;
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

} // namespace
BENCHMARK_MAIN();
