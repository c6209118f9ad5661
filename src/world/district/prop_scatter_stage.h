#pragma once
// PropScatterStage: the lamp and palm stage of the district chunks, on PropScatter, thinned
// by the preset's prop stride; lamp heads draw with the builder's lamp material.

#include "src/world/district/chunk_stages.h"

namespace korvane {

class PropScatterStage : public PropStage {
public:
    ChunkProps build(const ChunkContext& ctx) override;
};

} // namespace korvane
