// Renders the driving HUD over the grid town and over the default district with the GL
// backend (offscreen, 1280 x 720), a ride under way: the status line, the guidance strip,
// the minimap disc and the speed block must show on the picture, and the 3D view around them
// must stay as it is. With KORVANE_SHOT_DIR set, the pictures are also written there.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/app/cli_flags.h"
#include "src/core/district_link.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_session.h"
#include "src/ui/game_notifier.h"
#include "src/ui/guidance.h"
#include "src/ui/hud.h"
#include "src/ui/minimap_disc.h"
#include "src/ui/pause_overlay.h"
#include "src/ui/speed_block.h"
#include "src/ui/status_line.h"
#include "src/ui/ui.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

const bool RELEASE_QUEUE_FIRST = (kv::gpu_release_queue(), true);

class HudLookRender : public kv::GlTestContext {
protected:
    void TearDown() override {
        CliFlags::set_test_args({});
        LaunchOptions::publish(LaunchOptions());
    }

    // The hub, a 1280 x 720 view with its own interface and the world in it, a shift started
    // and an offer taken, so that the guidance strip shows too.
    void build(std::unique_ptr<WorldRoot> scene) {
        game = tree.root()->add_new_child<GameState>();
        auto hub = std::make_unique<Ui>();
        GameNotifier::provide(hub->parts);
        tree.root()->add_child(std::move(hub));
        Hud::register_scene(tree.registry());
        PauseOverlay::register_scene(tree.registry());
        Guidance::register_scene(tree.registry());
        view = tree.root()->add_new_child<kv::Viewport>("Shot", glm::ivec2(1280, 720));
        view->update_mode = kv::ViewportUpdate::DISABLED;
        view->add_new_child<kv::Gui>();
        world = static_cast<WorldRoot*>(view->add_child(std::move(scene)));
        ASSERT_TRUE(world->built);
        hud = dynamic_cast<Hud*>(world->hud);
        ASSERT_NE(hud, nullptr);
        if (world->route_guide) {
            EXPECT_EQ(hud->guidance->route_guide(), world->route_guide);
        }
        game->async_offers = false; // the offer on this thread, at its time
        game->start_shift();
        for (int i = 0; i < 600 && !game->offer(); ++i)
            step();
        ASSERT_NE(game->offer(), nullptr) << game->state_name();
        game->accept_offer();
        for (int i = 0; i < 30; ++i)
            step();
        hud->set_speed_kmh(37.0);
    }
    void step() {
        tree.physics_step(1.0 / 60.0);
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    kv::Image shoot(const std::string& name) {
        renderer_->render_viewport(*view);
        kv::Image img = view->get_image();
        if (const char* d = std::getenv("KORVANE_SHOT_DIR")) img.save_png(std::string(d) + "/" + name + ".png");
        return img;
    }
    // Pixels of the rectangle (every second one) that differ clearly between the pictures.
    static int changed(const kv::Image& a, const kv::Image& b, const kv::Rect2& r) {
        int n = 0;
        for (int y = int(r.position.y); y < int(r.end().y); y += 2)
            for (int x = int(r.position.x); x < int(r.end().x); x += 2) {
                const glm::ivec4 d = glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y));
                n += std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24;
            }
        return n;
    }
    // The HUD's elements show over the 3D view, which stays the same away from them.
    void expect_hud_drawn(const std::string& name) {
        const kv::Image with = shoot(name);
        hud->set_visible(false);
        const kv::Image without = shoot(name + "_without_hud");
        hud->set_visible(true);
        ASSERT_EQ(with.width(), 1280);
        ASSERT_EQ(with.height(), 720);
        for (const char* id : {"status", "guidance", "minimap", "speed"}) {
            const kv::Rect2 r = hud->element_rect(id);
            ASSERT_TRUE(r.has_area()) << id;
            EXPECT_GT(changed(with, without, r), int(r.size.x * r.size.y / 4.f * 0.2f)) << id;
        }
        // The road ahead of the car, below the horizon, is the HUD's to keep clear.
        EXPECT_EQ(changed(with, without, kv::Rect2(440.f, 320.f, 400.f, 220.f)), 0);
    }

    kv::SceneTree tree;
    GameState* game = nullptr;
    kv::Viewport* view = nullptr;
    WorldRoot* world = nullptr;
    Hud* hud = nullptr;
};

TEST_F(HudLookRender, TheHudShowsOverTheGridTown) {
    CliFlags::set_test_args({"--district=grid", "--profile=pc"});
    build(WorldRoot::make_grid_scene());
    if (HasFatalFailure()) return;
    expect_hud_drawn("hud_grid");
}

TEST_F(HudLookRender, TheHudShowsOverDoualaB) {
    const std::string dir = kv::resource_path("assets/districts/douala_b");
    if (!kv::file_exists(kv::path_join(dir, "manifest.json"))) GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
    CliFlags::set_test_args({"--profile=pc"});
    LaunchOptions o;
    o.district_path = dir;
    LaunchOptions::publish(o);
    DistrictLink::set_factory(DistrictSession::factory()); // as the game wires it
    build(WorldRoot::make_district_scene());
    if (HasFatalFailure()) return;
    expect_hud_drawn("hud_douala_b");

    // The street label names the road under the car: the middle of a long named street.
    const auto* graph = dynamic_cast<const DistrictGraph*>(game->road_graph().get());
    ASSERT_NE(graph, nullptr);
    const DistrictData& d = *graph->district;
    std::string name;
    glm::vec3 middle(0.f);
    for (int64_t e = 0; e < d.edge_count() && name.empty(); ++e) {
        const glm::vec3 a = d.node_positions[size_t(d.edge_a[size_t(e)])];
        const glm::vec3 b = d.node_positions[size_t(d.edge_b[size_t(e)])];
        if (glm::distance(a, b) < 80.f || d.edge_name_text(e).empty()) continue;
        name = d.edge_name_text(e);
        middle = (a + b) * 0.5f;
    }
    ASSERT_FALSE(name.empty());
    world->car->reset_to(middle, 0.0);
    hud->refresh_street_label();
    EXPECT_EQ(hud->street_name(), name);
    EXPECT_EQ(hud->speed_block->street_text(), name);
    EXPECT_TRUE(hud->speed_block->street_label->visible());
}

} // namespace
} // namespace korvane
