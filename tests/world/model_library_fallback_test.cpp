// Box-built stand-ins: node names, bounds, palette colours and the shared materials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"
#include "tests/support/no_model_files.h"

namespace korvane {
namespace {

// Pins down what ModelLibrary returns for names that have no model file behind them, and how it
// hands out materials. Two tables drive the broad checks: one row of bounds or parts per model
// name, compared with a freshly built node tree. Smaller tests then look at single positions,
// directions and sizes that the tables do not reach. Sharing is tested by pointer equality, so two
// equal but separate meshes or materials would fail. The palette tests run on a plain TEST,
// without the fixture, because they build no models.
constexpr float EPS = 1e-4f;

// An empty subclass, so these tests run under their own suite name while the base does the set-up.
class ModelLibraryFallback : public kv_test::NoModelFiles {};

// Compares axis by axis within EPS, an absolute tolerance. A mismatch does not stop the caller, so
// one run can report several wrong axes; `what` tells the table rows apart.
void expect_vec3_near(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, EPS) << what;
    EXPECT_NEAR(got.y, want.y, EPS) << what;
    EXPECT_NEAR(got.z, want.z, EPS) << what;
}

// Holds the lowest corner and the extent, not two corners. The streetlight has min z -0.65 and
// size z 0.74, so its far side is at z 0.09: the box is not centred on the origin.
struct BoundsCase {
    const char* name;
    glm::vec3 min;
    glm::vec3 size;
};

// Without model files every name gets its stand-in; these are the bounds it must have.
const BoundsCase BOUNDS[] = {
    {"car_player", {-0.92f, 0.f, -2.24f}, {1.84f, 1.53f, 4.48f}},
    {"car_traffic_a", {-0.87f, 0.f, -2.04f}, {1.74f, 1.44f, 4.08f}},
    {"car_traffic_b", {-0.92f, 0.f, -2.34f}, {1.84f, 1.44f, 4.68f}},
    {"car_traffic_c", {-0.97f, 0.f, -2.49f}, {1.94f, 1.44f, 4.98f}},
    {"car_taxi", {-0.85f, 0.f, -1.925f}, {1.70f, 1.44f, 3.85f}},
    {"car_traffic_loaded", {-0.965f, 0.f, -2.35f}, {1.93f, 1.44f, 4.70f}},
    {"truck_flatbed", {-1.2f, 0.f, -3.315f}, {2.40f, 1.44f, 6.63f}},
    {"moto_taxi", {-0.2f, 0.f, -1.02f}, {0.4f, 1.65f, 2.04f}},
    {"moto_taxi_duo", {-0.2f, 0.f, -1.02f}, {0.4f, 1.65f, 2.04f}},
    {"moto_taxi_load", {-0.2f, 0.f, -1.02f}, {0.4f, 1.65f, 2.04f}},
    {"building_a", {-9.f, 0.f, -9.f}, {18.f, 14.f, 18.f}},
    {"building_b", {-9.f, 0.f, -8.f}, {18.f, 10.f, 16.f}},
    {"building_c", {-8.f, 0.f, -8.f}, {16.f, 7.f, 16.f}},
    {"house_tin_a", {-7.f, 0.f, -6.f}, {14.f, 5.f, 12.f}},
    {"house_tin_b", {-6.f, 0.f, -6.f}, {12.f, 4.5f, 12.f}},
    {"market_stall", {-2.2f, 0.f, -2.0f}, {4.4f, 2.76f, 3.6f}},
    {"palm", {-1.56f, 0.f, -1.56f}, {3.12f, 6.2f, 3.12f}},
    {"streetlight", {-0.15f, 0.f, -0.65f}, {0.3f, 7.0f, 0.74f}},
    {"billboard", {-3.15f, 0.f, -0.17f}, {6.3f, 5.1f, 0.32f}},
    {"monument_roundabout", {-6.5f, 0.f, -6.5f}, {13.f, 9.f, 13.f}},
    {"barrier", {-1.5f, 0.f, -0.25f}, {3.f, 1.f, 0.5f}},
    {"street/kiosk", {-1.f, 0.f, -1.f}, {2.f, 2.f, 2.f}},
};

TEST_F(ModelLibraryFallback, EveryModelHasTheBoundsOfItsStandIn) {
    for (const BoundsCase& c : BOUNDS) {
        kv::Aabb box = ModelLibrary::local_aabb(c.name);
        // Stops the whole test, not just this row, since the corners of an invalid box would mean
        // nothing.
        ASSERT_TRUE(box.valid) << c.name;
        expect_vec3_near(box.min, c.min, std::string(c.name) + " min");
        expect_vec3_near(box.size(), c.size, std::string(c.name) + " size");
        // The cached answer is the same box.
        expect_vec3_near(ModelLibrary::local_aabb(c.name).max, box.max, c.name);
    }
}

struct PartsCase {
    const char* model;
    std::vector<std::pair<const char*, const char*>> parts; // node name, palette key ("" for a wheel pivot)
};

// A row must be complete, as the child count is compared too: car_player has 11 parts,
// car_traffic_b 10 because it lacks the RoofSign. The last two names share the plain single Body
// in pal_concrete.
const PartsCase PARTS[] = {
    {"car_player",
     {{"Body", "pal_body"},
      {"Cabin", "pal_glass"},
      {"Wheel_FL", ""},
      {"Wheel_FR", ""},
      {"Wheel_RL", ""},
      {"Wheel_RR", ""},
      {"Headlight_L", "pal_lamp"},
      {"Headlight_R", "pal_lamp"},
      {"Taillight_L", "pal_awning_a"},
      {"Taillight_R", "pal_awning_a"},
      {"RoofSign", "pal_lamp"}}},
    {"car_traffic_b",
     {{"Body", "pal_body"},
      {"Cabin", "pal_glass"},
      {"Wheel_FL", ""},
      {"Wheel_FR", ""},
      {"Wheel_RL", ""},
      {"Wheel_RR", ""},
      {"Headlight_L", "pal_lamp"},
      {"Headlight_R", "pal_lamp"},
      {"Taillight_L", "pal_awning_a"},
      {"Taillight_R", "pal_awning_a"}}},
    {"moto_taxi_duo", {{"Body", "pal_body"}, {"Wheel_F", ""}, {"Wheel_R", ""}, {"Rider", "pal_cloth"}}},
    {"palm", {{"Trunk", "pal_wood"}, {"Fronds", "pal_leaf"}}},
    {"streetlight", {{"Pole", "pal_dark"}, {"Lamp", "pal_lamp"}}},
    {"billboard", {{"Frame", "pal_cloth"}, {"LegL", "pal_dark"}, {"LegR", "pal_dark"}, {"Face", "pal_concrete"}}},
    {"market_stall", {{"Body", "pal_wood"}, {"Awning", "pal_awning_a"}}},
    {"monument_roundabout", {{"Body", "pal_concrete"}, {"Spire", "pal_wall_b"}}},
    {"building_a", {{"Body", "pal_wall_a"}}},
    {"building_b", {{"Body", "pal_wall_b"}}},
    {"building_c", {{"Body", "pal_wall_c"}}},
    {"house_tin_a", {{"Body", "pal_wall_c"}}},
    {"house_tin_b", {{"Body", "pal_wall_a"}}},
    {"barrier", {{"Body", "pal_awning_b"}}},
    {"street/kiosk", {{"Body", "pal_concrete"}}},
    {"landmarks/quay_crane", {{"Body", "pal_concrete"}}},
};

TEST_F(ModelLibraryFallback, StandInsCarryTheLookedUpNodeNamesInPaletteColours) {
    for (const PartsCase& c : PARTS) {
        std::unique_ptr<kv::Node3D> root = ModelLibrary::instantiate(c.model);
        ASSERT_TRUE(root) << c.model;
        EXPECT_TRUE(ModelLibrary::is_fallback(root.get())) << c.model;
        // Must be fatal: with fewer children than the row lists, child(i) below would run past the
        // end.
        ASSERT_EQ(root->child_count(), c.parts.size()) << c.model;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            auto [name, key] = c.parts[i];
            kv::Node* part = root->child(i);
            EXPECT_EQ(part->name(), name) << c.model;
            auto* mesh_node = dynamic_cast<kv::MeshInstance3D*>(part);
            // Looks at the first character, so an empty key selects the wheel branch; comparing
            // the pointer with "" would not test the text.
            if (*key == '\0') {
                // A wheel: a pivot holding one tyre in pal_dark.
                ASSERT_EQ(mesh_node, nullptr) << c.model << " " << name;
                auto* tire = part->find_child_as<kv::MeshInstance3D>("Tire");
                ASSERT_NE(tire, nullptr) << c.model << " " << name;
                EXPECT_EQ(tire->material_override, ModelLibrary::pal("pal_dark"));
            } else {
                ASSERT_NE(mesh_node, nullptr) << c.model << " " << name;
                // Compares the material objects, not their colours: a private copy of the right
                // colour would fail.
                EXPECT_EQ(mesh_node->material_override, ModelLibrary::pal(key)) << c.model << " " << name;
            }
        }
    }
}

