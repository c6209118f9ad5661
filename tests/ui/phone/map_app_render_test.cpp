// The map app drawn inside the phone over the Douala district (GL backend, offscreen; with
// KORVANE_SHOT_DIR set the picture is kept): the compact map on top with the car's
// surroundings (its static picture, a view of its own inside the phone's view), the layer
// toggles, the zoom buttons and "Plein écran" below it.
#include <gtest/gtest.h>

#include "src/ui/cards/notification_center.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"
#include "src/ui/minimap/minimap.h"
#include "src/ui/phone/apps/map_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/vehicle/human_input.h"
#include "src/world/world_root.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

class MapAppRender : public HudWorldRender {
protected:
    void TearDown() override {
        PhoneModel::set_app_maker(MapApp::APP_ID, nullptr);
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
        HudWorldRender::TearDown();
    }
};

TEST_F(MapAppRender, TheMapAppShowsDoualaBInsideThePhone) {
    if (!use_douala_b()) GTEST_SKIP() << "no douala_b bundle (run ./setup.sh)";
    open_world(
        WorldRoot::make_district_scene(), {1280, 720},
        {&Guidance::register_scene, &Minimap::register_scene, &CityMap::register_scene, &PhoneScreen::register_scene},
        [](UiParts& parts) {
            parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
            PhoneModel::set_app_maker(MapApp::APP_ID, [] { return std::make_shared<MapApp>(); });
            PhoneModel::provide(parts);
            MapState::provide(parts);
        });
    if (HasFatalFailure()) return;
    game->start_free();
    PhoneModel* phone = PhoneModel::of_hub();
    ASSERT_NE(phone, nullptr);
    auto* screen = dynamic_cast<PhoneScreen*>(Ui::instance()->phone_screen());
    ASSERT_NE(screen, nullptr);
    screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
    std::dynamic_pointer_cast<MapState>(Ui::instance()->map_state)->set_zoom(2);
    phone->open();
    ASSERT_TRUE(phone->open_app(MapApp::APP_ID));
    for (int i = 0; i < 10; ++i)
        step();
    auto app = std::dynamic_pointer_cast<MapApp>(phone->app(MapApp::APP_ID));
    ASSERT_NE(app, nullptr);
    MapView* map = app->map_view();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->is_active());
    EXPECT_GE(map->static_rebuilds(), 1);
    EXPECT_NE(map->player(), nullptr); // the city map's car

    const kv::Image shot = render_shot(*screen, "phone_map_app_douala_b");
    ASSERT_EQ(shot.width(), 292);
    // The map's part of the picture is drawn (not the phone's plain background), and the
    // controls below it are on that background.
    screen->view_gui()->layout();
    const glm::vec2 scale = glm::vec2(shot.width(), shot.height()) / PhoneScreen::LOGICAL_SIZE;
    const kv::Rect2 r = map->global_rect();
    const glm::vec3 bg = glm::vec3(screen->shell->tokens().color("background"));
    int differing = 0, white = 0, samples = 0;
    for (int y = int(r.position.y * scale.y) + 2; y < int(r.end().y * scale.y) - 2; y += 3)
        for (int x = int(r.position.x * scale.x) + 2; x < int(r.end().x * scale.x) - 2; x += 3) {
            ++samples;
            const glm::vec3 c = glm::vec3(glm::vec4(shot.pixel(x, y)) / 255.f);
            differing += glm::length(c - bg) > 0.05f;
            white += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
        }
    ASSERT_GT(samples, 100);
    EXPECT_GT(differing, samples / 2);
    // The map's own picture is drawn inside the phone's: not the blank of a view never drawn.
    EXPECT_LT(white, samples / 10);
}

} // namespace
} // namespace korvane
