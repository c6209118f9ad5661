#pragma once
// LandmarkPlacerStage: the landmark stage of the district chunks, on LandmarkPlacer; the
// landmark colliders join the builder's collision world.

#include "src/world/district/chunk_stages.h"

namespace korvane {

class LandmarkPlacerStage : public LandmarkStage {
public:
    void place(ChunkContext& ctx) override;
};

} // namespace korvane
