// The minimap's picture cache rules, its map style and selection rules, its zoom, its
// cache's re-entry after an abandoned picture, and its place in a world without a HUD.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/headless_platform.h"
#include "engine/render/canvas.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/core/brand_config.h"
#include "src/core/game_state.h"
#include "src/ui/map/map_style.h"
#include "src/ui/minimap/minimap.h"
#include "src/ui/minimap/minimap_cache.h"
#include "src/world/world_root.h"

namespace korvane {
namespace {

using Plan = MinimapCache::Plan;

glm::ivec3 rgb8(const glm::vec4& c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.f)); }

// --- cache rules ---

TEST(MinimapCache, AThreeHundredMetreWindowGetsANineHundredMetrePictureThatServesUntilTheCarDrifts) {
    // A 200-px minimap at 300 m: 1/3 px a metre.
    const Plan p = MinimapCache::plan({1000.0, -500.0}, 300.0, 100.0 / 300.0, 1.0, "sig");
    EXPECT_DOUBLE_EQ(p.half_m, 450.0);
    EXPECT_EQ(p.logical_side, 300);
    EXPECT_EQ(p.side_px, 600);
    struct Case {
        double drift_m;
        bool refresh;
        bool covers;
    };
    for (const Case& c : {Case{0.0, false, true}, Case{89.9, false, true}, Case{90.5, true, true},
                          Case{140.0, true, true}, Case{140.5, true, false}}) {
        const glm::dvec2 at(1000.0 + c.drift_m * 0.6, -500.0 + c.drift_m * 0.8);
        EXPECT_EQ(MinimapCache::needs_refresh(p, at, 300.0, "sig"), c.refresh) << c.drift_m;
        EXPECT_EQ(MinimapCache::covers(p, at, 300.0), c.covers) << c.drift_m;
    }
    // Zoom: more than a tenth asks for a new picture; a new signature does too.
    EXPECT_TRUE(MinimapCache::needs_refresh(p, p.center, 331.0, "sig"));
    EXPECT_FALSE(MinimapCache::needs_refresh(p, p.center, 329.0, "sig"));
    EXPECT_TRUE(MinimapCache::needs_refresh(p, p.center, 300.0, "other"));
    // The picture is north-up: world x to the right, z downward.
    EXPECT_EQ(MinimapCache::uv(p, p.center), glm::vec2(0.5f));
    EXPECT_EQ(MinimapCache::uv(p, p.center + glm::dvec2(-450.0, 450.0)), glm::vec2(0.f, 1.f));
}

TEST(MinimapCache, ALargeMinimapOnADenseDisplayKeepsTheRasterAtTheCap) {
    // A 700-px minimap at 300 m on a display of raster scale 3: 1050 logical px, capped.
    const Plan p = MinimapCache::plan({0.0, 0.0}, 300.0, 350.0 / 300.0, 3.0);
    EXPECT_EQ(p.logical_side, 1050);
    EXPECT_EQ(p.side_px, MinimapCache::MAX_SIDE_PX);
    // A tiny one never falls below the smallest side.
    const Plan tiny = MinimapCache::plan({0.0, 0.0}, 1.0, 0.01, 0.2);
    EXPECT_EQ(tiny.logical_side, MinimapCache::MIN_SIDE_PX);
    EXPECT_EQ(tiny.side_px, MinimapCache::MIN_SIDE_PX * 2);
}

TEST(MinimapCache, AnEmptyCacheServesNothing) {
    MinimapCache cache;
    EXPECT_FALSE(MinimapCache::covers(Plan{}, {0.0, 0.0}, 1.0));
    EXPECT_TRUE(MinimapCache::needs_refresh(Plan{}, {0.0, 0.0}, 300.0));
    EXPECT_FALSE(cache.has_picture());
    EXPECT_TRUE(cache.params().empty());
    EXPECT_EQ(cache.texture(), nullptr);
    // Outside the tree a request is ignored.
    cache.request(MinimapCache::plan({0.0, 0.0}, 300.0, 1.0, 1.0), [](kv::Canvas&, const Plan&) {});
    EXPECT_FALSE(cache.is_pending());
}

