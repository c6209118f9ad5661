#pragma once
// DistrictBuilder: the node of a district world that turns one district bundle into the
// drivable city. `build` loads the bundle and makes once what never changes (ground, water
// surfaces, river banks and their walls, boundary walls, the shared materials); then chunks
// are streamed around the tracked node (the player car). A chunk is built in a visual stage
// (roads, landmarks, lamps and palms at once; then, as jobs, its street life and its
// buildings in batches of 64) and, near the car, a solid stage (collision, one piece per
// building batch). As the car comes, a worker makes the chunk ahead (its roads, and with the
// default stages its batches, their collision meshes, lamps, palms and street life), so that
// the main thread mostly puts nodes together; the steps left are jobs run within a per-frame
// budget of 5 ms, on the main thread. The builder also
// answers poses for the spawn, places and graph nodes, and publishes the groups through
// which the day cycle reaches its roads, lamps and facades.
//
// Index:
//   district_builder.cpp         build, ground, water, walls, materials, static helpers
//   district_builder_chunks.cpp  streaming, chunk visual stage, jobs, solid stage, release
//   district_builder_poses.cpp   spawn, place and node poses

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "src/district/district_records.h"
#include "src/world/district/chunk_stages.h"
#include "src/world/district/chunk_streamer.h"
#include "src/world/district/district_prefetch.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/road_prefetch.h"
#include "src/world/district/water_mesh.h"
#include "src/world/facade_light_receiver.h"

namespace kv {
class Material;
class Mesh;
class MeshInstance3D;
class PhysicsWorld;
class StandardMaterial;
class ShaderMaterial;
} // namespace kv

namespace korvane {

class DistrictData;
class DistrictGraph;
class PlaceCatalog;
class StaticBody;

class DistrictBuilder : public kv::Node3D, public FacadeLightReceiver {
public:
    static constexpr const char* NODE_NAME = "DistrictBuilder";
    static constexpr const char* GROUP_ROADS = "road_surface";
    static constexpr const char* GROUP_LAMPS = "street_lamps";
    static constexpr const char* GROUP_FACADE_LIGHT = "facade_light";
    static constexpr float GROUND_Y = 0.0f;
    static constexpr float GROUND_MARGIN_M = 200.0f;
    static constexpr float GROUND_THICKNESS_M = 2.0f;
    static constexpr float GROUND_TILE_M = 400.0f; // widest side of one ground collision box
    static constexpr float WALL_HEIGHT_M = 3.0f;
    static constexpr float WALL_THICKNESS_M = 1.0f;
    static constexpr float SPAWN_Y = 0.05f;
    static constexpr uint32_t BODY_LAYER = 1;
    static constexpr int BUILDING_BATCH = 64;
    static constexpr double BATCH_CELL_M = 80.0; // a batch takes its buildings cell by cell
    static constexpr double FRAME_BUDGET_MS = 5.0;
    // The nearest chunk not built yet within this band beyond the load radius is made on a
    // worker while the car comes (RoadPrefetch: its roads, and with the default stages its
    // buildings' batches and collision meshes, lamps, palms and street life): the frame that
    // builds the chunk takes them instead of making them. Dropped beyond twice the band.
    static constexpr double ROADS_AHEAD_BAND_M = 100.0;
    static constexpr int LOAD_AROUND_MAX_ROUNDS = 4096;
    // A chunk's road meshes hold their triangles cell by cell (cells of ORDER_CELL_M), so that
    // any run of them covers a small patch; the wear, kerbs and rails ("RoadDetail") are one
    // mesh per cell of DETAIL_CELL_M, drawn while the camera is within DETAIL_RANGE_M of the
    // cell's centre: beyond, they are a few pixels wide and cost as much as a near road. So
    // are the sidewalks' kerb faces ("SidewalkSides"), their tops staying "Sidewalks".
    static constexpr float ORDER_CELL_M = 50.f;
    static constexpr float DETAIL_CELL_M = 100.f;
    static constexpr float DETAIL_RANGE_M = 220.f;
    // The street life's instanced groups (utility poles, trees, parasols, carts, kiosks,
    // people) are cut into cells of LIFE_CELL_M, so that their draw distances are measured
    // cell by cell instead of to the whole chunk's; so are the markets' parasol poles and
    // stalls, in cells of LANDMARK_CELL_M, the poles drawn within LANDMARK_POLE_RANGE_M
    // (beyond, they are less than a pixel wide).
    static constexpr float LIFE_CELL_M = 100.f;
    static constexpr float LANDMARK_CELL_M = 50.f;
    static constexpr float LANDMARK_POLE_RANGE_M = 150.f;
    // Market stalls are drawn whole within STALL_RANGE_M of their cell, their awnings alone
    // beyond (the counters under them are a few pixels high there); so far are the market's
    // carts and people drawn.
    static constexpr float STALL_RANGE_M = 200.f;
    // Drawing order of the layers that lie on one another (render priorities, higher later):
    // what lies on top is drawn first so the depth test spares the pixels of what lies below
    // it. Buildings, props and cars draw at 0, before all of them.
    static constexpr int DRAW_ORDER_DECALS = 1; // road markings, wear, patches, kerbs
    static constexpr int DRAW_ORDER_ROADS = 2;  // carriageways and sidewalks
    static constexpr int DRAW_ORDER_GROUND = 3; // the ground under everything

