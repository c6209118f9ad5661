#pragma once
// StaticBody: a node that owns a set of static colliders of the collision world (boxes,
// upright cylinders and triangle meshes), all on one layer and mask. The shapes are given in world space (the
// node's own transform is not applied) and are remembered, so their sizes can be read back.
// The colliders leave the collision world when the node is destroyed, so a rebuilt town
// never doubles them; the collision world must therefore outlive the node.
// Without a collision world the shapes are only remembered.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/node_3d.h"

namespace korvane {

class StaticBody : public kv::Node3D {
public:
    enum class ShapeKind { BOX, CYLINDER, MESH };

    struct Shape {
        ShapeKind kind = ShapeKind::BOX;
        std::string name;      // empty for most shapes
        glm::vec3 center{0.f}; // world space
        glm::vec3 size{0.f};   // full size (cylinder: diameter, height, diameter)
        float yaw_rad = 0.f;   // turn about the vertical
        kv::ColliderId id = kv::NO_COLLIDER;
        size_t triangles = 0; // meshes: triangles given
        bool two_sided = false;
    };

    StaticBody(std::string name, kv::PhysicsWorld* world, std::uint32_t layer = 1, std::uint32_t mask = 0);
    ~StaticBody() override;

    // A box of full size `size` centred at `center`, turned by `yaw_rad` about the vertical.
    kv::ColliderId add_box(const glm::vec3& center, const glm::vec3& size, float yaw_rad = 0.f,
                           std::string shape_name = {});
    // An upright cylinder centred at `center`.
    kv::ColliderId add_cylinder(const glm::vec3& center, float radius, float height, std::string shape_name = {});

    // A triangle mesh from a flat list of corners (three per triangle), in world space. A
    // one-sided mesh blocks only from the side its triangles face. Fewer than 3 corners
    // add nothing (NO_COLLIDER).
    kv::ColliderId add_mesh(const std::vector<glm::vec3>& corners, bool two_sided, std::string shape_name = {});
    // The same, made ready beforehand (on a worker).
    kv::ColliderId add_mesh(kv::PreparedMesh mesh, std::string shape_name = {});
    // The first shape of that name, or null.
    const Shape* find_shape(std::string_view shape_name) const;

    const std::vector<Shape>& shapes() const { return shapes_; }
    kv::PhysicsWorld* physics_world() const { return world_; }
    std::uint32_t layer() const { return layer_; }
    std::uint32_t mask() const { return mask_; }

private:
    kv::PhysicsWorld* world_ = nullptr;
    std::uint32_t layer_ = 1;
    std::uint32_t mask_ = 0;
    std::vector<Shape> shapes_;
};

} // namespace korvane
