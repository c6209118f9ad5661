#pragma once
// A box turned in space (centre, three unit axes, half extents), for the quick test that spares
// a Bullet query whose answer is already known: two boxes too far apart to touch.

#include <btBulletCollisionCommon.h>

namespace kv {

class OrientedBox {
public:
    OrientedBox(const btTransform& pose, const btVector3& half) : center_(pose.getOrigin()), half_(half) {
        for (int i = 0; i < 3; ++i)
            axis_[i] = pose.getBasis().getColumn(i);
    }

    // True when some face axis of either box shows a gap wider than `gap` between this box,
    // swept along `motion`, and `other`: the two never come that close.
    bool apart(const OrientedBox& other, const btVector3& motion, btScalar gap) const;
    // The same against a cylinder standing along +y (centre, radius, half height): its up axis,
    // this box's axes and the level direction between the two centres are tried.
    bool apart_from_cylinder(const btVector3& center, btScalar radius, btScalar half_height, const btVector3& motion,
                             btScalar gap) const;

private:
    btScalar radius_along_(const btVector3& n) const;

    btVector3 center_;
    btVector3 axis_[3];
    btVector3 half_;
};

} // namespace kv
