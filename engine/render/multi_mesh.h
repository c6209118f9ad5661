#pragma once
// Many copies of one mesh in a single draw: a transform per instance, and optionally a
// colour and a custom vec4 per instance (shaders read both).

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/gpu_handle.h"
#include "engine/render/mesh.h"

namespace kv {

class MultiMesh {
public:
    std::shared_ptr<Mesh> mesh;
    // A coarser mesh for the copies seen from afar: the view draws it for every instance whose
    // box (of `mesh`, as for culling) has its centre farther than far_from_m from the camera,
    // and `mesh` for the others. The shadow map draws `mesh` for all. Null, or far_from_m not
    // above 0: `mesh` at any distance.
    std::shared_ptr<Mesh> far_mesh;
    float far_from_m = 0.f;
    bool has_far_level() const { return far_mesh && far_mesh->surface_count() > 0 && far_from_m > 0.f; }
    bool use_colors = false;
    bool use_custom_data = false;

    // Resizing keeps existing instances; new ones get the identity, white and zero.
    void set_instance_count(size_t count);
    size_t instance_count() const { return transforms_.size(); }
    // Draws only the first n instances (negative: all).
    int visible_instance_count = -1;
    size_t drawn_count() const;

    void set_instance_transform(size_t i, const glm::mat4& t);
    const glm::mat4& instance_transform(size_t i) const { return transforms_[i]; }
    void set_instance_color(size_t i, const glm::vec4& c);
    const glm::vec4& instance_color(size_t i) const { return colors_[i]; }
    void set_instance_custom_data(size_t i, const glm::vec4& c);
    const glm::vec4& instance_custom_data(size_t i) const { return custom_[i]; }

    // Bounds of every instance's mesh bounds.
    Aabb aabb() const;
    // Each drawn instance's box (the mesh's bounds moved by its transform), kept with aabb().
    const std::vector<Aabb>& instance_bounds() const;
    uint64_t version() const { return version_; }

    mutable GpuHandle gpu;

private:
    std::vector<glm::mat4> transforms_;
    std::vector<glm::vec4> colors_;
    std::vector<glm::vec4> custom_;
    uint64_t version_ = 0;
    mutable Aabb aabb_;
    mutable std::vector<Aabb> instance_boxes_;
    mutable uint64_t aabb_version_ = UINT64_MAX;
    mutable const Mesh* aabb_mesh_ = nullptr;
    mutable uint64_t aabb_mesh_version_ = UINT64_MAX;
    mutable size_t aabb_drawn_ = 0;
};

} // namespace kv
