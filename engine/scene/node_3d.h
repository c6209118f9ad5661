#pragma once
// A node with a 3D transform. y is up and forward is -z.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/node.h"

namespace kv {

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) { is_node_3d_ = true; }

    // Local transform (relative to the nearest Node3D ancestor).
    const glm::mat4& transform() const { return transform_; }
    void set_transform(const glm::mat4& t) {
        transform_ = t;
        transform_changed();
    }
    glm::vec3 position() const { return glm::vec3(transform_[3]); }
    void set_position(const glm::vec3& p) {
        transform_[3] = glm::vec4(p, 1.f);
        transform_changed();
    }
    // Rotation about +y in radians (keeps the position, drops any other rotation and scale).
    void set_yaw(float yaw_rad);
    float yaw() const;

    // Transform in world space (through every Node3D ancestor). Kept from one call to the
    // next until this node or an ancestor moves or the node changes parent.
    glm::mat4 global_transform() const;
    // Grows each time global_transform() is worked out anew: what a cache of something in
    // world space compares (after a call to global_transform()).
    uint64_t global_transform_serial() const { return global_serial_; }
    void set_global_transform(const glm::mat4& t);
    glm::vec3 global_position() const { return glm::vec3(global_transform()[3]); }
    void set_global_position(const glm::vec3& p);
    // -z of the global basis, normalised.
    glm::vec3 forward() const;

    bool visible() const { return visible_; }
    void set_visible(bool v) {
        if (v != visible_) note_subtree_change();
        visible_ = v;
    }
    // Visible and every Node3D ancestor visible.
    bool is_visible_in_tree() const;

private:
    void transform_changed() { mark_global_transforms_stale(); }

    glm::mat4 transform_{1.f};
    mutable glm::mat4 global_{1.f};
    mutable uint64_t global_serial_ = 0;
    bool visible_ = true;
};

} // namespace kv