TEST_F(ModelLibraryFallback, NameWithoutStandInIsATwoMetreBoxStandingOnTheGround) {
    std::unique_ptr<kv::Node3D> root = ModelLibrary::instantiate("street/kiosk");
    EXPECT_EQ(root->name(), "street_kiosk"); // node names cannot hold '/'
    // has_model speaks only of a usable file, so it is false even though instantiate has just
    // returned a node.
    EXPECT_FALSE(ModelLibrary::has_model("street/kiosk"));
    expect_vec3_near(ModelLibrary::nominal_size("street/kiosk"), glm::vec3(2.f), "nominal");
    expect_vec3_near(ModelLibrary::nominal_size("car_taxi"), {1.66f, 1.5f, 3.77f}, "nominal");
    auto* body = root->find_child_as<kv::MeshInstance3D>("Body");
    ASSERT_NE(body, nullptr);
    // The centre is at half the 2 m height, which puts the underside at y = 0.
    expect_vec3_near(body->position(), {0.f, 1.f, 0.f}, "body centre");
}

TEST_F(ModelLibraryFallback, WheelTyreLiesAlongXAndStreetLampHeadSitsAheadOfThePole) {
    std::unique_ptr<kv::Node3D> car = ModelLibrary::instantiate("car_traffic_a");
    kv::Node* wheel = car->find_child("Wheel_RR");
    ASSERT_NE(wheel, nullptr);
    // The centre height equals the tyre's radius, 0.68 / 2 = 0.34, so the tyre touches the ground.
    // Across, 0.75 + 0.24 / 2 = 0.87 is also the car's half width in BOUNDS.
    expect_vec3_near(static_cast<kv::Node3D*>(wheel)->position(), {0.75f, 0.34f, 1.15f}, "wheel centre");
    expect_vec3_near(ModelLibrary::aabb_of(*wheel).size(), {0.24f, 0.68f, 0.68f}, "tyre");

    std::unique_ptr<kv::Node3D> lamp = ModelLibrary::instantiate("streetlight");
    auto* head = lamp->find_child_as<kv::MeshInstance3D>("Lamp");
    ASSERT_NE(head, nullptr);
    // Ahead means towards negative z, the side on which the streetlight's bounds reach furthest,
    // to -0.65.
    expect_vec3_near(head->position(), {0.f, 6.9f, -0.4f}, "lamp head");

    std::unique_ptr<kv::Node3D> board = ModelLibrary::instantiate("billboard");
    auto* face = board->find_child_as<kv::MeshInstance3D>("Face");
    ASSERT_NE(face, nullptr);
    // The 3x3 part turns the normal with the node but drops its translation, which must not affect
    // a direction.
    glm::vec3 normal = glm::mat3(face->transform()) * face->mesh()->surface(0).normals[0];
    expect_vec3_near(normal, {0.f, 0.f, -1.f}, "face normal");
}

