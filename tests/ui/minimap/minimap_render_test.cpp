// Renders the HUD's minimap in the Douala district with the GL backend (offscreen,
// 1280 x 720), a ride under way: the map fills the HUD's disc from its cached static
// picture, with roads, labels, the route and the car, and nothing of it shows outside the
// disc. With KORVANE_SHOT_DIR set, the pictures are also written there.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "src/core/game_state.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hud.h"
#include "src/ui/minimap/minimap.h"
#include "src/ui/minimap/minimap_cache.h"
#include "src/ui/minimap/minimap_disc.h"
#include "src/world/world_root.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

using MinimapRender = HudWorldRender;

TEST_F(MinimapRender, TheMinimapFillsTheHudDiscInDoualaB) {
    if (!use_douala_b()) GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
    open_world(WorldRoot::make_district_scene(), {1280, 720}, {&Guidance::register_scene, &Minimap::register_scene});
    if (HasFatalFailure()) return;
    ASSERT_NE(world->minimap, nullptr);
    auto* map = static_cast<Minimap*>(world->minimap->control());
    EXPECT_EQ(hud->minimap_disc->map(), map);
    EXPECT_TRUE(map->round_view);
    EXPECT_TRUE(map->is_district_mode());

    take_first_offer(40);
    if (HasFatalFailure()) return;
    ASSERT_NE(map->cache(), nullptr);
    EXPECT_TRUE(map->cache()->has_picture());
    EXPECT_TRUE(map->has_target);

    const kv::Image with = shoot("minimap_douala_b");
    const Minimap::DrawStats stats = map->last_draw_stats();
    EXPECT_TRUE(stats.cached);
    EXPECT_GT(stats.edges, 50);
    EXPECT_EQ(map->last_draw_layers().front(), "water");
    EXPECT_EQ(map->last_draw_layers().back(), "car");
    // A 1:1 crop of the disc for the eye.
    const kv::Rect2 r = hud->element_rect("minimap");
    ASSERT_TRUE(r.has_area());
    if (const char* d = std::getenv("KORVANE_SHOT_DIR")) {
        kv::Image crop(int(r.size.x), int(r.size.y));
        for (int y = 0; y < crop.height(); ++y)
            for (int x = 0; x < crop.width(); ++x)
                crop.set_pixel(x, y, with.pixel(int(r.position.x) + x, int(r.position.y) + y));
        crop.save_png(std::string(d) + "/minimap_douala_b_disc.png");
    }

    map->set_visible(false);
    const kv::Image without = shoot("minimap_douala_b_hidden");
    map->set_visible(true);
    const glm::vec2 c = r.center();
    const float radius = std::min(r.size.x, r.size.y) / 2.f;
    int inside_changed = 0, inside = 0, outside_changed = 0;
    for (int y = int(r.position.y); y < int(r.end().y); ++y)
        for (int x = int(r.position.x); x < int(r.end().x); ++x) {
            const float dist = glm::distance(glm::vec2(x + 0.5f, y + 0.5f), c);
            const glm::ivec4 d = glm::ivec4(with.pixel(x, y)) - glm::ivec4(without.pixel(x, y));
            const bool differs = std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24;
            if (dist < radius - 2.f) {
                ++inside;
                inside_changed += differs;
            } else if (dist > radius + 1.f) {
                outside_changed += differs;
            }
        }
    EXPECT_GT(inside_changed, inside / 10); // roads, water, labels, route, car over the plain disc
    EXPECT_EQ(outside_changed, 0);          // the round clip
}

} // namespace
} // namespace korvane
