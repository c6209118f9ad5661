/*
 * Keeps a local matrix per node and works out the world matrix only on demand: the setters change
 * transform_ and mark the subtree stale, and the next global_transform() climbs to the nearest
 * ancestor with a fresh cache.
 */
#include "engine/scene/node_3d.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kv {

namespace {

const Node3D* parent_3d(const Node* n) {
    for (const Node* p = n->parent(); p; p = p->parent())
        if (p->is_node_3d()) return static_cast<const Node3D*>(p);
    return nullptr;
}

} // namespace

void Node3D::set_yaw(float yaw_rad) {
    // Read before transform_ is overwritten, since position() comes from its last column.
    glm::vec3 p = position();
    transform_ = glm::rotate(glm::mat4(1.f), yaw_rad, glm::vec3(0.f, 1.f, 0.f));
    transform_[3] = glm::vec4(p, 1.f);
    transform_changed();
}

float Node3D::yaw() const {
    // The local +z axis is (sin yaw, 0, cos yaw) for a rotation about +y.
    glm::vec3 z(transform_[2]);
    return std::atan2(z.x, z.z);
}

glm::mat4 Node3D::global_transform() const {
    if (global_stale_) {
        const Node3D* p = parent_3d(this);
        global_ = p ? p->global_transform() * transform_ : transform_;
        global_stale_ = false;
        ++global_serial_;
    }
    return global_;
}

void Node3D::set_global_transform(const glm::mat4& t) {
    const Node3D* p = parent_3d(this);
    // Solves parent * local = t, so the parent's global matrix must be invertible. With an
    // unrotated parent at x = 10, a target of x = 12 stores x = 2.
    transform_ = p ? glm::inverse(p->global_transform()) * t : t;
    transform_changed();
}

void Node3D::set_global_position(const glm::vec3& pos) {
    glm::mat4 g = global_transform();
    g[3] = glm::vec4(pos, 1.f);
    set_global_transform(g);
}

glm::vec3 Node3D::forward() const {
    glm::vec3 f = -glm::vec3(global_transform()[2]);
    float len = glm::length(f);
    // A zero scale leaves no direction to normalise.
    return len > 0.f ? f / len : glm::vec3(0.f, 0.f, -1.f);
}

bool Node3D::is_visible_in_tree() const {
    if (!visible_) return false;
    for (const Node3D* p = parent_3d(this); p; p = parent_3d(p))
        if (!p->visible_) return false;
    return true;
}

} // namespace kv
