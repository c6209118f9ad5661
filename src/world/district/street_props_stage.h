#pragma once
// StreetPropsStage: the street-life stage of the district chunks, on StreetProps: the street
// index once per district, then per chunk the poles and wires, stalls and markets, trees,
// pedestrians, kiosks and gantries, thinned by the preset and clear of the chunk's lamps and
// palms; gantries show the builder's advert materials.

#include "src/world/district/chunk_stages.h"
#include "src/world/district/street_props.h"

namespace korvane {

class StreetPropsStage : public StreetLifeStage {
public:
    void prepare(const DistrictBuilder& builder) override;
    std::unique_ptr<kv::Node3D> build(const ChunkContext& ctx, const ChunkProps& props) override;
    // The "StreetLife" node from lists made already (StreetProps::for_chunk), or null.
    static std::unique_ptr<kv::Node3D> from_lists(const StreetProps::Lists& lists, DistrictBuilder& builder);
    const StreetProps::StreetIndex& index() const { return index_; }

private:
    StreetProps::StreetIndex index_;
};

} // namespace korvane
