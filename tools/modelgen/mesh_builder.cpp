/*
 * Turns simple shapes into one triangle list per material, with normals and, where a group is
 * textured, texture coordinates. Shapes are given in local space and each corner goes through the
 * top of the transform stack as it is stored, so a transform has to be set before the shape is
 * added. Box-like shapes end up as quads, while round ones write to their group directly. Front
 * faces wind counter-clockwise seen from outside, and flat normals are derived from that order, so
 * swapping corners turns both the face and its lighting.
 */
#include "tools/modelgen/mesh_builder.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace korvane::modelgen {

namespace {

constexpr float TAU = glm::two_pi<float>();

// The cross product is twice the triangle's area long. A triangle with practically no area gets an
// upward normal instead of a division by zero.
glm::vec3 face_normal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    return len > 1e-12f ? n / len : glm::vec3(0.f, 1.f, 0.f);
}

} // namespace

// The new entry builds on the current transform, so m acts within it, and pop brings the earlier
// one back unchanged.
void MeshBuilder::push(const glm::mat4& m) { stack_.push_back(stack_.back() * m); }

void MeshBuilder::pop() {
    // The bottom entry stays even after one pop too many, because at_ and dir_ read stack_.back().
    if (stack_.size() > 1) stack_.pop_back();
}

// These four change the top entry in place and multiply on the right, so the latest call reaches a
// point first: translate followed by rotate_y turns a shape about its own origin, then moves it.
void MeshBuilder::translate(const glm::vec3& t) { stack_.back() = glm::translate(stack_.back(), t); }
void MeshBuilder::rotate_y(float r) { stack_.back() = glm::rotate(stack_.back(), r, glm::vec3(0.f, 1.f, 0.f)); }
void MeshBuilder::rotate_x(float r) { stack_.back() = glm::rotate(stack_.back(), r, glm::vec3(1.f, 0.f, 0.f)); }
void MeshBuilder::rotate_z(float r) { stack_.back() = glm::rotate(stack_.back(), r, glm::vec3(0.f, 0.f, 1.f)); }

glm::vec3 MeshBuilder::at_(const glm::vec3& p) const { return glm::vec3(stack_.back() * glm::vec4(p, 1.f)); }

glm::vec3 MeshBuilder::dir_(const glm::vec3& n) const {
    // The inverse transpose keeps normals at right angles to their surface when the stack scales
    // the axes unevenly; mat3 drops the translation, which a direction must not pick up.
    const glm::mat3 m = glm::transpose(glm::inverse(glm::mat3(stack_.back())));
    const glm::vec3 v = m * n;
    const float len = glm::length(v);
    return len > 1e-12f ? v / len : glm::vec3(0.f, 1.f, 0.f);
}

MeshBuilder::Group& MeshBuilder::group_(const std::string& mat) {
    // Groups stay in order of first use, which keeps the output repeatable.
    for (Group& g : groups_)
        if (g.material == mat) return g;
    groups_.push_back(Group{mat, {}, {}, {}, {}, false});
    return groups_.back();
}

