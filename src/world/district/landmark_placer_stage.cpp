// LandmarkPlacerStage: the district builder's landmark stage.

#include "src/world/district/landmark_placer_stage.h"

#include "src/world/district/district_builder.h"
#include "src/world/district/landmark_placer.h"
#include "src/world/district/quality_settings.h"

namespace korvane {

// Unpacks the chunk context into the placing call, with the quality preset deciding on crowds; the
// returned holder is ignored, as the chunk node owns it.
void LandmarkPlacerStage::place(ChunkContext& ctx) {
    LandmarkPlacer::place_in_chunk(ctx.node, ctx.data, ctx.key, ctx.buildings, ctx.quality.crowd,
                                   ctx.builder.physics_world());
}

} // namespace korvane
