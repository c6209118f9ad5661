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
        const btScalar lo = std::min(btScalar(0), m) - radius_along_(n);
        const btScalar hi = std::max(btScalar(0), m) + radius_along_(n);
        const btScalar c = between.dot(n), r = other.radius_along_(n);
        if (c - r > hi + gap || c + r < lo - gap) return true;
    }
    return false;
}

} // namespace kv
