/*
 * Answers box sweeps, box penetrations, rays and overlap tests against a set of colliders, using
 * Bullet's collision world for queries only. Each collider is a ColliderRecord owned by records_;
 * its Bullet object points back to it, which is how callbacks get from a hit to a layer, kind and
 * face data. Beside Bullet's tree the space keeps its own kinematic boxes, static bounds and
 * static layers, so that box queries with nothing near, and rays whose mask holds no static layer,
 * avoid the tree. Changes to colliders must keep these in step with Bullet's boxes.
 */
#include "engine/physics/collision_space.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/oriented_box.h"

namespace kv {

namespace {

// A box within this distance of a triangle's plane, on its front, takes the face normal.
constexpr float FACE_TOLERANCE_M = 0.03f;
// The same for a box found overlapping a triangle (it may already be a little inside).
constexpr float FACE_DEPTH_TOLERANCE_M = 0.2f;
// A sweep hit counts only when the box moves into it at least this much (per unit motion).
constexpr float MIN_APPROACH = 1e-4f;
// Horizontal part below which a contact is flat for a body that slides horizontally.
constexpr float MIN_HORIZONTAL = 0.05f;
// Boxes farther apart than this (beyond their collision margins, which their boxes already
// hold) never give a sweep hit or a contact: a moving box with nothing that near skips Bullet.
constexpr float NEAR_M = 0.05f;

// One filter for all the queries, in place of Bullet's own group test. Areas are never met, nor is
// the asker itself; layer 0b0100 passes mask 0b0110 because they share a bit. exclude may be null,
// and an object without a record is refused.
bool accepts(const btBroadphaseProxy* proxy, std::uint32_t mask, ColliderId self,
             const std::vector<ColliderId>* exclude) {
    const auto* rec = record_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!rec || rec->ref.kind == ColliderKind::AREA || rec->ref.id == self) return false;
    if ((rec->ref.layer & mask) == 0) return false;
    if (exclude && std::find(exclude->begin(), exclude->end(), rec->ref.id) != exclude->end()) return false;
    return true;
}

// Half the length the turned box covers along the unit vector n. An unturned box with half extents
// (1, 2, 3) gives 2 along y and 0.6 + 1.6 = 2.2 along (0.6, 0.8, 0).
float box_extent(const btMatrix3x3& basis, glm::vec3 half, const btVector3& n) {
    return half.x * std::fabs(basis.getColumn(0).dot(n)) + half.y * std::fabs(basis.getColumn(1).dot(n)) +
           half.z * std::fabs(basis.getColumn(2).dot(n));
}

// Bullet's normals on flat faces of boxes and cylinders carry a little noise from its
// iterative search; a normal within about 5 degrees of a face's is taken as exactly that.
btVector3 snap_to_shape_faces(ShapeKind kind, const btMatrix3x3& basis, const btVector3& n) {
    if (kind != ShapeKind::BOX && kind != ShapeKind::CYLINDER) return n;
    btVector3 local = basis.transpose() * n;
    constexpr btScalar CLOSE = 0.996f;
    if (kind == ShapeKind::BOX) {
        int axis = local.closestAxis();
        if (std::fabs(local[axis]) < CLOSE) return n;
        btVector3 face(0, 0, 0);
        face[axis] = local[axis] > 0 ? 1 : -1;
        return basis * face;
    }
    // A cylinder stands on its local y axis: a normal close to that axis is a cap's, and one close
    // to level is the side's and just loses its y part. What lies between, as on a rim, is left as
    // it came.
    if (std::fabs(local.y()) >= CLOSE) return basis * btVector3(0, local.y() > 0 ? 1 : -1, 0);
    if (std::fabs(local.y()) < 0.09f) {
        local.setY(0);
        return basis * local.normalized();
    }
    return n;
}

// The same for a collider; `part` is the part of a compound body that was met.
btVector3 snap_to_faces(const ColliderRecord& rec, const btVector3& n, int part = -1) {
    const btMatrix3x3& basis = rec.object.getWorldTransform().getBasis();
    if (rec.shape_kind != ShapeKind::COMPOUND) return snap_to_shape_faces(rec.shape_kind, basis, n);
    if (part < 0 || part >= static_cast<int>(rec.children.size())) return n;
    const CompoundChild& c = rec.children[static_cast<std::size_t>(part)];
    return snap_to_shape_faces(c.kind, basis * c.local.getBasis(), n);
}

// The part of a compound body a query met (-1 for other colliders).
int part_of(const ColliderRecord& rec, int index) {
    // Bullet puts a compound's child index in the same field it uses for a mesh's triangle index,
    // so the shape kind decides how to read it.
    if (rec.shape_kind != ShapeKind::COMPOUND) return -1;
    return index >= 0 && index < static_cast<int>(rec.children.size()) ? index : -1;
}

enum class FaceSide { BACK, FACE, EDGE };

// How a box at `center` meets triangle `tri` of a mesh record: from the back of a one-sided
// triangle (ignored), in front of its plane within `tolerance` (FACE: `normal` becomes the face
// normal toward the box, `gap` the box's distance to the plane), or across the plane (EDGE).
FaceSide face_side(const ColliderRecord& rec, int tri, const btVector3& center, const btMatrix3x3& box_basis,
                   glm::vec3 half, float tolerance, btVector3& normal, btScalar& gap) {
    if (rec.shape_kind != ShapeKind::MESH || tri < 0 || tri >= static_cast<int>(rec.face_normals.size()))
        return FaceSide::EDGE;
    const btTransform& xf = rec.object.getWorldTransform();
    btVector3 n = xf.getBasis() * rec.face_normals[static_cast<std::size_t>(tri)];
    // Three corners are stored per triangle, so triangle 4 starts at corner 12. `side` is the
    // centre's distance from the plane, negative behind it; for a two-sided mesh the normal is
    // then flipped toward the box.
    btVector3 p0 = xf * rec.corners[static_cast<std::size_t>(tri) * 3];
    btScalar side = (center - p0).dot(n);
    if (side < 0) {
        if (!rec.two_sided) return FaceSide::BACK;
        n = -n;
        side = -side;
    }
    // The space left between box and plane, negative when the box reaches through. A centre 0.95
    // above a floor with an extent of 1 gives -0.05: EDGE for a sweep (tolerance 0.03) but FACE
    // for a penetration test (0.2). On EDGE and BACK the caller's normal and gap are left alone.
    btScalar g = side - box_extent(box_basis, half, n);
    if (g < -tolerance) return FaceSide::EDGE;
    normal = n;
    gap = g;
    return FaceSide::FACE;
}

// Keeps the horizontal part of a normal; false when almost nothing is left.
bool flatten(btVector3& n, const btVector3& up) {
    // `up` must have unit length. With y up, (0.6, 0.8, 0) becomes (1, 0, 0). n has lost its
    // vertical part even when the result is false, so a caller that needs the old normal passes a
    // copy.
    n -= up * n.dot(up);
    if (n.length2() < MIN_HORIZONTAL * MIN_HORIZONTAL) return false;
    n.normalize();
    return true;
}

// Keeps the nearest acceptable hit of a moving box. Bullet drops what lies beyond
// m_closestHitFraction, so a refused hit returns that value unchanged: lowering it would hide real
// hits farther on.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const BoxFilter* filter = nullptr;
    btVector3 from;
    btVector3 motion;
    btVector3 direction;
    btMatrix3x3 basis;
    glm::vec3 half{0.f};
    std::optional<SweepHit> best;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(proxy, filter->mask, filter->self, nullptr);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world) override {
        const auto* rec = record_of(r.m_hitCollisionObject);
        if (!rec) return m_closestHitFraction;
        btVector3 n =
            in_world ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Where the box's centre is at the moment of contact; the normal is turned to point from
        // the collider toward it.
        btVector3 center = from + motion * r.m_hitFraction;
        if (n.dot(center - r.m_hitPointLocal) < 0) n = -n;
        const int part = part_of(*rec, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        n = snap_to_faces(*rec, n, part);
        // In front of a triangle, its stored normal replaces the reported one, so a box meeting an
        // edge shared by two level triangles still gets the floor's normal.
        if (r.m_localShapeInfo) {
            btScalar gap = 0;
            FaceSide side =
                face_side(*rec, r.m_localShapeInfo->m_triangleIndex, center, basis, half, FACE_TOLERANCE_M, n, gap);
            if (side == FaceSide::BACK) return m_closestHitFraction;
        }
        btVector3 up = to_bt(filter->up);
        if (filter->horizontal_only && !flatten(n, up)) return m_closestHitFraction;
        // Moving along a surface or away from it is no hit: a box gliding on a floor has a dot
        // product of 0 and goes on, while one moving straight into a wall has -1. With
        // horizontal_only this must judge the flattened normal, so it comes after flatten.
        if (n.dot(direction) > -MIN_APPROACH) return m_closestHitFraction;
        if (!best || r.m_hitFraction < best->fraction) {
            SweepHit hit;
            hit.fraction = r.m_hitFraction;
            hit.normal = to_glm(n);
            hit.point = to_glm(r.m_hitPointLocal);
            hit.collider = rec->ref;
            hit.collider.part = part;
            best = hit;
            m_closestHitFraction = r.m_hitFraction;
        }
        return m_closestHitFraction;
    }
};

