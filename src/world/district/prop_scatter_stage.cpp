// PropScatterStage: the district builder's lamp and palm stage.

#include "src/world/district/prop_scatter_stage.h"

#include "engine/render/standard_material.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/prop_scatter.h"
#include "src/world/district/quality_settings.h"

namespace korvane {

// Copies the chunk's edge references and buildings into a record, has PropScatter place spots from
// it, and packs them as one node plus lamp and palm positions. The packing sits in from_spots
// alone, so spots placed beforehand take the same path.
ChunkProps PropScatterStage::build(const ChunkContext& ctx) {
    ChunkRecord chunk;
    chunk.edge_refs = ctx.chunk.edge_refs;
    chunk.buildings = ctx.buildings; // with the landmark swaps already flagged
    return from_spots(PropScatter::for_chunk(ctx.data, chunk, ctx.builder.node_degree_table(), ctx.quality.prop_stride),
                      ctx.builder.lamp_material);
}

ChunkProps PropScatterStage::from_spots(const PropScatter::ChunkSpots& spots,
                                        std::shared_ptr<kv::Material> lamp_material) {
    ChunkProps out;
    // Null when both lists are empty, and the position lists are then built from no spots.
    out.node = PropScatter::build_nodes(spots.lamps, spots.palms, std::move(lamp_material));
    out.lamps = PropScatter::positions(spots.lamps);
    out.palms = PropScatter::positions(spots.palms);
    return out;
}

} // namespace korvane
