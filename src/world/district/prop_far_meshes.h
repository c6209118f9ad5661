#pragma once
// PropFarMeshes: the coarse meshes the district's instanced street furniture is drawn with
// from afar (MultiMesh::far_mesh), beyond FAR_FROM_M of each copy (the markets' dressing
// beyond MARKET_FAR_FROM_M). Palms, street lamp poles
// and utility poles stand by the hundred along the streets and each is a few pixels wide
// there, yet cost as many triangles as the one beside the car: the far mesh keeps their
// outline and colours (round parts as three-sided prisms, the trunk's lean, every frond as one
// bent leaf, the lamp housing, the cross-arms and the transformer can) and leaves out what is
// under a third of a pixel past that distance (insulators, braces, the lamp's arm, the palm
// trunk's joints). Each is made from the library model's own materials, merged as the model
// is, so a copy keeps its colours when it changes mesh. With the model missing (box stand-ins)
// there is no far mesh: the stand-in is drawn at every distance.
//
// Made once and shared, like the library's merged meshes. Main thread only.

#include <memory>
#include <string_view>

namespace kv {
class Mesh;
}

namespace korvane {

class PropFarMeshes {
public:
    PropFarMeshes() = delete;

    // At 120 m a pixel of the normal view is about 23 cm across: the parts left out are a
    // third of one, and the prisms' corners less than a pixel.
    static constexpr float FAR_FROM_M = 120.f;
    // The markets' stalls, carts and parasols are seen from afar across their squares: beyond
    // MARKET_FAR_FROM_M (a pixel is about 31 cm there) their far meshes leave out the parts
    // under a third of a pixel (the stall's posts, the cart's shafts, legs and axle) and the
    // faces that stand on something, and the canopy has half its faces.
    static constexpr float MARKET_FAR_FROM_M = 160.f;

    // The far mesh of "palm", "streetlight" (its "Pole" part), "street/utility_pole",
    // "market_stall" (its "Body" part), "street/handcart" or "street/parasol" (its "Pole"
    // part, or with `part` "Canopy" its canopy); null for any other name or a model without
    // its file. `part` names only the parasol's canopy.
    static std::shared_ptr<kv::Mesh> of(std::string_view model, std::string_view part = {});
};

} // namespace korvane