// Gathers one entry for each contact point that passes, so the same collider may appear several
// times.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self_object = nullptr;
    const BoxFilter* filter = nullptr;
    btVector3 center;
    btMatrix3x3 basis;
    glm::vec3 half{0.f};
    float min_depth = 0.f;
    std::vector<Penetration> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accepts(proxy, filter->mask, filter->self, nullptr);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet may put either object first, and m_normalWorldOnB points from the second toward
        // the first. It is negated when the box is second, so that n leads out of the other
        // collider.
        bool mine_first = w0->getCollisionObject() == self_object;
        const btCollisionObject* other = mine_first ? w1->getCollisionObject() : w0->getCollisionObject();
        int tri = mine_first ? index1 : index0;
        const auto* rec = record_of(other);
        if (!rec) return 0;
        btVector3 n = mine_first ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        btScalar depth = -cp.getDistance();
        const int part = part_of(*rec, tri);
        n = snap_to_faces(*rec, n, part);
        btScalar gap = 0;
        FaceSide side = face_side(*rec, tri, center, basis, half, FACE_DEPTH_TOLERANCE_M, n, gap);
        if (side == FaceSide::BACK) return 0;
        // Along the face normal the box only has to move by -gap. With depth 0.05 and gap -0.02
        // the depth becomes 0.02; a positive gap makes it negative, which a min_depth of 0 or more
        // then drops.
        if (side == FaceSide::FACE) depth = std::min(depth, -gap);
        if (filter->horizontal_only) {
            // With depth 0.1 and flat.dot(n) of 0.8 the result is 0.125. The lower limit of 0.25
            // keeps steep normals from giving more than four times the depth.
            btVector3 flat = n;
            if (!flatten(flat, to_bt(filter->up))) return 0;
            // Moving along the flattened normal by depth / cos frees the box as far.
            depth = depth / std::max(btScalar(0.25), flat.dot(n));
            n = flat;
        }
        if (depth <= min_depth || n.fuzzyZero()) return 0;
        Penetration p;
        p.normal = to_glm(n.normalized());
        p.depth = static_cast<float>(depth);
        p.collider = rec->ref;
        p.collider.part = part;
        found.push_back(p);
        return 0;
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    std::uint32_t mask = 0;
    const std::vector<ColliderId>* exclude = nullptr;
    btVector3 from;
    btVector3 to;
    std::optional<RayHit> best;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return accepts(proxy, mask, NO_COLLIDER, exclude); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
        const auto* rec = record_of(r.m_collisionObject);
        if (!rec) return m_closestHitFraction;
        btVector3 dir = to - from;
        btVector3 n =
            in_world ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A one-sided triangle is judged by its stored normal, since Bullet may turn the reported
        // one to face the ray. A floor normal (0, 1, 0) and a ray going up by 5 give 5, so the
        // floor is passed through from below.
        if (rec->shape_kind == ShapeKind::MESH && !rec->two_sided && r.m_localShapeInfo) {
            int tri = r.m_localShapeInfo->m_triangleIndex;
            if (tri >= 0 && tri < static_cast<int>(rec->face_normals.size())) {
                btVector3 face =
                    rec->object.getWorldTransform().getBasis() * rec->face_normals[static_cast<std::size_t>(tri)];
                if (face.dot(dir) > 0) return m_closestHitFraction; // from behind
            }
        }
        if (n.dot(dir) > 0) n = -n;
        if (!n.fuzzyZero()) n.normalize();
        RayHit hit;
        hit.fraction = r.m_hitFraction;
        hit.position = to_glm(from.lerp(to, r.m_hitFraction));
        hit.normal = to_glm(n);
        hit.collider = rec->ref;
        hit.collider.part = part_of(*rec, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // No comparison is needed: Bullet reports a ray hit only within m_closestHitFraction, so
        // the latest one is the nearest so far.
        best = hit;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    std::uint32_t mask = 0;
    ColliderId self = NO_COLLIDER;
    const std::vector<ColliderId>* exclude = nullptr;
    const btCollisionObject* probe = nullptr;
    std::vector<ColliderRef> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return accepts(proxy, mask, self, exclude); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can report contact points that are still a small gap apart; a positive distance
        // is such a gap, and 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        const bool probe_first = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probe_first ? w1->getCollisionObject() : w0->getCollisionObject();
        const auto* rec = record_of(other);
        if (!rec) return 0;
        for (const auto& f : found)
            if (f.id == rec->ref.id) return 0;
        found.push_back(rec->ref);
        found.back().part = part_of(*rec, probe_first ? index1 : index0);
        return 0;
    }
};

} // namespace

