#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "src/world/lamp_glow.h"

namespace korvane {
namespace {

kv::StandardMaterial& material_of(kv::Node& glow, const char* child) {
    auto* node = dynamic_cast<kv::MultiMeshInstance3D*>(glow.find_child(child));
    return *std::dynamic_pointer_cast<kv::StandardMaterial>(node->material_override);
}

TEST(LampGlow, IsHiddenAtOrBelowOnePercentAndShownAbove) {
    LampGlow glow;
    glow.build({{0, 7, 0}});
    const struct {
        double level, stored;
        bool visible;
    } cases[] = {{0.0, 0.0, false}, {0.01, 0.01, false}, {0.011, 0.011, true}, {0.5, 0.5, true},
                 {1.5, 1.0, true},  {-1.0, 0.0, false},  {1.0, 1.0, true}};
    for (const auto& c : cases) {
        glow.set_level(c.level);
        EXPECT_DOUBLE_EQ(glow.level(), c.stored) << c.level;
        EXPECT_EQ(glow.visible(), c.visible) << c.level;
    }
    // At full level the halo is brighter than white, so the glow pass catches it; the pool
    // on the ground stays within white. Both are warm (more red than blue).
    const glm::vec4 halo = material_of(glow, "Halos").albedo;
    const glm::vec4 pool = material_of(glow, "Pools").albedo;
    EXPECT_GT(halo.r, 1.f);
    EXPECT_LE(std::max({pool.r, pool.g, pool.b}), 1.f);
    EXPECT_GT(halo.r, halo.b);
    EXPECT_GT(pool.r, pool.b);
    // Both brighten in proportion to the level; their opacity does not change.
    glow.set_level(0.25);
    for (const char* part : {"Pools", "Halos"}) {
        const glm::vec4 full = std::string(part) == "Pools" ? pool : halo;
        const glm::vec4 quarter = material_of(glow, part).albedo;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(quarter[k], full[k] * 0.25f, 1e-6) << part << k;
        EXPECT_EQ(quarter.a, 1.f) << part;
    }
}

TEST(LampGlow, PutsAPoolOnTheGroundAndAHaloAtEachHead) {
    LampGlow glow;
    EXPECT_EQ(glow.instance_count(), 0u);
    glow.set_level(0.6); // before any build: only stored
    glow.build({{10, 6.9f, -4}, {-3, 7.2f, 8}});
    ASSERT_EQ(glow.child_count(), 2u);
    EXPECT_EQ(glow.child(0)->name(), "Pools");
    EXPECT_EQ(glow.child(1)->name(), "Halos");
    EXPECT_EQ(glow.instance_count(), 2u);
    EXPECT_TRUE(glow.visible());
    LampGlow full; // the level given before the build is the one the build shows
    full.build({{0, 7, 0}});
    full.set_level(1.0);
    EXPECT_NEAR(material_of(glow, "Pools").albedo.r, material_of(full, "Pools").albedo.r * 0.6f, 1e-6);

    auto* pools = dynamic_cast<kv::MultiMeshInstance3D*>(glow.find_child("Pools"));
    auto* halos = dynamic_cast<kv::MultiMeshInstance3D*>(glow.find_child("Halos"));
    EXPECT_EQ(glm::vec3(pools->multimesh()->instance_transform(0)[3]), glm::vec3(10, LampGlow::POOL_Y, -4));
    EXPECT_EQ(glm::vec3(halos->multimesh()->instance_transform(0)[3]), glm::vec3(10, 6.9f, -4));
    EXPECT_EQ(glm::vec3(pools->multimesh()->instance_transform(1)[3]), glm::vec3(-3, LampGlow::POOL_Y, 8));
    // The pool lies flat, a square wider than the halo that faces the camera.
    const kv::Aabb pool_box = pools->multimesh()->mesh->aabb();
    EXPECT_NEAR(pool_box.size().x, pool_box.size().z, 1e-4);
    EXPECT_NEAR(pool_box.size().y, 0.f, 1e-4);
    EXPECT_GT(pool_box.size().x, halos->multimesh()->mesh->aabb().size().x);
    auto& halo = material_of(glow, "Halos");
    EXPECT_EQ(halo.billboard, kv::BillboardMode::ENABLED);
    EXPECT_EQ(halo.blend, kv::BlendMode::ADDITIVE);
    EXPECT_TRUE(halo.unshaded);
    EXPECT_FALSE(halo.fog);
    EXPECT_EQ(material_of(glow, "Pools").billboard, kv::BillboardMode::DISABLED);
    EXPECT_EQ(pools->cast_shadow, kv::ShadowCasting::OFF);

    // A second build replaces everything and keeps the level; an empty one leaves nothing.
    const glm::vec4 halo_before = material_of(glow, "Halos").albedo;
    glow.build({{1, 2, 3}});
    EXPECT_EQ(glow.child_count(), 2u);
    EXPECT_EQ(glow.instance_count(), 1u);
    EXPECT_DOUBLE_EQ(glow.level(), 0.6);
    EXPECT_EQ(material_of(glow, "Halos").albedo, halo_before);
    glow.build({});
    EXPECT_EQ(glow.child_count(), 0u);
    EXPECT_EQ(glow.instance_count(), 0u);
}

TEST(LampGlow, JoinsItsGroupHiddenUntilTheDayCycleSetsALevel) {
    kv::SceneTree tree;
    auto* glow = tree.root()->add_new_child<LampGlow>();
    EXPECT_EQ(tree.nodes_in_group(LampGlow::GROUP).size(), 1u);
    EXPECT_FALSE(glow->visible());
}

TEST(LampGlow, TexturesFadeFromAWhiteCentreToBlackEdges) {
    for (const kv::Image& img : {LampGlow::pool_image(), LampGlow::halo_image()}) {
        ASSERT_EQ(img.width(), 128);
        EXPECT_GT(img.pixel(64, 64).r, 240);
        EXPECT_LE(img.pixel(0, 64).r, 2);
        EXPECT_EQ(img.pixel(0, 0).r, 0);
        EXPECT_EQ(img.pixel(64, 64).a, 255);
        EXPECT_EQ(img.pixel(0, 0).a, 255);
    }
    // The halo's core is tighter than the pool's.
    EXPECT_LT(LampGlow::halo_image().pixel(64 + 20, 64).r, LampGlow::pool_image().pixel(64 + 20, 64).r);
}

} // namespace
} // namespace korvane
