// DistrictPrefetch: a district built from what was made ahead on workers is the district built
// from scratch; the work goes to one build of its own folder, once.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/district/district_graph.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/district_prefetch.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

struct Built {
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    DistrictBuilder* builder = nullptr;
    bool ok = false;

    explicit Built(const std::string& dir) {
        builder = tree.root()->add_new_child<DistrictBuilder>(&physics);
        ok = builder->build(dir);
    }
    size_t ground_vertices() const {
        auto* ground = dynamic_cast<kv::MeshInstance3D*>(builder->find_child("GroundMesh"));
        if (!ground || !ground->mesh()) return 0;
        size_t n = 0;
        for (size_t i = 0; i < ground->mesh()->surface_count(); ++i)
            n += ground->mesh()->surface(i).positions.size();
        return n;
    }
};

TEST(DistrictPrefetchTest, ABuildOfItsFolderTakesTheWorkOnceAndMatchesABuildFromScratch) {
    test::SmallDistrict district;
    const Built plain(district.dir());
    ASSERT_TRUE(plain.ok);

    DistrictPrefetch prefetch(district.dir());
    EXPECT_FALSE(DistrictPrefetch::take(district.dir() + "/other")); // another folder: nothing
    const Built early(district.dir());
    ASSERT_TRUE(early.ok);
    EXPECT_FALSE(DistrictPrefetch::take(district.dir())); // handed out once, to that build

    ASSERT_NE(early.builder->graph, nullptr);
    EXPECT_EQ(early.builder->graph->district, early.builder->data); // the graph of the data it holds
    EXPECT_EQ(early.builder->graph->node_count(), plain.builder->graph->node_count());
    EXPECT_EQ(early.builder->data->edge_count(), plain.builder->data->edge_count());
    EXPECT_EQ(early.ground_vertices(), plain.ground_vertices());
    EXPECT_GT(early.ground_vertices(), 0u);
    for (const char* name : {"Water", "BankFaces", "Banks", "BoundaryWalls", "Chunks"})
        EXPECT_EQ(early.builder->find_child(name) != nullptr, plain.builder->find_child(name) != nullptr) << name;
    // Later builds make their own.
    EXPECT_TRUE(early.builder->build(district.dir()));
    EXPECT_EQ(early.builder->graph->node_count(), plain.builder->graph->node_count());
}

TEST(DistrictPrefetchTest, AMissingBundleFailsTheBuildWithTheLoadersReasonLoggedOnce) {
    test::SmallDistrict district;
    const std::string missing = district.dir() + "/nothing_here";
    kv::LogCapture log;
    {
        DistrictPrefetch prefetch(missing);
        const Built b(missing);
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.builder->load_error, "manifest.json is missing");
        EXPECT_EQ(b.builder->data, nullptr);
        EXPECT_EQ(b.builder->child_count(), 0u);
    }
    EXPECT_EQ(log.count(kv::LogLevel::ERROR), 1);
    EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, "manifest.json is missing"));
    // Gone with its owner: a build finds nothing to take.
    EXPECT_FALSE(DistrictPrefetch::take(missing));
}

} // namespace
} // namespace korvane
