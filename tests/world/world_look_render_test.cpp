// Renders the grid town through a whole shift with the GL backend (offscreen): the evening
// light must darken the town, and the lamp glow must add light to it at night. With
// KORVANE_SHOT_DIR set, the pictures are also written there as PNG files for a look.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/particles_3d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/lamp_glow.h"
#include "src/world/world_builder.h"
#include "src/world/world_root.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

double mean_luminance(const kv::Image& img) {
    double sum = 0.0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            glm::u8vec4 p = img.pixel(x, y);
            sum += 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
        }
    return sum / double(img.width() * img.height());
}

class WorldLookRender : public kv::GlTestContext {
protected:
    void SetUp() override {
        kv::GlTestContext::SetUp();
        if (IsSkipped()) return;
        game = tree.root()->add_new_child<GameState>();
        view = tree.root()->add_new_child<kv::Viewport>("Shot", glm::ivec2(480, 270));
        view->update_mode = kv::ViewportUpdate::DISABLED;
        world = static_cast<WorldRoot*>(view->add_child(WorldRoot::make_grid_scene()));
        ASSERT_TRUE(world->built);
        ASSERT_NE(world->day_cycle, nullptr);
        overview = view->add_new_child<kv::Camera3D>("Overview");
        overview->far_m = 600.f;
        game->start_shift();
    }

    // Runs the session to `left` seconds before the end of the shift, long enough for the
    // rain to fill its box.
    void run_to(double left) {
        game->debug_force_time_left(left);
        for (int i = 0; i < 60; ++i) {
            tree.physics_step(1.0 / 60.0);
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        }
    }

    // The view from the chase camera (behind the car) or from a placed camera.
    kv::Image shoot(const std::string& name, const glm::vec3* from = nullptr, const glm::vec3* at = nullptr) {
        kv::Camera3D* chase = world->camera_rig ? world->camera_rig->camera() : nullptr;
        if (chase) chase->current = from == nullptr;
        overview->current = from != nullptr;
        if (from) {
            overview->set_position(*from);
            overview->look_at(*at);
        }
        renderer_->set_shader_time(10.0);
        return render_shot(*view, name);
    }

    kv::SceneTree tree;
    GameState* game = nullptr;
    kv::Viewport* view = nullptr;
    WorldRoot* world = nullptr;
    kv::Camera3D* overview = nullptr;
};

TEST_F(WorldLookRender, TheTownDarkensThroughTheShiftAndItsLampsLightTheNight) {
    const glm::vec3 high(0, 70, 70), centre(0, 0, -30);
    const glm::vec3 street(-38, 2.2f, -93), market(10, 1.5f, -101);
    kv::LogCapture log;
    const struct {
        const char* name;
        double left;
    } moments[] = {{"start", 180.0}, {"middle", 90.0}, {"end", 1.0}};
    double high_lum[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        run_to(moments[i].left);
        high_lum[i] = mean_luminance(shoot(kv::str_format("grid_%s_overview", moments[i].name), &high, &centre));
        shoot(kv::str_format("grid_%s_street", moments[i].name), &street, &market);
        shoot(kv::str_format("grid_%s_chase", moments[i].name));
    }
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 0) << (log.entries().empty() ? "" : log.entries()[0].text);
    EXPECT_GT(high_lum[0], high_lum[1]);
    EXPECT_GT(high_lum[1], high_lum[2]);

    // At the end of the shift it rains over the car and the lamps are lit.
    DayCycle& day = *world->day_cycle;
    EXPECT_GT(day.elapsed_s, 175.0);
    EXPECT_TRUE(day.rain_emitter->emitting);
    EXPECT_GT(day.rain_emitter->particles().size(), 1000u);
    auto* glow = world->builder->find_child_as<LampGlow>("LampGlow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->level(), 1.0);
    const double lit = mean_luminance(shoot("grid_end_street_lit", &street, &market));
    glow->set_level(0.0);
    const double unlit = mean_luminance(shoot("grid_end_street_unlit", &street, &market));
    EXPECT_GT(lit, unlit + 2.0);
}

} // namespace
} // namespace korvane
