// StreetPropsStage: the district builder's street-life stage.

#include "src/world/district/street_props_stage.h"

#include "engine/scene/node_3d.h"
#include "src/district/district_data.h"
#include "src/world/crowd.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/prop_far_meshes.h"
#include "src/world/model_library.h"

namespace korvane {

// Must run before build, which reads index_. The results of the model, mesh and material calls are
// dropped here; they are made for their side effects.
void StreetPropsStage::prepare(const DistrictBuilder& builder) {
    // The merged models and shared materials are made here, while the district loads, rather
    // than in the first chunk's job.
    for (const char* model : {"street/utility_pole", "street/handcart", "street/tree_broadleaf", "street/kiosk"})
        LandmarkCompositions::model_mesh(model);
    LandmarkCompositions::model_mesh("street/parasol", "Canopy");
    LandmarkCompositions::model_mesh("street/parasol", "Pole");
    ModelLibrary::has_model("street/billboard_gantry");
    for (const char* model : {"palm", "streetlight", "street/utility_pole"})
        PropFarMeshes::of(model);
    Crowd::district_person_mesh();
    StreetProps::parasol_material();
    StreetProps::wire_material();
    LandmarkCompositions::crowd_material();
    // Cleared first, so a builder without data leaves an empty index and not that of the district
    // prepared before.
    index_ = StreetProps::StreetIndex();
    if (const DistrictData* d = builder.data.get())
        index_ = StreetProps::street_index(d->node_positions, d->edge_a, d->edge_b, d->edge_class, d->edge_flags);
}

// Fills a fresh record with just the edge references and buildings, and passes the chunk's own
// lamps and palms along so that the street props can keep clear of them.
std::unique_ptr<kv::Node3D> StreetPropsStage::build(const ChunkContext& ctx, const ChunkProps& props) {
    ChunkRecord chunk;
    chunk.edge_refs = ctx.chunk.edge_refs;
    chunk.buildings = ctx.buildings; // with the landmark swaps already flagged
    return from_lists(StreetProps::for_chunk(ctx.data, chunk, ctx.key, ctx.builder.node_degree_table(), index_,
                                             props.lamps, props.palms, ctx.quality),
                      ctx.builder);
}

// Asks the builder for advert materials only when there is a gantry to show them; otherwise the
// shared empty list goes in. It needs no index_, so it can be called without prepare.
std::unique_ptr<kv::Node3D> StreetPropsStage::from_lists(const StreetProps::Lists& lists, DistrictBuilder& builder) {
    static const std::vector<std::shared_ptr<kv::Material>> none;
    return StreetProps::build_nodes(lists, lists.gantries.empty() ? none : builder.billboard_materials());
}

} // namespace korvane
