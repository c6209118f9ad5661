#pragma once
// BuildingMeshStage: the building stage of the district chunks, one BuildingMesh build per
// batch of footprints, with the district labels for the wall colours by character.

#include "src/world/district/chunk_stages.h"

namespace korvane {

class BuildingMeshStage : public BuildingStage {
public:
    BuildingBatch build(const std::vector<BuildingRecord>& batch, const std::vector<LabelRecord>& labels) override;
};

} // namespace korvane
