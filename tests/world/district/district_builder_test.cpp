// DistrictBuilder on a small 3 x 3 chunk district: the static parts, poses, streaming and
// its jobs, putting the car down on solid ground, far jumps and a preset change.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/scene/scene_tree.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/street_props_stage.h"
#include "src/world/static_body.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

using State = ChunkStreamer::State;
using test::SmallDistrict;

struct Built {
    SmallDistrict district;
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    DistrictBuilder* builder = nullptr;
    std::vector<bool> light_flags;

    explicit Built(const QualitySettings& q = QualitySettings::normal()) {
        builder = tree.root()->add_new_child<DistrictBuilder>(&physics);
        builder->set_stages(test::test_stages(&light_flags));
        builder->apply_quality(&q);
        EXPECT_TRUE(builder->build(district.dir()));
    }
    StaticBody* collision(ChunkKey k) const {
        kv::Node3D* n = builder->chunk_node(k);
        return n ? dynamic_cast<StaticBody*>(n->find_child("Collision")) : nullptr;
    }
    size_t building_pieces(ChunkKey k) const {
        StaticBody* body = collision(k);
        if (!body) return 0;
        return size_t(std::count_if(body->shapes().begin(), body->shapes().end(),
                                    [](const StaticBody::Shape& s) { return s.name.rfind("Buildings_", 0) == 0; }));
    }
    size_t batches(ChunkKey k) const {
        kv::Node3D* n = builder->chunk_node(k);
        kv::Node* b = n ? n->find_child("Buildings") : nullptr;
        return b ? b->child_count() : 0;
    }
    // Streams at pos, one change and one job step at a time, until nothing is left to do.
    std::vector<ChunkStreamer::Change> drive_frames(const glm::vec3& pos, int max_frames = 500) {
        std::vector<ChunkStreamer::Change> changes;
        for (int i = 0; i < max_frames; ++i) {
            std::vector<ChunkStreamer::Change> c = builder->streamer->update(pos);
            const int n = builder->update_streaming(pos);
            changes.insert(changes.end(), c.begin(), c.end());
            const int steps = builder->run_chunk_jobs(0.0); // exactly one step when work is queued
            if (n == 0 && steps == 0) break;
        }
        return changes;
    }
};

TEST(DistrictBuilderTest, BuildMakesTheStaticPartsAndStreamsNothingYet) {
    Built b;
    DistrictBuilder& d = *b.builder;
    for (const char* name :
         {"GroundMesh", "Ground", "Water", "BankFaces", "Banks", "BoundaryWalls", "BillboardViewports", "Chunks"})
        EXPECT_NE(d.find_child(name), nullptr) << name;
    EXPECT_EQ(d.active_chunk_count(), 0);
    EXPECT_EQ(d.chunk_state({1, 1}), State::UNLOADED);
    EXPECT_EQ(d.billboard_materials().size(), 3u);
    EXPECT_TRUE(d.is_in_group(DistrictBuilder::GROUP_FACADE_LIGHT));
    // The walls' inner faces lie on the outline: nothing leaves the district.
    auto* walls = dynamic_cast<StaticBody*>(d.find_child("BoundaryWalls"));
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->shapes().size(), 4u);
    // (Above the 1.5 m bank walls, below the 3 m boundary walls.)
    std::optional<kv::RayHit> hit = b.physics.intersect_ray({600.f, 2.5f, 100.f}, {600.f, 2.5f, -50.f}, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.z, 0.f, 1e-3f);
    // The ground's box has its top at 0 and reaches 200 m past the outline.
    hit = b.physics.intersect_ray({-150.f, 10.f, -150.f}, {-150.f, -10.f, -150.f}, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.y, 0.f, 1e-4f);
    // The river's bank walls have gaps where the bridges cross.
    auto* banks = dynamic_cast<StaticBody*>(d.find_child("Banks"));
    ASSERT_NE(banks, nullptr);
    EXPECT_NE(banks->find_shape("BankWalls"), nullptr);
    EXPECT_FALSE(b.physics.intersect_ray({100.f, 0.5f, 140.f}, {100.f, 0.5f, 160.f}, 1)); // a bridge's gap
    EXPECT_TRUE(b.physics.intersect_ray({200.f, 0.5f, 140.f}, {200.f, 0.5f, 160.f}, 1));  // the bank
}

