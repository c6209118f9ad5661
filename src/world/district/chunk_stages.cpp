// The stages the game's district chunks are built with. The landmark, lamp and palm,
// street-life and building generators are not written yet: until they are, a chunk holds
// its roads, nodes, jobs and collision bodies without that content.

#include "src/world/district/chunk_stages.h"

#include "src/world/district/road_mesh_stage.h"

namespace korvane {

ChunkStages ChunkStages::defaults() {
    ChunkStages s;
    s.roads = std::make_unique<RoadMeshStage>();
    return s;
}

} // namespace korvane