TEST(MinimapCache, APictureSettlesAfterTwoFramesAndOneAbandonedByLeavingTheTreeDoesNotBlockTheNext) {
    kv::SceneTree tree;
    auto* cache = tree.root()->add_new_child<MinimapCache>();
    int refreshed = 0;
    cache->refreshed.connect([&] { ++refreshed; });
    const Plan first = MinimapCache::plan({0.0, 0.0}, 300.0, 1.0 / 3.0, 1.0, "a");
    cache->request(first, [](kv::Canvas&, const Plan&) {});
    EXPECT_TRUE(cache->is_pending());
    cache->request(MinimapCache::plan({9.0, 9.0}, 300.0, 1.0 / 3.0, 1.0), [](kv::Canvas&, const Plan&) {});
    tree.process_frame(0.016, 0.016);
    EXPECT_TRUE(cache->is_pending());
    tree.process_frame(0.016, 0.016);
    ASSERT_FALSE(cache->is_pending());
    EXPECT_EQ(cache->params(), first); // the second request was ignored while pending
    EXPECT_NE(cache->texture(), nullptr);
    EXPECT_EQ(refreshed, 1);

    // Taken out of the tree while the next picture is painted, then put back.
    cache->request(MinimapCache::plan({50.0, 0.0}, 300.0, 1.0 / 3.0, 1.0, "b"), [](kv::Canvas&, const Plan&) {});
    std::unique_ptr<kv::Node> out = tree.root()->remove_child(cache);
    tree.process_frame(0.016, 0.016);
    tree.process_frame(0.016, 0.016);
    tree.root()->add_child(std::move(out));
    EXPECT_FALSE(cache->is_pending());
    EXPECT_EQ(cache->params(), first); // the front picture stayed
    const Plan third = MinimapCache::plan({80.0, 0.0}, 300.0, 1.0 / 3.0, 1.0, "c");
    cache->request(third, [](kv::Canvas&, const Plan&) {});
    EXPECT_TRUE(cache->is_pending());
    tree.process_frame(0.016, 0.016);
    tree.process_frame(0.016, 0.016);
    EXPECT_EQ(cache->params(), third);
    EXPECT_EQ(cache->picture_count(), 2);
    EXPECT_EQ(refreshed, 2);
}

// --- map style ---

TEST(MapStyle, RoadsBridgesAndWaterTakeTheBrandColours) {
    const BrandConfig brand; // dark #14181F, light #FFF8EB, secondary #0F766E
    EXPECT_EQ(rgb8(MapStyle::road_color_of(brand, 0, false)), glm::ivec3(140, 137, 133));
    EXPECT_EQ(MapStyle::road_color_of(brand, 0, false).a, 1.f);
    EXPECT_EQ(rgb8(MapStyle::water_color_of(brand)), glm::ivec3(17, 80, 78));
    EXPECT_EQ(MapStyle::water_color_of(brand).a, 1.f);
    EXPECT_EQ(rgb8(MapStyle::road_color_of(brand, 0, true)), glm::ivec3(255, 248, 235));
    // Smaller roads sit nearer the background; a given background replaces the dark colour.
    const glm::vec4 service = MapStyle::road_color_of(brand, 5, false);
    EXPECT_LT(service.r, MapStyle::road_color_of(brand, 3, false).r);
    EXPECT_LT(MapStyle::road_color_of(brand, 3, false).r, MapStyle::road_color_of(brand, 1, false).r);
    const glm::vec4 white_bg = MapStyle::road_color_of(brand, 0, false, glm::vec4(1.f, 1.f, 1.f, 0.5f));
    EXPECT_GT(white_bg.r, 0.8f);
    EXPECT_EQ(white_bg.a, 1.f);

    for (auto [cls, px] : {std::pair{0, 4.5f}, {1, 4.5f}, {2, 3.5f}, {5, 1.5f}, {6, 2.5f}, {9, 1.5f}, {-1, 1.5f}})
        EXPECT_EQ(MapStyle::road_width_px(cls), px) << cls;

    const glm::vec4 base(0.2f, 0.2f, 0.2f, 0.5f);
    EXPECT_EQ(MapStyle::congestion_tint(base, 0.0), base);
    EXPECT_EQ(MapStyle::congestion_tint(base, std::nan("")), base);
    const glm::vec4 full = MapStyle::congestion_tint(base, 3.0);
    EXPECT_EQ(glm::vec3(full), glm::vec3(MapStyle::CONGESTED_COLOR));
    EXPECT_EQ(full.a, 0.5f);
}

