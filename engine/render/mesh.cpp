/*
 * Builds primitive shapes as vertex arrays and works out the bounds that go with them. A builder
 * fills one Surface with vertices and joins them with triangles; the versions that return a shared
 * mesh pass that surface through wrap. Bounds are worked out on demand and kept at two levels: a
 * Surface compares the address and size of its arrays, a Mesh compares version_, which adding,
 * clearing and edit_surface raise. Geometry edits have to go through those methods, or old boxes
 * are returned.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/material.h"

namespace kv {

// --- Surface ---

Aabb Surface::aabb() const {
    BoundsCache& c = bounds_cache;
    // Address and size stand in for the contents. Writing positions[0] in place changes neither,
    // which is why edit_surface clears known.
    if (c.known && c.data == positions.data() && c.size == positions.size()) return c.box;
    Aabb box;
    for (const glm::vec3& p : positions)
        box.expand(p);
    c = BoundsCache{box, positions.data(), positions.size(), true};
    return box;
}

// The reference points into the cache, so a later call with another run length replaces the boxes
// a caller still holds.
const std::vector<Aabb>& Surface::run_bounds(size_t run) const {
    RunBoundsCache& c = run_bounds_cache;
    // The indices are part of the key too: new indices put other vertices in a run even when the
    // positions stay.
    if (c.known && c.run == run && c.positions == positions.data() && c.position_count == positions.size() &&
        c.indices == indices.data() && c.index_count == indices.size())
        return c.boxes;
    c.boxes.clear();
    const size_t count = index_count();
    // A run of 0 gives an empty list; it would divide by zero below and never advance the loop.
    if (run > 0) {
        // Rounds up: 10 indices in runs of 4 make (10 + 3) / 4 = 3 boxes, for [0, 4), [4, 8) and
        // [8, 10).
        c.boxes.reserve((count + run - 1) / run);
        for (size_t first = 0; first < count; first += run) {
            const size_t end = std::min(first + run, count);
            Aabb box;
            if (indices.empty()) {
                for (size_t i = first; i < end; ++i)
                    box.expand(positions[i]);
            } else {
                // An index past the end of positions adds nothing to the box, instead of reading
                // outside the array.
                for (size_t i = first; i < end; ++i)
                    if (indices[i] < positions.size()) box.expand(positions[indices[i]]);
            }
            c.boxes.push_back(box);
        }
    }
    c.positions = positions.data();
    c.position_count = positions.size();
    c.indices = indices.data();
    c.index_count = indices.size();
    c.run = run;
    c.known = true;
    return c.boxes;
}

void Surface::append(const Surface& o, const glm::mat4& transform) {
    size_t base = positions.size();
    size_t add = o.positions.size();
    // The inverse transpose keeps normals perpendicular under uneven scale: doubling x turns (1,
    // 1, 0) into (0.5, 1, 0) before normalising. The transform's 3x3 part must be invertible.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
    // An attribute is kept when either side has it; the side without it gets defaults.
    const bool has_normals = !normals.empty() || !o.normals.empty();
    const bool has_uvs = !uvs.empty() || !o.uvs.empty();
    const bool has_uv2s = !uv2s.empty() || !o.uv2s.empty();
    const bool has_colors = !colors.empty() || !o.colors.empty();
    // Fills the missing entries up to base before anything is pushed, so that entry i goes on
    // belonging to position i.
    if (has_normals) normals.resize(base, glm::vec3(0, 1, 0));
    if (has_uvs) uvs.resize(base, glm::vec2(0));
    if (has_uv2s) uv2s.resize(base, glm::vec2(0));
    if (has_colors) colors.resize(base, glm::vec4(1));
    // This surface was drawn in order and the other is indexed: its old vertices need indices 0 to
    // base - 1 first, or they would drop out of the result. When neither has indices, the result
    // stays without them.
    if (indices.empty() && base > 0 && !o.indices.empty())
        for (size_t i = 0; i < base; ++i)
            indices.push_back(uint32_t(i));
    for (size_t i = 0; i < add; ++i) {
        positions.push_back(glm::vec3(transform * glm::vec4(o.positions[i], 1.f)));
        if (has_normals) normals.push_back(o.normals.empty() ? glm::vec3(0, 1, 0) : glm::normalize(nm * o.normals[i]));
        if (has_uvs) uvs.push_back(o.uvs.empty() ? glm::vec2(0) : o.uvs[i]);
        if (has_uv2s) uv2s.push_back(o.uv2s.empty() ? glm::vec2(0) : o.uv2s[i]);
        if (has_colors) colors.push_back(o.colors.empty() ? glm::vec4(1) : o.colors[i]);
    }
    if (!o.indices.empty()) {
        for (uint32_t i : o.indices)
            indices.push_back(uint32_t(base + i));
    } else if (!indices.empty()) {
        // The other surface is drawn in order, so its vertices get consecutive indices: base 4 and
        // 3 new vertices add 4, 5 and 6.
        for (size_t i = 0; i < add; ++i)
            indices.push_back(uint32_t(base + i));
    }
}

bool Surface::is_consistent() const {
    size_t n = positions.size();
    // An attribute is either absent or complete, since one index reads all the arrays at once.
    auto ok = [n](size_t s) { return s == 0 || s == n; };
    if (!ok(normals.size()) || !ok(uvs.size()) || !ok(uv2s.size()) || !ok(colors.size())) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    return true;
}

// --- Mesh ---

Surface& Mesh::edit_surface(size_t i) {
    // The kept state is dropped at the call, not at the writes that follow. Finish editing before
    // asking for bounds, and call again for another round of edits. i must be below
    // surface_count().
    ++version_;
    surfaces_[i].gpu.invalidate();
    surfaces_[i].bounds_cache.known = false;
    surfaces_[i].run_bounds_cache.known = false;
    return surfaces_[i];
}

void Surface::shrink_to_fit() {
    positions.shrink_to_fit();
    normals.shrink_to_fit();
    uvs.shrink_to_fit();
    uv2s.shrink_to_fit();
    colors.shrink_to_fit();
    indices.shrink_to_fit();
}

void Mesh::add_surface(Surface s) {
    // A mesh keeps its surfaces for as long as it lives: the arrays give back the room that
    // growing them left spare (up to as much again as they hold), which a streamed chunk's
    // meshes would otherwise keep until the chunk is unloaded.
    s.shrink_to_fit();
    // Growing surfaces_ may move its elements, so references from surface() or edit_surface() do
    // not outlast this call.
    surfaces_.push_back(std::move(s));
    ++version_;
}

void Mesh::clear() {
    surfaces_.clear();
    ++version_;
}

// An index out of range is ignored. version_ stays as it is, because a material changes neither
// the arrays nor the bounds.
void Mesh::set_surface_material(size_t i, std::shared_ptr<Material> m) {
    if (i < surfaces_.size()) surfaces_[i].material = std::move(m);
}

std::shared_ptr<Material> Mesh::surface_material(size_t i) const {
    return i < surfaces_.size() ? surfaces_[i].material : nullptr;
}

Aabb Mesh::aabb() const {
    // aabb_version_ starts at UINT64_MAX and version_ at 0, so the first call does the work even
    // if nothing was added.
    if (aabb_version_ == version_) return aabb_;
    aabb_ = Aabb{};
    for (const Surface& s : surfaces_)
        aabb_.merge(s.aabb());
    aabb_version_ = version_;
    return aabb_;
}

size_t Mesh::triangle_count() const {
    size_t n = 0;
    for (const Surface& s : surfaces_)
        n += s.triangle_count();
    return n;
}

size_t Mesh::vertex_count() const {
    size_t n = 0;
    for (const Surface& s : surfaces_)
        n += s.vertex_count();
    return n;
}

namespace {

std::shared_ptr<Mesh> wrap(Surface s) {
    auto m = std::make_shared<Mesh>();
    m->add_surface(std::move(s));
    return m;
}

// Splits the quad along a-c: corners 4 5 6 7 give triangles 4 5 6 and 4 6 7.
void add_quad_indices(Surface& s, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // a b c d counter-clockwise seen from the front
    s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
}

} // namespace

Surface Mesh::box_surface(const glm::vec3& size) {
    Surface s;
    glm::vec3 h = size * 0.5f;
    struct Face {
        glm::vec3 n, u, v;
    };
    // u and v point right and up seen from outside, with u x v = n; a row that breaks this turns
    // its face inside out. For +x: (0, 0, -1) x (0, 1, 0) = (1, 0, 0).
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    // Faces share no vertices: a corner is stored three times, 24 positions in all, because its
    // three faces need different normals.
    for (const Face& f : faces) {
        uint32_t base = uint32_t(s.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            // The sum is a corner of the cube from -1 to 1, which h scales. For size (2, 4, 6) the
            // first corner is (1, -1, 1) * (1, 2, 3) = (1, -2, 3).
            s.positions.push_back((f.n + f.u * c.x + f.v * c.y) * h);
            s.normals.push_back(f.n);
            s.uvs.push_back({(c.x + 1.f) * 0.5f, (1.f - c.y) * 0.5f});
        }
        add_quad_indices(s, base, base + 1, base + 2, base + 3);
    }
    return s;
}

Surface Mesh::cylinder_surface(float top_r, float bottom_r, float height, int sides, int rings, bool cap_top,
                               bool cap_bottom) {
    Surface s;
    // Fewer than 3 sides enclose nothing, and 0 rings would divide by zero below.
    sides = std::max(sides, 3);
    rings = std::max(rings, 1);
    float half = height * 0.5f;
    // How far the wall's normal tilts up: bottom 2, top 1 and height 2 give 0.5, a straight
    // cylinder gives 0. The floor keeps a height of 0 from dividing by zero.
    float slope = (bottom_r - top_r) / std::max(height, 1e-6f);
    for (int r = 0; r <= rings; ++r) {
        float t = float(r) / float(rings);
        float y = half - t * height;
        float rad = glm::mix(top_r, bottom_r, t);
        // The last column repeats the first position with u = 1 instead of 0; sharing the vertices
        // would squeeze the whole texture backwards into the closing quad. Sphere, capsule and
        // torus close the same way.
        for (int i = 0; i <= sides; ++i) {
            float a = glm::two_pi<float>() * float(i) / float(sides);
            glm::vec3 dir(std::sin(a), 0.f, std::cos(a));
            s.positions.push_back(dir * rad + glm::vec3(0, y, 0));
            s.normals.push_back(glm::normalize(glm::vec3(dir.x, slope, dir.z)));
            s.uvs.push_back({float(i) / float(sides), t});
        }
    }
    uint32_t row = uint32_t(sides + 1);
    for (int r = 0; r < rings; ++r) {
        for (int i = 0; i < sides; ++i) {
            uint32_t a = uint32_t(r) * row + uint32_t(i);
            // Rows go from top to bottom, so the corners start in the lower row to run
            // counter-clockwise seen from outside. With 16 sides a row holds 17 vertices, and a =
            // 0 gives 17, 18, 1, 0.
            add_quad_indices(s, a + row, a + row + 1, a + 1, a);
        }
    }
    auto cap = [&](float y, float rad, bool top) {
        // A cone's pointed end needs no cap.
        if (rad <= 0.f) return;
        // The rim is stored again for the cap, because its normals point along y while the wall's
        // point outward.
        uint32_t centre = uint32_t(s.positions.size());
        glm::vec3 n(0, top ? 1.f : -1.f, 0);
        s.positions.push_back({0, y, 0});
        s.normals.push_back(n);
        s.uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= sides; ++i) {
            float a = glm::two_pi<float>() * float(i) / float(sides);
            s.positions.push_back({std::sin(a) * rad, y, std::cos(a) * rad});
            s.normals.push_back(n);
            s.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int i = 0; i < sides; ++i) {
            uint32_t a = centre + 1 + uint32_t(i);
            // The angle runs from +z toward +x, counter-clockwise seen from above; the bottom cap
            // swaps the rim vertices to face down.
            if (top)
                s.indices.insert(s.indices.end(), {centre, a, a + 1});
            else
                s.indices.insert(s.indices.end(), {centre, a + 1, a});
        }
    };
    if (cap_top) cap(half, top_r, true);
    if (cap_bottom) cap(-half, bottom_r, false);
    return s;
}

Surface Mesh::sphere_surface(float radius, float height, int segments, int rings) {
    Surface s;
    segments = std::max(segments, 3);
    // With a single ring, both tests in the index loop would drop its triangles and nothing would
    // be drawn.
    rings = std::max(rings, 2);
    float hy = height * 0.5f;
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / float(rings);
        float phi = glm::pi<float>() * v;
        for (int i = 0; i <= segments; ++i) {
            float u = float(i) / float(segments);
            float th = glm::two_pi<float>() * u;
            glm::vec3 n(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            s.positions.push_back({n.x * radius, n.y * hy, n.z * radius});
            // A height other than twice the radius gives an ellipsoid, whose normal is n divided
            // by the half axes: radius 1 and height 4 turn (0.6, 0.8, 0) into (0.6, 0.4, 0) before
            // normalising.
            s.normals.push_back(glm::normalize(glm::vec3(n.x / radius, n.y / std::max(hy, 1e-6f), n.z / radius)));
            s.uvs.push_back({u, v});
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int i = 0; i < segments; ++i) {
            uint32_t a = uint32_t(r) * row + uint32_t(i);
            // At the top pole a and a + 1 coincide, at the bottom pole a + row and a + row + 1 do,
            // so the triangle without area is left out. 16 segments and 8 rings leave 256 - 32 =
            // 224 triangles.
            if (r != 0) s.indices.insert(s.indices.end(), {a, a + row, a + 1});
            if (r != rings - 1) s.indices.insert(s.indices.end(), {a + 1, a + row, a + row + 1});
        }
    }
    return s;
}

Surface Mesh::capsule_surface(float radius, float height, int segments, int rings) {
    Surface s;
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Half the straight part: radius 0.5 and height 2 give 0.5, which puts the pole at 0.5 + 0.5 =
    // 1. A height below twice the radius gives 0, a sphere of that radius.
    float mid = std::max(height * 0.5f - radius, 0.f);
    // Rows from the top pole to the bottom pole: `rings` rows per cap plus the equator rows.
    std::vector<std::pair<float, float>> rows; // (phi, y offset)
    for (int r = 0; r <= rings; ++r)
        rows.push_back({glm::half_pi<float>() * float(r) / float(rings), mid});
    // Starts at the equator again with the other offset, so the band between the two equator rows
    // is the straight wall. 4 rings make 10 rows.
    for (int r = 0; r <= rings; ++r)
        rows.push_back({glm::half_pi<float>() + glm::half_pi<float>() * float(r) / float(rings), -mid});
    for (size_t r = 0; r < rows.size(); ++r) {
        auto [phi, yo] = rows[r];
        for (int i = 0; i <= segments; ++i) {
            float u = float(i) / float(segments);
            float th = glm::two_pi<float>() * u;
            glm::vec3 n(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            s.positions.push_back(n * radius + glm::vec3(0, yo, 0));
            s.normals.push_back(n);
            // v follows the row number, not the height: with 10 rows the wall takes 1/9 of the
            // texture however tall it is.
            s.uvs.push_back({u, float(r) / float(rows.size() - 1)});
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int i = 0; i < segments; ++i) {
            uint32_t a = uint32_t(r) * row + uint32_t(i);
            if (r != 0) s.indices.insert(s.indices.end(), {a, a + row, a + 1});
            if (r + 2 != rows.size()) s.indices.insert(s.indices.end(), {a + 1, a + row, a + row + 1});
        }
    }
    return s;
}

Surface Mesh::torus_surface(float inner_radius, float outer_radius, int rings, int ring_segments) {
    Surface s;
    rings = std::max(rings, 3);
    ring_segments = std::max(ring_segments, 3);
    // The radii reach to the edge of the hole and to the outer rim: 1 and 2 give a tube of 0.5
    // around a circle of 1.5.
    float tube = (outer_radius - inner_radius) * 0.5f;
    float centre = inner_radius + tube;
    for (int i = 0; i <= rings; ++i) {
        float a = glm::two_pi<float>() * float(i) / float(rings);
        glm::vec3 dir(std::sin(a), 0, std::cos(a));
        for (int j = 0; j <= ring_segments; ++j) {
            float b = glm::two_pi<float>() * float(j) / float(ring_segments);
            // b = 0 is the outer rim, and b grows up toward +y, then in to the hole.
            glm::vec3 n = dir * std::cos(b) + glm::vec3(0, std::sin(b), 0);
            s.positions.push_back(dir * centre + n * tube);
            s.normals.push_back(n);
            s.uvs.push_back({float(i) / float(rings), float(j) / float(ring_segments)});
        }
    }
    uint32_t row = uint32_t(ring_segments + 1);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < ring_segments; ++j) {
            uint32_t a = uint32_t(i) * row + uint32_t(j);
            add_quad_indices(s, a, a + row, a + row + 1, a + 1);
        }
    }
    return s;
}

std::shared_ptr<Mesh> Mesh::box(const glm::vec3& size) { return wrap(box_surface(size)); }

std::shared_ptr<Mesh> Mesh::cylinder(float top_radius, float bottom_radius, float height, int sides, int rings,
                                     bool cap_top, bool cap_bottom) {
    return wrap(cylinder_surface(top_radius, bottom_radius, height, sides, rings, cap_top, cap_bottom));
}

std::shared_ptr<Mesh> Mesh::plane(const glm::vec2& size, int sub_x, int sub_z) {
    Surface s;
    // n cuts make n + 1 cells: 0 gives a single quad, 3 gives 4 cells and 5 vertices a row.
    // Negative counts as 0.
    int nx = std::max(sub_x, 0) + 1, nz = std::max(sub_z, 0) + 1;
    for (int z = 0; z <= nz; ++z) {
        for (int x = 0; x <= nx; ++x) {
            float u = float(x) / float(nx), v = float(z) / float(nz);
            s.positions.push_back({(u - 0.5f) * size.x, 0.f, (v - 0.5f) * size.y});
            s.normals.push_back({0, 1, 0});
            s.uvs.push_back({u, v});
        }
    }
    uint32_t row = uint32_t(nx + 1);
    for (int z = 0; z < nz; ++z) {
        for (int x = 0; x < nx; ++x) {
            uint32_t a = uint32_t(z) * row + uint32_t(x);
            // Rows advance toward +z, so stepping to the next row first is counter-clockwise seen
            // from +y.
            add_quad_indices(s, a, a + row, a + row + 1, a + 1);
        }
    }
    return wrap(std::move(s));
}

std::shared_ptr<Mesh> Mesh::quad(const glm::vec2& size) {
    Surface s;
    glm::vec2 h = size * 0.5f;
    s.positions = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    s.normals.assign(4, {0, 0, 1});
    // v is 1 at the bottom corners and 0 at the top, as on the box's side faces.
    s.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    add_quad_indices(s, 0, 1, 2, 3);
    return wrap(std::move(s));
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, float height, int segments, int rings) {
    return wrap(sphere_surface(radius, height, segments, rings));
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int rings) {
    return wrap(capsule_surface(radius, height, segments, rings));
}

std::shared_ptr<Mesh> Mesh::torus(float inner_radius, float outer_radius, int rings, int ring_segments) {
    return wrap(torus_surface(inner_radius, outer_radius, rings, ring_segments));
}

} // namespace kv
