// Renders a street of the default district at dusk and at night with the GL backend
// (offscreen): the facade shader must compile, the day cycle must reach the building
// material, and at night lit windows must show as warm bright pixels that go when the
// facade light is put out. A tower seen from across the district keeps its window grid.
// With KORVANE_SHOT_DIR set, the pictures are also written there as PNG files for a look.

#include <cmath>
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
#include "src/district/district_data.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"
#include "tests/world/district/douala_look_fixture.h"

namespace korvane {
namespace {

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

// The mean luminance step between neighbours across a square of the picture around its centre:
// window columns make steps, a plain wall (or the edge of a shadow along it) hardly any.
double across_steps(const kv::Image& img, int half) {
    auto lum = [&](int x, int y) {
        const glm::u8vec4 p = img.pixel(x, y);
        return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
    };
    double sum = 0.0;
    int n = 0;
    for (int y = img.height() / 2 - half; y < img.height() / 2 + half; ++y)
        for (int x = img.width() / 2 - half; x < img.width() / 2 + half; ++x, ++n)
            sum += std::abs(lum(x + 1, y) - lum(x, y));
    return sum / n;
}

// The tallest tower near the spawn, looked at square on from 130 m across its longest wall, at
// dusk: its windows are a few pixels wide there, and they must still show, not give way to
// a plain block of the wall's colour.
TEST_F(BuildingLookRender, ATowerSeenFromAcrossTheDistrictKeepsItsWindows) {
    DistrictBuilder& b = *world->district_builder;
    ASSERT_NE(b.data, nullptr);
    const glm::vec3 car = world->car->global_position();
    BuildingRecord tower;
    for (const ChunkKey& k : b.data->chunk_keys())
        for (const BuildingRecord& r : b.data->load_chunk(k.col, k.row).buildings) {
            if (r.ring.empty() || r.flags != 0 || glm::distance(r.ring[0], glm::vec2(car.x, car.z)) > 800.f) continue;
            if (r.height_m > tower.height_m) tower = r;
        }
    ASSERT_GT(tower.height_m, 40.0);
    glm::vec2 p(0.f), q(0.f);
    float longest = 0.f, area = 0.f;
    for (size_t i = 0; i < tower.ring.size(); ++i) {
        const glm::vec2 a = tower.ring[i], c = tower.ring[(i + 1) % tower.ring.size()];
        area += a.x * c.y - c.x * a.y;
        if (glm::distance(a, c) > longest) longest = glm::distance(a, c), p = a, q = c;
    }
    // Outward: to the right of the wall for a ring turning the positive way.
    glm::vec2 out = glm::normalize(glm::vec2(q.y - p.y, p.x - q.x)) * (area > 0.f ? 1.f : -1.f);
    const glm::vec2 mid = (p + q) * 0.5f;
    const float eye_y = float(tower.height_m) * 0.85f;
    const glm::vec3 at(mid.x, eye_y, mid.y), from = at + glm::vec3(out.x, 0.f, out.y) * 130.f;
    b.load_around(at);
    world->day_cycle->apply_elapsed(95.0);
    b.set_facade_light(0.0, 0.0); // no lit windows: only the grid itself makes steps
    if (kv::Camera3D* chase = world->camera_rig ? world->camera_rig->camera() : nullptr) chase->current = false;
    street->current = true;
    street->set_position(from);
    street->look_at(at);
    const kv::Image img = render_shot(*view, "douala_b_tower_far_dusk");
    EXPECT_GT(across_steps(img, 12), 1.5);
}

} // namespace
} // namespace korvane
