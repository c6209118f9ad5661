#pragma once
// PropScatterStage: the lamp and palm stage of the district chunks, on PropScatter, thinned
// by the preset's prop stride; lamp heads draw with the builder's lamp material.

#include "src/world/district/chunk_stages.h"
#include "src/world/district/prop_scatter.h"

namespace korvane {

class PropScatterStage : public PropStage {
public:
    ChunkProps build(const ChunkContext& ctx) override;
    // The chunk's props from spots placed already (PropScatter::for_chunk).
    static ChunkProps from_spots(const PropScatter::ChunkSpots& spots, std::shared_ptr<kv::Material> lamp_material);
};

} // namespace korvane