    struct Pose {
        glm::vec3 position{0.f};
        double yaw = 0.0; // about +y; forward is (-sin yaw, 0, -cos yaw)
        bool operator==(const Pose&) const = default;
    };

    explicit DistrictBuilder(kv::PhysicsWorld* physics = nullptr);
    ~DistrictBuilder() override;

    // The collision world every body of the district lives in (it must outlive them).
    void set_physics_world(kv::PhysicsWorld* physics) { physics_ = physics; }
    kv::PhysicsWorld* physics_world() const { return physics_; }
    // Replaces the chunk stages (tests install their own; the game uses the defaults).
    void set_stages(ChunkStages stages) {
        roads_ahead_.clear(); // their workers use the stages
        stages_ = std::move(stages);
    }
    const ChunkStages& stages() const { return stages_; }

    // --- public state ---
    int64_t world_seed;
    std::shared_ptr<const DistrictData> data;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> places;
    std::shared_ptr<ChunkStreamer> streamer;
    QualitySettings quality;
    bool crowd_shown = true;
    std::vector<kv::Node3D*> streetlight_lamps;

    int64_t chunk_activations = 0;
    // Chunks whose visual stage took all its pieces made ahead on a worker (RoadPrefetch).
    int64_t chunks_made_ahead = 0;
    int64_t buildings_loaded = 0;
    double last_chunk_build_ms = 0.0;
    double max_chunk_build_ms = 0.0;
    double max_build_ms = 0.0;
    double max_frame_build_ms = 0.0;
    double build_ms = 0.0;
    int64_t build_count = 0;
    // The bundle reader's reason when the last build could not load the bundle, else empty.
    std::string load_error;

    // road_detail_material: the road's, for the wear, patches, kerbs and rails drawn over it.
    std::shared_ptr<kv::StandardMaterial> road_material, road_detail_material, marking_material, sidewalk_material,
        ground_material, bank_material, bridge_material, water_material, lamp_material;
    // The facade material; null when the facade shader could not be loaded.
    std::shared_ptr<kv::ShaderMaterial> building_material;

    kv::Signal<> built;

