// Renders the default district at its spawn with the GL backend (offscreen): the ground, the
// river and its banks must be drawn in their own colours around the car. With
// KORVANE_SHOT_DIR set, the pictures are also written there as PNG files for a look.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/district_data.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"
#include "tests/world/district/douala_look_fixture.h"

namespace korvane {
namespace {

class DistrictLookRender : public DoualaLookFixture {
protected:
    void SetUp() override {
        DoualaLookFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        overview = add_camera_and_start("Overview", 3000.f);
    }

    kv::Image shoot(const std::string& name, const glm::vec3* from = nullptr, const glm::vec3* at = nullptr) {
        kv::Camera3D* chase = world->camera_rig ? world->camera_rig->camera() : nullptr;
        if (chase) chase->current = from == nullptr;
        overview->current = from != nullptr;
        if (from) {
            overview->set_position(*from);
            overview->look_at(*at);
        }
        return render_shot(*view, name);
    }

    kv::Camera3D* overview = nullptr;
};

// The bank point of the district's water nearest to p.
glm::vec3 nearest_bank(const DistrictData& data, const glm::vec3& p) {
    glm::vec3 best(p);
    float best_d = INFINITY;
    for (const WaterRecord& w : data.water)
        for (const glm::vec2& q : w.ring)
            if (float d = glm::distance(q, glm::vec2(p.x, p.z)); d < best_d) {
                best_d = d;
                best = {q.x, 0.f, q.y};
            }
    return best;
}

TEST_F(DistrictLookRender, TheSpawnShowsGroundAroundTheCarAndTheRiverBesideItsBanks) {
    kv::LogCapture log;
    const glm::vec3 car = world->car->global_position();
    shoot("douala_b_spawn_chase");
    const glm::vec3 high = car + glm::vec3(0.f, 400.f, 300.f);
    const kv::Image img = shoot("douala_b_spawn_overview", &high, &car);
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 0) << (log.entries().empty() ? "" : log.entries()[0].text);
    // The middle of the overview is the ground around the car: the ground's olive, not the sky.
    const glm::u8vec4 mid = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_GT(int(mid.r) + int(mid.g), 2 * int(mid.b)) << int(mid.r) << "," << int(mid.g) << "," << int(mid.b);
    // Seen from 60 m up beside the nearest bank: the sunken water (dark even through the
    // evening fog) beyond the bank line, the ground in front of it.
    ASSERT_NE(world->district_builder->data, nullptr);
    const glm::vec3 bank = nearest_bank(*world->district_builder->data, car);
    const glm::vec3 above = bank + glm::normalize(car - bank) * 60.f + glm::vec3(0.f, 60.f, 0.f);
    const kv::Image river = shoot("douala_b_river_bank", &above, &bank);
    auto luminance = [&](int x, int y) {
        const glm::u8vec4 p = river.pixel(x, y);
        return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
    };
    double water = 255.0;
    for (int y = river.height() / 5; y < river.height() / 2; ++y)
        water = std::min(water, luminance(river.width() / 2, y));
    // The ground in front (the brightest of the lower half: a road may run along the bank).
    double ground = 0.0;
    for (int y = river.height() / 2; y < river.height(); ++y)
        ground = std::max(ground, luminance(river.width() / 2, y));
    EXPECT_GT(ground, water + 20.0) << ground << " vs " << water;
}

// Landmarks of douala_b seen from above once their chunks are loaded: the library models
// (the stadium, the palace with its pagoda roofs, the cathedral; box stand-ins without the
// model files) and the compositions (the Mboppi market, the Deido roundabout square, the
// Laquintinie hospital, the port); each stands under its chunk's "Landmarks" node.
TEST_F(DistrictLookRender, TheLandmarksStandWhereTheBundlePutsThem) {
    DistrictBuilder& b = *world->district_builder;
    ASSERT_NE(b.data, nullptr);
    for (const char* id : {"lm_stade_reunification", "lm_marche_mboppi", "lm_rond_point_deido", "lm_laquintinie",
                           "lm_pagode", "lm_cathedrale", "lm_port"}) {
        const auto it = std::find_if(b.data->landmarks.begin(), b.data->landmarks.end(),
                                     [&](const LandmarkRecord& l) { return l.id == id; });
        ASSERT_NE(it, b.data->landmarks.end()) << id;
        const glm::vec3 at(float(it->x), 0.f, float(it->z));
        b.load_around(at);
        kv::Node* chunk = b.chunk_node(b.data->chunk_index_of(it->x, it->z));
        ASSERT_NE(chunk, nullptr) << id;
        kv::Node* holder = chunk->find_child("Landmarks");
        ASSERT_NE(holder, nullptr) << id;
        EXPECT_NE(holder->find_child(id), nullptr) << id;
        const float reach = float(std::max(it->size_x, it->size_z)) * 0.9f + 30.f;
        const glm::vec3 from = at + glm::vec3(0.f, reach, reach);
        const kv::Image img = shoot(std::string("douala_b_") + id, &from, &at);
        // The landmark fills the middle of the picture: not the sky's blue.
        const glm::u8vec4 mid = img.pixel(img.width() / 2, img.height() / 2);
        EXPECT_GE(int(mid.r) + int(mid.g), int(mid.b)) << id;
    }
}

} // namespace
} // namespace korvane
