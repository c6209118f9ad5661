#pragma once
// A node drawing a MultiMesh.

#include <memory>

#include "engine/render/multi_mesh.h"
#include "engine/render/render_kind.h"
#include "engine/render/visual_instance_3d.h"

namespace kv {

class MultiMeshInstance3D : public VisualInstance3D {
public:
    explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D") : VisualInstance3D(std::move(name)) {
        render_kind_ = render_kind::MULTIMESH;
    }
    MultiMeshInstance3D(std::string name, std::shared_ptr<MultiMesh> multimesh,
                        std::shared_ptr<Material> material = nullptr)
        : VisualInstance3D(std::move(name)), multimesh_(std::move(multimesh)) {
        render_kind_ = render_kind::MULTIMESH;
        material_override = std::move(material);
    }

    const std::shared_ptr<MultiMesh>& multimesh() const { return multimesh_; }
    void set_multimesh(std::shared_ptr<MultiMesh> mm) { multimesh_ = std::move(mm); }
    Aabb local_aabb() const override { return multimesh_ ? multimesh_->aabb() : Aabb{}; }
    // The node's override, else the mesh's surface material.
    std::shared_ptr<Material> active_material(size_t surface) const;

protected:
    BoundsKey bounds_key() const override {
        const MultiMesh* m = multimesh_.get();
        if (!m) return {nullptr, nullptr, 0, 0, 0, true};
        // The multimesh's bounds follow its instances, its mesh and how many instances it draws.
        const Mesh* mesh = m->mesh.get();
        return {m, mesh, m->version(), mesh ? mesh->version() : 0, m->drawn_count(), true};
    }

private:
    std::shared_ptr<MultiMesh> multimesh_;
};

} // namespace kv
