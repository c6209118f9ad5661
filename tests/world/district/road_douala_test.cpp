// The road stage in the default district (assets/districts/douala_b, generated at set-up):
// a chunk of the Wouri bridges gets its carriageway in the "road_surface" group, its deck at
// the bundle's heights and, once solid, the deck and parapet collision; a junction's chunk
// gets its wear, kerbs and sidewalk kerb faces in cells with a draw distance; and pictures of a
// junction and of a bridge drawn with the GL backend (offscreen). With KORVANE_SHOT_DIR set,
// the pictures are written there as PNG files for a look.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh.h"
#include "src/world/static_body.h"
#include "tests/support/douala_bundle.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

// The highest node of the bridges, and the busiest junction of the larger roads.
int64_t highest_bridge_node(const DistrictData& d) {
    int64_t best = -1;
    for (int64_t e = 0; e < d.edge_count(); ++e)
        if (d.edge_flags[size_t(e)] & RoadMesh::FLAG_BRIDGE)
            for (int32_t n : {d.edge_a[size_t(e)], d.edge_b[size_t(e)]})
                if (best < 0 || d.node_positions[size_t(n)].y > d.node_positions[size_t(best)].y) best = n;
    return best;
}

// A node where a bridge meets a street, and the bridge node next to it.
std::pair<int64_t, int64_t> bridge_head_pair(const DistrictData& d) {
    std::vector<bool> street(size_t(d.node_count()), false);
    for (int64_t e = 0; e < d.edge_count(); ++e)
        if (!(d.edge_flags[size_t(e)] & RoadMesh::FLAG_BRIDGE))
            street[size_t(d.edge_a[size_t(e)])] = street[size_t(d.edge_b[size_t(e)])] = true;
    for (int64_t e = 0; e < d.edge_count(); ++e) {
        if (!(d.edge_flags[size_t(e)] & RoadMesh::FLAG_BRIDGE)) continue;
        const int32_t a = d.edge_a[size_t(e)], b = d.edge_b[size_t(e)];
        if (street[size_t(a)]) return {a, b};
        if (street[size_t(b)]) return {b, a};
    }
    return {0, 0};
}
int64_t bridge_head(const DistrictData& d) { return bridge_head_pair(d).first; }
int64_t bridge_head_next(const DistrictData& d) { return bridge_head_pair(d).second; }

int64_t busiest_junction(const DistrictData& d) {
    std::vector<int> big(size_t(d.node_count()), 0);
    for (int64_t e = 0; e < d.edge_count(); ++e)
        if (d.edge_class[size_t(e)] <= 2 && !(d.edge_flags[size_t(e)] & RoadMesh::FLAG_BRIDGE)) {
            ++big[size_t(d.edge_a[size_t(e)])];
            ++big[size_t(d.edge_b[size_t(e)])];
        }
    return int64_t(std::max_element(big.begin(), big.end()) - big.begin());
}