std::unique_ptr<btBoxShape> make_box_shape(glm::vec3 half_extents) {
    auto box = std::make_unique<btBoxShape>(to_bt(half_extents));
    // Half extents (0.4, 0.9, 0.4) get 0.04, since a quarter of 0.4 is 0.1, while a smallest half
    // extent of 0.05 gives 0.0125. btBoxShape takes the margin out of its inside, so the outer
    // size stays as asked.
    box->setMargin(std::min(0.04f, 0.25f * std::min({half_extents.x, half_extents.y, half_extents.z})));
    return box;
}

glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 to_bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btTransform to_bt(const Pose& pose) {
    glm::quat q = glm::normalize(pose.rotation);
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), to_bt(pose.position));
}

// Null for an object without a user pointer, such as a body's cast_object; the callbacks then
// report nothing for it.
const ColliderRecord* record_of(const btCollisionObject* object) {
    return object ? static_cast<const ColliderRecord*>(object->getUserPointer()) : nullptr;
}

// Each part takes raw pointers to earlier ones, so the class has to declare these members in this
// order: the declaration, not this list, sets the order in which they are built and destroyed.
CollisionSpace::CollisionSpace()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())), pairs_(std::make_unique<btNullPairCache>()),
      broadphase_(std::make_unique<btDbvtBroadphase>(pairs_.get())),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get())) {
    // Nothing here ever asks for broadphase pairs: queries walk the tree themselves.
    broadphase_->m_deferedcollide = true;
}

