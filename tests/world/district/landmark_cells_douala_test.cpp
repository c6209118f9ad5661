// The landmarks of the default district (assets/districts/douala_b, generated at set-up) as the
// builder streams them in: a market's parasol poles (one to a canopy), its stalls, carts and
// people are cut into cells with a draw distance, the stalls' awnings drawn at any distance
// (and only there: the stalls' cells hold the rest of the model); its canopies stay one node.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/landmark_placer.h"
#include "src/world/district/prop_far_meshes.h"
#include "tests/support/douala_bundle.h"

namespace korvane {
namespace {

TEST(LandmarkCellsDouala, AMarketsPolesAndStallsAreCutIntoCellsWithADrawDistance) {
    REQUIRE_DOUALA_BUNDLE();
    kv::PhysicsWorld physics;
    DistrictBuilder builder(&physics);
    ASSERT_TRUE(builder.build(test::douala_bundle_dir()));
    const std::string id = "lm_marche_mboppi";
    const auto it = std::find_if(builder.data->landmarks.begin(), builder.data->landmarks.end(),
                                 [&](const LandmarkRecord& l) { return l.id == id; });
    ASSERT_NE(it, builder.data->landmarks.end());
    builder.load_around({float(it->x), 0.f, float(it->z)});
    kv::Node* chunk = builder.chunk_node(builder.data->chunk_index_of(it->x, it->z));
    ASSERT_NE(chunk, nullptr);
    kv::Node* holder = chunk->find_child(LandmarkPlacer::HOLDER_NAME);
    kv::Node* market = holder ? holder->find_child(id) : nullptr;
    ASSERT_NE(market, nullptr);

    // The poles, the stalls and the carts and people among them are cut into cells with their
    // draw distances; the stalls' awnings stand at any distance over the same copies; the
    // parasols' canopies stay whole.
    EXPECT_NE(market->find_child_as<kv::MultiMeshInstance3D>("ParasolCanopies"), nullptr);
    struct Cut {
        const char* name;
        float range;
    };
    std::vector<size_t> copies;
    for (const Cut& cut :
         {Cut{"ParasolPoles", DistrictBuilder::LANDMARK_POLE_RANGE_M}, Cut{"Stalls", DistrictBuilder::STALL_RANGE_M},
          Cut{"Handcarts", DistrictBuilder::STALL_RANGE_M}, Cut{"Crowd", DistrictBuilder::STALL_RANGE_M}}) {
        kv::Node* group = market->find_child(cut.name);
        ASSERT_NE(group, nullptr) << cut.name;
        EXPECT_EQ(dynamic_cast<kv::MultiMeshInstance3D*>(group), nullptr) << cut.name;
        ASSERT_GT(group->children().size(), 1u) << cut.name;
        copies.push_back(0);
        for (const auto& c : group->children()) {
            auto* cell = dynamic_cast<kv::MultiMeshInstance3D*>(c.get());
            ASSERT_NE(cell, nullptr) << cut.name;
            EXPECT_EQ(cell->visibility_range_end_m, cut.range) << cut.name;
            copies.back() += cell->multimesh()->instance_count();
        }
    }
    EXPECT_EQ(copies[0],
              market->find_child_as<kv::MultiMeshInstance3D>("ParasolCanopies")->multimesh()->instance_count());
    auto* awnings = market->find_child_as<kv::MultiMeshInstance3D>("StallAwnings");
    ASSERT_NE(awnings, nullptr);
    EXPECT_EQ(awnings->visibility_range_end_m, 0.f);
    EXPECT_EQ(awnings->cast_shadow, kv::ShadowCasting::ON);
    EXPECT_EQ(awnings->multimesh()->instance_count(), copies[1]);
    // The awning is drawn once: by StallAwnings, not again with the stall under it.
    const std::shared_ptr<kv::Mesh> body = LandmarkCompositions::model_mesh("market_stall", "Body");
    ASSERT_NE(body, nullptr);
    for (const auto& c : market->find_child("Stalls")->children())
        EXPECT_EQ(static_cast<kv::MultiMeshInstance3D*>(c.get())->multimesh()->mesh, body) << c->name();

    // Seen across the square, the stalls, carts, parasol poles and canopies take their far
    // meshes.
    struct Far {
        const char* name;
        std::shared_ptr<kv::Mesh> mesh;
    };
    for (const Far& far :
         {Far{"Stalls", PropFarMeshes::of("market_stall")}, Far{"Handcarts", PropFarMeshes::of("street/handcart")},
          Far{"ParasolPoles", PropFarMeshes::of("street/parasol")}}) {
        ASSERT_NE(far.mesh, nullptr) << far.name;
        for (const auto& c : market->find_child(far.name)->children()) {
            const kv::MultiMesh& mm = *static_cast<kv::MultiMeshInstance3D*>(c.get())->multimesh();
            EXPECT_EQ(mm.far_mesh, far.mesh) << far.name;
            EXPECT_EQ(mm.far_from_m, PropFarMeshes::MARKET_FAR_FROM_M) << far.name;
        }
    }
    const kv::MultiMesh& canopies = *market->find_child_as<kv::MultiMeshInstance3D>("ParasolCanopies")->multimesh();
    EXPECT_EQ(canopies.far_mesh, PropFarMeshes::of("street/parasol", "Canopy"));
    EXPECT_EQ(canopies.far_from_m, PropFarMeshes::MARKET_FAR_FROM_M);
}

} // namespace
} // namespace korvane
