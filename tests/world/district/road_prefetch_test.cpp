// Chunks made ahead on workers: RoadPrefetch hands each made build over once, for the detail it
// was made with; a district builder driven by its tracked car makes the chunks it comes to on
// workers (the roads with any road stage, all the rest with the game's own stages), and they
// hold what is made on the spot, built in the same frames.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh_stage.h"
#include "src/world/district/road_prefetch.h"
#include "src/world/static_body.h"
#include "tests/fixtures/small_district.h"

namespace korvane {
namespace {

RoadPrefetch::Inputs inputs(int col, bool light) {
    RoadPrefetch::Inputs in;
    in.key = ChunkKey{col, 0};
    in.light_detail = light;
    in.node = std::make_unique<kv::Node3D>("RoadsAhead");
    return in;
}

TEST(RoadPrefetch, HandsEachBuildOverOnceAndOnlyForTheDetailItWasMadeWith) {
    std::mutex m;
    std::vector<std::thread::id> threads;
    // The roads say which chunk and detail they were made for.
    auto make = [&](RoadPrefetch::Inputs& in) {
        {
            std::lock_guard<std::mutex> lock(m);
            threads.push_back(std::this_thread::get_id());
        }
        RoadPrefetch::Made r;
        r.chunk.roads.bridge_deck_faces.assign(3, glm::vec3(float(in.key.col), 0.f, in.light_detail ? 1.f : 0.f));
        return r;
    };
    RoadPrefetch ahead;
    EXPECT_TRUE(ahead.start(inputs(0, false), make));
    EXPECT_FALSE(ahead.start(inputs(0, false), make)) << "started already";
    EXPECT_TRUE(ahead.start(inputs(1, true), make));
    EXPECT_TRUE(ahead.start(inputs(2, false), make));
    EXPECT_FALSE(ahead.start(inputs(3, false), make)) << "as many as are made ahead at once";
    EXPECT_EQ(ahead.size(), RoadPrefetch::MAX_AHEAD);

    const std::optional<RoadPrefetch::Made> one = ahead.take({1, 0}, true);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->chunk.roads.bridge_deck_faces, std::vector<glm::vec3>(3, glm::vec3(1.f, 0.f, 1.f)));
    EXPECT_FALSE(ahead.has({1, 0}));
    EXPECT_FALSE(ahead.take({1, 0}, true)) << "handed over once";
    EXPECT_FALSE(ahead.take({2, 0}, true)) << "made with the other detail";
    EXPECT_FALSE(ahead.has({2, 0}));
    EXPECT_FALSE(ahead.take({5, 0}, false)) << "never started";

