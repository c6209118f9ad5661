// Renders a busy street of the default district at dusk with the GL backend (offscreen, 1280 x
// 720): the street life along it (poles and wires, stalls, trees, kiosks, people) must show on
// the picture. With KORVANE_SHOT_DIR set, the pictures are also written there as PNG files.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/district/district_data.h"
#include "src/vehicle/camera_rig.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/street_props_stage.h"
#include "tests/world/district/douala_look_fixture.h"

namespace korvane {
namespace {

float distance_to_segment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
    return glm::length(p - (a + ab * t));
}

struct Street {
    kv::Node3D* life = nullptr;
    glm::vec3 a{0.f}, b{0.f};
    int items = -1; // parasols and people beside it
};

// Of the built chunks' straight streets of 60 m or more, the one with the most parasols and
// people beside it.
Street busiest(DistrictBuilder& builder) {
    const DistrictData& d = *builder.data;
    Street best;
    for (const ChunkKey& key : d.chunk_keys()) {
        kv::Node* chunk = builder.chunk_node(key);
        auto* life = chunk ? chunk->find_child_as<kv::Node3D>("StreetLife") : nullptr;
        if (!life) continue;
        std::vector<glm::vec2> items;
        // The builder cuts the parasols into cells: the copies of a node or of its cells.
        auto gather = [&](kv::Node* node) {
            if (auto* mm = dynamic_cast<kv::MultiMeshInstance3D*>(node))
                for (size_t i = 0; i < mm->multimesh()->instance_count(); ++i) {
                    const glm::vec4 p = mm->multimesh()->instance_transform(i)[3];
                    items.emplace_back(p.x, p.z);
                }
        };
        for (const char* name : {"Crowd", "ParasolPoles"})
            if (kv::Node* n = life->find_child(name)) {
                gather(n);
                for (const auto& c : n->children())
                    gather(c.get());
            }
        for (int32_t e : d.load_chunk(key.col, key.row).edge_refs) {
            const int cls = d.edge_class[size_t(e)];
            if (cls < 2 || cls > 4) continue;
            const glm::vec3 a = d.node_positions[size_t(d.edge_a[size_t(e)])];
            const glm::vec3 b = d.node_positions[size_t(d.edge_b[size_t(e)])];
            if (glm::distance(a, b) < 60.f) continue;
            const int n = int(std::count_if(items.begin(), items.end(), [&](const glm::vec2& p) {
                return distance_to_segment(p, {a.x, a.z}, {b.x, b.z}) < 9.f;
            }));
            if (n > best.items) best = {life, a, b, n};
        }
    }
    return best;
}

class StreetLifeLookRender : public DoualaLookFixture {
protected:
    kv::Image shoot(const std::string& name) { return render_shot(*view, name); }
    kv::Camera3D* street_camera() {
        view->set_size({1280, 720});
        kv::Camera3D* cam = add_camera_and_start("Street", 800.f);
        if (world->camera_rig && world->camera_rig->camera()) world->camera_rig->camera()->current = false;
        cam->current = true;
        return cam;
    }
    // The share of pixels (every second one each way) that differ clearly.
    static double changed_share(const kv::Image& a, const kv::Image& b) {
        int changed = 0;
        for (int y = 0; y < a.height(); y += 2)
            for (int x = 0; x < a.width(); x += 2) {
                const glm::ivec4 d = glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y));
                changed += std::abs(d.r) + std::abs(d.g) + std::abs(d.b) > 24;
            }
        return double(changed) / double((a.width() / 2) * (a.height() / 2));
    }
};

TEST_F(StreetLifeLookRender, ABusyStreetAtDuskShowsItsStreetLife) {
    kv::Camera3D* cam = street_camera();
    const Street street = busiest(*world->district_builder);
    ASSERT_NE(street.life, nullptr) << "no street life around the spawn";
    ASSERT_GT(street.items, 10);
    // Down the street from a few metres in, at the height of a bus window.
    const glm::vec3 along = glm::normalize(street.b - street.a);
    cam->set_position(street.a + along * 4.f + glm::vec3(0.f, 3.f, 0.f));
    cam->look_at(street.a + along * 60.f + glm::vec3(0.f, 1.5f, 0.f));
    const kv::Image with = shoot("douala_b_street_life");
    street.life->set_visible(false);
    const kv::Image without = shoot("douala_b_street_life_hidden");
    street.life->set_visible(true);
    ASSERT_EQ(with.width(), 1280);
    // The street life along the street covers a visible part of the view.
    EXPECT_GT(changed_share(with, without), 0.004);
}

// The advert gantry nearest the spawn, seen from the road it stands over.
TEST_F(StreetLifeLookRender, AGantryOverABigRoadShowsItsAdvert) {
    kv::Camera3D* cam = street_camera();
    DistrictBuilder& b = *world->district_builder;
    auto* stage = dynamic_cast<const StreetPropsStage*>(b.stages().street_life.get());
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(stage->index().gantry.empty());
    const glm::vec3 spawn = b.spawn_pose().position;
    int32_t nearest = stage->index().gantry.front();
    for (int32_t n : stage->index().gantry)
        if (glm::distance(b.data->node_positions[size_t(n)], spawn) <
            glm::distance(b.data->node_positions[size_t(nearest)], spawn))
            nearest = n;
    const glm::vec3 at = b.data->node_positions[size_t(nearest)];
    b.load_around(at);
    kv::Node3D* chunk = b.chunk_node(b.data->chunk_index_of(at.x, at.z));
    ASSERT_NE(chunk, nullptr);
    auto* gantry = chunk->find_child_as<kv::Node3D>(kv::str_format("Gantry_%d", nearest), true);
    ASSERT_NE(gantry, nullptr) << "no gantry at node " << nearest;
    // From 30 m out along the road, facing back to the junction: the advert face looks this way.
    const glm::vec3 pos(gantry->global_transform()[3]);
    const glm::vec3 out = -glm::normalize(glm::vec3(gantry->global_transform()[2]));
    cam->set_position(pos + out * 30.f + glm::vec3(0.f, 2.5f, 0.f));
    cam->look_at(pos + glm::vec3(0.f, 5.f, 0.f));
    const kv::Image with = shoot("douala_b_gantry");
    gantry->set_visible(false);
    const kv::Image without = shoot("douala_b_gantry_hidden");
    gantry->set_visible(true);
    EXPECT_GT(changed_share(with, without), 0.015);
}

} // namespace
} // namespace korvane
