// Renders a street of the default district at dusk and at night with the GL backend
// (offscreen): the facade shader must compile, the day cycle must reach the building
// material, and at night lit windows must show as warm bright pixels that go when the
// facade light is put out.
// With KORVANE_SHOT_DIR set, the pictures are also written there as PNG files for a look.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/shader_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"
#include "tests/world/district/douala_look_fixture.h"

namespace korvane {
namespace {

const bool RELEASE_QUEUE_FIRST = (kv::gpu_release_queue(), true);

class BuildingLookRender : public DoualaLookFixture {
protected:
    void SetUp() override {
        DoualaLookFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        street = add_camera_and_start("Street", 1500.f);
    }

    // A street-level view along the car's heading, at the given curve time of the evening.
    kv::Image shoot(const std::string& name, double curve_s) {
        world->day_cycle->apply_elapsed(curve_s);
        if (kv::Camera3D* chase = world->camera_rig ? world->camera_rig->camera() : nullptr) chase->current = false;
        street->current = true;
        const glm::vec3 car = world->car->global_position();
        const glm::vec3 ahead = -glm::vec3(world->car->global_transform()[2]);
        street->set_position(car + glm::vec3(0.f, 4.f, 0.f) - ahead * 6.f);
        street->look_at(car + ahead * 60.f + glm::vec3(0.f, 6.f, 0.f));
        return render_shot(*view, name);
    }

    kv::Camera3D* street = nullptr;
};

// Pixels that read as lit windows: bright, and warmer than they are blue.
int warm_bright(const kv::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            if (p.r > 170 && p.g > 110 && int(p.r) > int(p.b) + 50) ++n;
        }
    return n;
}

TEST_F(BuildingLookRender, AStreetAtDuskAndAtNightShowsLitWindowsAfterDark) {
    kv::LogCapture log;
    ASSERT_TRUE(world->district_builder->building_material) << "the facade shader did not load";
    ASSERT_GT(world->district_builder->buildings_loaded, 0);
    const kv::Image dusk = shoot("douala_b_street_dusk", 95.0);
    const float dusk_level = world->district_builder->building_material->param_float("lights_level");
    const kv::Image night = shoot("douala_b_street_night", DayCycle::CURVE_END_S);
    const float night_level = world->district_builder->building_material->param_float("lights_level");
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 0) << (log.entries().empty() ? "" : log.entries()[0].text);
    EXPECT_GT(night_level, dusk_level);
    EXPECT_GT(night_level, 0.5f);
    // The same night with the windows' lights off: the warm bright pixels were the windows.
    world->district_builder->set_facade_light(0.0, 0.0);
    renderer_->render_viewport(*view);
    const int lit_night = warm_bright(night), lit_off = warm_bright(view->get_image());
    EXPECT_GT(lit_night, 200) << lit_off;
    EXPECT_LT(lit_off * 4, lit_night) << lit_off;
    EXPECT_GT(warm_bright(dusk), 0);
}

} // namespace
} // namespace korvane
