/*
 * Keeps three per-instance arrays at one length and works out the instances' boxes on demand.
 * Setters raise version_, which tells instance_bounds that its boxes are old.
 */
#include "engine/render/multi_mesh.h"

namespace kv {

void MultiMesh::set_instance_count(size_t count) {
    transforms_.resize(count, glm::mat4(1.f));
    colors_.resize(count, glm::vec4(1.f));
    custom_.resize(count, glm::vec4(0.f));
    ++version_;
}

size_t MultiMesh::drawn_count() const {
    if (visible_instance_count < 0) return transforms_.size();
    // The field may exceed the array: 10 instances with 25 visible draw 10.
    return std::min(transforms_.size(), size_t(visible_instance_count));
}

void MultiMesh::set_instance_transform(size_t i, const glm::mat4& t) {
    if (i >= transforms_.size()) return;
    transforms_[i] = t;
    ++version_;
}

void MultiMesh::set_instance_color(size_t i, const glm::vec4& c) {
    if (i >= colors_.size()) return;
    colors_[i] = c;
    ++version_;
}

void MultiMesh::set_instance_custom_data(size_t i, const glm::vec4& c) {
    if (i >= custom_.size()) return;
    custom_[i] = c;
    ++version_;
}

Aabb MultiMesh::aabb() const {
    // Called for its side effect, which is to bring aabb_ up to date.
    instance_bounds();
    return aabb_;
}

const std::vector<Aabb>& MultiMesh::instance_bounds() const {
    uint64_t mv = mesh ? mesh->version() : 0;
    // mesh and visible_instance_count are public and change without raising version_, so the key
    // holds them separately, along with the mesh's own version for edits inside it.
    if (aabb_version_ == version_ && aabb_mesh_ == mesh.get() && aabb_mesh_version_ == mv &&
        aabb_drawn_ == drawn_count())
        return instance_boxes_;
    aabb_ = Aabb{};
    instance_boxes_.clear();
    if (mesh) {
        Aabb local = mesh->aabb();
        instance_boxes_.reserve(drawn_count());
        for (size_t i = 0; i < drawn_count(); ++i) {
            instance_boxes_.push_back(local.transformed(transforms_[i]));
            aabb_.merge(instance_boxes_.back());
        }
    }
    aabb_version_ = version_;
    aabb_mesh_ = mesh.get();
    aabb_mesh_version_ = mv;
    aabb_drawn_ = drawn_count();
    return instance_boxes_;
}

} // namespace kv
