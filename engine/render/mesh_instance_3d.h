#pragma once
// A node drawing one mesh, with optional materials per surface.

#include <memory>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/occlusion_buffer.h"
#include "engine/render/render_kind.h"
#include "engine/render/visual_instance_3d.h"

namespace kv {

class MeshInstance3D : public VisualInstance3D {
public:
    explicit MeshInstance3D(std::string name = "MeshInstance3D") : VisualInstance3D(std::move(name)) {
        render_kind_ = render_kind::MESH;
    }
    MeshInstance3D(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material = nullptr)
        : VisualInstance3D(std::move(name)), mesh_(std::move(mesh)) {
        render_kind_ = render_kind::MESH;
        material_override = std::move(material);
    }

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    void set_surface_override_material(size_t surface, std::shared_ptr<Material> m);
    std::shared_ptr<Material> surface_override_material(size_t surface) const;
    // The material a surface draws with: the node's override, else the surface override,
    // else the mesh's own (may be null: the backend's default material).
    std::shared_ptr<Material> active_material(size_t surface) const;

    // Solid boxes inside the mesh's opaque geometry, in the node's space: on a software
    // rasteriser, what they hide from the view is left out (GlRenderer::set_occlusion_culling).
    std::shared_ptr<const std::vector<OccluderBox>> occluders;

    Aabb local_aabb() const override { return mesh_ ? mesh_->aabb() : Aabb{}; }

protected:
    BoundsKey bounds_key() const override { return {nullptr, mesh_.get(), 0, mesh_ ? mesh_->version() : 0, 0, true}; }

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> surface_overrides_;
};

} // namespace kv
