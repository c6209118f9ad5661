#include "src/world/static_mesh_cells.h"

#include <memory>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_occluders.h"

namespace korvane {
namespace {

std::shared_ptr<kv::StandardMaterial> named(const char* name) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    return m;
}

// A box of walls and a box of roof in two surfaces of their own materials.
std::shared_ptr<kv::Mesh> house_mesh(const std::shared_ptr<kv::Material>& wall,
                                     const std::shared_ptr<kv::Material>& roof) {
    auto mesh = std::make_shared<kv::Mesh>();
    kv::Surface walls = kv::Mesh::box({4.f, 3.f, 4.f})->surface(0);
    walls.material = wall;
    kv::Surface top = kv::Mesh::box({5.f, 0.5f, 5.f})->surface(0);
    for (glm::vec3& p : top.positions)
        p.y += 1.75f;
    top.material = roof;
    mesh->add_surface(std::move(walls));
    mesh->add_surface(std::move(top));
    return mesh;
}

kv::Aabb world_box(const kv::MeshInstance3D& n, const kv::Mesh& mesh) {
    return mesh.aabb().transformed(n.global_transform());
}

TEST(StaticMeshCells, MergesACellsMeshesByMaterialAndLeavesTheirShadowsAsTheyWere) {
    auto wall = named("wall"), roof = named("roof");
    kv::Node3D parent("Parent");
    // Two houses in the cell (0, 0) of 50 m: the first casts its own shadow, the second casts
    // through a shadow-only proxy beside a mesh that casts none. A lone awning in (-1, 0).
    auto* a = parent.add_new_child<kv::Node3D>("A");
    a->set_transform(glm::translate(glm::mat4(1.f), {10.f, 0.f, 10.f}));
    auto* a_mesh = a->add_new_child<kv::MeshInstance3D>("Mesh", house_mesh(wall, roof));
    auto* b = parent.add_new_child<kv::Node3D>("B");
    b->set_transform(glm::translate(glm::mat4(1.f), {40.f, 0.f, 30.f}) *
                     glm::rotate(glm::mat4(1.f), 1.f, glm::vec3(0, 1, 0)));
    auto* b_part = b->add_new_child<kv::Node3D>("Part");
    b_part->set_position({0.f, 2.f, 0.f});
    const std::shared_ptr<kv::Mesh> b_source = house_mesh(wall, roof);
    auto* b_mesh = b_part->add_new_child<kv::MeshInstance3D>("Mesh", b_source);
    b_mesh->cast_shadow = kv::ShadowCasting::OFF;
    auto* proxy = b->add_new_child<kv::MeshInstance3D>("ShadowProxy", kv::Mesh::box({4.f, 3.f, 4.f}));
    proxy->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;
    auto* awning = parent.add_new_child<kv::MeshInstance3D>("Awning", kv::Mesh::box({2.f, 0.1f, 1.f}), roof);
    awning->set_position({-5.f, 3.f, 20.f});
    awning->cast_shadow = kv::ShadowCasting::OFF;

    const kv::Aabb a_world = world_box(*a_mesh, *a_mesh->mesh());
    const kv::Aabb b_world = world_box(*b_mesh, *b_source);
    const kv::Aabb awning_world = world_box(*awning, *awning->mesh());

    StaticMeshCells cells(50.f);
    for (kv::Node3D* root : {a, b, static_cast<kv::Node3D*>(awning)})
        cells.add(*root);
    EXPECT_EQ(cells.taken_count(), 3u);
    kv::Node3D holder("Cells");
    const std::vector<kv::MeshInstance3D*> built = cells.build(holder);
    ASSERT_EQ(built.size(), 2u);

    // In cell order: (-1, 0) then (0, 0), each at its cell's middle, casting nothing.
    EXPECT_EQ(built[0]->name(), "Cell_-1_0");
    EXPECT_EQ(built[1]->name(), "Cell_0_0");
    EXPECT_EQ(built[0]->position(), glm::vec3(-25.f, 0.f, 25.f));
    EXPECT_EQ(built[1]->position(), glm::vec3(25.f, 0.f, 25.f));
    for (kv::MeshInstance3D* n : built)
        EXPECT_EQ(n->cast_shadow, kv::ShadowCasting::OFF);

    // One surface per material, drawn with that very material, holding both houses where
    // they stood (the roof's smaller triangles first); the proxy is not drawn in view.
    const kv::Mesh& merged = *built[1]->mesh();
    ASSERT_EQ(merged.surface_count(), 2u);
    EXPECT_EQ(merged.surface(0).material, roof);
    EXPECT_EQ(merged.surface(1).material, wall);
    EXPECT_EQ(merged.surface(0).triangle_count(), 2 * b_source->surface(1).triangle_count());
    EXPECT_EQ(merged.surface(1).triangle_count(), 2 * b_source->surface(0).triangle_count());
    EXPECT_TRUE(merged.surface(1).colors.empty()); // no colour per vertex
    kv::Aabb both = a_world;
    both.merge(b_world);
    const kv::Aabb drawn = world_box(*built[1], merged);
    EXPECT_NEAR(glm::distance(drawn.min, both.min), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(drawn.max, both.max), 0.f, 1e-4f);
    const kv::Aabb lone = world_box(*built[0], *built[0]->mesh());
    EXPECT_NEAR(glm::distance(lone.min, awning_world.min), 0.f, 1e-4f);
    EXPECT_EQ(built[0]->mesh()->surface(0).material, roof); // the node's own material

    // The houses' walls are their occluders, in their cell's space, just inside the walls;
    // the awning is too thin to be one.
    EXPECT_EQ(built[0]->occluders, nullptr);
    ASSERT_NE(built[1]->occluders, nullptr);
    ASSERT_EQ(built[1]->occluders->size(), 2u);
    const kv::OccluderBox& first = built[1]->occluders->front();
    EXPECT_NEAR(glm::distance(first.center, glm::vec3(-15.f, 0.f, -15.f)), 0.f, 1e-4f);
    EXPECT_NEAR(first.half[1].y, 1.5f - ModelOccluders::INSET_M, 1e-4f);
    const kv::OccluderBox& second = built[1]->occluders->back();
    const glm::vec3 second_at = glm::vec3(built[1]->global_transform() * glm::vec4(second.center, 1.f));
    EXPECT_NEAR(glm::distance(second_at, world_box(*b_mesh, *b_source).center()), 0.f, 0.3f);
    EXPECT_NEAR(glm::length(second.solid.center()), 0.f, 1e-4f); // the whole model round the box

    // What cast a shadow casts it alone; what cast none draws nothing; the proxy is as it was.
    EXPECT_EQ(a_mesh->cast_shadow, kv::ShadowCasting::SHADOWS_ONLY);
    EXPECT_NE(a_mesh->mesh(), nullptr);
    EXPECT_EQ(b_mesh->mesh(), nullptr);
    EXPECT_EQ(awning->mesh(), nullptr);
    EXPECT_EQ(proxy->cast_shadow, kv::ShadowCasting::SHADOWS_ONLY);
    EXPECT_NE(proxy->mesh(), nullptr);

    // The cells forget what they were given.
    EXPECT_EQ(cells.taken_count(), 0u);
    EXPECT_TRUE(cells.build(holder).empty());
}

// A quad of `w` x `h` facing -z, `out` in front of the plane z = -2 (a wall's face).
kv::Surface face(float w, float h, float out, const std::shared_ptr<kv::Material>& m) {
    kv::Surface s = kv::Mesh::quad({w, h})->surface(0);
    for (glm::vec3& p : s.positions)
        p.z -= 2.f + out;
    s.material = m;
    return s;
}

TEST(StaticMeshCells, ListsTheDetailsOfACellBeforeTheLargeFacesTheyLieOn) {
    // A building listed wall first, then a window, a sign and a second window: the cell lists
    // its surfaces by the mean area of their triangles, the smallest first, ties as they came.
    auto wall = named("wall"), glass = named("glass"), sign = named("sign"), shutter = named("shutter");
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->add_surface(face(12.f, 8.f, 0.f, wall));
    mesh->add_surface(face(1.f, 1.f, 0.03f, glass));
    mesh->add_surface(face(3.f, 0.5f, 0.05f, sign));
    mesh->add_surface(face(1.f, 1.f, 0.03f, shutter));
    kv::Node3D parent("Parent");
    auto* house = parent.add_new_child<kv::MeshInstance3D>("House", mesh);
    house->set_position({10.f, 0.f, 10.f});

    StaticMeshCells cells(50.f);
    cells.add(*house);
    kv::Node3D holder("Cells");
    const std::vector<kv::MeshInstance3D*> built = cells.build(holder);
    ASSERT_EQ(built.size(), 1u);
    const kv::Mesh& merged = *built[0]->mesh();
    ASSERT_EQ(merged.surface_count(), 4u);
    EXPECT_EQ(merged.surface(0).material, glass);
    EXPECT_EQ(merged.surface(1).material, shutter);
    EXPECT_EQ(merged.surface(2).material, sign);
    EXPECT_EQ(merged.surface(3).material, wall);
    EXPECT_EQ(merged.surface(3).triangle_count(), 2u);
}

} // namespace
} // namespace korvane
