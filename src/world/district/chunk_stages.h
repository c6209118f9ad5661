#pragma once
// The stages of a district chunk's visual build, as plug-in points of the district builder:
// the roads (surface with its detail, pavements, markings, bridge decks and the bridge and
// parapet collision faces), the landmarks, the lamps and palms, the street life, and the
// buildings in batches. The builder owns the order, the timing, the nodes they add to and
// the collision bodies; a stage only makes geometry from the bundle. A stage that is not
// installed builds nothing, and the chunk goes on without it.
//
// Each stage is told once per district build (`prepare`) so it can derive what it shares
// across chunks (bridge heights, a street index), and then once per chunk.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/occlusion_buffer.h"
#include "src/district/district_records.h"
#include "src/world/district/mesh_tiles.h"

namespace kv {
class Material;
class Mesh;
class Node3D;
} // namespace kv

namespace korvane {

class DistrictBuilder;
class DistrictData;
class QualitySettings;

// What a stage reads of the chunk being built.
struct ChunkContext {
    DistrictBuilder& builder; // materials, node degrees, billboard materials
    const DistrictData& data;
    ChunkKey key;
    const ChunkRecord& chunk; // its buildings are `buildings`, taken out of it
    kv::Node3D& node;         // "Chunk_%d_%d"
    // The chunk's buildings as the batches will read them: a landmark that takes a
    // building's place flags it here before any batch is built.
    std::vector<BuildingRecord>& buildings;
    const QualitySettings& quality;
};

// The road build of one chunk. Null meshes add no node.
struct ChunkRoads {
    std::shared_ptr<kv::Mesh> roads;  // carriageways and discs ("Roads")
    std::shared_ptr<kv::Mesh> detail; // wear, shoulders, kerbs and rails lying on them ("RoadDetail")
    std::shared_ptr<kv::Mesh> sidewalks;
    std::shared_ptr<kv::Mesh> markings;
    std::shared_ptr<kv::Mesh> bridge;
    std::vector<glm::vec3> bridge_deck_faces; // collision, three corners per triangle
    std::vector<glm::vec3> parapet_faces;
};

// A chunk's roads laid out as its nodes take them (DistrictBuilder::lay_out_roads): the
// carriageways, markings and bridge ordered cell by cell, the cells of each detail surface,
// the sidewalks' tops ordered and their kerb faces in cells.
struct ChunkRoadLayout {
    std::shared_ptr<kv::Mesh> roads;
    std::shared_ptr<kv::Mesh> markings;
    std::shared_ptr<kv::Mesh> bridge;
    std::vector<std::vector<MeshTiles::Tile>> detail;
    std::shared_ptr<kv::Mesh> sidewalk_tops; // null without any
    std::vector<MeshTiles::Tile> sidewalk_sides;
    std::vector<glm::vec3> bridge_deck_faces;
    std::vector<glm::vec3> parapet_faces;
};

// The lamps and palms of one chunk: the "Props" node (with its "Lamps" child) and the
// points kept after thinning, which the street life avoids.
struct ChunkProps {
    std::unique_ptr<kv::Node3D> node;
    std::vector<glm::vec3> lamps;
    std::vector<glm::vec3> palms;
};

// One building batch: its merged mesh (null when nothing was built) and its collision faces.
struct BuildingBatch {
    std::shared_ptr<kv::Mesh> mesh;
    std::vector<glm::vec3> collision_faces;
    std::vector<kv::OccluderBox> occluders; // solid boxes inside the walls (BuildingOccluders)
};

class ChunkStage {
public:
    virtual ~ChunkStage() = default;
    virtual void prepare(const DistrictBuilder& /*builder*/) {}
};

// The road build of a chunk may run on a worker thread, ahead of the chunk's visual stage
// (RoadPrefetch): it reads only ctx.data, ctx.key, ctx.chunk and ctx.quality, changes nothing
// shared, and gives the same roads wherever it runs.
class RoadStage : public ChunkStage {
public:
    // `extra_junctions`: junction nodes of the chunk's edges whose other roads lie in other
    // chunks; `light_detail` only under the "low" preset.
    virtual ChunkRoads build(const ChunkContext& ctx, const std::vector<int32_t>& extra_junctions,
                             bool light_detail) = 0;
};

class LandmarkStage : public ChunkStage {
public:
    // Adds "Landmarks" under the chunk node and flags the buildings it replaces.
    virtual void place(ChunkContext& ctx) = 0;
};

class PropStage : public ChunkStage {
public:
    virtual ChunkProps build(const ChunkContext& ctx) = 0;
};

class StreetLifeStage : public ChunkStage {
public:
    // The "StreetLife" node or null; billboard gantries take builder.billboard_materials().
    virtual std::unique_ptr<kv::Node3D> build(const ChunkContext& ctx, const ChunkProps& props) = 0;
};

class BuildingStage : public ChunkStage {
public:
    virtual BuildingBatch build(const std::vector<BuildingRecord>& batch, const std::vector<LabelRecord>& labels) = 0;
};

// The installed stages; an empty slot builds nothing.
struct ChunkStages {
    std::unique_ptr<RoadStage> roads;
    std::unique_ptr<LandmarkStage> landmarks;
    std::unique_ptr<PropStage> props;
    std::unique_ptr<StreetLifeStage> street_life;
    std::unique_ptr<BuildingStage> buildings;

    // The stages the game builds districts with.
    static ChunkStages defaults();
};

} // namespace korvane
