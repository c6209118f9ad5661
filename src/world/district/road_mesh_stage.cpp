// RoadMeshStage: the district builder's road stage on RoadMesh.

#include "src/world/district/road_mesh_stage.h"

#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"

namespace korvane {

// Runs the road build for a chunk and passes its meshes and collision faces on to the district
// builder. build reads the height table that prepare stored, so prepare has to run first; make
// keeps no state and takes the table as an argument.
void RoadMeshStage::prepare(const DistrictBuilder& builder) { bridge_heights_ = builder.bridge_height_table(); }

ChunkRoads RoadMeshStage::build(const ChunkContext& ctx, const std::vector<int32_t>& extra_junctions,
                                bool light_detail) {
    return make(ctx.data, bridge_heights_, ctx.chunk, extra_junctions, light_detail);
}

ChunkRoads RoadMeshStage::make(const DistrictData& d, const RoadMesh::NodeHeights& heights, const ChunkRecord& chunk,
                               const std::vector<int32_t>& extra_junctions, bool light_detail) {
    RoadMesh::Result r = RoadMesh::build(d.node_positions, d.edge_a, d.edge_b, d.edge_class, d.edge_flags,
                                         d.edge_width_half, chunk.edge_refs, extra_junctions, heights, light_detail);
    ChunkRoads out;
    // The result is a local that ends with this call, so its parts are moved out. A part added to
    // RoadMesh::Result reaches the chunk only if it is also passed on here.
    out.roads = std::move(r.road);
    out.detail = std::move(r.detail);
    out.sidewalks = std::move(r.sidewalk);
    out.markings = std::move(r.marking);
    out.bridge = std::move(r.bridge);
    out.bridge_deck_faces = std::move(r.bridge_faces);
    out.parapet_faces = std::move(r.parapet_faces);
    return out;
}

} // namespace korvane
