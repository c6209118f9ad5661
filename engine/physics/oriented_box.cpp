#include "engine/physics/oriented_box.h"

#include <algorithm>
#include <cmath>

namespace kv {

btScalar OrientedBox::radius_along_(const btVector3& n) const {
    return half_.x() * std::fabs(axis_[0].dot(n)) + half_.y() * std::fabs(axis_[1].dot(n)) +
           half_.z() * std::fabs(axis_[2].dot(n));
}

bool OrientedBox::apart(const OrientedBox& other, const btVector3& motion, btScalar gap) const {
    const btVector3 between = other.center_ - center_;
    for (int k = 0; k < 6; ++k) {
        const btVector3& n = k < 3 ? axis_[k] : other.axis_[k - 3];
        // This box covers [-r, r] about its centre along n, stretched by the motion.
        const btScalar m = motion.dot(n);
        const btScalar own = radius_along_(n);
        const btScalar lo = std::min(btScalar(0), m) - own;
        const btScalar hi = std::max(btScalar(0), m) + own;
        const btScalar c = between.dot(n), r = other.radius_along_(n);
        if (c - r > hi + gap || c + r < lo - gap) return true;
    }
    return false;
}

bool OrientedBox::apart_from_cylinder(const btVector3& center, btScalar radius, btScalar half_height,
                                      const btVector3& motion, btScalar gap) const {
    const btVector3 between = center - center_;
    btVector3 level(between.x(), 0, between.z());
    const btScalar level_len = level.length();
    // The upright axis, this box's three, and the level direction to the cylinder if any.
    btVector3 axes[5] = {btVector3(0, 1, 0), axis_[0], axis_[1], axis_[2], btVector3()};
    int count = 4;
    if (level_len > btScalar(1e-6)) axes[count++] = level / level_len;
    for (int k = 0; k < count; ++k) {
        const btVector3& n = axes[k];
        const btScalar m = motion.dot(n);
        const btScalar own = radius_along_(n);
        const btScalar lo = std::min(btScalar(0), m) - own;
        const btScalar hi = std::max(btScalar(0), m) + own;
        // The cylinder along n: its disc spreads by the radius times the level part of n.
        const btScalar flat = std::sqrt(std::max(btScalar(0), 1 - n.y() * n.y()));
        const btScalar c = between.dot(n), r = radius * flat + half_height * std::fabs(n.y());
        if (c - r > hi + gap || c + r < lo - gap) return true;
    }
    return false;
}

} // namespace kv
