#pragma once
// ModelOccluders: the solid box of a placed model that the renderer can leave out what it
// hides behind (kv::OccluderBox): the largest of its surfaces that is a closed box (every
// vertex at a corner of the surface's bounds, its four sides and its top each covered), kept
// just inside it. Models with no such surface (open shells, gables, stand-ins of other
// shapes) give none. Static operations only; no state.

#include <optional>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"
#include "engine/render/occlusion_buffer.h"

namespace kv {
class Node3D;
struct Surface;
} // namespace kv

namespace korvane {

class ModelOccluders {
public:
    // Kept inside the box's faces by this much.
    static constexpr float INSET_M = 0.05f;
    // Boxes lower than this hide too little to be worth their fill.
    static constexpr float MIN_HEIGHT_M = 3.f;

    // The box of the meshes drawn by `root` and its descendants (DrawnMeshes), in the space
    // `root` stands in (its own transform applied); none when no surface qualifies.
    static std::optional<kv::OccluderBox> of(const kv::Node3D& root);
    // The same with `to_space` in place of `root`'s own transform: the box in the space that
    // `to_space` takes `root`'s own space to.
    static std::optional<kv::OccluderBox> of(const kv::Node3D& root, const glm::mat4& to_space);
    // The bounds of `s` when it is a closed box as above (triangles, at least one per face).
    static std::optional<kv::Aabb> closed_box(const kv::Surface& s);
};

} // namespace korvane
