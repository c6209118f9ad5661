/*
 * Picks the material a surface draws with, from the node-wide override down to the mesh's own.
 */
#include "engine/render/mesh_instance_3d.h"

namespace kv {

void MeshInstance3D::set_surface_override_material(size_t surface, std::shared_ptr<Material> m) {
    // Grows to reach the index; slots skipped on the way stay null, which active_material takes as
    // no override.
    if (surface >= surface_overrides_.size()) surface_overrides_.resize(surface + 1);
    surface_overrides_[surface] = std::move(m);
}

std::shared_ptr<Material> MeshInstance3D::surface_override_material(size_t surface) const {
    return surface < surface_overrides_.size() ? surface_overrides_[surface] : nullptr;
}

std::shared_ptr<Material> MeshInstance3D::active_material(size_t surface) const {
    if (material_override) return material_override;
    if (auto m = surface_override_material(surface)) return m;
    return mesh_ ? mesh_->surface_material(surface) : nullptr;
}

} // namespace kv
