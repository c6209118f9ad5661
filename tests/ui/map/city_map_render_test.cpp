// Renders the full-screen city map over the Douala district with the GL backend (offscreen,
// 1280 x 720) in free driving, at the first zoom step (the whole district) and at the fourth
// (the streets around the car, with landmark names): the map covers the world, its static
// picture is the texture of its own offscreen view, and the HUD's minimap disc stays on top.
// With KORVANE_SHOT_DIR set, the pictures are also written there.

#include <gtest/gtest.h>

#include "src/ui/hud/guidance.h"
#include "src/ui/map/city_map.h"
#include "src/ui/minimap/minimap.h"
#include "src/world/world_root.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

using CityMapRender = HudWorldRender;

TEST_F(CityMapRender, TheCityMapCoversDoualaBAtTheFirstAndFourthSteps) {
    if (!use_douala_b()) GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
    open_world(WorldRoot::make_district_scene(), {1280, 720},
               {&Guidance::register_scene, &Minimap::register_scene, &CityMap::register_scene});
    if (HasFatalFailure()) return;
    auto* map = dynamic_cast<CityMap*>(world->city_map);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name(), "CityMap");
    game->start_free();
    for (int i = 0; i < 30; ++i)
        step();
    const kv::Image closed = shoot("city_map_douala_b_closed");

    ASSERT_TRUE(map->open());
    EXPECT_TRUE(hud->is_map_open());
    map->set_zoom_index(0);
    step();
    const kv::Image whole = shoot("city_map_douala_b_zoom0");
    MapView* map_view = map->view();
    EXPECT_EQ(map_view->landmark_dot_count(), 10);
    EXPECT_GT(map_view->static_plan().water().size(), 0u);
    EXPECT_GE(map_view->static_texture_size().x, 256);
    const kv::Rect2 frame = map_view->frame_rect();
    const kv::Rect2 centre(frame.size.x * 0.3f, frame.size.y * 0.2f, frame.size.x * 0.4f, frame.size.y * 0.5f);
    const int area = int(centre.size.x * centre.size.y) / 4;
    EXPECT_GT(changed(whole, closed, centre), area * 8 / 10); // the map hides the street view

    map->set_zoom_index(3);
    step();
    const kv::Image near = shoot("city_map_douala_b_zoom3");
    EXPECT_GT(changed(near, whole, centre), area / 10);     // the streets up close
    EXPECT_GT(map_view->static_texts().size(), size_t(47)); // district names and landmark names
    map->close();
    EXPECT_FALSE(hud->is_map_open());
}

} // namespace
} // namespace korvane
