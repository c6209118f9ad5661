// The stages the game's district chunks are built with. A slot whose generator is not
// written yet stays empty: the chunk goes on without that content.

#include "src/world/district/chunk_stages.h"

#include "src/world/district/building_mesh_stage.h"
#include "src/world/district/landmark_placer_stage.h"
#include "src/world/district/prop_scatter_stage.h"
#include "src/world/district/road_mesh_stage.h"
#include "src/world/district/street_props_stage.h"

namespace korvane {

ChunkStages ChunkStages::defaults() {
    ChunkStages s;
    s.roads = std::make_unique<RoadMeshStage>();
    s.landmarks = std::make_unique<LandmarkPlacerStage>();
    s.props = std::make_unique<PropScatterStage>();
    s.street_life = std::make_unique<StreetPropsStage>();
    s.buildings = std::make_unique<BuildingMeshStage>();
    return s;
}

} // namespace korvane