    // Dropping waits for no worker: what is still at work goes once it has finished.
    for (int i = 0; i < 1000 && ahead.size() > 0; ++i) {
        ahead.drop_unless([](const ChunkKey&) { return false; });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ahead.size(), 0u);
    EXPECT_TRUE(ahead.start(inputs(3, false), make));
    ahead.clear();
    EXPECT_EQ(ahead.size(), 0u);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(threads.size(), 4u);
    for (const std::thread::id& t : threads)
        EXPECT_NE(t, std::this_thread::get_id());
}

// The game's road stage, noting the thread that built each chunk.
struct NotedRoads : RoadStage {
    RoadMeshStage real;
    std::mutex m;
    std::map<ChunkKey, std::vector<std::thread::id>> threads;
    void prepare(const DistrictBuilder& builder) override { real.prepare(builder); }
    ChunkRoads build(const ChunkContext& ctx, const std::vector<int32_t>& extra, bool light) override {
        {
            std::lock_guard<std::mutex> lock(m);
            threads[ctx.key].push_back(std::this_thread::get_id());
        }
        return real.build(ctx, extra, light);
    }
};

// One run across the small district at 8 m a frame: the frame each chunk appeared in and its
// carriageway's triangles.
struct DriveRecord {
    std::map<ChunkKey, int> built_at;
    std::map<ChunkKey, std::vector<glm::vec3>> roads;
    std::map<ChunkKey, std::vector<std::thread::id>> threads;
};

DriveRecord drive(bool as_the_game_does) {
    test::SmallDistrict district;
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    auto* d = tree.root()->add_new_child<DistrictBuilder>(&physics);
    ChunkStages stages = test::test_stages();
    auto noted = std::make_unique<NotedRoads>();
    NotedRoads* roads = noted.get();
    stages.roads = std::move(noted);
    d->set_stages(std::move(stages));
    EXPECT_TRUE(d->build(district.dir()));
    d->streamer->load_radius_m = 150.0;
    d->streamer->unload_radius_m = 400.0;
    d->streamer->solid_radius_m = 50.0;
    auto* car = tree.root()->add_new_child<kv::Node3D>("Car");
    if (as_the_game_does) d->track(car);
    DriveRecord run;
    for (int f = 0; f < 150; ++f) {
        const glm::vec3 pos(50.f + 8.f * float(f), 0.f, 100.f + 6.f * float(f));
        car->set_position(pos);
        if (as_the_game_does)
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        else
            d->update_streaming(pos);
        for (const ChunkKey& k : d->streamer->keys())
            if (d->chunk_node(k) && !run.built_at.count(k)) {
                run.built_at[k] = f;
                auto* r = dynamic_cast<kv::MeshInstance3D*>(d->chunk_node(k)->find_child("Roads"));
                if (r && r->mesh() && r->mesh()->surface_count() > 0) run.roads[k] = r->mesh()->surface(0).positions;
            }
    }
    {
        std::lock_guard<std::mutex> lock(roads->m);
        run.threads = roads->threads;
    }
    return run;
}

TEST(RoadPrefetch, TheBuilderMakesTheRoadsOfTheChunksAheadTheSameAsOnTheSpotInTheSameFrames) {
    const DriveRecord spot = drive(false), ahead = drive(true);
    EXPECT_EQ(ahead.built_at, spot.built_at);
    EXPECT_GE(ahead.built_at.size(), 4u);
    EXPECT_EQ(ahead.roads, spot.roads);
    int made_ahead = 0;
    for (const auto& [key, threads] : ahead.threads)
        if (ahead.built_at.count(key) && threads.front() != std::this_thread::get_id()) ++made_ahead;
    EXPECT_GE(made_ahead, int(ahead.built_at.size()) - 1) << "all but the first chunk, under the car at once";
}

// The game's own stages across the small district, as the game drives (the chunks made ahead)
// and on the spot: per chunk, the vertices and copies of what it holds and its collision pieces.
struct WholeRecord {
    std::map<ChunkKey, int> built_at;
    std::map<ChunkKey, std::vector<glm::vec3>> held;
    std::map<ChunkKey, std::vector<std::pair<std::string, size_t>>> collision;
    int64_t made_ahead = 0;
    size_t colliders = 0;
};

void gather(const kv::Node* n, std::vector<glm::vec3>& out) {
    if (auto* mesh = dynamic_cast<const kv::MeshInstance3D*>(n); mesh && mesh->mesh())
        for (size_t i = 0; i < mesh->mesh()->surface_count(); ++i)
            out.insert(out.end(), mesh->mesh()->surface(i).positions.begin(), mesh->mesh()->surface(i).positions.end());
    if (auto* copies = dynamic_cast<const kv::MultiMeshInstance3D*>(n); copies && copies->multimesh())
        for (size_t i = 0; i < copies->multimesh()->instance_count(); ++i)
            out.push_back(glm::vec3(copies->multimesh()->instance_transform(i)[3]));
    for (const auto& c : n->children())
        gather(c.get(), out);
}

WholeRecord drive_whole(bool as_the_game_does) {
    test::SmallDistrict district;
    kv::PhysicsWorld physics;
    kv::SceneTree tree;
    auto* d = tree.root()->add_new_child<DistrictBuilder>(&physics);
    EXPECT_TRUE(d->build(district.dir()));
    d->streamer->load_radius_m = 150.0;
    d->streamer->unload_radius_m = 2000.0; // nothing goes: every chunk is compared at the end
    d->streamer->solid_radius_m = 100.0;
    auto* car = tree.root()->add_new_child<kv::Node3D>("Car");
    if (as_the_game_does) d->track(car);
    WholeRecord run;
    for (int f = 0; f < 150; ++f) {
        const glm::vec3 pos(50.f + 8.f * float(f), 0.f, 100.f + 6.f * float(f));
        car->set_position(pos);
        if (as_the_game_does) {
            tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        } else {
            d->update_streaming(pos);
            d->run_chunk_jobs(-1.0);
        }
        for (const ChunkKey& k : d->streamer->keys()) {
            kv::Node3D* chunk = d->chunk_node(k);
            if (chunk && !run.built_at.count(k)) run.built_at[k] = f;
            // The most collision each chunk had while it was solid (the first time, as made ahead).
            auto* body = chunk ? dynamic_cast<StaticBody*>(chunk->find_child("Collision")) : nullptr;
            if (!body || body->shapes().size() <= run.collision[k].size()) continue;
            run.collision[k].clear();
            for (const StaticBody::Shape& s : body->shapes())
                run.collision[k].push_back(
                    {s.name + (s.two_sided ? " two-sided" : ""), s.id == kv::NO_COLLIDER ? 0 : s.triangles});
        }
    }
    d->run_chunk_jobs(-1.0);
    for (const auto& [k, f] : run.built_at) {
        for (const auto& c : d->chunk_node(k)->children())
            if (c->name() != "Collision") gather(c.get(), run.held[k]);
    }
    run.made_ahead = d->chunks_made_ahead;
    run.colliders = physics.collider_count();
    return run;
}

TEST(RoadPrefetch, ChunksMadeWholeAheadHoldWhatTheirBuildOnTheSpotGivesThem) {
    const WholeRecord spot = drive_whole(false), ahead = drive_whole(true);
    EXPECT_EQ(spot.made_ahead, 0);
    EXPECT_GE(ahead.made_ahead, int64_t(ahead.built_at.size()) - 1) << "all but the first chunk, under the car";
    EXPECT_EQ(ahead.built_at, spot.built_at);
    EXPECT_GE(ahead.built_at.size(), 4u);
    EXPECT_EQ(ahead.held, spot.held);
    EXPECT_EQ(ahead.collision, spot.collision);
    EXPECT_EQ(ahead.colliders, spot.colliders);
    size_t pieces = 0;
    for (const auto& [k, shapes] : ahead.collision)
        for (const auto& [name, triangles] : shapes)
            if (name.rfind("Buildings_", 0) == 0 && triangles > 0) ++pieces;
    EXPECT_GE(pieces, 4u) << "building collision made ready ahead";
}

} // namespace
} // namespace korvane
