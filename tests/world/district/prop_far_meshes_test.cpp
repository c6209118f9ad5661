// PropFarMeshes: each far mesh stands where the model stands and in its colours, so that a copy
// changing mesh at the far distance neither moves, grows nor changes colour; and it is coarser.
// Without model files there is none (each stand-in is drawn as it is at every distance).

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "engine/render/mesh.h"
#include "src/world/district/prop_far_meshes.h"
#include "src/world/model_library.h"
#include "tests/support/no_model_files.h"

namespace korvane {
namespace {

struct FarCase {
    const char* model;
    const char* part; // of the near mesh the copies are drawn with
    bool as_tall = true;
};
// The stall's posts, left out from afar, are what reaches up to its awning (drawn on its own).
const std::vector<FarCase> FAR_CASES = {{"palm", ""},
                                        {"streetlight", "Pole"},
                                        {"street/utility_pole", ""},
                                        {"market_stall", "Body", false},
                                        {"street/handcart", ""},
                                        {"street/parasol", "Pole"},
                                        {"street/parasol", "Canopy"}};

std::set<std::tuple<float, float, float>> colours_of(const kv::Mesh& mesh) {
    std::set<std::tuple<float, float, float>> out;
    for (size_t i = 0; i < mesh.surface_count(); ++i)
        for (const glm::vec4& c : mesh.surface(i).colors)
            out.insert({c.r, c.g, c.b});
    return out;
}

TEST(PropFarMeshes, StandInTheModelsBoundsInItsColoursWithFewerTriangles) {
    for (const FarCase& c : FAR_CASES) {
        SCOPED_TRACE(c.model);
        if (!ModelLibrary::has_model(c.model)) GTEST_SKIP() << "the generated model set is not in assets/models";
        const std::shared_ptr<kv::Mesh> near = ModelLibrary::merged_mesh(c.model, c.part);
        const std::shared_ptr<kv::Mesh> far = PropFarMeshes::of(c.model, c.part);
        ASSERT_NE(far, nullptr);
        ASSERT_EQ(far->surface_count(), near->surface_count());
        EXPECT_EQ(far->surface_material(0), near->surface_material(0)) << "drawn in the same state";
        EXPECT_LT(far->triangle_count(), near->triangle_count());
        // Inside the near bounds (which cull the copies and measure their distance), as tall.
        const kv::Aabb nb = near->aabb(), fb = far->aabb();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(fb.min[axis], nb.min[axis] - 0.01f) << "axis " << axis;
            EXPECT_LE(fb.max[axis], nb.max[axis] + 0.01f) << "axis " << axis;
        }
        if (c.as_tall) {
            EXPECT_GT(fb.size().y, 0.95f * nb.size().y);
        }
        const auto near_colours = colours_of(*near);
        for (const auto& colour : colours_of(*far))
            EXPECT_TRUE(near_colours.count(colour)) << "a colour the model does not have";
    }
    EXPECT_EQ(PropFarMeshes::of("street/kiosk"), nullptr);
    EXPECT_NE(PropFarMeshes::of("street/parasol", "Canopy"), PropFarMeshes::of("street/parasol"));
}

class PropFarMeshesWithoutModels : public kv_test::NoModelFiles {};

TEST_F(PropFarMeshesWithoutModels, GiveNoneForTheStandIns) {
    for (const FarCase& c : FAR_CASES)
        EXPECT_EQ(PropFarMeshes::of(c.model, c.part), nullptr) << c.model;
}

} // namespace
} // namespace korvane
