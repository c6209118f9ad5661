#pragma once
// RoadPrefetch: district chunks made on worker threads before the streamer wants them, so that
// the frame that builds a chunk's visual stage only takes them: always its roads, and, when the
// default stages build the chunk, the rest of what they make of the bundle (the buildings'
// batches with their collision meshes made ready, the lamps and palms, the street life's lists).
// All of it is a pure function of the bundle: taken from here or made on the spot, a chunk gets
// the same meshes in the same frame, and only where the work is done changes.
//
// Each entry is one chunk's build on a worker of its own, with what that build reads (the
// chunk's record, a stand-in node, an empty building list) kept here until the worker has
// finished. Main thread only; the workers touch nothing but their entry.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/worker_pool.h"
#include "engine/physics/prepared_mesh.h"
#include "engine/scene/node_3d.h"
#include "src/district/district_records.h"
#include "src/world/district/chunk_stages.h"
#include "src/world/district/district_prefetch.h"
#include "src/world/district/quality_settings.h"

namespace korvane {

class RoadPrefetch {
public:
    // Chunks made ahead at once, ready or under way.
    static constexpr size_t MAX_AHEAD = 3;

    // What a road build of one chunk reads, kept for the worker: the node and the building
    // list stand in for the chunk's own in its ChunkContext (a road stage changes neither), and
    // are made and freed on the main thread; the record and the extra junctions may be left for
    // the maker to read from the bundle, on the worker.
    struct Inputs {
        ChunkKey key;
        ChunkRecord chunk;
        std::vector<int32_t> extra_junctions;
        bool light_detail = false;
        std::unique_ptr<kv::Node3D> node;
        std::vector<BuildingRecord> buildings;
    };
    // What a worker made of one chunk: `chunk` with its roads (and its record, when the maker
    // moved it there); with `whole`, its batches, spots and street life too, placed under
    // `preset`, and each batch's collision mesh made ready (two-sided, as the chunk's collision
    // takes them), in batch order.
    struct Made {
        DistrictPrefetch::Chunk chunk;
        bool whole = false;
        QualitySettings preset;
        std::vector<kv::PreparedMesh> collision;
    };
    // Makes the chunk of `inputs`, its roads laid out as the chunk's nodes take them (on a
    // worker, which has the inputs to itself meanwhile).
    using Make = std::function<Made(Inputs&)>;

    RoadPrefetch() = default;
    ~RoadPrefetch() { clear(); }
    RoadPrefetch(const RoadPrefetch&) = delete;
    RoadPrefetch& operator=(const RoadPrefetch&) = delete;

    // Starts the roads of inputs.key on a worker. False (nothing started) when that chunk is
    // started already, MAX_AHEAD are, or no thread could be started.
    bool start(Inputs inputs, Make make);
    bool has(const ChunkKey& key) const;
    size_t size() const { return entries_.size(); }
    // What was made for `key` with that road detail, waiting for its worker if it is still at
    // work; the entry goes. Null when none was started (or with another detail: dropped).
    std::optional<Made> take(const ChunkKey& key, bool light_detail);
    // Drops the entries whose key `keep` refuses and whose workers have finished (the others
    // are asked again next time: the main thread never waits for a road it does not want).
    void drop_unless(const std::function<bool(const ChunkKey&)>& keep);
    // Waits for every worker and drops everything.
    void clear();

private:
    struct Entry {
        Inputs inputs;
        kv::WorkerPool::TaskId task = -1;
        std::unique_ptr<Made> made; // written by the worker
    };
    // Waits for the entry's worker.
    void finish_(Entry& e);

    kv::WorkerPool pool_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace korvane
