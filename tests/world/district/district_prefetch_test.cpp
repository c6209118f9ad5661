// DistrictPrefetch: a district built from what was made ahead on workers is the district built
// from scratch; the work goes to one build of its own folder, once.

#include <functional>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/district/district_graph.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/district_prefetch.h"
#include "src/world/static_body.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

struct Built {
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    DistrictBuilder* builder = nullptr;
    bool ok = false;

    explicit Built(const std::string& dir, const QualitySettings& preset = QualitySettings::normal()) {
        builder = tree.root()->add_new_child<DistrictBuilder>(&physics);
        builder->quality = preset;
        ok = builder->build(dir);
    }
    // The vertices of a chunk's child `name` and the meshes under it (the cells of the road
    // detail), surface after surface, and the places of the copies of its multimeshes (props,
    // street life), in tree order.
    std::vector<glm::vec3> positions(const ChunkKey& key, const char* name) const {
        std::vector<glm::vec3> out;
        kv::Node3D* chunk = builder->chunk_node(key);
        std::function<void(const kv::Node*)> gather = [&](const kv::Node* n) {
            if (auto* mesh = dynamic_cast<const kv::MeshInstance3D*>(n); mesh && mesh->mesh())
                for (size_t i = 0; i < mesh->mesh()->surface_count(); ++i)
                    out.insert(out.end(), mesh->mesh()->surface(i).positions.begin(),
                               mesh->mesh()->surface(i).positions.end());
            if (auto* copies = dynamic_cast<const kv::MultiMeshInstance3D*>(n); copies && copies->multimesh())
                for (size_t i = 0; i < copies->multimesh()->instance_count(); ++i)
                    out.push_back(glm::vec3(copies->multimesh()->instance_transform(i)[3]));
            for (const auto& c : n->children())
                gather(c.get());
        };
        if (kv::Node* n = chunk ? chunk->find_child(name) : nullptr) gather(n);
        return out;
    }
    // The centres of the occluder boxes of a chunk's building batches, batch after batch.
    std::vector<glm::vec3> occluders(const ChunkKey& key) const {
        std::vector<glm::vec3> out;
        kv::Node3D* chunk = builder->chunk_node(key);
        kv::Node* holder = chunk ? chunk->find_child("Buildings") : nullptr;
        if (!holder) return out;
        for (const auto& c : holder->children())
            if (auto* batch = dynamic_cast<const kv::MeshInstance3D*>(c.get()); batch && batch->occluders)
                for (const kv::OccluderBox& box : *batch->occluders)
                    out.push_back(box.center);
        return out;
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
    // The banks' walls, made ready on a worker, are in the collision world as a build makes them.
    auto walls = [](const Built& b) -> const StaticBody::Shape* {
        auto* banks = dynamic_cast<StaticBody*>(b.builder->find_child("Banks"));
        return banks ? banks->find_shape("BankWalls") : nullptr;
    };
    ASSERT_TRUE(walls(plain) && walls(early));
    EXPECT_GT(walls(early)->triangles, 0u);
    EXPECT_EQ(walls(early)->triangles, walls(plain)->triangles);
    EXPECT_TRUE(walls(early)->two_sided);
    EXPECT_NE(walls(early)->id, kv::NO_COLLIDER);
    EXPECT_EQ(early.physics.collider_count(), plain.physics.collider_count());
    // Later builds make their own.
    EXPECT_TRUE(early.builder->build(district.dir()));
    EXPECT_EQ(early.builder->graph->node_count(), plain.builder->graph->node_count());
}

TEST(DistrictPrefetchTest, TheChunksAroundTheSpawnGetTheRoadsBuildingsAndPropsABuildFromScratchGivesThem) {
    test::SmallDistrict district;
    // The early roads are the full-detail ones: under the low preset its chunks make their own.
    for (const QualitySettings& preset : {QualitySettings::normal(), QualitySettings::low()}) {
        SCOPED_TRACE(preset.level);
        Built plain(district.dir(), preset);
        DistrictPrefetch prefetch(district.dir());
        Built early(district.dir(), preset);
        ASSERT_TRUE(plain.ok && early.ok);
        const glm::vec3 spawn = plain.builder->spawn_pose().position;
        plain.builder->load_around(spawn);
        early.builder->load_around(spawn);
        ASSERT_GT(plain.builder->chunk_activations, 1);
        EXPECT_EQ(early.builder->chunk_activations, plain.builder->chunk_activations);
        EXPECT_EQ(early.builder->buildings_loaded, plain.builder->buildings_loaded);
        EXPECT_EQ(early.physics.collider_count(), plain.physics.collider_count());
        size_t roads = 0, walls = 0, props = 0;
        for (const ChunkKey& key : plain.builder->streamer->keys()) {
            SCOPED_TRACE(kv::str_format("chunk %d,%d", key.col, key.row));
            EXPECT_EQ(early.builder->chunk_node(key) != nullptr, plain.builder->chunk_node(key) != nullptr);
            for (const char* name : {"Roads", "RoadDetail", "Markings", "Bridge", "Sidewalks", "SidewalkSides",
                                     "Buildings", "Props", "StreetLife"})
                EXPECT_EQ(early.positions(key, name), plain.positions(key, name)) << name;
            EXPECT_EQ(early.occluders(key), plain.occluders(key));
            roads += plain.positions(key, "Roads").size();
            walls += plain.positions(key, "Buildings").size();
            props += plain.positions(key, "Props").size() + plain.positions(key, "StreetLife").size();
        }
        EXPECT_GT(roads, 0u);
        EXPECT_GT(walls, 0u);
        EXPECT_GT(props, 0u);
    }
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