// The raw Body pointers belong to the trees in a, b and c, which therefore have to outlive the
// comparisons.
TEST_F(ModelLibraryFallback, InstancesShareOneMeshPerPrimitiveAndOneMaterialPerColour) {
    auto a = ModelLibrary::instantiate("building_c");
    auto b = ModelLibrary::instantiate("house_tin_a");
    auto* body_a = a->find_child_as<kv::MeshInstance3D>("Body");
    auto* body_b = b->find_child_as<kv::MeshInstance3D>("Body");
    EXPECT_EQ(body_a->material_override, body_b->material_override); // both pal_wall_c
    auto c = ModelLibrary::instantiate("building_c");
    EXPECT_EQ(c->find_child_as<kv::MeshInstance3D>("Body")->mesh(), body_a->mesh());
    // Only the mesh is shared; each call still builds its own nodes, so moving one instance leaves
    // the other alone.
    EXPECT_NE(c.get(), a.get());
}

TEST(ModelLibraryPalette, PaletteMaterialsHaveTheirColoursAndSettings) {
    ASSERT_EQ(ModelLibrary::PAL.size(), 16u);
    for (const PaletteColor& p : ModelLibrary::PAL) {
        auto m = ModelLibrary::pal(p.key);
        // A second request must return the same object, not an equal one.
        EXPECT_EQ(m, ModelLibrary::pal(p.key)) << p.key;
        EXPECT_EQ(m->name, p.key);
        glm::vec4 want = kv::StandardMaterial::from_hex(p.hex);
        EXPECT_NEAR(m->albedo.r, want.r, EPS) << p.key;
        EXPECT_NEAR(m->albedo.g, want.g, EPS) << p.key;
        EXPECT_NEAR(m->albedo.b, want.b, EPS) << p.key;
        // pal_lamp is the one palette entry that emits light.
        EXPECT_EQ(m->emission_enabled, std::string(p.key) == "pal_lamp") << p.key;
    }
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_lamp")->emission_energy, 1.5f);
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_glass")->roughness, 0.2f);
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_chrome")->metallic, 0.6f);
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_chrome")->roughness, 0.35f);
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_dark")->roughness, 0.85f);
    EXPECT_FLOAT_EQ(ModelLibrary::pal("pal_dark")->metallic, 0.f);
    // Unknown key: magenta.
    auto odd = ModelLibrary::pal("pal_nope");
    // An unknown key still yields a material, in a colour that stands out on screen.
    EXPECT_EQ(odd->albedo, glm::vec4(1.f, 0.f, 1.f, 1.f));
}