// Expects corners that at_ has already transformed, so the normal needs no dir_. Corners are not
// shared between triangles, which gives each its own flat shade.
void MeshBuilder::add_tri_(Group& g, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 n = face_normal(a, b, c);
    const uint32_t base = uint32_t(g.positions.size());
    for (const glm::vec3& p : {a, b, c}) {
        g.positions.push_back(p);
        g.normals.push_back(n);
        if (g.textured) g.uvs.push_back(glm::vec2(0.f));
    }
    g.indices.insert(g.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::triangle(const std::string& mat, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                           bool two_sided) {
    Group& g = group_(mat);
    add_tri_(g, at_(a), at_(b), at_(c));
    if (two_sided) add_tri_(g, at_(a), at_(c), at_(b));
}

void MeshBuilder::quad(const std::string& mat, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                       const glm::vec3& d, bool two_sided, bool with_uv) {
    Group& g = group_(mat);
    // Once a group is textured, uvs must stay as long as positions. Vertices stored before this
    // point are filled in with zeros, and later ones add an entry each.
    if (with_uv && !g.textured) {
        g.textured = true;
        g.uvs.resize(g.positions.size(), glm::vec2(0.f));
    }
    const glm::vec3 pa = at_(a), pb = at_(b), pc = at_(c), pd = at_(d);
    // Only the first three corners set the normal, so they must not lie on one line, and d should
    // lie in their plane.
    const glm::vec3 n = face_normal(pa, pb, pc);
    auto add = [&](const glm::vec3(&p)[4], const glm::vec3& normal, const glm::vec2(&uv)[4]) {
        const uint32_t base = uint32_t(g.positions.size());
        for (int i = 0; i < 4; ++i) {
            g.positions.push_back(p[i]);
            g.normals.push_back(normal);
            if (g.textured) g.uvs.push_back(uv[i]);
        }
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    // The picture's top-left is at d: v grows downwards as images are stored.
    const glm::vec2 uv[4] = {{0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}, {0.f, 0.f}};
    add({pa, pb, pc, pd}, n, uv);
    // A vertex holds one normal, so the back needs four vertices of its own, in reverse order.
    if (two_sided) {
        const glm::vec2 back_uv[4] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}};
        add({pb, pa, pd, pc}, -n, back_uv);
    }
}

void MeshBuilder::box(const std::string& mat, const glm::vec3& c, const glm::vec3& s) {
    tapered_box(mat, c - glm::vec3(0.f, s.y / 2.f, 0.f), s, 0.f, 0.f);
}

void MeshBuilder::block(const std::string& mat, const glm::vec3& base, const glm::vec3& size) {
    tapered_box(mat, base, size, 0.f, 0.f);
}

// ix and iz are taken off each side of the top, so a 32 x 21 base with insets 9 and 5.5 ends in a
// 14 x 10 top. shift_z slides the top only.
void MeshBuilder::tapered_box(const std::string& mat, const glm::vec3& base, const glm::vec3& s, float ix, float iz,
                              float shift_z) {
    const float x0 = base.x - s.x / 2.f, x1 = base.x + s.x / 2.f;
    const float z0 = base.z - s.z / 2.f, z1 = base.z + s.z / 2.f;
    const float y0 = base.y, y1 = base.y + s.y;
    const float tx0 = x0 + ix, tx1 = x1 - ix, tz0 = z0 + iz + shift_z, tz1 = z1 - iz + shift_z;
    // Bottom corners b*, top corners t*: 0 (-x,-z), 1 (+x,-z), 2 (+x,+z), 3 (-x,+z).
    const glm::vec3 b0{x0, y0, z0}, b1{x1, y0, z0}, b2{x1, y0, z1}, b3{x0, y0, z1};
    const glm::vec3 t0{tx0, y1, tz0}, t1{tx1, y1, tz0}, t2{tx1, y1, tz1}, t3{tx0, y1, tz1};
    quad(mat, t3, t2, t1, t0); // top
    quad(mat, b0, b1, b2, b3); // bottom
    // Each side starts with its bottom edge, so its normal holds even where the top narrows to a
    // ridge or a point.
    quad(mat, b1, b0, t0, t1); // -z
    quad(mat, b3, b2, t2, t3); // +z
    quad(mat, b0, b3, t3, t0); // -x
    quad(mat, b2, b1, t1, t2); // +x
}

void MeshBuilder::cylinder(const std::string& mat, const glm::vec3& base, float rb, float rt, float h, int sides,
                           bool smooth, float phase, bool caps) {
    Group& g = group_(mat);
    auto ring = [&](float r, float y, int i) {
        const float a = phase + TAU * float(i) / float(sides);
        // Minus sine makes the ring run counter-clockwise seen from above, which the corner orders
        // below rely on.
        return glm::vec3(base.x + std::cos(a) * r, base.y + y, base.z - std::sin(a) * r);
    };
    for (int i = 0; i < sides; ++i) {
        const glm::vec3 b0 = ring(rb, 0.f, i), b1 = ring(rb, 0.f, i + 1);
        const glm::vec3 t0 = ring(rt, h, i), t1 = ring(rt, h, i + 1);
        if (smooth) {
            // The normal leans up as the wall narrows: radii 1 and 0 over height 1 give slope 1,
            // or 45 degrees.
            const float slope = (rb - rt) / std::max(h, 1e-6f);
            auto normal = [&](int k) {
                const float a = phase + TAU * float(k) / float(sides);
                return dir_(glm::normalize(glm::vec3(std::cos(a), slope, -std::sin(a))));
            };
            const uint32_t start = uint32_t(g.positions.size());
            // Neighbouring sides repeat their shared corners, but the normal depends only on the
            // angle k, so the shading runs on without a seam.
            for (const auto& [p, k] :
                 {std::pair{b0, i}, std::pair{b1, i + 1}, std::pair{t1, i + 1}, std::pair{t0, i}}) {
                g.positions.push_back(at_(p));
                g.normals.push_back(normal(k));
                if (g.textured) g.uvs.push_back(glm::vec2(0.f));
            }
            // With a zero radius two corners coincide, so only the triangle that has an area is
            // indexed.
            if (rt > 0.f && rb > 0.f)
                g.indices.insert(g.indices.end(), {start, start + 1, start + 2, start, start + 2, start + 3});
            else if (rt > 0.f)
                g.indices.insert(g.indices.end(), {start, start + 2, start + 3});
            else
                g.indices.insert(g.indices.end(), {start, start + 1, start + 2});
        } else if (rt > 0.f && rb > 0.f) {
            add_tri_(g, at_(b0), at_(b1), at_(t1));
            add_tri_(g, at_(b0), at_(t1), at_(t0));
        } else if (rt > 0.f) {
            add_tri_(g, at_(b0), at_(t1), at_(t0));
        } else {
            add_tri_(g, at_(b0), at_(b1), at_(t1));
        }
        const glm::vec3 cb = base, ct = base + glm::vec3(0.f, h, 0.f);
        if (caps && rb > 0.f) add_tri_(g, at_(cb), at_(b1), at_(b0));
        if (caps && rt > 0.f) add_tri_(g, at_(ct), at_(t0), at_(t1));
    }
}

void MeshBuilder::cylinder_x(const std::string& mat, const glm::vec3& c, float radius, float width, int sides,
                             bool smooth) {
    push(glm::translate(glm::mat4(1.f), c));
    rotate_z(-glm::half_pi<float>()); // local y -> +x
    // Starting half a step round puts a flat side at the bottom: with 12 sides and radius 1.6 it
    // lies about 1.55 below the centre.
    cylinder(mat, glm::vec3(0.f, -width / 2.f, 0.f), radius, radius, width, sides, smooth,
             glm::pi<float>() / float(sides));
    pop();
}

void MeshBuilder::beam(const std::string& mat, const glm::vec3& a, const glm::vec3& b, float t) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-6f) return;
    const glm::vec3 y = d / len;
    // A helper nearly parallel to the beam would make the cross product vanish, so steep beams use
    // the x axis. A cable straight down has y.y = -1 and takes that case.
    const glm::vec3 helper = std::abs(y.y) < 0.9f ? glm::vec3(0.f, 1.f, 0.f) : glm::vec3(1.f, 0.f, 0.f);
    const glm::vec3 x = glm::normalize(glm::cross(helper, y));
    // x, y and z form a right-handed frame, so the block is not mirrored and its faces still point
    // outwards.
    const glm::vec3 z = glm::cross(x, y);
    glm::mat4 m(1.f);
    m[0] = glm::vec4(x, 0.f);
    m[1] = glm::vec4(y, 0.f);
    m[2] = glm::vec4(z, 0.f);
    m[3] = glm::vec4(a, 1.f);
    push(m);
    block(mat, glm::vec3(0.f), glm::vec3(t, len, t));
    pop();
}

