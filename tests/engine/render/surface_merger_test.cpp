// Surfaces merged by material kind: colours into vertices, one surface per kind, the rest
// kept with their own materials.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/surface_merger.h"

namespace {

std::shared_ptr<kv::StandardMaterial> flat(const char* name, glm::vec3 albedo, float roughness = 0.85f) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    m->albedo = glm::vec4(albedo, 1.f);
    m->roughness = roughness;
    return m;
}

// One triangle (indexed) at x offset `x`.
kv::Surface triangle(float x) {
    kv::Surface s;
    s.positions = {{x, 0.f, 0.f}, {x + 1.f, 0.f, 0.f}, {x, 1.f, 0.f}};
    s.normals.assign(3, glm::vec3(0.f, 0.f, 1.f));
    s.indices = {0, 1, 2};
    return s;
}

TEST(SurfaceMerger, FlatColoursOfOneKindBecomeOneVertexColouredSurface) {
    auto red = flat("red", {1.f, 0.f, 0.f});
    auto blue = flat("blue", {0.f, 0.f, 1.f});
    auto glass = flat("glass", {0.2f, 0.3f, 0.4f}, 0.2f); // another roughness: another kind
    auto glow = flat("glow", {1.f, 1.f, 0.f});
    glow->emission_enabled = true;
    glow->emission = glm::vec3(1.f, 1.f, 0.f);
    auto faded = flat("faded", {0.5f, 0.5f, 0.5f});
    faded->blend = kv::BlendMode::ALPHA; // transparent: never merged

    kv::SurfaceMerger merger;
    merger.add(triangle(0.f), red);
    merger.add(triangle(1.f), glass);
    merger.add(triangle(2.f), blue, glm::translate(glm::mat4(1.f), glm::vec3(0.f, 5.f, 0.f)));
    merger.add(triangle(3.f), glow);
    merger.add(triangle(4.f), faded);
    merger.add(triangle(5.f), faded);
    merger.add(triangle(6.f), red, glm::mat4(1.f), false); // asked to stay apart
    merger.add(kv::Surface{}, red);                        // empty: left out
    EXPECT_EQ(merger.added_count(), 7u);
    auto mesh = merger.build("merged");
    ASSERT_EQ(mesh->surface_count(), 5u);

    const kv::Surface& flat_kind = mesh->surface(0);
    EXPECT_TRUE(flat_kind.is_consistent());
    EXPECT_EQ(flat_kind.triangle_count(), 2u);
    auto* kind = dynamic_cast<kv::StandardMaterial*>(flat_kind.material.get());
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->vertex_color_as_albedo);
    EXPECT_EQ(kind->albedo, glm::vec4(1.f));
    EXPECT_FLOAT_EQ(kind->roughness, 0.85f);
    EXPECT_EQ(kind->name, "merged_red");
    ASSERT_EQ(flat_kind.colors.size(), 6u);
    EXPECT_EQ(flat_kind.colors[0], glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(flat_kind.colors[5], glm::vec4(0.f, 0.f, 1.f, 1.f));
    EXPECT_EQ(flat_kind.positions[3], glm::vec3(2.f, 5.f, 0.f)); // moved by its transform
    EXPECT_EQ(flat_kind.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

    // A kind met once keeps its surface and material as they were; an emissive colour is a
    // kind of its own (its glow is not taken from the vertices).
    EXPECT_EQ(mesh->surface(1).material, glass);
    EXPECT_TRUE(mesh->surface(1).colors.empty());
    EXPECT_EQ(mesh->surface(1).positions[0], glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(mesh->surface(2).material, glow);
    EXPECT_EQ(mesh->surface(3).material, faded);
    EXPECT_EQ(mesh->surface(3).triangle_count(), 2u);
    EXPECT_TRUE(mesh->surface(3).colors.empty());
    EXPECT_EQ(mesh->surface(4).material, red);
}

TEST(SurfaceMerger, KindMaterialsAreSharedAcrossMergesAndKeepOwnVertexColours) {
    auto a = flat("a", {0.5f, 0.5f, 0.5f});
    auto b = flat("b", {0.1f, 0.9f, 0.1f});
    EXPECT_TRUE(kv::SurfaceMerger::same_kind(*a, *b));
    EXPECT_EQ(kv::SurfaceMerger::kind_material(*a), kv::SurfaceMerger::kind_material(*b));
    b->metallic = 0.5f;
    EXPECT_FALSE(kv::SurfaceMerger::same_kind(*a, *b));

    // A surface whose material already multiplies by vertex colours keeps them, times albedo.
    auto tinted = flat("tinted", {0.5f, 1.f, 1.f});
    tinted->vertex_color_as_albedo = true;
    kv::Surface s = triangle(0.f);
    s.colors.assign(3, glm::vec4(1.f, 0.5f, 1.f, 1.f));
    kv::SurfaceMerger merger;
    merger.add(s, tinted);
    merger.add(triangle(1.f), a);
    auto mesh = merger.build("m");
    ASSERT_EQ(mesh->surface_count(), 1u);
    EXPECT_EQ(mesh->surface(0).colors[0], glm::vec4(0.5f, 0.5f, 1.f, 1.f));
    EXPECT_EQ(mesh->surface(0).colors[3], glm::vec4(0.5f, 0.5f, 0.5f, 1.f));

    auto textured = flat("textured", {1.f, 1.f, 1.f});
    textured->albedo_texture = std::make_shared<kv::Texture>();
    EXPECT_FALSE(kv::SurfaceMerger::can_merge(textured.get()));
    EXPECT_FALSE(kv::SurfaceMerger::can_merge(nullptr));
}

} // namespace
