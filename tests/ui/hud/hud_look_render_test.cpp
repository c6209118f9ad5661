// Renders the driving HUD over the grid town and over the default district with the GL
// backend (offscreen, 1280 x 720), a ride under way: the status line, the guidance strip,
// the minimap disc and the speed block must show on the picture, and the 3D view around them
// must stay as it is. With KORVANE_SHOT_DIR set, the pictures are also written there.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hud.h"
#include "src/ui/hud/speed_block.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

class HudLookRender : public HudWorldRender {
protected:
    // The world in a 1280 x 720 view, a shift started and an offer taken, so that the
    // guidance strip shows too.
    void build(std::unique_ptr<WorldRoot> scene) {
        open_world(std::move(scene), {1280, 720}, {&Guidance::register_scene});
        if (HasFatalFailure()) return;
        if (world->route_guide) {
            EXPECT_EQ(hud->guidance->route_guide(), world->route_guide);
        }
        take_first_offer(30);
        if (HasFatalFailure()) return;
        hud->set_speed_kmh(37.0);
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
};

TEST_F(HudLookRender, TheHudShowsOverTheGridTown) {
    CliFlags::set_test_args({"--district=grid", "--profile=pc"});
    build(WorldRoot::make_grid_scene());
    if (HasFatalFailure()) return;
    expect_hud_drawn("hud_grid");
}

TEST_F(HudLookRender, TheHudShowsOverDoualaB) {
    if (!use_douala_b()) GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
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
