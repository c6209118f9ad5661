#pragma once
// RoadMeshStage: the road stage of the district chunks. Once per district build it takes the
// builder's deck height of every node a bridge touches (made with the bundle's other pieces,
// DistrictPrefetch::make), so that an approach road in a chunk without
// the bridge still knows how high the deck at its end is; per chunk it runs the road build
// and hands the builder its meshes and the bridge and parapet collision faces.

#include "src/world/district/chunk_stages.h"
#include "src/world/district/road_mesh.h"

namespace korvane {

class RoadMeshStage : public RoadStage {
public:
    void prepare(const DistrictBuilder& builder) override;
    ChunkRoads build(const ChunkContext& ctx, const std::vector<int32_t>& extra_junctions, bool light_detail) override;
    // What build gives for `chunk` of `data`, `heights` being that data's bridge heights
    // (RoadMesh::bridge_node_heights): for a caller without a builder.
    static ChunkRoads make(const DistrictData& data, const RoadMesh::NodeHeights& heights, const ChunkRecord& chunk,
                           const std::vector<int32_t>& extra_junctions, bool light_detail);

    const RoadMesh::NodeHeights& bridge_heights() const { return bridge_heights_; }

private:
    RoadMesh::NodeHeights bridge_heights_;
};

} // namespace korvane