TEST(DistrictBuilderTest, AFailedBuildLeavesTheBuilderEmptyWithTheLoadersReason) {
    Built b;
    kv::LogCapture log;
    EXPECT_FALSE(b.builder->build(b.district.dir() + "/nothing_here"));
    EXPECT_EQ(b.builder->load_error, "manifest.json is missing");
    EXPECT_EQ(b.builder->streamer, nullptr);
    EXPECT_EQ(b.builder->data, nullptr);
    EXPECT_EQ(b.builder->child_count(), 0u);
    EXPECT_EQ(b.builder->load_around({100.f, 0.f, 100.f}), 0);
    b.builder->force_solid_at({100.f, 0.f, 100.f}); // nothing to do, nothing breaks
    EXPECT_EQ(b.builder->spawn_pose(), DistrictBuilder::Pose{});
    EXPECT_EQ(b.builder->build_count, 2);
}

TEST(DistrictBuilderTest, ABundleWithoutChunksBuildsItsGroundAndStreamsNothing) {
    test::BundleWriter w; // two nodes, one edge, no chunk
    w.manifest["outline_local"] = kv::Json::array({{0, 0}, {200, 0}, {200, 200}, {0, 200}});
    // Water over the whole outline leaves no ground: the whole outline is drawn instead.
    w.manifest["water"] = kv::Json::array(
        {{{"ring", kv::Json::array({{-10, -10}, {210, -10}, {210, 210}, {-10, 210}})}, {"holes", kv::Json::array()}}});
    w.write();
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    auto* d = tree.root()->add_new_child<DistrictBuilder>(&physics);
    kv::LogCapture log;
    ASSERT_TRUE(d->build(w.dir()));
    EXPECT_TRUE(
        log.contains(kv::LogLevel::WARNING,
                     "DistrictBuilder: the ground minus the water could not be built, drawing the whole outline"));
    EXPECT_NE(d->find_child("GroundMesh"), nullptr);
    EXPECT_NE(d->find_child("Water"), nullptr);
    EXPECT_EQ(d->find_child("BillboardViewports"), nullptr);
    EXPECT_EQ(d->load_around({100.f, 0.f, 100.f}), 0);
    EXPECT_EQ(d->update_streaming({100.f, 0.f, 100.f}), 0);
    EXPECT_EQ(d->active_chunk_count(), 0);
}

TEST(DistrictBuilderTest, TheGroundOfAWideDistrictHoldsACarDrivingFarFromItsMiddle) {
    // A district as wide as a city (10 km by 8 km): the car's box, driven round in circles at
    // 15 m/s kilometres from the middle, never sinks into the ground.
    test::BundleWriter w;
    w.manifest["outline_local"] = kv::Json::array({{-5000, -3900}, {5000, -3900}, {5000, 3900}, {-5000, 3900}});
    w.write();
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    auto* d = tree.root()->add_new_child<DistrictBuilder>(&physics);
    ASSERT_TRUE(d->build(w.dir()));
    for (const glm::vec3 start :
         {glm::vec3(-600.f, 0.05f, 650.f), glm::vec3(-3540.f, 0.05f, -3120.f), glm::vec3(4900.f, 0.05f, 3800.f)}) {
        SCOPED_TRACE(start.x);
        kv::KinematicBody car(physics, {0.9f, 0.72f, 2.2f}, {0.f, 0.74f, 0.f}, 2, 1);
        car.floor_snap_length_m = 0.5f;
        car.floor_max_angle_rad = glm::radians(50.f);
        car.max_slides = 5;
        car.set_position(start);
        float vertical = 0.f, lowest = start.y;
        for (int i = 0; i < 600; ++i) {
            vertical = car.is_on_floor() ? -0.5f : vertical - 20.f / 60.f;
            const float a = float(i) * 0.01f;
            vertical = car.move_and_slide({15.f * std::cos(a), vertical, 15.f * std::sin(a)}, 1.f / 60.f).y;
            lowest = std::min(lowest, car.position().y);
        }
        EXPECT_GT(lowest, -0.02f); // the box keeps its 1 cm margin above the ground
    }
}

