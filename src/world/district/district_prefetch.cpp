/*
 * Loads a district's bundle on a background thread and builds from it the meshes, graph and spawn
 * chunks that can be made before the district is shown. The constructor's thread calls make(),
 * which spreads the work over a pool and waits for it, then publishes the result under a mutex.
 * take() finds the installed prefetch through a global pointer, waits for that result and moves it
 * out once. Planning a first route comes after publication, so a taker does not wait for it, but
 * the destructor does.
 */
#include "src/world/district/district_prefetch.h"

#include <future>

#include "engine/core/worker_pool.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/route_planner.h"
#include "src/world/district/chunk_streamer.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh_stage.h"

namespace korvane {

namespace {
DistrictPrefetch* g_installed = nullptr; // set and cleared on the main thread
} // namespace

// Heights, degrees and the list of spawn chunks are finished before the pool starts, because the
// tasks read them without a lock. Each task then writes only its own fields of `out` or its own
// chunk. `out.data` keeps the bundle behind `d` alive throughout.
DistrictPrefetch::Made DistrictPrefetch::make(std::shared_ptr<const DistrictData> data, bool spawn_chunks) {
    Made out;
    out.data = std::move(data);
    const DistrictData& d = *out.data;
    out.bridge_heights = RoadMesh::bridge_node_heights(d.node_positions, d.edge_a, d.edge_b, d.edge_flags);
    out.node_degrees = DistrictBuilder::node_degrees(d.edge_a, d.edge_b, d.node_count());
    if (spawn_chunks) {
        ChunkStreamer reach;
        reach.setup(d.chunk_keys(), d.chunk_size_m, d.chunk_origin());
        const glm::vec3 spawn(float(d.spawn.x), 0.f, float(d.spawn.z));
        // All chunks are added here, before tasks take references to them, since a later push_back
        // could move the elements. Distances are compared squared, so the limit is squared too.
        for (const ChunkKey& key : d.chunk_keys())
            if (reach.distance2_to(key, spawn) <= SPAWN_REACH_M * SPAWN_REACH_M)
                out.spawn_chunks.push_back(Chunk{key, {}, {}, {}, {}, {}});
    }
    // The street index the chunks' street life reads, made beside the first chunks' roads.
    std::shared_future<StreetProps::StreetIndex> index;
    // Started only when some chunk will read it. `index` is declared outside the pool's block so
    // that it outlives the tasks that refer to it.
    if (!out.spawn_chunks.empty())
        index = std::async(std::launch::async, [&d] {
                    return StreetProps::street_index(d.node_positions, d.edge_a, d.edge_b, d.edge_class, d.edge_flags);
                }).share();
    {
        kv::WorkerPool pool; // waits for its tasks at the end of this block, before `out` goes
        auto run = [&pool](std::function<void()> fn, const char* what) {
            // A negative return means the pool did not take the task, so it runs here on the
            // calling thread and its result is still there when the block ends.
            if (pool.add_task(fn, what) < 0) fn();
        };
        run(
            [&out, &d] {
                out.water = DistrictBuilder::water_mesh(d);
                // Shares a task with the water mesh because it reads that mesh's bank faces.
                // Without water, `bank_walls` stays empty.
                if (!d.water.empty()) out.bank_walls = kv::PreparedMesh::make(out.water.bank_faces, true);
            },
            "district water");
        run([&out, &d] { out.ground = DistrictBuilder::ground_mesh(d); }, "district ground");
        run([] { RoadMesh::asphalt_texture(); }, "asphalt");
        for (Chunk& chunk : out.spawn_chunks)
            run(
                [&chunk, &out, &d, &index] {
                    // The record has to be loaded first: the junctions, the road layout and
                    // make_pieces all read it.
                    chunk.record = d.load_chunk(chunk.key.col, chunk.key.row);
                    const std::vector<int32_t> extra = DistrictBuilder::extra_junction_nodes(
                        d.edge_a, d.edge_b, out.node_degrees, chunk.record.edge_refs);
                    chunk.roads = DistrictBuilder::lay_out_roads(
                        RoadMeshStage::make(d, out.bridge_heights, chunk.record, extra, false));
                    // Blocks this task until the street index is ready; the roads above do not
                    // need it and are laid out meanwhile.
                    make_pieces(d, chunk, out.node_degrees, index.get(), props_preset());
                },
                "spawn chunk");
        // Built on the calling thread while the pool works through its tasks.
        out.graph = DistrictGraph::from_data(out.data);
    }
    return out;
}

// The lamp and palm spots are placed before the street life, which takes their positions as input.
void DistrictPrefetch::make_pieces(const DistrictData& d, Chunk& chunk, const std::vector<int32_t>& node_degrees,
                                   const StreetProps::StreetIndex& index, const QualitySettings& preset) {
    // What the props stages read of the chunk: its edges and its buildings in order.
    ChunkRecord read;
    read.edge_refs = chunk.record.edge_refs;
    // The ordered buildings go into the local `read`, so the batches and the props see the same
    // order while the chunk's own record is left as loaded.
    read.buildings = DistrictBuilder::buildings_in_order(d, chunk.key, chunk.record.buildings);
    chunk.batches = DistrictBuilder::building_batches(read.buildings, d.labels);
    chunk.spots = PropScatter::for_chunk(d, read, node_degrees, preset.prop_stride);
    chunk.street =
        StreetProps::for_chunk(d, read, chunk.key, node_degrees, index, PropScatter::positions(chunk.spots.lamps),
                               PropScatter::positions(chunk.spots.palms), preset);
}

// The thread starts in the body because `worker_` is declared before the mutex, condition variable
// and flags it uses; in the initialiser list it could run before they exist.
DistrictPrefetch::DistrictPrefetch(std::string dir) : dir_(std::move(dir)) {
    g_installed = this;
    worker_ = std::thread([this] {
        std::string problem;
        std::shared_ptr<const DistrictData> data = DistrictData::load_from(dir_, &problem);
        // A failed load still publishes an empty Made with its problem text, so a waiting taker is
        // released.
        Made made = data ? make(std::move(data), true) : Made{};
        made.problem = std::move(problem);
        // Copied out before publication, because a taker may move `made_` away as soon as the lock
        // is released.
        const std::shared_ptr<const DistrictGraph> graph = made.graph;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            made_ = std::move(made);
            ready_ = true;
        }
        ready_cv_.notify_all();
        // Then the route planner's copy of the graph, which the district's session makes first
        // thing: the build goes on meanwhile, and the session waits only for what is left of it.
        if (graph)
            if (const std::vector<int32_t> ids = graph->node_ids(); ids.size() >= 2)
                RoutePlanner::plan(graph, ids[0], ids[1]);
    });
}

// The thread uses this object's members, so it is joined before they go. The global is cleared
// only if it still points here, which leaves a prefetch installed later in place.
DistrictPrefetch::~DistrictPrefetch() {
    if (worker_.joinable()) worker_.join();
    if (g_installed == this) g_installed = nullptr;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take(const std::string& dir) {
    return g_installed ? g_installed->take_(dir) : std::nullopt;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take_(const std::string& dir) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ || dir != dir_) return std::nullopt;
    // Set before the wait, which releases the mutex; otherwise a second caller could pass the
    // check above and receive an already emptied result.
    taken_ = true;
    ready_cv_.wait(lock, [this] { return ready_; });
    return std::move(made_);
}

} // namespace korvane
