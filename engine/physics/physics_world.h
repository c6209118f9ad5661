#pragma once
// The collision world: static colliders (boxes, upright cylinders, triangle meshes),
// trigger areas, kinematic bodies (see kinematic_body.h) and the ray and box queries.
//
// Every collider has a layer and a mask (bit sets). A query or a moving body with mask m
// sees the colliders whose layer shares a bit with m; a collider on layer 0 is seen by
// nothing. Areas are never seen by rays, box queries or moving bodies: they only report
// which colliders overlap them. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/prepared_mesh.h"

namespace kv {

class CollisionSpace;
class KinematicBody;

using ColliderId = std::uint64_t;
inline constexpr ColliderId NO_COLLIDER = 0;

// Position and rotation (no scale).
struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};

    // Takes the translation and the rotation of a transform; any scale is dropped.
    static Pose from_matrix(const glm::mat4& m);
    glm::mat4 to_matrix() const;
};

enum class ColliderKind { STATIC, AREA, KINEMATIC };

// Who a query found.
struct ColliderRef {
    ColliderId id = NO_COLLIDER;
    ColliderKind kind = ColliderKind::STATIC;
    std::uint32_t layer = 0;
    void* user = nullptr;
    // For a compound body: the index of the part that was met (-1 when not known, and for
    // every other collider).
    int part = -1;
};

// One piece of a compound static body (add_static_compound), placed in the body's frame.
struct StaticPart {
    enum class Shape { BOX, CYLINDER };
    Shape shape = Shape::BOX;
    Pose pose;
    // Box: half extents. Cylinder (standing along its local y): (radius, half height, radius).
    glm::vec3 size{0.5f};
};

struct RayHit {
    glm::vec3 position{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f}; // unit, facing the ray's start
    float fraction = 0.f;            // 0 at the start of the ray, 1 at its end
    ColliderRef collider;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Static colliders. Invalid sizes or non-finite poses are refused (NO_COLLIDER and a
    // warning). `user` is handed back by every query that finds the collider.
    ColliderId add_static_box(const Pose& pose, glm::vec3 half_extents, std::uint32_t layer, std::uint32_t mask,
                              void* user = nullptr);
    // A cylinder standing along its local y axis.
    ColliderId add_static_cylinder(const Pose& pose, float radius, float half_height, std::uint32_t layer,
                                   std::uint32_t mask, void* user = nullptr);
    // Triangles as a flat list of corners, three per triangle, in the pose's frame. The world
    // keeps its own copy. Degenerate and non-finite triangles are dropped; a list that keeps
    // none is refused. A one-sided mesh only blocks from the side its triangles face
    // (counter-clockwise seen from the front).
    ColliderId add_static_mesh(const Pose& pose, const std::vector<glm::vec3>& corners, bool two_sided,
                               std::uint32_t layer, std::uint32_t mask, void* user = nullptr);
    // The same with its triangles checked and its tree built already, on any thread.
    ColliderId add_static_mesh(const Pose& pose, PreparedMesh mesh, std::uint32_t layer, std::uint32_t mask,
                               void* user = nullptr);

    // Many static boxes and cylinders as ONE collider: one entry in the collision tree and one
    // id, with its own small tree over the parts. This is how a whole chunk of a city (its
    // buildings, walls, posts) goes into the world at once and leaves it with one remove();
    // a query that meets it reports the body's id, layer and user, and in `part` the index
    // of the part (in the order given). Parts with an invalid size or pose are dropped with a
    // warning; a list that keeps none is refused (NO_COLLIDER). Triangle geometry of a chunk
    // (shells of any footprint, ground) goes in one add_static_mesh with all its triangles.
    ColliderId add_static_compound(const Pose& pose, const std::vector<StaticPart>& parts, std::uint32_t layer,
                                   std::uint32_t mask, void* user = nullptr);

    // Rebalances the collision tree. A tree grown one collider at a time (as a world is built)
    // is deep and lopsided and makes every query slow; call this once after a world's static
    // colliders are in (and again after large batches of adds or removes). Queries give the
    // same answers before and after.
    void optimize();

    // Trigger areas: they report the colliders on their mask that overlap them.
    ColliderId add_area_box(const Pose& pose, glm::vec3 half_extents, std::uint32_t layer, std::uint32_t mask,
                            void* user = nullptr);
    ColliderId add_area_cylinder(const Pose& pose, float radius, float half_height, std::uint32_t layer,
                                 std::uint32_t mask, void* user = nullptr);

    // Removes a static collider or an area (a kinematic body leaves with its object).
    bool remove(ColliderId id);
    bool has(ColliderId id) const;
    std::size_t collider_count() const;
    std::optional<ColliderRef> collider(ColliderId id) const;

    // Moves a static collider or an area.
    bool set_pose(ColliderId id, const Pose& pose);
    std::optional<Pose> pose(ColliderId id) const;
    bool set_layer_mask(ColliderId id, std::uint32_t layer, std::uint32_t mask);

    // The nearest hit on the segment from -> to, among colliders on `mask` not in `exclude`.
    std::optional<RayHit> intersect_ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask,
                                        const std::vector<ColliderId>& exclude = {}) const;
    // Colliders on `mask` (not in `exclude`) that overlap or touch the box, each once.
    // A zero quaternion counts as no rotation.
    std::vector<ColliderRef> overlap_box(glm::vec3 center, glm::vec3 half_extents, glm::quat rotation,
                                         std::uint32_t mask, const std::vector<ColliderId>& exclude = {}) const;

    // Colliders on the area's mask that overlap it now, each once, in no set order.
    std::vector<ColliderRef> area_overlaps(ColliderId area) const;
    bool area_contains(ColliderId area, ColliderId other) const;

private:
    friend class KinematicBody;

    ColliderId add_shape_(ColliderKind kind, const Pose& pose, int shape_kind, glm::vec3 size, std::uint32_t layer,
                          std::uint32_t mask, void* user);
    void attach_(KinematicBody* body);
    void detach_(KinematicBody* body);

    std::unique_ptr<CollisionSpace> space_;
    std::vector<KinematicBody*> bodies_;
};

} // namespace kv