TEST(MapStyle, LandmarkLabelsKeepTheirGapAndTheFirstInBundleOrderWins) {
    auto landmark = [](std::string id, std::string name, double x, double z) {
        LandmarkRecord l;
        l.id = std::move(id);
        l.name = std::move(name);
        l.x = x;
        l.z = z;
        return l;
    };
    const std::vector<LandmarkRecord> list = {
        landmark("zz_no_text", "", 0.0, -30.0),     // no entry, no name: no label, no say
        landmark("zz_a", "Marché A", 0.0, -60.0),   // 20 px ahead (up) at 1/3 px a metre
        landmark("zz_b", "Marché B", 90.0, -60.0),  // 30 px from A: crowded out
        landmark("zz_c", "Marché C", 150.0, -60.0), // 50 px from A
        landmark("zz_far", "Loin", 0.0, -400.0),    // outside 300 m
    };
    const auto kept = MapStyle::select_labels(list, glm::vec3(0.f), glm::vec3(0.f, 0.f, -1.f), 300.0, 40.0, 1.0 / 3.0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].text, "Marché A");
    EXPECT_EQ(kept[0].index, 1);
    EXPECT_NEAR(kept[0].offset.y, -20.f, 1e-4f);
    EXPECT_EQ(kept[1].text, "Marché C");
    // Heading east: what lies east is up.
    const auto east = MapStyle::select_labels(list, glm::vec3(0.f), glm::vec3(1.f, 0.f, 0.f), 300.0, 0.0, 1.0);
    ASSERT_EQ(east.size(), 3u);
    EXPECT_NEAR(east[2].offset.x, -60.f, 1e-3f); // north of an eastbound car: its left
    EXPECT_NEAR(east[2].offset.y, -150.f, 1e-3f);
    EXPECT_TRUE(MapStyle::select_labels(list, glm::vec3(0.f), glm::vec3(0.f, 0.f, -1.f), 0.0, 40.0, 1.0).empty());
}

TEST(MapStyle, DemandDiscsThatOnlyTouchTheWindowStayOut) {
    auto zone = [](std::string id, double x, double r) {
        DemandZoneRecord z;
        z.id = std::move(id);
        z.x = x;
        z.radius_m = r;
        return z;
    };
    const auto discs = MapStyle::select_demand_discs(
        {zone("touch", 400.0, 100.0), zone("reach", 399.0, 100.0), zone("in", 200.0, 50.0), zone("flat", 0.0, 0.0)},
        glm::vec3(0.f), glm::vec3(0.f, 0.f, -1.f), 300.0, 0.5);
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].id, "reach");
    EXPECT_FALSE(discs[0].centre_in_window);
    EXPECT_EQ(discs[1].id, "in");
    EXPECT_TRUE(discs[1].centre_in_window);
    EXPECT_FLOAT_EQ(discs[1].radius_px, 25.f);
}