CollisionSpace::~CollisionSpace() {
    // The world holds plain pointers to objects inside the records, so they leave it before the
    // records are freed.
    for (auto& [id, rec] : records_)
        world_->removeCollisionObject(&rec->object);
    records_.clear();
}

// Takes ownership of the record. It keeps its address when the unique_ptr moves into the map, so
// the raw pointers handed to Bullet, kinematics_ and statics_ hold until remove.
ColliderId CollisionSpace::add(std::unique_ptr<ColliderRecord> record, const btTransform& transform) {
    ColliderId id = next_id_++;
    record->ref.id = id;
    record->object.setCollisionShape(record->shape.get());
    record->object.setWorldTransform(transform);
    record->object.setUserPointer(record.get());
    if (record->ref.kind == ColliderKind::KINEMATIC)
        record->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    else if (record->ref.kind == ColliderKind::AREA)
        record->object.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    else
        record->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Bullet creates the proxy and its bounds here from the shape and pose, so both are set
    // before, and the steps that copy the bounds come after. Group 1 with mask -1 keeps Bullet
    // from sorting anything out: accepts judges the layers.
    world_->addCollisionObject(&record->object, 1, -1);
    count_layers_(*record, 1);
    if (record->ref.kind == ColliderKind::KINEMATIC) {
        record->kinematic_slot = kinematics_.size();
        kinematics_.push_back(record.get());
        kinematic_boxes_.emplace_back();
        note_kinematic_box_(*record);
    }
    file_static_(*record);
    records_.emplace(id, std::move(record));
    return id;
}

