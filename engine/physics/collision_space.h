#pragma once
// The Bullet side of PhysicsWorld: the collision objects with our layers, masks and owners,
// and the queries the world and the kinematic bodies are built on. Only engine/physics
// includes this header.
//
// Triangle meshes: a box touching a mesh from the front of a triangle's plane is given that
// triangle's face normal, not the normal Bullet finds at an edge or a corner. That keeps the
// edges shared by neighbouring triangles of a floor or a wall from acting as phantom steps.

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/physics/physics_world.h"
#include "engine/physics/static_grid.h"

namespace kv {

enum class ShapeKind { BOX, CYLINDER, MESH, COMPOUND };

// One part of a compound record: its shape, size (as ColliderRecord::size) and place in the body.
struct CompoundChild {
    ShapeKind kind = ShapeKind::BOX;
    glm::vec3 size{0.f};
    btTransform local;
    std::unique_ptr<btCollisionShape> shape;
};

struct ColliderRecord {
    ColliderRef ref;
    std::uint32_t mask = 0;
    ShapeKind shape_kind = ShapeKind::BOX;
    glm::vec3 size{0.f}; // box half extents; (radius, half height, radius) for a cylinder
    bool two_sided = true;
    std::unique_ptr<btCollisionShape> shape;
    // Triangle meshes: three corners per triangle and one unit face normal per triangle,
    // in the collider's frame.
    std::vector<btVector3> corners;
    std::vector<int> indices;
    std::vector<btVector3> face_normals;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    // Compound bodies: the parts (the compound shape refers to their shapes).
    std::vector<CompoundChild> children;
    btCollisionObject object;
    // Kinematic bodies: the box grown by the safety margin, swept and tested in their moves
    // (the box in the world keeps its true size for everyone else).
    glm::vec3 cast_size{0.f};
    std::unique_ptr<btBoxShape> cast_shape;
    btCollisionObject cast_object;
    // Kinematic bodies: placed through set_transform at least once since their box was made,
    // and their place in the space's list of moving boxes.
    bool placed = false;
    std::size_t kinematic_slot = 0;
};

// How a moving box reads what it meets.
struct BoxFilter {
    ColliderId self = NO_COLLIDER;
    std::uint32_t mask = 0;
    // Contacts are seen through their horizontal part only; nearly flat ones are ignored.
    bool horizontal_only = false;
    glm::vec3 up{0.f, 1.f, 0.f};
};

struct SweepHit {
    float fraction = 1.f;
    glm::vec3 normal{0.f, 1.f, 0.f}; // unit, toward the moving box
    glm::vec3 point{0.f};
    ColliderRef collider;
};

struct Penetration {
    glm::vec3 normal{0.f, 1.f, 0.f}; // direction that frees the box
    float depth = 0.f;               // how far along it
    ColliderRef collider;
};

glm::vec3 to_glm(const btVector3& v);
btVector3 to_bt(const glm::vec3& v);
btTransform to_bt(const Pose& pose);
// A box with a rounded margin kept small against its size.
std::unique_ptr<btBoxShape> make_box_shape(glm::vec3 half_extents);

class CollisionSpace {
public:
    CollisionSpace();
    ~CollisionSpace();
    CollisionSpace(const CollisionSpace&) = delete;
    CollisionSpace& operator=(const CollisionSpace&) = delete;

    // Takes the record (its shape and object filled in), gives it an id and adds it.
    ColliderId add(std::unique_ptr<ColliderRecord> record, const btTransform& transform);
    bool remove(ColliderId id);
    ColliderRecord* find(ColliderId id);
    const ColliderRecord* find(ColliderId id) const;
    std::size_t size() const { return records_.size(); }
    void set_transform(ColliderRecord& record, const btTransform& transform);
    // Gives a kinematic record its box and its cast box (the box grown by `margin`).
    void set_box(ColliderRecord& record, glm::vec3 half_extents, float margin);

    // Sweeps the cast box of kinematic `body` from `center` by `motion`, keeping its rotation.
    // Hits the box is not moving into are ignored, so a box can slide along what it touches.
    std::optional<SweepHit> sweep_box(const ColliderRecord& body, glm::vec3 center, glm::vec3 motion,
                                      const BoxFilter& filter);
    // What the cast box of `body`, placed at `center`, overlaps more deeply than `min_depth`.
    std::vector<Penetration> penetrations(ColliderRecord& body, glm::vec3 center, const BoxFilter& filter,
                                          float min_depth);

    std::optional<RayHit> ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask, const std::vector<ColliderId>& exclude);
    // Rebalances the broadphase tree.
    void optimize();
    // Colliders (not areas) on `mask` that overlap `probe`, each once.
    std::vector<ColliderRef> overlaps(btCollisionObject& probe, std::uint32_t mask, ColliderId self,
                                      const std::vector<ColliderId>& exclude);

private:
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btNullPairCache> pairs_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::unordered_map<ColliderId, std::unique_ptr<ColliderRecord>> records_;
    // Kinematic records by id, and how many static colliders use each layer bit: a ray whose
    // mask meets no static collider is tested against the moving boxes alone.
    std::vector<ColliderRecord*> kinematics_;
    // Their boxes in the collision tree, in the same order (read without reaching the records).
    struct Box {
        float lo_x, lo_z, hi_x, hi_z, lo_y, hi_y;
        bool overlaps(const btVector3& lo, const btVector3& hi) const {
            return lo_x <= hi.x() && hi_x >= lo.x() && lo_z <= hi.z() && hi_z >= lo.z() && lo_y <= hi.y() &&
                   hi_y >= lo.y();
        }
    };
    std::vector<Box> kinematic_boxes_;
    std::uint32_t static_layer_count_[32] = {};
    std::uint32_t static_layers_mask_ = 0;
    // The static colliders' boxes, so a moving box with nothing near skips the tree walk.
    StaticGrid statics_;
    ColliderId next_id_ = 1;

    void count_layers_(const ColliderRecord& record, int sign);
    void file_static_(const ColliderRecord& record);
    void note_kinematic_box_(const ColliderRecord& record);
    // False when no collider `body` could meet (not itself, not an area, on `mask`) comes within
    // reach of its cast box placed at `from` and swept by `motion` (lo .. hi bounds that sweep):
    // a Bullet query there would find nothing.
    bool may_meet_(const ColliderRecord& body, const btTransform& from, const btVector3& motion, const btVector3& lo,
                   const btVector3& hi, std::uint32_t mask);
    std::uint32_t static_layers_() const { return static_layers_mask_; }
    friend class PhysicsWorld;
};

// The record behind a Bullet object (null for objects that are not ours).
const ColliderRecord* record_of(const btCollisionObject* object);

} // namespace kv
