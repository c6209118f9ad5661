// CaptureDirector: the district story. One timed shift started from the menu (which carries
// the map data credit in a district world), told in six pictures: the menu, the start of the
// shift, the first offer on screen, the pickup, the result card and the summary. The car
// stands idle until the first offer is on screen; then the autopilot takes it and serves rides
// until the shift ends.

#include "engine/core/format.h"
#include "engine/scene/scene_tree.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/game_state.h"
#include "src/harness/capture_director.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace korvane {

void CaptureDirector::make_idle_car_() {
    if (WorldRoot* world = world_(); world && world->car) world->car->set_input_source([] { return CarInput{}; });
}

kv::Task CaptureDirector::run_story_() {
    WorldRoot* world = world_();
    if (!world) {
        fail_("boot has no world");
        co_return;
    }
    if (!world->district_builder || !world->district_builder->data) {
        fail_("SCREENSHOT_SCENARIO=story needs the district world (the grid world has no attribution to show)");
        co_return;
    }
    auto autopilot = std::make_shared<AutopilotInput>();
    entry_->set_autopilot(autopilot);
    make_idle_car_();
    co_await frames_(8);

    show_hud_(world, false);
    entry_->show_menu();
    co_await frames_(24);
    co_await save_("district-menu.png");
    if (!ok_) co_return;

    if (!start_shift_from_menu_()) co_return;
    world = world_();
    GameState* game = GameState::instance();

    co_await sim_(0.4);
    co_await save_("district-spawn-hud.png");
    if (!ok_) co_return;

    co_await wait_until_([game] { return game->state_name() == "OFFERED"; }, OFFER_TIMEOUT_S, "the first offer");
    if (!ok_) co_return;
    co_await sim_(STORY_OFFER_SHOWN_S);
    co_await save_("district-offer.png");
    if (!ok_) co_return;

    // The autopilot accepts the offer half a second after it first sees it, and serves it.
    if (world && world->car) world->car->set_input_source(std::shared_ptr<CarInputReader>(autopilot));
    co_await wait_until_([game] { return game->state_name() == "ON_BOARD"; }, LEG_TIMEOUT_S, "the passenger boarding");
    if (!ok_) co_return;
    co_await sim_(0.5);
    co_await save_("district-pickup.png");
    if (!ok_) co_return;

    co_await wait_until_([game] { return game->state_name() == "COMPLETED"; }, LEG_TIMEOUT_S, "the result card");
    if (!ok_) co_return;
    co_await sim_(1.4);
    co_await save_("district-result.png");
    if (!ok_) co_return;

    // The autopilot goes on serving rides until the shift ends; past its length and a grace
    // the clock is forced to 0, and a summary that still does not come fails the run.
    const int64_t give_up = ticks_for(game->shift_duration_s + STORY_GRACE_S);
    const int64_t last = give_up + ticks_for(10.0);
    int64_t ticks = 0;
    while (!entry_->summary()) {
        if (failed_) co_return;
        if (ticks == give_up) {
            kv::print_line(kv::str_format(
                "CAPTURE_WARN story: the shift did not end within %.0f s of game time, the clock is forced to 0",
                game->shift_duration_s + STORY_GRACE_S));
            game->debug_force_time_left(0.0);
        }
        if (ticks > last) {
            fail_("the summary screen never appeared");
            co_return;
        }
        co_await tree()->physics_frames(1);
        ++ticks;
    }
    co_await sim_(1.4);
    co_await save_("district-summary.png");
    if (!ok_) co_return;
    finish_({}, saved_.size());
}

} // namespace korvane