bool CollisionSpace::remove(ColliderId id) {
    auto it = records_.find(id);
    if (it == records_.end()) return false;
    world_->removeCollisionObject(&it->second->object);
    count_layers_(*it->second, -1);
    if (it->second->ref.kind == ColliderKind::KINEMATIC) {
        // kinematics_ and kinematic_boxes_ share one index, kept in each record. Removing slot 1
        // of 4 moves the records at 2 and 3 down to 1 and 2, so their numbers are rewritten.
        const std::size_t slot = it->second->kinematic_slot;
        kinematics_.erase(kinematics_.begin() + std::ptrdiff_t(slot));
        kinematic_boxes_.erase(kinematic_boxes_.begin() + std::ptrdiff_t(slot));
        for (std::size_t i = slot; i < kinematics_.size(); ++i)
            kinematics_[i]->kinematic_slot = i;
    }
    // statics_ knows the record by its address, so this comes before the record is freed.
    statics_.erase(it->second.get());
    records_.erase(it);
    return true;
}

void CollisionSpace::file_static_(const ColliderRecord& record) {
    if (record.ref.kind != ColliderKind::STATIC) return;
    const btBroadphaseProxy* proxy = record.object.getBroadphaseHandle();
    if (!proxy) return;
    statics_.insert(&record, to_glm(proxy->m_aabbMin), to_glm(proxy->m_aabbMax));
}

void CollisionSpace::note_kinematic_box_(const ColliderRecord& record) {
    const btBroadphaseProxy* proxy = record.object.getBroadphaseHandle();
    // A box out of the tree meets nothing: an empty box (lo above hi) overlaps no question.
    const btVector3 lo = proxy ? proxy->m_aabbMin : btVector3(1, 1, 1);
    const btVector3 hi = proxy ? proxy->m_aabbMax : btVector3(-1, -1, -1);
    kinematic_boxes_[record.kinematic_slot] = Box{lo.x(), lo.z(), hi.x(), hi.z(), lo.y(), hi.y()};
}

// A cheap test made before asking Bullet: false has to mean that nothing can be met, while true
// may be wrong and only costs a full query. lo and hi must cover the box over the whole motion.
bool CollisionSpace::may_meet_(const ColliderRecord& body, const btTransform& from, const btVector3& motion,
                               const btVector3& lo, const btVector3& hi, std::uint32_t mask) {
    const btVector3 near(NEAR_M, NEAR_M, NEAR_M);
    const btVector3 q_lo = lo - near, q_hi = hi + near;
    const OrientedBox mover(from, to_bt(body.cast_size));
    // Goes from cheap to costly: bounds grown by NEAR_M, then self and layer, then the turned
    // boxes. Each kinematic collider is taken to be a box with half extents `size`.
    for (std::size_t i = 0; i < kinematic_boxes_.size(); ++i) {
        if (!kinematic_boxes_[i].overlaps(q_lo, q_hi)) continue;
        const ColliderRecord* rec = kinematics_[i];
        if (rec == &body || (rec->ref.layer & mask) == 0) continue;
        // Boxes turned against each other often share bounds while far apart.
        if (!mover.apart(OrientedBox(rec->object.getWorldTransform(), to_bt(rec->size)), motion, NEAR_M)) return true;
    }
    if ((static_layers_() & mask) == 0) return false;
    struct Sweep {
        const OrientedBox* mover;
        btVector3 motion;
    } sweep{&mover, motion};
    // Boxes and standing cylinders are tried by their shape; other colliders count as near.
    auto close = [](const ColliderRecord& rec, const void* context) {
        const auto& s = *static_cast<const Sweep*>(context);
        const btTransform& xf = rec.object.getWorldTransform();
        if (rec.shape_kind == ShapeKind::BOX)
            return !s.mover->apart(OrientedBox(xf, to_bt(rec.size)), s.motion, NEAR_M);
        // The limit allows a lean of about a quarter of a degree; a cylinder tipped further, or
        // upside down, counts as near.
        if (rec.shape_kind == ShapeKind::CYLINDER && xf.getBasis().getColumn(1).y() > btScalar(0.99999))
            return !s.mover->apart_from_cylinder(xf.getOrigin(), rec.size.x, rec.size.y, s.motion, NEAR_M);
        return true;
    };
    return statics_.any_overlap(to_glm(q_lo), to_glm(q_hi), mask, close, &sweep);
}

