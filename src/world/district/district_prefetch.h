#pragma once
// DistrictPrefetch: what a district's build makes from its bundle alone (the bundle read, its
// road graph, the nodes' bridge heights and degrees, the water and banks with their collision
// mesh, the ground's mesh, the asphalt texture, and the chunks around the spawn read with
// their roads and their buildings' batches), started on worker threads as soon as the program
// knows which district it will show, so that they are made while the window opens and the
// scenes are put together; then the route planner's copy of the graph. DistrictBuilder::build
// takes them for the same folder; a build of another folder, or with nothing started, makes
// its own with make(). One prefetch at a time, installed by the composition root; it waits
// for its workers when it goes.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/prepared_mesh.h"
#include "src/core/tunables.h"
#include "src/district/district_records.h"
#include "src/world/district/chunk_stages.h"
#include "src/world/district/prop_scatter.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/road_mesh.h"
#include "src/world/district/street_props.h"
#include "src/world/district/water_mesh.h"

namespace kv {
class Mesh;
} // namespace kv

namespace korvane {

class DistrictData;
class DistrictGraph;

class DistrictPrefetch {
public:
    // The chunks around the spawn, read, with their roads at full detail (as RoadMeshStage
    // makes them, laid out as the chunk's nodes take them) and their buildings' batches: the chunks the first frame
    // shows, within the normal preset's load radius and a margin of the bundle's spawn.
    static constexpr double SPAWN_REACH_M = Tunables::CHUNK_LOAD_RADIUS_M + 100.0;
    struct Chunk {
        ChunkKey key;
        ChunkRecord record;
        ChunkRoadLayout roads;
        // The buildings' batches as the default stages make them (DistrictBuilder::building_batches).
        std::vector<BuildingBatch> batches;
        // Its lamps and palms and its street life as the default stages place them under the
        // normal preset (props_preset's prop stride and crowds).
        PropScatter::ChunkSpots spots;
        StreetProps::Lists street;
    };
    // The preset the chunks' props are placed for.
    static QualitySettings props_preset() { return QualitySettings::normal(); }
    // Fills in the batches, spots and street life of `chunk` (its record read) as the default
    // stages make them under `preset`: pure functions of the bundle, for any thread.
    static void make_pieces(const DistrictData& d, Chunk& chunk, const std::vector<int32_t>& node_degrees,
                            const StreetProps::StreetIndex& index, const QualitySettings& preset);

    struct Made {
        std::shared_ptr<const DistrictData> data; // null when the bundle could not be read
        std::string problem;                      // why not (already logged)
        std::shared_ptr<DistrictGraph> graph;     // null when the graph was refused
        WaterMesh::Result water;
        std::optional<kv::PreparedMesh> bank_walls; // the banks' collision mesh, its tree built
        std::shared_ptr<kv::Mesh> ground;
        RoadMesh::NodeHeights bridge_heights;
        std::vector<int32_t> node_degrees;
        std::vector<Chunk> spawn_chunks; // empty unless asked for
    };

    // The pieces of `data` (not null) made on workers and the calling thread, waited for: the
    // build's own way when nothing was made ahead, and the prefetch's.
    static Made make(std::shared_ptr<const DistrictData> data, bool spawn_chunks);

    // Starts on workers at once, for the bundle folder `dir`, and installs itself.
    explicit DistrictPrefetch(std::string dir);
    ~DistrictPrefetch();
    DistrictPrefetch(const DistrictPrefetch&) = delete;
    DistrictPrefetch& operator=(const DistrictPrefetch&) = delete;

    // The installed prefetch's work for `dir`, waited for; handed out once. Nothing when no
    // prefetch is installed, it was for another folder, or it was taken already.
    static std::optional<Made> take(const std::string& dir);

private:
    std::optional<Made> take_(const std::string& dir);

    std::string dir_;
    Made made_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false; // made_ is filled in
    bool taken_ = false;
};

} // namespace korvane
