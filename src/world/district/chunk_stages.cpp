// The stages the game's district chunks are built with. The road, landmark, lamp and palm,
// street-life and building generators are not written yet: until they are, a chunk holds
// its nodes, jobs and collision bodies without content.

#include "src/world/district/chunk_stages.h"

namespace korvane {

ChunkStages ChunkStages::defaults() { return ChunkStages(); }

} // namespace korvane
