// StreetPropsStage: the district builder's street-life stage.

#include "src/world/district/street_props_stage.h"

#include "engine/scene/node_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"

namespace korvane {

void StreetPropsStage::prepare(const DistrictBuilder& builder) {
    index_ = StreetProps::StreetIndex();
    if (const DistrictData* d = builder.data.get())
        index_ = StreetProps::street_index(d->node_positions, d->edge_a, d->edge_b, d->edge_class, d->edge_flags);
}

std::unique_ptr<kv::Node3D> StreetPropsStage::build(const ChunkContext& ctx, const ChunkProps& props) {
    ChunkRecord chunk;
    chunk.edge_refs = ctx.chunk.edge_refs;
    chunk.buildings = ctx.buildings; // with the landmark swaps already flagged
    const StreetProps::Lists lists = StreetProps::for_chunk(ctx.data, chunk, ctx.key, ctx.builder.node_degree_table(),
                                                            index_, props.lamps, props.palms, ctx.quality);
    static const std::vector<std::shared_ptr<kv::Material>> none;
    return StreetProps::build_nodes(lists, lists.gantries.empty() ? none : ctx.builder.billboard_materials());
}

} // namespace korvane
