#pragma once
// A headless session in the grid town with the interface hub and a 1280 x 720 Gui, its HUD
// made by the world, for the tests that play whole rides through the HUD: the session's
// events are written down in order, the tree steps at 60 frames a second and the car can be
// put down still at a node of the road graph.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/road_graph.h"
#include "src/core/shift_summary.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"
#include "tests/support/run_until.h"

namespace korvane::test {

struct GridHudSession {
    static constexpr double DT = 1.0 / 60.0;
    using SceneRegistration = void (*)(kv::SceneRegistry&);

    kv::SceneTree tree;
    kv::HeadlessPlatform platform;
    GameState* game = nullptr;
    Ui* ui = nullptr;
    WorldRoot* world = nullptr;
    Hud* hud = nullptr;
    kv::Gui* gui = nullptr;
    std::vector<std::string> events;
    // Lays the Gui out after every step, as a drawn frame would, so that controls have
    // their places for pointer presses.
    bool layout_each_step = false;

    // The HUD's scenes are the pause overlay's and `also`.
    explicit GridHudSession(std::initializer_list<SceneRegistration> also = {}) {
        CliFlags::set_test_args({"--district=grid", "--profile=pc"});
        kv::Platform::install(&platform);
        game = tree.root()->add_new_child<GameState>();
        auto hub = std::make_unique<Ui>();
        GameNotifier::provide(hub->parts);
        ui = static_cast<Ui*>(tree.root()->add_child(std::move(hub)));
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280.f, 720.f});
        Hud::register_scene(tree.registry());
        for (SceneRegistration registration : also)
            registration(tree.registry());
        PauseOverlay::register_scene(tree.registry());
        world = static_cast<WorldRoot*>(tree.root()->add_child(WorldRoot::make_grid_scene()));
        hud = dynamic_cast<Hud*>(world->hud);
        game->offer_made.connect([this](std::shared_ptr<RideOffer>) { events.push_back("offer_made"); });
        game->ride_accepted.connect([this](std::shared_ptr<Ride>) { events.push_back("ride_accepted"); });
        game->passenger_boarded.connect(
            [this](std::shared_ptr<Ride>, std::string) { events.push_back("passenger_boarded"); });
        game->ride_completed.connect([this](std::shared_ptr<RideResult>) { events.push_back("ride_completed"); });
        game->shift_ended.connect([this](std::shared_ptr<ShiftSummary>) { events.push_back("shift_ended"); });
    }
    ~GridHudSession() {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    GridHudSession(const GridHudSession&) = delete;
    GridHudSession& operator=(const GridHudSession&) = delete;

    void step() {
        tree.physics_step(DT);
        tree.process_frame(DT, DT);
        if (layout_each_step) gui->layout();
    }
    // Steps until `done` holds, at most `max_s` of game time; false when it never did.
    bool run_until(const std::function<bool()>& done, double max_s) {
        return test::run_until(
            done, max_s, [this] { step(); }, DT);
    }
    // Puts the car down still at a node of the road graph.
    void park_at(int64_t node) {
        const glm::vec3 p = game->road_graph()->positions[size_t(node)];
        world->car->reset_to(p + glm::vec3(0.f, 0.05f, 0.f), 0.0);
    }
};

} // namespace korvane::test