TEST(MapStyle, ARouteIsCutToTheDisc) {
    const glm::vec3 c(0.f);
    struct Case {
        const char* name;
        std::vector<glm::vec3> line;
        size_t pieces;
    };
    const std::vector<Case> cases = {
        {"inside", {{-10, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 1},
        {"outside", {{-200, 0, 200}, {200, 0, 200}}, 0},
        {"leaves and comes back", {{-50, 0, 0}, {0, 0, 300}, {50, 0, 0}}, 2},
        {"one point", {{0, 0, 0}}, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MapStyle::clip_polyline_to_disc(k.line, c, 100.0).size(), k.pieces) << k.name;
    const auto inside = MapStyle::clip_polyline_to_disc(cases[0].line, c, 100.0);
    EXPECT_EQ(inside[0], cases[0].line);
    // Crossing: it starts and ends on the rim, heights interpolated.
    const auto across = MapStyle::clip_polyline_to_disc({{-200, 0, 0}, {200, 4, 0}}, c, 100.0);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_NEAR(across[0].front().x, -100.f, 1e-3f);
    EXPECT_NEAR(across[0].front().y, 1.f, 1e-3f);
    EXPECT_NEAR(across[0].back().x, 100.f, 1e-3f);
}

TEST(MapStyle, OnlyRingsWithAreaAreFilled) {
    EXPECT_TRUE(MapStyle::is_fillable({{0, 0}, {10, 0}, {0, 10}}));
    EXPECT_FALSE(MapStyle::is_fillable({{0, 0}, {5, 5}, {10, 10}}));
    EXPECT_FALSE(MapStyle::is_fillable({{0, 0}, {10, 0}}));
    EXPECT_FALSE(MapStyle::is_fillable({{0, 0}, {10, 0}, {0, 10}, {10, 10}})); // crosses itself
}

// --- minimap ---

TEST(Minimap, ZoomsOutWithSpeedAndEasesTowardIt) {
    EXPECT_DOUBLE_EQ(Minimap::radius_for_speed(0.0), 300.0);
    EXPECT_DOUBLE_EQ(Minimap::radius_for_speed(8.0), 300.0);
    EXPECT_DOUBLE_EQ(Minimap::radius_for_speed(15.0), 425.0);
    EXPECT_DOUBLE_EQ(Minimap::radius_for_speed(-30.0), 550.0);
    EXPECT_NEAR(Minimap::eased_radius(300.0, 550.0, 1.5), 550.0 - 250.0 / std::exp(1.0), 1e-9);
    EXPECT_DOUBLE_EQ(Minimap::eased_radius(300.0, 550.0, -1.0), 300.0);
    Minimap map;
    map.step_radius(1.0, std::nan(""));
    EXPECT_DOUBLE_EQ(map.window_radius_m(), 300.0); // grid mode answers the fixed radius
}

// At 60 frames a second a map limited to 10 redraws a second draws on every sixth frame; an
// unlimited one on every frame.
TEST(Minimap, RedrawsAtItsRate) {
    for (auto [hz, wanted] : {std::pair{10, 10}, {0, 60}}) {
        kv::SceneTree tree;
        auto* gui = tree.root()->add_new_child<kv::Gui>();
        auto* map = tree.root()->add_new_child<Minimap>();
        map->set_size({200.f, 200.f});
        map->redraw_hz = hz;
        gui->build_canvas();
        const int before = map->redraw_count();
        for (int i = 0; i < 60; ++i) {
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
            gui->build_canvas();
        }
        EXPECT_EQ(map->redraw_count() - before, wanted) << hz;
    }
}

// Without a HUD the minimap takes a layer of its own at the window's top right, whatever the
// window's width, and in the grid town it draws the grid's roads.
TEST(Minimap, WithoutAHudItSitsAtTheTopRightOfTheRealWindow) {
    kv::SceneTree tree;
    kv::HeadlessPlatform platform;
    kv::Platform::install(&platform);
    CliFlags::set_test_args({"--district=grid"});
    tree.root()->add_new_child<GameState>();
    Minimap::register_scene(tree.registry());
    auto* gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size({1920.f, 1080.f});
    auto* world = static_cast<WorldRoot*>(tree.root()->add_child(WorldRoot::make_grid_scene()));
    ASSERT_TRUE(world->built);
    ASSERT_NE(world->minimap, nullptr);
    kv::Control* map = world->minimap->control();
    EXPECT_EQ(map->parent()->name(), WorldRoot::MINIMAP_LAYER);
    tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    const kv::Canvas& canvas = gui->build_canvas();
    EXPECT_FALSE(canvas.empty());
    EXPECT_EQ(map->global_rect(), kv::Rect2(1920.f - 216.f, 16.f, 200.f, 200.f));
    auto* minimap = static_cast<Minimap*>(map);
    EXPECT_FALSE(minimap->is_district_mode());
    EXPECT_FLOAT_EQ(float(minimap->px_per_m()), 0.85f);
    EXPECT_GT(minimap->last_draw_stats().edges, 10);
    EXPECT_EQ(minimap->last_draw_layers(), (std::vector<std::string>{"roads", "car"}));
    CliFlags::set_test_args({});
    kv::Platform::install(nullptr);
}

} // namespace
} // namespace korvane
