/*
 * Thins a surface's index list by dropping triangles that lie just in front of others facing the
 * same way. Each triangle becomes a plane with its corners, the planes are tested from the lowest
 * offset up, and the indices are then rewritten from the undropped ones in their old order. The
 * positions are not touched, so points that lose their last triangle stay in the surface.
 */
#include "src/world/shadow_proxy_trim.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

namespace korvane {

namespace {

// The winding decides the normal, so two triangles wound opposite ways in one plane do not count
// as facing the same way.
struct Face {
    glm::vec3 a, b, c;
    glm::vec3 normal{0.f};
    float offset = 0.f; // the plane's distance from the origin along the normal
    bool flat = false;  // has an area
};

Face face_of(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    Face f{a, b, c};
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // A sliver has no usable normal. It stays flat = false, so it is neither dropped nor able to
    // cover anything.
    if (len < 1e-8f) return f;
    f.normal = n / len;
    f.offset = glm::dot(f.normal, a);
    f.flat = true;
    return f;
}

// Whether `p`, brought onto the face's plane, lies inside the face (its edges included).
bool covers(const Face& f, const glm::vec3& p) {
    const glm::vec3 q = p - (glm::dot(f.normal, p) - f.offset) * f.normal;
    constexpr float EPS = 1e-4f;
    const glm::vec3 ab = f.b - f.a, bc = f.c - f.b, ca = f.a - f.c;
    // For a point inside, all three cross products point along the normal. The slack scales with
    // the edge: on a 2 m edge 1e-4 allows 0.05 mm outside.
    return glm::dot(glm::cross(ab, q - f.a), f.normal) >= -EPS && glm::dot(glm::cross(bc, q - f.b), f.normal) >= -EPS &&
           glm::dot(glm::cross(ca, q - f.c), f.normal) >= -EPS;
}

} // namespace

size_t ShadowProxyTrim::apply(kv::Surface& s) {
    const size_t count = s.indices.size() / 3;
    std::vector<Face> faces(count);
    for (size_t t = 0; t < count; ++t)
        faces[t] = face_of(s.positions[s.indices[3 * t]], s.positions[s.indices[3 * t + 1]],
                           s.positions[s.indices[3 * t + 2]]);
    // Faces furthest back along their normal first: a detail is covered only by faces that stay.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    // A covering face has a lower offset than the detail, so its own fate is settled before
    // dropped[w] is read for it.
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return faces[x].offset < faces[y].offset; });
    std::vector<char> dropped(count, 0);
    for (size_t t : order) {
        const Face& d = faces[t];
        if (!d.flat) continue;
        const glm::vec3 corners[3] = {d.a, d.b, d.c};
        bool all = true;
        for (const glm::vec3& p : corners) {
            bool inside = false;
            // Each corner looks for its own cover, so a window across the diagonal of a
            // two-triangle wall still goes.
            for (size_t w = 0; w < count && !inside; ++w) {
                const Face& f = faces[w];
                if (w == t || dropped[w] || !f.flat || glm::dot(f.normal, d.normal) < 0.999f) continue;
                // With a wall at 5.00, a window at 5.04 is 0.04 ahead and may go, while a sign at
                // 5.10 stays. Coplanar twins are 0 ahead, so they cannot remove each other.
                const float ahead = d.offset - f.offset;
                if (ahead <= 1e-3f || ahead > FLUSH_M) continue;
                inside = covers(f, p);
            }
            if (!inside) {
                all = false;
                break;
            }
        }
        if (all) dropped[t] = 1;
    }
    std::vector<uint32_t> kept;
    kept.reserve(s.indices.size());
    size_t removed = 0;
    for (size_t t = 0; t < count; ++t) {
        if (dropped[t]) {
            ++removed;
            continue;
        }
        kept.insert(kept.end(), s.indices.begin() + std::ptrdiff_t(3 * t),
                    s.indices.begin() + std::ptrdiff_t(3 * t + 3));
    }
    s.indices = std::move(kept);
    return removed;
}

} // namespace korvane