// The key alone identifies a material. The second call asks for emissive blue but gets the red,
// non-emissive one back, its arguments ignored. The keys here must therefore not have been
// requested earlier with other values.
TEST(ModelLibraryPalette, FirstMaterialCallForAKeyFixesItsColour) {
    auto first = ModelLibrary::material("fallback_body_test", {1.f, 0.f, 0.f, 1.f});
    auto second = ModelLibrary::material("fallback_body_test", {0.f, 0.f, 1.f, 1.f}, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->albedo, glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_FALSE(second->emission_enabled);
    EXPECT_EQ(second->name, "fallback_body_test");

    // A fresh key is needed to see the emission flag take effect, as it counts only when the
    // material is created.
    auto glow = ModelLibrary::material("test_glow", {1.f, 1.f, 1.f, 1.f}, true);
    EXPECT_TRUE(glow->emission_enabled);
    EXPECT_FLOAT_EQ(glow->emission_energy, 1.5f);
    // Channels are scaled to 255 and rounded: 0.5 gives 127.5, then 128, which is 80 in hex. Alpha
    // 0.2 is left out, so tints differing only in alpha give the same text.
    EXPECT_EQ(ModelLibrary::hex6({1.f, 0.5f, 0.f, 0.2f}), "ff8000");
}

} // namespace
} // namespace korvane