// Counts static colliders per layer bit, because a mask alone cannot tell whether another collider
// still uses a bit: with two on a layer, removing one leaves a count of 1 and the bit set. The
// layer must not change between add and remove, or the counts drift. A sign of -1 wraps as
// unsigned and so takes one off.
void CollisionSpace::count_layers_(const ColliderRecord& record, int sign) {
    if (record.ref.kind != ColliderKind::STATIC) return;
    for (int b = 0; b < 32; ++b)
        if (record.ref.layer & (1u << b)) static_layer_count_[b] += static_cast<std::uint32_t>(sign);
    static_layers_mask_ = 0;
    for (int b = 0; b < 32; ++b)
        if (static_layer_count_[b] > 0) static_layers_mask_ |= 1u << b;
}

void CollisionSpace::optimize() {
    // The broadphase keeps two trees: new objects start in the one for moving objects, and
    // every pass of its pair step moves those that stayed put to the one for fixed objects
    // (an object that moves later goes back by itself). Nothing here asks for pairs, so run
    // the step until everything is settled: the moving boxes then update a tree of their
    // own, and the fixed tree is rebuilt balanced.
    for (int i = 0; i <= btDbvtBroadphase::STAGECOUNT; ++i)
        broadphase_->calculateOverlappingPairs(dispatcher_.get());
    broadphase_->optimize();
}

