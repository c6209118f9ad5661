#include "src/world/district/district_prefetch.h"

#include "engine/core/worker_pool.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/route_planner.h"
#include "src/world/district/chunk_streamer.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh.h"
#include "src/world/district/road_mesh_stage.h"

namespace korvane {

namespace {
DistrictPrefetch* g_installed = nullptr; // set and cleared on the main thread
} // namespace

DistrictPrefetch::DistrictPrefetch(std::string dir) : dir_(std::move(dir)) {
    g_installed = this;
    // The same pieces, made the same way, as DistrictBuilder::build makes them itself.
    worker_ = std::thread([this] {
        made_.data = DistrictData::load_from(dir_, &made_.problem);
        if (!made_.data) return;
        const std::shared_ptr<const DistrictData> data = made_.data;
        // What the road builds of the chunks around the spawn read, as the builder derives it.
        const RoadMesh::NodeHeights heights =
            RoadMesh::bridge_node_heights(data->node_positions, data->edge_a, data->edge_b, data->edge_flags);
        const std::vector<int32_t> degrees =
            DistrictBuilder::node_degrees(data->edge_a, data->edge_b, data->node_count());
        ChunkStreamer reach;
        reach.setup(data->chunk_keys(), data->chunk_size_m, data->chunk_origin());
        const glm::vec3 spawn(float(data->spawn.x), 0.f, float(data->spawn.z));
        for (const ChunkKey& key : data->chunk_keys())
            if (reach.distance2_to(key, spawn) <= SPAWN_REACH_M * SPAWN_REACH_M)
                made_.spawn_chunks.push_back(Chunk{key, {}, {}});
        kv::WorkerPool pool; // goes first: its tasks read the above
        auto run = [&pool](std::function<void()> fn, const char* what) {
            if (pool.add_task(fn, what) < 0) fn();
        };
        run(
            [this, data] {
                made_.water = DistrictBuilder::water_mesh(*data);
                if (!data->water.empty()) made_.bank_walls = kv::PreparedMesh::make(made_.water.bank_faces, true);
            },
            "district water");
        run([this, data] { made_.ground = DistrictBuilder::ground_mesh(*data); }, "district ground");
        run([] { RoadMesh::asphalt_texture(); }, "asphalt");
        for (Chunk& chunk : made_.spawn_chunks)
            run(
                [&chunk, &heights, &degrees, data] {
                    chunk.record = data->load_chunk(chunk.key.col, chunk.key.row);
                    const std::vector<int32_t> extra = DistrictBuilder::extra_junction_nodes(
                        data->edge_a, data->edge_b, degrees, chunk.record.edge_refs);
                    chunk.roads =
                        DistrictBuilder::lay_out_roads(RoadMeshStage::make(*data, heights, chunk.record, extra, false));
                },
                "spawn chunk");
        made_.graph = DistrictGraph::from_data(data);
        // The planner's copy of the graph, which the district's session would make first thing.
        if (made_.graph)
            if (const std::vector<int32_t> ids = made_.graph->node_ids(); ids.size() >= 2)
                RoutePlanner::plan(made_.graph, ids[0], ids[1]);
    }); // the pool waits for its tasks before the thread ends
}

DistrictPrefetch::~DistrictPrefetch() {
    if (worker_.joinable()) worker_.join();
    if (g_installed == this) g_installed = nullptr;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take(const std::string& dir) {
    return g_installed ? g_installed->take_(dir) : std::nullopt;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take_(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (taken_ || dir != dir_) return std::nullopt;
    taken_ = true;
    if (worker_.joinable()) worker_.join();
    return std::move(made_);
}

} // namespace korvane