TEST(RoadDouala, BridgeChunkHasItsDeckAtTheBundleHeightsAndCollidesOnceSolid) {
    REQUIRE_DOUALA_BUNDLE();
    kv::PhysicsWorld physics;
    DistrictBuilder builder(&physics);
    ASSERT_TRUE(builder.build(test::douala_bundle_dir()));
    const DistrictData& d = *builder.data;
    const int64_t top = highest_bridge_node(d);
    ASSERT_GE(top, 0);
    const glm::vec3 deck = d.node_positions[size_t(top)];
    EXPECT_GT(deck.y, 5.f);
    builder.force_solid_at(deck);
    kv::Node3D* chunk = builder.chunk_node(builder.streamer->key_at(deck));
    ASSERT_NE(chunk, nullptr);
    auto* roads = chunk->find_child_as<kv::MeshInstance3D>("Roads");
    ASSERT_NE(roads, nullptr);
    EXPECT_TRUE(roads->is_in_group(DistrictBuilder::GROUP_ROADS));
    EXPECT_EQ(builder.road_material->albedo_texture, RoadMesh::asphalt_texture());
    auto* bridge = chunk->find_child_as<kv::MeshInstance3D>("Bridge");
    ASSERT_NE(bridge, nullptr);
    EXPECT_GT(bridge->mesh()->aabb().max.y, deck.y);
    EXPECT_LT(bridge->mesh()->aabb().min.y, RoadMesh::PIER_BOTTOM_Y + 0.01f); // piers to the river bed
    auto* body = chunk->find_child_as<StaticBody>("Collision");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->layer(), 1u);
    EXPECT_EQ(body->mask(), 0u);
    const StaticBody::Shape* deck_shape = body->find_shape("Bridge");
    const StaticBody::Shape* parapets = body->find_shape("Parapets");
    ASSERT_TRUE(deck_shape && parapets);
    EXPECT_GT(deck_shape->triangles, 0u);
    EXPECT_FALSE(deck_shape->two_sided);
    EXPECT_EQ(parapets->triangles, 2 * deck_shape->triangles);
    // The car lands on the deck from above; from under the deck nothing stops it.
    const std::optional<kv::RayHit> down =
        physics.intersect_ray(deck + glm::vec3(0, 5, 0), deck - glm::vec3(0, 5, 0), 1u);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->position.y, deck.y, 0.02f);
    EXPECT_GT(down->normal.y, 0.9f);
    const std::optional<kv::RayHit> up =
        physics.intersect_ray(deck - glm::vec3(0, 3, 0), deck + glm::vec3(0, 0.5f, 0), 1u);
    EXPECT_FALSE(up && std::abs(up->position.y - deck.y) < 0.1f);
}

TEST(RoadDouala, JunctionChunkDetailAndKerbFacesAreSplitIntoCellsWithADrawDistance) {
    REQUIRE_DOUALA_BUNDLE();
    kv::PhysicsWorld physics;
    DistrictBuilder builder(&physics);
    ASSERT_TRUE(builder.build(test::douala_bundle_dir()));
    const glm::vec3 at = builder.data->node_positions[size_t(busiest_junction(*builder.data))];
    builder.load_around(at);
    kv::Node3D* chunk = builder.chunk_node(builder.streamer->key_at(at));
    ASSERT_NE(chunk, nullptr);
    auto* roads = chunk->find_child_as<kv::MeshInstance3D>("Roads");
    ASSERT_NE(roads, nullptr);
    EXPECT_EQ(roads->mesh()->surface_count(), 1u); // the detail is no longer drawn with it
    // The sidewalks' tops stay whole, their upright faces go with the detail's cells.
    auto face_up = [](const kv::Surface& s, size_t v) {
        return glm::normalize(glm::cross(s.positions[v + 1] - s.positions[v], s.positions[v + 2] - s.positions[v])).y;
    };
    auto* tops = chunk->find_child_as<kv::MeshInstance3D>("Sidewalks");
    ASSERT_NE(tops, nullptr);
    const kv::Surface& top = tops->mesh()->surface(0);
    ASSERT_FALSE(top.positions.empty());
    for (size_t v = 0; v < top.positions.size(); v += 3)
        ASSERT_GT(face_up(top, v), 0.5f);
    for (const char* holder : {"RoadDetail", "SidewalkSides"}) {
        kv::Node* cells = chunk->find_child(holder);
        ASSERT_NE(cells, nullptr) << holder;
        ASSERT_GT(cells->children().size(), 1u) << holder;
    }
    for (const auto& child : chunk->find_child("SidewalkSides")->children()) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(child.get());
        ASSERT_NE(mi, nullptr);
        EXPECT_EQ(mi->visibility_range_end_m, DistrictBuilder::DETAIL_RANGE_M);
        const kv::Surface& s = mi->mesh()->surface(0);
        for (size_t v = 0; v < s.positions.size(); v += 3)
            ASSERT_LT(std::abs(face_up(s, v)), 0.5f) << mi->name();
    }
    kv::Node* detail = chunk->find_child("RoadDetail");
    const float cell = DistrictBuilder::DETAIL_CELL_M;
    for (const auto& child : detail->children()) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(child.get());
        ASSERT_NE(mi, nullptr);
        EXPECT_EQ(mi->visibility_range_end_m, DistrictBuilder::DETAIL_RANGE_M);
        EXPECT_TRUE(mi->is_in_group(DistrictBuilder::GROUP_ROADS));
        ASSERT_EQ(mi->mesh()->surface_count(), 1u);
        const kv::Surface& s = mi->mesh()->surface(0);
        ASSERT_FALSE(s.positions.empty());
        // Every triangle's centroid in the cell the node is named after.
        int col = 0, row = 0;
        ASSERT_EQ(std::sscanf(mi->name().c_str(), "Cell_%d_%d", &col, &row), 2) << mi->name();
        for (size_t v = 0; v < s.positions.size(); v += 3) {
            const glm::vec3 c = (s.positions[v] + s.positions[v + 1] + s.positions[v + 2]) / 3.f;
            ASSERT_EQ(int(std::floor(c.x / cell)), col) << mi->name();
            ASSERT_EQ(int(std::floor(c.z / cell)), row) << mi->name();
        }
    }
}