TEST(DistrictBuilderTest, PosesStandOnTheRightHandLane) {
    Built b;
    const DistrictBuilder& d = *b.builder;
    // The spawn's road stores width 0: the default lane of 2.5 m, not a quarter of its
    // class default (12 m would give 3 m).
    const DistrictBuilder::Pose spawn = d.spawn_pose();
    EXPECT_NEAR(spawn.position.x, 100.f, 1e-4f);
    EXPECT_NEAR(spawn.position.y, DistrictBuilder::SPAWN_Y, 1e-6f);
    EXPECT_NEAR(spawn.position.z, 102.5f, 1e-4f);
    // A node without neighbours faces -z, 2.5 m to the right (+x).
    const DistrictBuilder::Pose lonely = d.node_pose(SmallDistrict::LONELY_NODE);
    EXPECT_NEAR(lonely.yaw, 0.0, 1e-9);
    EXPECT_NEAR(lonely.position.x, 52.5f, 1e-4f);
    // A place is found by its landmark id as well as its own.
    EXPECT_EQ(d.place_access_node("lm_marche"), SmallDistrict::grid_node(2, 2));
    EXPECT_EQ(d.place_access_node("p_marche"), SmallDistrict::grid_node(2, 2));
    EXPECT_EQ(d.place_access_node("nowhere"), -1);
    EXPECT_EQ(d.place_pose("nowhere"), DistrictBuilder::Pose{});
    // On the roundabout's 7 m ring road (width byte 14) the lane is 1.75 m from the centre line.
    const DistrictBuilder::Pose at = d.node_pose(SmallDistrict::ROUNDABOUT_FIRST);
    const glm::vec3 node = b.district.w.nodes[SmallDistrict::ROUNDABOUT_FIRST];
    EXPECT_NEAR(glm::distance(glm::vec2(at.position.x, at.position.z), glm::vec2(node.x, node.z)), 1.75f, 1e-3f);
}

TEST(DistrictBuilderTest, LoadAroundLeavesTheNeighbourhoodBuiltAndSolidWithNoJobLeft) {
    Built b;
    DistrictBuilder& d = *b.builder;
    const glm::vec3 spawn = d.spawn_pose().position;
    EXPECT_GT(d.load_around(spawn), 0);
    EXPECT_EQ(d.pending_job_count(), 0);
    EXPECT_EQ(d.chunk_state({0, 0}), State::SOLID);
    EXPECT_EQ(d.chunk_state({1, 0}), State::VISUAL); // 300 m away
    EXPECT_EQ(d.chunk_state({0, 1}), State::VISUAL); // 297.5 m
    EXPECT_EQ(d.chunk_state({1, 1}), State::VISUAL); // 423 m
    EXPECT_EQ(d.chunk_state({2, 2}), State::UNLOADED);
    EXPECT_EQ(d.active_chunk_count(), 4);
    // Chunk (0, 0): two batches, each with its collision piece, and its bridge deck.
    EXPECT_EQ(b.batches({0, 0}), 2u);
    EXPECT_EQ(b.building_pieces({0, 0}), 2u);
    ASSERT_NE(b.collision({0, 0}), nullptr);
    EXPECT_NE(b.collision({0, 0})->find_shape("Bridge"), nullptr);
    EXPECT_EQ(b.collision({1, 1}), nullptr);
    EXPECT_EQ(b.batches({1, 1}), 3u);
    EXPECT_EQ(d.buildings_loaded, 70 + 10 + 10 + 150);
    EXPECT_EQ(d.stats().at("buildings"), double(d.buildings_loaded));
    EXPECT_EQ(d.chunk_activations, 4);
    // Settled: a streaming step changes nothing.
    EXPECT_TRUE(d.streamer->update(spawn).empty());
}