    // --- operations ---
    // Builds the district of the bundle folder; false (after the bundle reader's error)
    // when it cannot be loaded, the builder then empty.
    bool build(const std::string& data_dir, int64_t seed = -1);
    void track(kv::Node3D* node);
    kv::Node3D* tracked() const { return tracked_; }
    // One streaming step at pos; the number of chunk changes carried out.
    int update_streaming(const glm::vec3& pos);
    // Streams until nothing changes (at most 4096 rounds), then runs every job unbudgeted.
    int load_around(const glm::vec3& pos);
    // Makes the chunk under pos solid now and finishes all its jobs, also when the chunk
    // already was solid with jobs still queued, so the car never stands without collision.
    void force_solid_at(const glm::vec3& pos);
    // Chunk steps within budget_ms from started_usec (now when negative); a negative budget
    // runs until the work order is empty. The number of steps run.
    int run_chunk_jobs(double budget_ms, int64_t started_usec = -1);
    int pending_job_count() const { return int(work_order_.size()); }
    ChunkStreamer::State chunk_state(const ChunkKey& key) const;
    kv::Node3D* chunk_node(const ChunkKey& key) const;
    int64_t active_chunk_count() const;

    void apply_quality(const QualitySettings* q);
    void set_crowd_shown(bool shown);
    void set_facade_light(double lights, double wetness) override;
    void set_wetness(double w);
    void set_lights_level(double level);
    // "active_chunks", "chunk_activations", "buildings", "last_chunk_ms", "max_chunk_ms",
    // "max_build_ms", "max_frame_ms", "bundle_load_ms".
    std::map<std::string, double> stats() const;
    uint32_t layout_hash() const;
    // The three advert materials of billboard gantries, made on first need.
    const std::vector<std::shared_ptr<kv::Material>>& billboard_materials();
    const std::vector<int32_t>& node_degree_table() const { return node_degrees_; }
    // The deck height of every node a bridge touches (RoadMesh::bridge_node_heights).
    const RoadMesh::NodeHeights& bridge_height_table() const { return bridge_heights_; }

    Pose spawn_pose() const;
    int64_t place_access_node(const std::string& id) const;
    Pose place_pose(const std::string& id) const;
    Pose node_pose(int64_t node) const;

    // --- static helpers ---
    // A chunk's roads as its nodes take them; a pure function of the roads (so the district
    // prefetch lays out the chunks around the spawn on its workers).
    static ChunkRoadLayout lay_out_roads(ChunkRoads roads);
    // A chunk's buildings as the default stages lay them out (those a landmark stands in for
    // marked, in cell order) and their batches made by BuildingMeshStage, BUILDING_BATCH at a
    // time: pure functions of the bundle, made on the prefetch's workers for the chunks around
    // the spawn.
    static std::vector<BuildingRecord> buildings_in_order(const DistrictData& data, const ChunkKey& key,
                                                          std::vector<BuildingRecord> buildings);
    static std::vector<BuildingBatch> building_batches(const std::vector<BuildingRecord>& buildings,
                                                       const std::vector<LabelRecord>& labels);
    static std::vector<int32_t> node_degrees(const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                                             int64_t node_count);
    static std::vector<WaterMesh::Road> road_segments(const std::vector<glm::vec3>& positions,
                                                      const std::vector<int32_t>& edge_a,
                                                      const std::vector<int32_t>& edge_b,
                                                      const std::vector<uint8_t>& edge_class,
                                                      const std::vector<uint8_t>& edge_width_half);
    static std::vector<int32_t> extra_junction_nodes(const std::vector<int32_t>& edge_a,
                                                     const std::vector<int32_t>& edge_b,
                                                     const std::vector<int32_t>& degree,
                                                     const std::vector<int32_t>& refs);
    // The ground's mesh (the outline minus the water; null without an outline) and the water
    // with its banks, from the bundle alone: made on workers while the district builds.
    static std::shared_ptr<kv::Mesh> ground_mesh(const DistrictData& data);
    static WaterMesh::Result water_mesh(const DistrictData& data);
    static std::unique_ptr<StaticBody> create_boundary_walls(const std::vector<glm::vec2>& outline,
                                                             kv::PhysicsWorld* physics);
    // Half widths in quarter metres of the road classes 0 to 6, for a width byte of 0.
    static constexpr int DEFAULT_WIDTH_HALF[7] = {24, 24, 20, 18, 14, 10, 14};

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    struct ChunkJob {
        std::vector<BuildingRecord> buildings;
        size_t next_building = 0;
        int batches_built = 0;
        std::vector<std::vector<glm::vec3>> face_sets;
        std::vector<glm::vec3> bridge_deck_faces, parapet_faces;
        int64_t buildings_built = 0;
        double ms = 0.0;
        bool solid = false;
        size_t pieces_done = 0;
        kv::Node3D* lamps = nullptr;
        // The street life still to build: what its stage reads of the chunk (edge references and
        // props; the buildings are `buildings`) and the lamps and palms it keeps clear of.
        bool street_life_pending = false;
        ChunkRecord street_chunk;
        ChunkProps street_props;
        // The batches made ahead (the prefetch's, around the spawn), in build order; empty when
        // each is made as its turn comes. Likewise the street life's lists.
        std::vector<BuildingBatch> batches_made;
        std::optional<StreetProps::Lists> street_made;
        // The batches' collision meshes made ready ahead, in batch order; each is taken by the
        // first collision the chunk gets (later ones are made from face_sets again).
        std::vector<kv::PreparedMesh> collision_made;
        // Nothing left to build (collision pieces aside).
        bool built() const { return next_building >= buildings.size() && !street_life_pending; }
    };