class RoadDoualaRender : public kv::GlTestContext {
protected:
    kv::Image shoot(DistrictBuilder& builder, kv::Viewport& view, const char* name, const glm::vec3& from,
                    const glm::vec3& at) {
        builder.load_around(at);
        auto* cam = view.find_child_as<kv::Camera3D>("Camera");
        cam->set_position(from);
        cam->look_at(at);
        return render_shot(view, name);
    }
};

TEST_F(RoadDoualaRender, JunctionAndBridgeDrawAsAsphaltAndConcrete) {
    REQUIRE_DOUALA_BUNDLE();
    kv::Viewport view("Shot", {640, 360});
    view.update_mode = kv::ViewportUpdate::DISABLED;
    auto* builder = view.add_new_child<DistrictBuilder>();
    ASSERT_TRUE(builder->build(test::douala_bundle_dir()));
    auto* sun = view.add_new_child<kv::DirectionalLight3D>("Sun");
    sun->aim(40.f, 30.f);
    auto* cam = view.add_new_child<kv::Camera3D>("Camera");
    cam->far_m = 1500.f;
    cam->environment = std::make_shared<kv::Environment>();
    cam->environment->ambient_color = glm::vec3(0.45f);

    const DistrictData& d = *builder->data;
    const glm::vec3 j = d.node_positions[size_t(busiest_junction(d))];
    const kv::Image junction = shoot(*builder, view, "douala_junction", j + glm::vec3(-18.f, 22.f, 18.f), j);
    // The junction's centre, in the middle of the picture, is grey asphalt.
    const glm::u8vec4 c = junction.pixel(320, 180);
    EXPECT_LT(std::abs(int(c.r) - int(c.b)), 30) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_GT(int(c.r), 20);

    const glm::vec3 deck = d.node_positions[size_t(highest_bridge_node(d))];
    const kv::Image bridge =
        shoot(*builder, view, "douala_bridge", deck + glm::vec3(0.f, -3.f, 0.f) + glm::vec3(70.f, 0.f, 70.f), deck);
    EXPECT_GT(kv::Image::differing_share(junction, bridge, 16), 0.2);

    // A bridge head: the approach's guard rails, the ramp and the parapets, seen from the street.
    const glm::vec3 head = d.node_positions[size_t(bridge_head(d))];
    const glm::vec3 up_ramp = d.node_positions[size_t(bridge_head_next(d))];
    const glm::vec3 along = glm::normalize(glm::vec3(up_ramp.x - head.x, 0.f, up_ramp.z - head.z));
    shoot(*builder, view, "douala_bridge_head", head - along * 40.f + glm::vec3(along.z * 12.f, 6.f, -along.x * 12.f),
          head + along * 30.f);
}

} // namespace
} // namespace korvane