TEST(DistrictBuilderTest, EnteringTheSolidRadiusRunsTheCollisionOfBuiltBatchesBeforeTheNextBatch) {
    Built b;
    DistrictBuilder& d = *b.builder;
    // Visual at 300 m from chunk (1, 1) (x 400..800): its three batches are queued.
    const glm::vec3 far(100.f, 0.f, 600.f);
    ASSERT_EQ(d.update_streaming(far), 1); // (0, 1) first, under the point
    while (d.chunk_state({1, 1}) == State::UNLOADED)
        d.update_streaming(far);
    ASSERT_EQ(d.chunk_state({1, 1}), State::VISUAL);
    // Run jobs until chunk (1, 1) has two batches.
    while (b.batches({1, 1}) < 2)
        ASSERT_EQ(d.run_chunk_jobs(0.0), 1);
    // The car comes within 250 m: collision body at once, then the two pieces, then batch 3.
    const glm::vec3 near(200.f, 0.f, 600.f);
    while (d.chunk_state({1, 1}) != State::SOLID)
        ASSERT_GT(d.update_streaming(near), 0);
    ASSERT_NE(b.collision({1, 1}), nullptr);
    EXPECT_EQ(b.building_pieces({1, 1}), 0u);
    for (size_t piece = 1; piece <= 2; ++piece) {
        d.run_chunk_jobs(0.0);
        EXPECT_EQ(b.building_pieces({1, 1}), piece);
        EXPECT_EQ(b.batches({1, 1}), 2u);
    }
    while (b.batches({1, 1}) < 3)
        d.run_chunk_jobs(0.0);
    EXPECT_EQ(b.building_pieces({1, 1}), 2u); // the third batch's piece follows it
    d.run_chunk_jobs(0.0);
    EXPECT_EQ(b.building_pieces({1, 1}), 3u);
    // Leaving: the body goes; the chunk keeps only the jobs it still has.
    d.update_streaming({100.f, 0.f, 1100.f});
    while (d.chunk_state({1, 1}) == State::SOLID)
        d.update_streaming({100.f, 0.f, 1100.f});
    EXPECT_EQ(b.collision({1, 1}), nullptr);
}

TEST(DistrictBuilderTest, ForceSolidOnASolidChunkWithQueuedPiecesFinishesThemBeforeTheCarIsPlaced) {
    Built b;
    DistrictBuilder& d = *b.builder;
    const glm::vec3 centre(600.f, 0.f, 600.f);
    // One streaming step: chunk (1, 1) goes straight to SOLID with its batches queued.
    ASSERT_EQ(d.update_streaming(centre), 1);
    ASSERT_EQ(d.chunk_state({1, 1}), State::SOLID);
    d.run_chunk_jobs(0.0); // batch 1
    d.run_chunk_jobs(0.0); // its piece
    d.run_chunk_jobs(0.0); // batch 2: its piece is still queued
    ASSERT_EQ(b.batches({1, 1}), 2u);
    ASSERT_EQ(b.building_pieces({1, 1}), 1u);
    d.force_solid_at(centre);
    EXPECT_EQ(b.batches({1, 1}), 3u);
    EXPECT_EQ(b.building_pieces({1, 1}), 3u);
    EXPECT_EQ(std::count(d.streamer->keys().begin(), d.streamer->keys().end(), ChunkKey{1, 1}), 1);
    // Nothing of chunk (1, 1) is left in the work order (other chunks may still load).
    d.force_solid_at(centre);
    EXPECT_EQ(b.building_pieces({1, 1}), 3u);
}

