/*
 * Holds a box as two extreme corners and a flag that tells an empty box from one at the origin.
 * merge() and transformed() both build on expand(), whose first point sets both corners.
 */
#pragma once
// Axis-aligned bounding box.

#include <glm/glm.hpp>

namespace kv {

struct Aabb {
    glm::vec3 min{0.f};
    glm::vec3 max{0.f};
    bool valid = false; // false: empty box

    glm::vec3 size() const { return valid ? max - min : glm::vec3(0.f); }
    glm::vec3 center() const { return valid ? (min + max) * 0.5f : glm::vec3(0.f); }
    void expand(const glm::vec3& p) {
        if (!valid) {
            min = max = p;
            valid = true;
        } else {
            min = glm::min(min, p);
            max = glm::max(max, p);
        }
    }
    void merge(const Aabb& o) {
        // The corners of an empty box are zeros by default and would pull the origin into this
        // one.
        if (!o.valid) return;
        expand(o.min);
        expand(o.max);
    }
    Aabb grown(float margin) const {
        Aabb a = *this;
        if (a.valid) {
            a.min -= glm::vec3(margin);
            a.max += glm::vec3(margin);
        }
        return a;
    }
    // The box around this box moved by `m`.
    Aabb transformed(const glm::mat4& m) const {
        Aabb out;
        if (!valid) return out;
        // The bits of i pick a corner: 5 (binary 101) is max.x, min.y, max.z. A rotation can make
        // any of the eight an extreme.
        for (int i = 0; i < 8; ++i) {
            glm::vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
            out.expand(glm::vec3(m * glm::vec4(c, 1.f)));
        }
        return out;
    }
};

} // namespace kv