// s holds full diameters, not radii, and none may be zero as the normals divide by it. At least
// two rings are needed to enclose a volume.
void MeshBuilder::sphere(const std::string& mat, const glm::vec3& c, const glm::vec3& s, int rings, int sides) {
    Group& g = group_(mat);
    auto point = [&](int r, int i) {
        const float v = glm::pi<float>() * float(r) / float(rings);
        const float a = TAU * float(i) / float(sides);
        const glm::vec3 unit(std::sin(v) * std::cos(a), std::cos(v), -std::sin(v) * std::sin(a));
        return std::pair{c + unit * s * 0.5f, unit};
    };
    for (int r = 0; r < rings; ++r) {
        for (int i = 0; i < sides; ++i) {
            const auto [p00, n00] = point(r, i);
            const auto [p01, n01] = point(r, i + 1);
            const auto [p10, n10] = point(r + 1, i);
            const auto [p11, n11] = point(r + 1, i + 1);
            const uint32_t start = uint32_t(g.positions.size());
            for (const auto& [p, n] :
                 {std::pair{p00, n00}, std::pair{p10, n10}, std::pair{p11, n11}, std::pair{p01, n01}}) {
                g.positions.push_back(at_(p));
                g.normals.push_back(dir_(n / s));
                if (g.textured) g.uvs.push_back(glm::vec2(0.f));
            }
            // At either pole two of the four corners meet, so one triangle is enough; 4 rings of 8
            // sides give 48 triangles.
            if (r == 0)
                g.indices.insert(g.indices.end(), {start, start + 1, start + 2});
            else if (r == rings - 1)
                g.indices.insert(g.indices.end(), {start, start + 1, start + 3});
            else
                g.indices.insert(g.indices.end(), {start, start + 1, start + 2, start, start + 2, start + 3});
        }
    }
}

// The outline must run from +x towards +z, as (cos a, sin a) does for growing a, or the faces
// point inwards. The caps fan out from the average of its points, which suits convex outlines.
void MeshBuilder::extrude(const std::string& mat, const std::vector<glm::vec2>& outline, float y0, float y1) {
    if (outline.size() < 3) return;
    glm::vec2 centre(0.f);
    for (const glm::vec2& p : outline)
        centre += p;
    centre /= float(outline.size());
    const glm::vec3 ct{centre.x, y1, centre.y}, cb{centre.x, y0, centre.y};
    for (size_t i = 0; i < outline.size(); ++i) {
        // The modulo closes the outline, so the first point must not be repeated at the end. Five
        // points give 5 walls and 20 triangles.
        const glm::vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        // Counter-clockwise seen from above is clockwise in x,z with +z towards the viewer.
        const glm::vec3 b0{p.x, y0, p.y}, b1{q.x, y0, q.y}, t0{p.x, y1, p.y}, t1{q.x, y1, q.y};
        quad(mat, b1, b0, t0, t1);
        triangle(mat, ct, t1, t0);
        triangle(mat, cb, b0, b1);
    }
}

// Counts indices, not vertices, so unused cone corners add nothing and two-sided faces count
// twice.
size_t MeshBuilder::triangle_count() const {
    size_t n = 0;
    for (const Group& g : groups_)
        n += g.indices.size() / 3;
    return n;
}

} // namespace korvane::modelgen
