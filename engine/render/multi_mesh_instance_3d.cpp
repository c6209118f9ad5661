/*
 * Picks a surface's material: the node's override first, then the shared mesh's own, else null.
 */
#include "engine/render/multi_mesh_instance_3d.h"

namespace kv {

std::shared_ptr<Material> MultiMeshInstance3D::active_material(size_t surface) const {
    if (material_override) return material_override;
    if (multimesh_ && multimesh_->mesh) return multimesh_->mesh->surface_material(surface);
    return nullptr;
}

} // namespace kv