TEST(DistrictBuilderTest, AChunkWithoutBuildingsOnlyVisitsTheWorkOrderOnceWhenSolid) {
    Built b;
    DistrictBuilder& d = *b.builder;
    d.force_solid_at({1000.f, 0.f, 100.f}); // chunk (2, 0): no buildings
    EXPECT_EQ(d.chunk_state({2, 0}), State::SOLID);
    EXPECT_NE(b.collision({2, 0}), nullptr);
    EXPECT_EQ(d.pending_job_count(), 0);
    EXPECT_EQ(d.stats().at("last_chunk_ms"), d.last_chunk_build_ms);
}

TEST(DistrictBuilderTest, AFarJumpCompletesTheNewChunkAtOnceAndReleasesOnlyAfterAllLoads) {
    Built b;
    DistrictBuilder& d = *b.builder;
    d.load_around(d.spawn_pose().position);
    const int activations = int(d.chunk_activations);
    const glm::vec3 there(1100.f, 0.f, 1100.f);
    d.force_solid_at(there);
    EXPECT_EQ(d.chunk_state({2, 2}), State::SOLID);
    EXPECT_EQ(b.building_pieces({2, 2}), 1u); // complete before the car is put down
    EXPECT_EQ(b.batches({2, 2}), 1u);
    const std::vector<ChunkStreamer::Change> order = b.drive_frames(there);
    ASSERT_FALSE(order.empty());
    size_t last_load = 0, first_release = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].to == State::UNLOADED)
            first_release = std::min(first_release, i);
        else
            last_load = i;
    }
    EXPECT_LT(last_load, first_release);
    EXPECT_EQ(d.chunk_state({0, 0}), State::UNLOADED); // 990 m away
    EXPECT_EQ(d.chunk_state({1, 2}), State::VISUAL);
    EXPECT_EQ(d.chunk_activations, activations + 3); // (2, 2), (1, 2), (2, 1)
    EXPECT_EQ(d.pending_job_count(), 0);
}

TEST(DistrictBuilderTest, NormalToLowRebuildsNothingReleasesFarChunksAndDropsCrowds) {
    Built b;
    DistrictBuilder& d = *b.builder;
    const glm::vec3 spawn = d.spawn_pose().position;
    d.load_around(spawn);
    ASSERT_NE(d.chunk_node({1, 1})->find_child("Crowd", true), nullptr);
    const int64_t activations = d.chunk_activations;
    const QualitySettings low = QualitySettings::low();
    d.apply_quality(&low);
    EXPECT_DOUBLE_EQ(d.streamer->unload_radius_m, 450.0);
    for (kv::Node3D* node : {d.chunk_node({0, 0}), d.chunk_node({1, 1})})
        EXPECT_EQ(node->find_child("Crowd", true), nullptr);
    b.drive_frames(spawn);
    EXPECT_EQ(d.chunk_activations, activations);     // nothing rebuilt
    EXPECT_EQ(d.chunk_state({1, 1}), State::VISUAL); // 424 m: inside 450
    // Moving on: chunks built under the low preset get light road detail and no crowds.
    b.light_flags.clear();
    const glm::vec3 east(1100.f, 0.f, 100.f);
    d.force_solid_at(east);
    b.drive_frames(east);
    ASSERT_FALSE(b.light_flags.empty());
    for (bool light : b.light_flags)
        EXPECT_TRUE(light);
    EXPECT_EQ(d.chunk_node({2, 0})->find_child("Crowd", true), nullptr);
    EXPECT_EQ(d.chunk_state({0, 0}), State::UNLOADED); // 1000 m > 450
    EXPECT_EQ(d.chunk_state({2, 1}), State::VISUAL);   // 300 m: inside the low load radius
    EXPECT_EQ(d.buildings_loaded, 10 + 0 + 150 + 10);  // (1, 0), (2, 0), (1, 1), (2, 1)
}

