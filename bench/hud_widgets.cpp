// The HUD's widgets per frame: the clock, earnings, speed and guidance updates of a drive,
// then layout and the draw list of all of them at 1280 x 720 (status line and tags, guidance
// strip, speed block, hint line, minimap disc, phone chip). The draw list is what the
// renderer draws over the 3D view; its cost is a share of the frame's budget.

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/v_box.h"
#include "src/core/brand_config.h"
#include "src/core/ride.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/minimap/minimap_disc.h"

namespace {

using namespace korvane;

struct HudWidgets {
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    kv::Node3D* car = nullptr;
    StatusLine* status = nullptr;
    SpeedBlock* speed = nullptr;
    Guidance* guidance = nullptr;

    HudWidgets() {
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        const Tokens tokens = BrandTheme::default_tokens(BrandConfig{});
        auto* root = tree.root()->add_new_child<kv::Control>("Root");
        root->set_theme(BrandTheme::build(BrandConfig{}, &tokens));
        root->set_size({1280, 720});
        auto* top_left = root->add_new_child<kv::VBox>("TopLeft");
        top_left->set_position({12, 12});
        status = top_left->add_new_child<StatusLine>();
        status->set_h_size_flags(kv::SIZE_SHRINK_BEGIN);
        status->set_mode(false, false);
        status->add_rating(4.0);
        auto* tags = top_left->add_new_child<TagStack>();
        tags->show_overtime(true);
        car = tree.root()->add_new_child<kv::Node3D>("Car");
        auto* top_center = root->add_new_child<kv::Control>("TopCenter");
        top_center->set_position({384, 12});
        top_center->set_size({512, 50});
        guidance = top_center->add_new_child<Guidance>();
        guidance->set_player(car);
        guidance->set_target({-120, 0, -640});
        auto ride = std::make_shared<Ride>();
        ride->offer = std::make_shared<RideOffer>();
        ride->offer->passenger_name = "Aïcha";
        guidance->begin_pickup(ride);
        speed = root->add_new_child<SpeedBlock>();
        speed->set_street("Boulevard de la Liberté");
        speed->set_position({1096, 600});
        auto* bottom_left = root->add_new_child<kv::VBox>("BottomLeft");
        bottom_left->set_position({12, 540});
        auto* hint = bottom_left->add_new_child<HintLine>();
        hint->show();
        bottom_left->add_new_child<MinimapDisc>();
        root->add_new_child<PhoneChip>()->set_position({1239, 330});
        gui->layout();
    }

    // One frame of a drive toward the pickup at 12 m/s.
    void step(int frame) {
        const double t = double(frame) / 60.0;
        status->show_time_left(180.0 - t);
        status->show_earnings(1000 + (frame / 120) * 350);
        speed->set_speed(40.0 + 3.0 * std::sin(t));
        car->set_position({0.f, 0.f, -float(std::fmod(t * 12.0, 600.0))});
        guidance->refresh();
    }
};

// Updates, layout and the draw list of one frame.
void BM_HudWidgetsFrame(benchmark::State& state) {
    HudWidgets h;
    int frame = 0;
    for (auto _ : state) {
        h.step(frame++);
        benchmark::DoNotOptimize(h.gui->build_canvas().indices().data());
    }
}
BENCHMARK(BM_HudWidgetsFrame)->Unit(benchmark::kMicrosecond);

// The draw list alone, nothing changed.
void BM_HudWidgetsDrawList(benchmark::State& state) {
    HudWidgets h;
    kv::Canvas canvas;
    for (auto _ : state) {
        canvas.clear();
        h.gui->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_HudWidgetsDrawList)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
