/*
 * Registers boxes, cylinders and meshes with the collision world and keeps a record of each beside
 * its collider id. Every add method fills a record, asks the world for the collider if there is
 * one, and stores the record even when there is none. The destructor walks the same records to
 * take the colliders out again.
 */
#include "src/world/static_body.h"

#include <glm/gtc/quaternion.hpp>

namespace korvane {

StaticBody::StaticBody(std::string name, kv::PhysicsWorld* world, std::uint32_t layer, std::uint32_t mask)
    : kv::Node3D(std::move(name)), world_(world), layer_(layer), mask_(mask) {}

StaticBody::~StaticBody() {
    if (!world_) return;
    // The colliders were handed this node's address, so they are removed before the node is gone.
    for (const Shape& s : shapes_)
        if (s.id != kv::NO_COLLIDER) world_->remove(s.id);
}

kv::ColliderId StaticBody::add_box(const glm::vec3& center, const glm::vec3& size, float yaw_rad,
                                   std::string shape_name) {
    // The record keeps the full size while the world takes half extents: a 4 m wide box is stored
    // as 4 and registered as 2.
    Shape s{ShapeKind::BOX, std::move(shape_name), center, size, yaw_rad, kv::NO_COLLIDER};
    if (world_) {
        kv::Pose pose{center, glm::angleAxis(yaw_rad, glm::vec3(0.f, 1.f, 0.f))};
        s.id = world_->add_static_box(pose, size * 0.5f, layer_, mask_, this);
    }
    shapes_.push_back(std::move(s));
    return shapes_.back().id;
}

kv::ColliderId StaticBody::add_cylinder(const glm::vec3& center, float radius, float height, std::string shape_name) {
    Shape s{ShapeKind::CYLINDER, std::move(shape_name), center, {2.f * radius, height, 2.f * radius}, 0.f,
            kv::NO_COLLIDER};
    if (world_) s.id = world_->add_static_cylinder(kv::Pose{center}, radius, height * 0.5f, layer_, mask_, this);
    shapes_.push_back(std::move(s));
    return shapes_.back().id;
}

kv::ColliderId StaticBody::add_mesh(const std::vector<glm::vec3>& corners, bool two_sided, std::string shape_name) {
    if (corners.size() < 3) return kv::NO_COLLIDER;
    // Mesh records have zero centre and size, because the corners are already in world space and
    // the pose is the identity.
    Shape s{ShapeKind::MESH, std::move(shape_name), glm::vec3(0.f), glm::vec3(0.f), 0.f,
            kv::NO_COLLIDER, corners.size() / 3,    two_sided};
    if (world_) s.id = world_->add_static_mesh(kv::Pose{}, corners, two_sided, layer_, mask_, this);
    shapes_.push_back(std::move(s));
    return shapes_.back().id;
}

kv::ColliderId StaticBody::add_mesh(kv::PreparedMesh mesh, std::string shape_name) {
    if (mesh.corners_given() < 3) return kv::NO_COLLIDER;
    // The triangle count and sidedness are read here because the mesh is moved into the world
    // below.
    Shape s{ShapeKind::MESH, std::move(shape_name),    glm::vec3(0.f),  glm::vec3(0.f), 0.f,
            kv::NO_COLLIDER, mesh.corners_given() / 3, mesh.two_sided()};
    if (world_) s.id = world_->add_static_mesh(kv::Pose{}, std::move(mesh), layer_, mask_, this);
    shapes_.push_back(std::move(s));
    return shapes_.back().id;
}

// An empty name finds the first unnamed shape. The pointer is into the vector, so a later add may
// invalidate it.
const StaticBody::Shape* StaticBody::find_shape(std::string_view shape_name) const {
    for (const Shape& s : shapes_)
        if (s.name == shape_name) return &s;
    return nullptr;
}

} // namespace korvane