TEST(DistrictBuilderTest, CrowdsHideAndShowAndChunksBuiltLaterShowTheirs) {
    Built b;
    DistrictBuilder& d = *b.builder;
    d.load_around(d.spawn_pose().position);
    d.set_crowd_shown(false);
    auto* crowd = dynamic_cast<kv::Node3D*>(d.chunk_node({0, 0})->find_child("Crowd", true));
    ASSERT_NE(crowd, nullptr);
    EXPECT_FALSE(crowd->visible());
    d.force_solid_at({1100.f, 0.f, 1100.f});
    auto* later = dynamic_cast<kv::Node3D*>(d.chunk_node({2, 2})->find_child("Crowd", true));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->visible());
    d.set_crowd_shown(true);
    EXPECT_TRUE(crowd->visible());
}

TEST(DistrictBuilderTest, StaticHelpersSkipMalformedEdges) {
    const std::vector<int32_t> a = {0, 1, 5, 2, -1}, e = {1, 2, 0, 2, 0};
    EXPECT_EQ(DistrictBuilder::node_degrees(a, e, 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(DistrictBuilder::node_degrees(a, e, -1).empty());
    const std::vector<glm::vec3> pos = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    const std::vector<uint8_t> cls = {0, 9, 0, 0, 0}, width = {0, 0, 8, 8, 8};
    const std::vector<WaterMesh::Road> roads = DistrictBuilder::road_segments(pos, a, e, cls, width);
    ASSERT_EQ(roads.size(), 2u);                // out of range, equal ends and a negative end are skipped
    EXPECT_DOUBLE_EQ(roads[0].half_width, 6.0); // class 0 default: 12 m wide
    EXPECT_DOUBLE_EQ(roads[1].half_width, 3.5); // a class beyond the table takes its last entry
    // Junction 1 has degree 3 in the graph but only two of its edges in this chunk.
    const std::vector<int32_t> ga = {0, 1, 1, 3}, gb = {1, 2, 3, 4};
    const std::vector<int32_t> deg = DistrictBuilder::node_degrees(ga, gb, 5);
    EXPECT_EQ(DistrictBuilder::extra_junction_nodes(ga, gb, deg, {0, 1, 1, 99}), (std::vector<int32_t>{1}));
    EXPECT_TRUE(DistrictBuilder::extra_junction_nodes(ga, gb, deg, {0, 1, 2}).empty());
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// The real building stage on the small district: every batch draws with the one facade
// material, which takes the facade light (clamped) and the preset's facade detail; a car put
// down in the centre chunk meets the walls of its buildings.
TEST(DistrictBuilderTest, BuildingBatchesDrawWithTheFacadeMaterialAndCollide) {
    Built b;
    DistrictBuilder& d = *b.builder;
    ASSERT_NE(d.building_material, nullptr);
    EXPECT_EQ(d.building_material->name, "buildings");
    ChunkStages stages = test::test_stages(&b.light_flags);
    stages.buildings = ChunkStages::defaults().buildings;
    d.set_stages(std::move(stages));
    ASSERT_TRUE(d.build(b.district.dir()));
    d.force_solid_at({600.f, 0.f, 600.f}); // centre chunk: 150 buildings in three batches
    ASSERT_EQ(b.batches({1, 1}), 3u);
    kv::Node* holder = d.chunk_node({1, 1})->find_child("Buildings");
    for (size_t i = 0; i < holder->child_count(); ++i) {
        auto* batch = dynamic_cast<kv::MeshInstance3D*>(holder->child(i));
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->material_override, d.building_material);
        EXPECT_EQ(batch->cast_shadow, kv::ShadowCasting::ON);
    }
    EXPECT_EQ(b.building_pieces({1, 1}), 3u);
    // The first footprint spans x 420 ... 430, z 670 ... 680.
    std::optional<kv::RayHit> hit = b.physics.intersect_ray({415.f, 1.f, 675.f}, {425.f, 1.f, 675.f}, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, 420.f, 1e-3f);

    d.set_facade_light(1.5, -0.2);
    EXPECT_EQ(d.building_material->param_float("lights_level"), 1.f);
    EXPECT_EQ(d.building_material->param_float("wetness"), 0.f);
    EXPECT_EQ(d.building_material->param_float("detail"), 1.f);
    const QualitySettings low = QualitySettings::low();
    d.apply_quality(&low);
    EXPECT_EQ(d.building_material->param_float("detail"), 0.f);
    EXPECT_EQ(d.building_material->param_float("lights_level"), 1.f);
}

// A released chunk's collision goes with the step that releases it; its nodes and meshes are
// freed over the next frames, a piece a frame.
TEST(DistrictBuilderTest, AReleasedChunkCollidesNoMoreAtOnceAndIsFreedOverTheNextFrames) {
    Built b;
    DistrictBuilder& d = *b.builder;
    ChunkStages stages = test::test_stages(&b.light_flags);
    stages.buildings = ChunkStages::defaults().buildings;
    d.set_stages(std::move(stages));
    ASSERT_TRUE(d.build(b.district.dir()));
    d.force_solid_at({600.f, 0.f, 600.f});
    const glm::vec3 from(415.f, 1.f, 675.f), to(425.f, 1.f, 675.f); // into the centre chunk's first building
    ASSERT_TRUE(b.physics.intersect_ray(from, to, 1));
    int64_t nodes = 0;
    std::vector<kv::Node*> stack{d.chunk_node({1, 1})};
    while (!stack.empty()) {
        kv::Node* n = stack.back();
        stack.pop_back();
        ++nodes;
        for (size_t i = 0; i < n->child_count(); ++i)
            stack.push_back(n->child(i));
    }
    const int64_t live = kv::Node::live_count();
    const glm::vec3 away(100.f, 0.f, 2400.f);
    while (d.chunk_state({1, 1}) != State::UNLOADED)
        d.update_streaming(away);
    EXPECT_FALSE(b.physics.intersect_ray(from, to, 1));
    EXPECT_EQ(d.chunk_node({1, 1}), nullptr);
    EXPECT_GT(kv::Node::live_count(), live - nodes);
    d.track(nullptr);
    for (int frame = 0; frame < 40; ++frame)
        b.tree.process_frame(1.0 / 60, 1.0 / 60);
    EXPECT_LE(kv::Node::live_count(), live - nodes);
}

TEST(DistrictBuilderTest, StreetLifeIsAJobOfItsChunkThatPuttingTheCarDownFinishes) {
    SmallDistrict district;
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    auto* d = tree.root()->add_new_child<DistrictBuilder>(&physics);
    ChunkStages stages = test::test_stages(nullptr);
    stages.street_life = std::make_unique<StreetPropsStage>();
    d->set_stages(std::move(stages));
    ASSERT_TRUE(d->build(district.dir()));
    // A streaming step builds the chunks' visuals; their street life waits for the jobs.
    d->update_streaming({1000.f, 0.f, 300.f});
    kv::Node3D* chunk = d->chunk_node({2, 0}); // no buildings: the street life is its only job
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->find_child("StreetLife"), nullptr);
    EXPECT_GT(d->pending_job_count(), 0);
    while (d->run_chunk_jobs(0.0) > 0) {
    }
    kv::Node* life = chunk->find_child("StreetLife");
    ASSERT_NE(life, nullptr);
    EXPECT_NE(life->find_child("Poles"), nullptr);
    // Putting the car down in a chunk not built yet finishes its street life at once.
    d->force_solid_at({1000.f, 0.f, 1100.f});
    kv::Node3D* far = d->chunk_node({2, 2});
    ASSERT_NE(far, nullptr);
    EXPECT_NE(far->find_child("StreetLife"), nullptr);
}

} // namespace
} // namespace korvane
