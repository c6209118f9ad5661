#pragma once
// RoadPrefetch: the roads of district chunks made on worker threads before the streamer wants
// the chunks, so that the frame that builds a chunk's visual stage only takes them. The roads
// are a pure function of the bundle: taken from here or made on the spot, a chunk gets the same
// meshes in the same frame, and only where the work is done changes.
//
// Each entry is one chunk's road build on a worker of its own, with what that build reads (the
// chunk's record, a stand-in node, an empty building list) kept here until the worker has
// finished. Main thread only; the workers touch nothing but their entry.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/worker_pool.h"
#include "engine/scene/node_3d.h"
#include "src/district/district_records.h"
#include "src/world/district/chunk_stages.h"

namespace korvane {

class RoadPrefetch {
public:
    // Chunks made ahead at once, ready or under way.
    static constexpr size_t MAX_AHEAD = 3;

    // What a road build of one chunk reads, kept for the worker: the node and the building
    // list stand in for the chunk's own in its ChunkContext (a road stage changes neither), and
    // are made and freed on the main thread.
    struct Inputs {
        ChunkKey key;
        ChunkRecord chunk;
        std::vector<int32_t> extra_junctions;
        bool light_detail = false;
        std::unique_ptr<kv::Node3D> node;
        std::vector<BuildingRecord> buildings;
    };
    // Makes the roads of `inputs`, laid out as the chunk's nodes take them (on a worker,
    // which has the inputs to itself meanwhile).
    using Make = std::function<ChunkRoadLayout(Inputs&)>;

    RoadPrefetch() = default;
    ~RoadPrefetch() { clear(); }
    RoadPrefetch(const RoadPrefetch&) = delete;
    RoadPrefetch& operator=(const RoadPrefetch&) = delete;

    // Starts the roads of inputs.key on a worker. False (nothing started) when that chunk is
    // started already, MAX_AHEAD are, or no thread could be started.
    bool start(Inputs inputs, Make make);
    bool has(const ChunkKey& key) const;
    size_t size() const { return entries_.size(); }
    // The roads made for `key` with that detail, waiting for their worker if it is still at
    // work; the entry goes. Null when none was started (or with another detail: dropped).
    std::optional<ChunkRoadLayout> take(const ChunkKey& key, bool light_detail);
    // Drops the entries whose key `keep` refuses and whose workers have finished (the others
    // are asked again next time: the main thread never waits for a road it does not want).
    void drop_unless(const std::function<bool(const ChunkKey&)>& keep);
    // Waits for every worker and drops everything.
    void clear();

private:
    struct Entry {
        Inputs inputs;
        kv::WorkerPool::TaskId task = -1;
        std::unique_ptr<ChunkRoadLayout> roads; // written by the worker
    };
    // Waits for the entry's worker.
    void finish_(Entry& e);

    kv::WorkerPool pool_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace korvane