    void clear_();
    void make_materials_();
    void build_ground_(std::shared_ptr<kv::Mesh> mesh);
    // The banks' collision mesh made ready already, or made here from `water`.
    void build_water_(const WaterMesh::Result& water, std::optional<kv::PreparedMesh> bank_walls);
    void apply_facade_state_();
    void carry_out_(const ChunkStreamer::Change& change);
    void build_visual_(const ChunkKey& key);
    void prepare_roads_ahead_(const glm::vec3& pos);
    void add_road_meshes_(kv::Node3D& chunk, ChunkRoadLayout& roads);
    void add_collision_(const ChunkKey& key);
    void remove_collision_(const ChunkKey& key);
    // Takes the chunk out of the tree (its collision bodies freed at once) and keeps the rest
    // for free_released_piece_.
    void release_(const ChunkKey& key);
    // Frees one piece (a child of the chunk node) of the first released chunk: freeing a
    // chunk's meshes and nodes at once takes a few tenths of a ms.
    void free_released_piece_();
    // One job of the chunk; false when it had none to run.
    bool step_chunk_(const ChunkKey& key);
    bool wants_collision_(const ChunkJob& job) const;
    // Whether the building and landmark stages are the ones the prefetch's batches assume;
    // whether, besides, the props stages are the default ones and the preset places props as
    // `placed` does.
    bool default_building_stages_() const;
    bool default_props_stages_(const QualitySettings& placed) const;
    void build_street_life_(const ChunkKey& key, ChunkJob& job);
    void queue_(const ChunkKey& key);
    void unqueue_(const ChunkKey& key);
    void note_chunk_time_(double ms);
    double lane_offset_(int64_t node, const glm::vec3& direction) const;

    kv::PhysicsWorld* physics_ = nullptr;
    ChunkStages stages_;
    RoadPrefetch roads_ahead_; // cleared before the stages or the data it builds from go
    // The chunks around the spawn read and their roads made before the build (DistrictPrefetch),
    // taken by their visual stage; what the first load around the car leaves goes.
    std::vector<DistrictPrefetch::Chunk> spawn_chunks_;
    kv::Node3D* tracked_ = nullptr;
    std::weak_ptr<void> tracked_alive_;
    kv::Node3D* chunks_root_ = nullptr;
    std::vector<int32_t> node_degrees_;
    RoadMesh::NodeHeights bridge_heights_;
    std::map<ChunkKey, kv::Node3D*> chunk_nodes_;
    std::map<ChunkKey, ChunkJob> jobs_;
    std::vector<std::unique_ptr<kv::Node>> released_; // out of the tree, freed a piece a frame
    std::vector<ChunkKey> work_order_;
    kv::Node* billboard_views_ = nullptr;
    std::vector<std::shared_ptr<kv::Material>> billboard_materials_;
    double facade_light_ = 0.0;
    double facade_wetness_ = 0.0;
};

} // namespace korvane
