/*
 * Checks what the game passes in, builds the matching Bullet shapes and hands them to the
 * CollisionSpace, which owns the records and runs the queries. Boxes and cylinders, solid or area,
 * share add_shape_; meshes and compounds build their records separately, and all of them end in
 * space_->add. Refused input gives NO_COLLIDER, false or an empty result instead of an exception.
 * Kinematic colliders are in the same space and can be looked up here, but only their
 * KinematicBody may move, change or remove them.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/collision_space.h"
#include "engine/physics/kinematic_body.h"

namespace kv {

namespace {

// Below this size a box or cylinder is refused (Bullet cannot give it a rounded margin).
constexpr float MIN_SIZE_M = 0.001f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A rotation of almost zero length is refused as well, because it cannot be normalized.
bool finite(const Pose& p) {
    return finite(p.position) && std::isfinite(p.rotation.w) && std::isfinite(p.rotation.x) &&
           std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) && glm::length(p.rotation) > 1e-6f;
}

// Bullet keeps a rounded margin inside convex shapes; keep it small against the shape's size.
void fit_margin(btCollisionShape& shape, float smallest_half) {
    // A smallest half extent of 1 m gets the full 0.04, while one of 0.08 m gets 0.02; the cap
    // takes over from 0.16 m upward.
    shape.setMargin(std::min(0.04f, 0.25f * smallest_half));
}

} // namespace

Pose Pose::from_matrix(const glm::mat4& m) {
    Pose p;
    p.position = glm::vec3(m[3]);
    glm::mat3 basis(m);
    // Dividing each basis column by its length strips the scale, which would otherwise distort the
    // quaternion. A column of almost zero length is left alone to avoid dividing by zero.
    for (int i = 0; i < 3; ++i) {
        float len = glm::length(basis[i]);
        if (len > 1e-12f) basis[i] /= len;
    }
    p.rotation = glm::normalize(glm::quat_cast(basis));
    return p;
}

glm::mat4 Pose::to_matrix() const {
    glm::mat4 m = glm::mat4_cast(glm::normalize(rotation));
    m[3] = glm::vec4(position, 1.f);
    return m;
}

PhysicsWorld::PhysicsWorld() : space_(std::make_unique<CollisionSpace>()) {}

PhysicsWorld::~PhysicsWorld() {
    // This runs before space_ is destroyed. Without it, a body that outlives the world would call
    // into freed memory from its destructor or its next sync.
    for (KinematicBody* body : bodies_)
        body->forget_world_();
    bodies_.clear();
}

void PhysicsWorld::attach_(KinematicBody* body) { bodies_.push_back(body); }

void PhysicsWorld::detach_(KinematicBody* body) {
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
}

ColliderId PhysicsWorld::add_shape_(ColliderKind kind, const Pose& pose, int shape_kind, glm::vec3 size,
                                    std::uint32_t layer, std::uint32_t mask, void* user) {
    // The minimum test also catches zero and negative sizes. Finiteness is tested first because
    // comparisons with NaN are unreliable.
    if (!finite(pose) || !finite(size) || std::min({size.x, size.y, size.z}) < MIN_SIZE_M) {
        log_warning("PhysicsWorld: refused a collider with an invalid size or pose");
        return NO_COLLIDER;
    }
    auto rec = std::make_unique<ColliderRecord>();
    rec->ref.kind = kind;
    rec->ref.layer = layer;
    rec->ref.user = user;
    rec->mask = mask;
    rec->size = size;
    // Any value other than CYLINDER builds a box, so a new shape kind needs its own branch here.
    if (shape_kind == static_cast<int>(ShapeKind::CYLINDER)) {
        rec->shape_kind = ShapeKind::CYLINDER;
        rec->shape = std::make_unique<btCylinderShape>(to_bt(size));
    } else {
        rec->shape_kind = ShapeKind::BOX;
        rec->shape = std::make_unique<btBoxShape>(to_bt(size));
    }
    fit_margin(*rec->shape, std::min({size.x, size.y, size.z}));
    return space_->add(std::move(rec), to_bt(pose));
}

ColliderId PhysicsWorld::add_static_box(const Pose& pose, glm::vec3 half_extents, std::uint32_t layer,
                                        std::uint32_t mask, void* user) {
    return add_shape_(ColliderKind::STATIC, pose, static_cast<int>(ShapeKind::BOX), half_extents, layer, mask, user);
}

ColliderId PhysicsWorld::add_static_cylinder(const Pose& pose, float radius, float half_height, std::uint32_t layer,
                                             std::uint32_t mask, void* user) {
    return add_shape_(ColliderKind::STATIC, pose, static_cast<int>(ShapeKind::CYLINDER),
                      glm::vec3(radius, half_height, radius), layer, mask, user);
}

ColliderId PhysicsWorld::add_area_box(const Pose& pose, glm::vec3 half_extents, std::uint32_t layer, std::uint32_t mask,
                                      void* user) {
    return add_shape_(ColliderKind::AREA, pose, static_cast<int>(ShapeKind::BOX), half_extents, layer, mask, user);
}

ColliderId PhysicsWorld::add_area_cylinder(const Pose& pose, float radius, float half_height, std::uint32_t layer,
                                           std::uint32_t mask, void* user) {
    return add_shape_(ColliderKind::AREA, pose, static_cast<int>(ShapeKind::CYLINDER),
                      glm::vec3(radius, half_height, radius), layer, mask, user);
}

ColliderId PhysicsWorld::add_static_mesh(const Pose& pose, const std::vector<glm::vec3>& corners, bool two_sided,
                                         std::uint32_t layer, std::uint32_t mask, void* user) {
    return add_static_mesh(pose, PreparedMesh::make(corners, two_sided), layer, mask, user);
}

ColliderId PhysicsWorld::add_static_mesh(const Pose& pose, PreparedMesh mesh, std::uint32_t layer, std::uint32_t mask,
                                         void* user) {
    if (!finite(pose)) {
        log_warning("PhysicsWorld: refused a triangle mesh with an invalid pose");
        return NO_COLLIDER;
    }
    // This comes before the refusal below, so a mesh with nothing usable can log both the dropped
    // corners and the refusal.
    if (mesh.corners_dropped() > 0)
        log_warning(
            str_format("PhysicsWorld: dropped %zu corners of degenerate or invalid triangles", mesh.corners_dropped()));
    if (!mesh.record_) {
        log_warning("PhysicsWorld: refused a triangle mesh without a usable triangle");
        return NO_COLLIDER;
    }
    // The prepared record is moved, not copied, so one prepared mesh makes one collider. Only
    // layer, user and mask are filled in here; the kind stays as the preparation set it.
    std::unique_ptr<ColliderRecord> rec = std::move(mesh.record_);
    rec->ref.layer = layer;
    rec->ref.user = user;
    rec->mask = mask;
    return space_->add(std::move(rec), to_bt(pose));
}

ColliderId PhysicsWorld::add_static_compound(const Pose& pose, const std::vector<StaticPart>& parts,
                                             std::uint32_t layer, std::uint32_t mask, void* user) {
    if (!finite(pose)) {
        log_warning("PhysicsWorld: refused a compound body with an invalid pose");
        return NO_COLLIDER;
    }
    auto rec = std::make_unique<ColliderRecord>();
    rec->ref.kind = ColliderKind::STATIC;
    rec->ref.layer = layer;
    rec->ref.user = user;
    rec->mask = mask;
    rec->shape_kind = ShapeKind::COMPOUND;
    rec->children.reserve(parts.size());
    std::size_t dropped = 0;
    for (const StaticPart& p : parts) {
        const glm::vec3 size = p.size;
        // A bad part is skipped and the others are kept: three parts, one of them with a zero
        // height, give a compound of two. Only a compound left with no parts is refused.
        if (!finite(p.pose) || !finite(size) || std::min({size.x, size.y, size.z}) < MIN_SIZE_M) {
            ++dropped;
            continue;
        }
        CompoundChild c;
        c.size = size;
        c.local = to_bt(p.pose);
        if (p.shape == StaticPart::Shape::CYLINDER) {
            c.kind = ShapeKind::CYLINDER;
            c.shape = std::make_unique<btCylinderShape>(to_bt(size));
        } else {
            c.kind = ShapeKind::BOX;
            c.shape = std::make_unique<btBoxShape>(to_bt(size));
        }
        fit_margin(*c.shape, std::min({size.x, size.y, size.z}));
        rec->children.push_back(std::move(c));
    }
    if (dropped > 0)
        log_warning(
            str_format("PhysicsWorld: dropped %zu parts of a compound body with an invalid size or pose", dropped));
    if (rec->children.empty()) {
        log_warning("PhysicsWorld: refused a compound body without a usable part");
        return NO_COLLIDER;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec->children.size()));
    // The compound keeps plain pointers to the child shapes, which rec->children owns, so the
    // children must stay in the record as long as the compound is used.
    for (CompoundChild& c : rec->children)
        compound->addChildShape(c.local, c.shape.get());
    rec->shape = std::move(compound);
    return space_->add(std::move(rec), to_bt(pose));
}

void PhysicsWorld::optimize() { space_->optimize(); }

bool PhysicsWorld::remove(ColliderId id) {
    const ColliderRecord* rec = space_->find(id);
    // A kinematic record belongs to its KinematicBody, which holds a raw pointer to it; removing
    // it here would leave that pointer dangling.
    if (!rec || rec->ref.kind == ColliderKind::KINEMATIC) return false;
    return space_->remove(id);
}

bool PhysicsWorld::has(ColliderId id) const { return space_->find(id) != nullptr; }

// Areas and the boxes of kinematic bodies are counted too.
std::size_t PhysicsWorld::collider_count() const { return space_->size(); }

std::optional<ColliderRef> PhysicsWorld::collider(ColliderId id) const {
    const ColliderRecord* rec = space_->find(id);
    if (!rec) return std::nullopt;
    return rec->ref;
}

bool PhysicsWorld::set_pose(ColliderId id, const Pose& pose) {
    ColliderRecord* rec = space_->find(id);
    // A kinematic body is refused because its next sync would overwrite the pose with its own.
    if (!rec || rec->ref.kind == ColliderKind::KINEMATIC || !finite(pose)) return false;
    space_->set_transform(*rec, to_bt(pose));
    return true;
}

std::optional<Pose> PhysicsWorld::pose(ColliderId id) const {
    const ColliderRecord* rec = space_->find(id);
    if (!rec) return std::nullopt;
    // For a kinematic body this is the centre of its box, which differs from
    // KinematicBody::position() when the box is offset from the body's origin.
    const btTransform& xf = rec->object.getWorldTransform();
    btQuaternion q = xf.getRotation();
    Pose p;
    p.position = to_glm(xf.getOrigin());
    // glm's constructor takes w first, whereas Bullet's takes it last.
    p.rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
    return p;
}

bool PhysicsWorld::set_layer_mask(ColliderId id, std::uint32_t layer, std::uint32_t mask) {
    ColliderRecord* rec = space_->find(id);
    if (!rec || rec->ref.kind == ColliderKind::KINEMATIC) return false;
    // The old layer must be counted out before it is overwritten. Moving a static collider from
    // layer 1 to layer 4 takes one from bit 0 and adds one to bit 2; a stale count could make rays
    // skip static colliders or search them needlessly.
    space_->count_layers_(*rec, -1);
    rec->ref.layer = layer;
    rec->mask = mask;
    space_->count_layers_(*rec, 1);
    return true;
}

std::optional<RayHit> PhysicsWorld::intersect_ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask,
                                                  const std::vector<ColliderId>& exclude) const {
    if (!finite(from) || !finite(to) || mask == 0) return std::nullopt;
    return space_->ray(from, to, mask, exclude);
}

std::vector<ColliderRef> PhysicsWorld::overlap_box(glm::vec3 center, glm::vec3 half_extents, glm::quat rotation,
                                                   std::uint32_t mask, const std::vector<ColliderId>& exclude) const {
    // A zero quaternion (as `{}` gives) means no rotation.
    if (glm::length(rotation) < 1e-6f) rotation = glm::quat(1.f, 0.f, 0.f, 0.f);
    Pose pose{center, rotation};
    if (mask == 0 || !finite(pose) || !finite(half_extents) ||
        std::min({half_extents.x, half_extents.y, half_extents.z}) < MIN_SIZE_M)
        return {};
    btBoxShape box(to_bt(half_extents));
    fit_margin(box, std::min({half_extents.x, half_extents.y, half_extents.z}));
    btCollisionObject probe;
    // The probe stores only a pointer to the box, so the box is declared first and outlives it.
    probe.setCollisionShape(&box);
    probe.setWorldTransform(to_bt(pose));
    return space_->overlaps(probe, mask, NO_COLLIDER, exclude);
}

std::vector<ColliderRef> PhysicsWorld::area_overlaps(ColliderId area) const {
    ColliderRecord* rec = space_->find(area);
    if (!rec || rec->ref.kind != ColliderKind::AREA || rec->mask == 0) return {};
    // The area's own mask decides what is reported, and its id is passed as self so that it does
    // not find itself.
    return space_->overlaps(rec->object, rec->mask, rec->ref.id, {});
}

bool PhysicsWorld::area_contains(ColliderId area, ColliderId other) const {
    // Each call runs the full overlap query. To test several colliders against one area, call
    // area_overlaps once and search its result.
    auto found = area_overlaps(area);
    return std::any_of(found.begin(), found.end(), [&](const ColliderRef& r) { return r.id == other; });
}

} // namespace kv
