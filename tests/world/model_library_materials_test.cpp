// Tinting and sharing of the materials a model's meshes bring with them.
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"
#include "tests/support/no_model_files.h"

namespace korvane {
namespace {

std::shared_ptr<kv::StandardMaterial> named(const std::string& name) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    return m;
}

// A model as a file would give it: one mesh whose surfaces carry their own materials.
struct Model {
    std::unique_ptr<kv::Node3D> root = std::make_unique<kv::Node3D>("model");
    kv::MeshInstance3D* part = nullptr;

    explicit Model(std::vector<std::shared_ptr<kv::StandardMaterial>> materials) {
        auto mesh = std::make_shared<kv::Mesh>();
        for (auto& m : materials) {
            kv::Surface s = kv::Mesh::box_surface(glm::vec3(1.f));
            s.material = m;
            mesh->add_surface(std::move(s));
        }
        auto* holder = root->add_new_child<kv::Node3D>("Holder");
        part = holder->add_new_child<kv::MeshInstance3D>("Part", mesh);
    }
};

TEST(ModelLibraryTint, BodySurfacesGetOneTintedCopyPerSourceAndColour) {
    auto body = named("pal_body");
    auto glass = named("pal_glass");
    Model a({body, glass});
    Model b({body, glass});
    const glm::vec4 red(1.f, 0.f, 0.f, 1.f);
    ModelLibrary::tint_body(*a.root, red);
    ModelLibrary::tint_body(*b.root, red);

    auto tinted = a.part->surface_override_material(0);
    ASSERT_NE(tinted, nullptr);
    EXPECT_NE(tinted, body);
    EXPECT_EQ(tinted, b.part->surface_override_material(0));
    EXPECT_EQ(tinted->name, "pal_body_ff0000");
    EXPECT_EQ(static_cast<kv::StandardMaterial*>(tinted.get())->albedo, red);
    EXPECT_EQ(body->albedo, glm::vec4(1.f)); // the source is left as it was
    EXPECT_EQ(a.part->surface_override_material(1), nullptr);

    // Tinting again with another colour replaces the override.
    ModelLibrary::tint_body(*a.root, {0.f, 0.f, 1.f, 1.f});
    EXPECT_EQ(a.part->surface_override_material(0)->name, "pal_body_0000ff");
}

// The stand-ins' parts carry whole-node materials.
class ModelLibraryTintStandIn : public kv_test::NoModelFiles {};

TEST_F(ModelLibraryTintStandIn, NodesWithAWholeNodeMaterialAreNotTinted) {
    auto car = ModelLibrary::instantiate("car_taxi");
    ModelLibrary::tint_body(*car, {0.f, 1.f, 0.f, 1.f});
    auto* body = car->find_child_as<kv::MeshInstance3D>("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->surface_override_material(0), nullptr);
    EXPECT_EQ(body->active_material(0), ModelLibrary::pal("pal_body"));

    Model m({named("pal_body")});
    m.part->material_override = named("mine");
    ModelLibrary::tint_body(*m.root, {0.f, 1.f, 0.f, 1.f});
    EXPECT_EQ(m.part->surface_override_material(0), nullptr);
}

TEST(ModelLibraryShare, PaletteNamedMaterialsBecomeOneSharedMaterialPerName) {
    auto wood_first = named("pal_wood");
    auto wood_second = named("pal_wood");
    auto body = named("pal_body");
    auto own = named("trim");
    Model a({wood_first, body, own});
    Model b({wood_second, body, own});
    ModelLibrary::share_materials(*a.root);
    ModelLibrary::share_materials(*b.root);

    EXPECT_EQ(a.part->active_material(0), wood_first);
    EXPECT_EQ(b.part->active_material(0), wood_first);        // the first met becomes the shared one
    EXPECT_EQ(b.part->surface_override_material(1), nullptr); // pal_body stays tintable
    EXPECT_EQ(b.part->surface_override_material(2), nullptr); // not a palette name
    EXPECT_EQ(b.part->active_material(2), own);
}

} // namespace
} // namespace korvane