ColliderRecord* CollisionSpace::find(ColliderId id) {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

const ColliderRecord* CollisionSpace::find(ColliderId id) const {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

void CollisionSpace::set_transform(ColliderRecord& record, const btTransform& transform) {
    // A moving box put where it already stands leaves the tree as it is, unless it rests in
    // the tree of fixed objects (an update moves it to the tree of moving ones).
    if (record.ref.kind == ColliderKind::KINEMATIC) {
        const auto* proxy = static_cast<const btDbvtProxy*>(record.object.getBroadphaseHandle());
        // set_box clears `placed`, so the next call goes through even with the same pose. Poses
        // are compared exactly: the smallest change counts as a move.
        if (record.placed && proxy && proxy->stage != btDbvtBroadphase::STAGECOUNT &&
            record.object.getWorldTransform() == transform)
            return;
        record.placed = true;
    }
    record.object.setWorldTransform(transform);
    // This refreshes the proxy's bounds, which the two steps below copy, so it has to come first.
    world_->updateSingleAabb(&record.object);
    if (record.ref.kind == ColliderKind::KINEMATIC) note_kinematic_box_(record);
    file_static_(record);
}

void CollisionSpace::set_box(ColliderRecord& record, glm::vec3 half_extents, float margin) {
    bool added = record.object.getBroadphaseHandle() != nullptr;
    // The world works out bounds when an object is added, so one that is resized is taken out and
    // put back.
    if (added) world_->removeCollisionObject(&record.object);
    record.size = half_extents;
    record.placed = false;
    record.shape = make_box_shape(half_extents);
    record.object.setCollisionShape(record.shape.get());
    // `size` is what others meet; cast_size, larger by the margin on every side, is what the
    // body's own sweeps and penetration tests use. Half extents (0.4, 0.9, 0.4) with margin 0.01
    // give (0.41, 0.91, 0.41).
    record.cast_size = half_extents + glm::vec3(margin);
    record.cast_shape = make_box_shape(record.cast_size);
    record.cast_object.setCollisionShape(record.cast_shape.get());
    record.cast_object.setUserPointer(nullptr);
    if (added) world_->addCollisionObject(&record.object, 1, -1);
    if (added && record.ref.kind == ColliderKind::KINEMATIC) note_kinematic_box_(record);
}

// The sweep starts at `center`, wherever the body stands; only the rotation is taken from the
// body's pose.
std::optional<SweepHit> CollisionSpace::sweep_box(const ColliderRecord& body, glm::vec3 center, glm::vec3 motion,
                                                  const BoxFilter& filter) {
    float length = glm::length(motion);
    // Written as a negation so that a NaN length also ends here.
    if (!(length > 1e-7f)) return std::nullopt;
    if (!body.cast_shape) return std::nullopt;
    btTransform from(body.object.getWorldTransform().getBasis(), to_bt(center));
    btTransform to(from.getBasis(), to_bt(center + motion));
    SweepCallback cb;
    cb.filter = &filter;
    cb.from = from.getOrigin();
    cb.motion = to_bt(motion);
    cb.direction = cb.motion / length;
    cb.basis = from.getBasis();
    cb.half = body.cast_size;
    btVector3 lo, hi, to_lo, to_hi;
    body.cast_shape->getAabb(from, lo, hi);
    body.cast_shape->getAabb(to, to_lo, to_hi);
    // The box does not turn on its way, so the joined bounds of its two ends cover the whole path.
    lo.setMin(to_lo);
    hi.setMax(to_hi);
    if (!may_meet_(body, from, cb.motion, lo, hi, filter.mask)) return std::nullopt;
    world_->convexSweepTest(body.cast_shape.get(), from, to, cb);
    return cb.best;
}

// The body's own pose is left alone: its cast_object is put at `center` and tested instead. The
// body may still be in the world and is skipped through filter.self, which therefore has to hold
// its id.
std::vector<Penetration> CollisionSpace::penetrations(ColliderRecord& body, glm::vec3 center, const BoxFilter& filter,
                                                      float min_depth) {
    if (!body.cast_shape) return {};
    btTransform at(body.object.getWorldTransform().getBasis(), to_bt(center));
    btVector3 lo, hi;
    body.cast_shape->getAabb(at, lo, hi);
    if (!may_meet_(body, at, btVector3(0, 0, 0), lo, hi, filter.mask)) return {};
    body.cast_object.setWorldTransform(at);
    PenetrationCallback cb;
    cb.self_object = &body.cast_object;
    cb.filter = &filter;
    cb.center = at.getOrigin();
    cb.basis = at.getBasis();
    cb.half = body.cast_size;
    cb.min_depth = min_depth;
    world_->contactTest(&body.cast_object, cb);
    return std::move(cb.found);
}

std::optional<RayHit> CollisionSpace::ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask,
                                          const std::vector<ColliderId>& exclude) {
    if (glm::length(to - from) < 1e-7f) return std::nullopt;
    RayCallback cb;
    cb.mask = mask;
    cb.exclude = &exclude;
    cb.from = to_bt(from);
    cb.to = to_bt(to);
    if ((static_layers_() & mask) != 0) {
        world_->rayTest(cb.from, cb.to, cb);
        return cb.best;
    }
    // Only moving boxes can be met: test them one by one, as the tree walk would, without
    // walking a tree that holds every static collider of the world.
    const btTransform from_xf(btMatrix3x3::getIdentity(), cb.from), to_xf(btMatrix3x3::getIdentity(), cb.to);
    const btVector3 lo(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z));
    const btVector3 hi(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z));
    // cb is shared by all the boxes, so each hit lowers the fraction that later ones have to beat.
    for (std::size_t i = 0; i < kinematics_.size(); ++i) {
        if (!kinematic_boxes_[i].overlaps(lo, hi)) continue;
        ColliderRecord* rec = kinematics_[i];
        if ((rec->ref.layer & mask) == 0) continue;
        const btBroadphaseProxy* proxy = rec->object.getBroadphaseHandle();
        if (!proxy) continue;
        if (!accepts(proxy, mask, NO_COLLIDER, &exclude)) continue;
        btScalar param = 1;
        btVector3 normal;
        if (!btRayAabb(cb.from, cb.to, proxy->m_aabbMin, proxy->m_aabbMax, param, normal)) continue;
        btCollisionWorld::rayTestSingle(from_xf, to_xf, &rec->object, rec->object.getCollisionShape(),
                                        rec->object.getWorldTransform(), cb);
        // Nothing can be nearer than the start of the ray, so the remaining boxes are not tried.
        if (cb.m_closestHitFraction == 0) break;
    }
    return cb.best;
}

// The probe belongs to the caller and needs its shape and pose set beforehand. Unlike the box
// queries, this goes straight to Bullet without may_meet_. A collider with several contact points
// is listed once, with the part met first.
std::vector<ColliderRef> CollisionSpace::overlaps(btCollisionObject& probe, std::uint32_t mask, ColliderId self,
                                                  const std::vector<ColliderId>& exclude) {
    OverlapCallback cb;
    cb.mask = mask;
    cb.self = self;
    cb.exclude = &exclude;
    cb.probe = &probe;
    world_->contactTest(&probe, cb);
    return std::move(cb.found);
}

} // namespace kv
