/*
 * Appends shapes to shared vertex, colour and index buffers that can be drawn in one call. push
 * grows positions and colours together, so one index serves both. Filled shapes are triangulated
 * or fanned, while rings and polylines lay down rows of four vertices that join_rows stitches into
 * a solid band with a fading band on each side. Input too small to draw returns before anything is
 * appended.
 */
#include "src/ui/kit/shape_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/geom/triangulate.h"

namespace korvane {

namespace {
constexpr float TWO_PI = 6.28318530717958647692f;

// Keeping the colour and dropping only alpha means the feather fades without shifting toward
// black.
glm::vec4 clear_of(const glm::vec4& c) { return {c.r, c.g, c.b, 0.f}; }
} // namespace

void ShapeMesh::clear() {
    vertices_.clear();
    colors_.clear();
    indices_.clear();
}

uint32_t ShapeMesh::push(glm::vec2 p, const glm::vec4& c) {
    vertices_.push_back(p);
    colors_.push_back(c);
    return uint32_t(vertices_.size() - 1);
}

void ShapeMesh::add_polygon(const std::vector<glm::vec2>& points, const glm::vec4& color) {
    if (points.size() < 3) return;
    // The shoelace sum gives twice the signed area, so a 2 x 3 rectangle sums to 12 or -12 by
    // winding. Points on one line sum to about 0 and are dropped.
    double doubled = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        glm::vec2 a = points[i], b = points[(i + 1) % points.size()];
        doubled += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    if (std::abs(doubled) < double(MIN_AREA)) return;
    std::vector<int> tris = kv::triangulate_polygon(points);
    if (tris.empty()) return;
    // The triangulator counts from the first point of this polygon. Taken before the pushes, base
    // moves its indices past earlier shapes: with 10 vertices present, index 2 becomes 12.
    uint32_t base = uint32_t(vertices_.size());
    for (glm::vec2 p : points)
        push(p, color);
    for (int i : tris)
        indices_.push_back(base + uint32_t(i));
}

void ShapeMesh::add_disc(glm::vec2 center, float radius, const glm::vec4& color, int segments) {
    // Written as a negated test so that a NaN radius is rejected too.
    if (!(radius > 0.f) || segments < 3) return;
    uint32_t c = push(center, color);
    for (int i = 0; i < segments; ++i) {
        float a = TWO_PI * float(i) / float(segments);
        push(center + glm::vec2(std::cos(a), std::sin(a)) * radius, color);
    }
    // The modulo closes the fan: with 40 segments the last triangle is c, c + 40, c + 1.
    for (int i = 0; i < segments; ++i)
        indices_.insert(indices_.end(), {c, c + 1 + uint32_t(i), c + 1 + uint32_t((i + 1) % segments)});
}

void ShapeMesh::add_rect(const kv::Rect2& r, const glm::vec4& color) {
    if (r.size.x <= 0.f || r.size.y <= 0.f) return;
    glm::vec2 p = r.position, e = r.end();
    add_polygon({p, {e.x, p.y}, e, {p.x, e.y}}, color);
}

void ShapeMesh::add_rect_frame(const kv::Rect2& outer, float width, const glm::vec4& color) {
    // The cap stops opposite strips from overlapping: a 10 x 4 frame of width 3 uses 2, so the top
    // and bottom strips fill it and inner_h is 0.
    float w = std::min(width, std::min(outer.size.x, outer.size.y) * 0.5f);
    if (!(w > 0.f)) return;
    glm::vec2 p = outer.position, s = outer.size;
    add_rect(kv::Rect2(p.x, p.y, s.x, w), color);
    add_rect(kv::Rect2(p.x, p.y + s.y - w, s.x, w), color);
    float inner_h = s.y - 2.f * w;
    // The side strips start below the top one and end above the bottom one, so a translucent
    // colour is not blended twice at the corners.
    add_rect(kv::Rect2(p.x, p.y + w, w, inner_h), color); // ignored when inner_h is 0
    add_rect(kv::Rect2(p.x + s.x - w, p.y + w, w, inner_h), color);
}

void ShapeMesh::join_rows(uint32_t first, size_t rows, bool wrap) {
    if (rows < 2) return;
    // Wrapping adds the pair of last and first row. Each pair makes six triangles, so a ring of 64
    // segments has 256 vertices and 384 triangles.
    size_t pairs = wrap ? rows : rows - 1;
    for (size_t i = 0; i < pairs; ++i) {
        uint32_t a = first + uint32_t(4 * i), b = first + uint32_t(4 * ((i + 1) % rows));
        for (uint32_t k = 0; k < 3; ++k) {
            indices_.insert(indices_.end(), {a + k, a + k + 1, b + k + 1});
            indices_.insert(indices_.end(), {a + k, b + k + 1, b + k});
        }
    }
}

void ShapeMesh::add_ring(glm::vec2 center, float mid, float width, const glm::vec4& color, int segments, float feather,
                         float grow) {
    if (!(width > 0.f) || segments < 3) return;
    float half = width * 0.5f + grow;
    // Mid 40 and width 4 with the default feather and grow give radii 36.95, 37.75, 42.25 and
    // 43.05. The clamps keep a wide ring's inner radii from going negative and crossing the
    // centre.
    const float radii[4] = {std::max(mid - half - feather, 0.f), std::max(mid - half, 0.f), mid + half,
                            mid + half + feather};
    const glm::vec4 cols[4] = {clear_of(color), color, color, clear_of(color)};
    uint32_t first = uint32_t(vertices_.size());
    for (int i = 0; i < segments; ++i) {
        float a = TWO_PI * float(i) / float(segments);
        glm::vec2 d(std::cos(a), std::sin(a));
        for (int k = 0; k < 4; ++k)
            push(center + d * radii[k], cols[k]);
    }
    join_rows(first, size_t(segments), true);
}

// Returns the vector that, times the half width, leads from a point to the line's edge.
// Neighbouring points must be distinct, since a zero-length segment has no direction to normalise;
// add_polyline removes such repeats first.
glm::vec2 ShapeMesh::corner_offset(const std::vector<glm::vec2>& pts, size_t i, bool closed) {
    size_t n = pts.size();
    auto normal = [&](size_t from, size_t to) {
        glm::vec2 d = glm::normalize(pts[to] - pts[from]);
        return glm::vec2(-d.y, d.x);
    };
    bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
    if (!has_prev) return normal(i, (i + 1) % n);
    if (!has_next) return normal((i + n - 1) % n, i);
    glm::vec2 ni = normal((i + n - 1) % n, i), no = normal(i, (i + 1) % n);
    // Dividing the sum of the normals by 1 + their dot product keeps the width constant through
    // the corner. A straight run gives length 1, a right-angle turn about 1.41.
    float d = 1.f + glm::dot(ni, no);
    glm::vec2 sum = ni + no;
    // When the line doubles back, the normals cancel and the division would blow up, so the
    // incoming normal is used.
    if (d < 0.0001f || glm::dot(sum, sum) < 0.000001f) return ni;
    glm::vec2 m = sum / d;
    float len = glm::length(m);
    // Takes effect where the edges meet at less than about 34 degrees, shortening the spike.
    if (len > MITER_LIMIT) m *= MITER_LIMIT / len;
    return m;
}

void ShapeMesh::add_polyline(const std::vector<glm::vec2>& points, const glm::vec4& color, float width, bool closed,
                             float feather, float grow) {
    std::vector<glm::vec2> pts;
    for (glm::vec2 p : points)
        if (pts.empty() || glm::length(p - pts.back()) > MIN_SEGMENT_PX) pts.push_back(p);
    // A closed list may repeat its first point at the end; left in, it would make a zero-length
    // closing segment.
    if (closed && pts.size() > 1 && glm::length(pts.back() - pts.front()) <= MIN_SEGMENT_PX) pts.pop_back();
    if (pts.size() < 2 || !(width > 0.f)) return;
    // Tested after the clean-up: a closed A, B, A has become A, B and is drawn as an open line.
    if (closed && pts.size() < 3) closed = false;
    float half = width * 0.5f + grow;
    uint32_t first = uint32_t(vertices_.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        glm::vec2 n = corner_offset(pts, i, closed), p = pts[i];
        // The order from one faded edge to the other must be the same in each row, because
        // join_rows connects equal positions of neighbouring rows.
        push(p + n * (half + feather), clear_of(color));
        push(p + n * half, color);
        push(p - n * half, color);
        push(p - n * (half + feather), clear_of(color));
    }
    join_rows(first, pts.size(), closed);
}

std::shared_ptr<kv::Mesh> ShapeMesh::build() const {
    auto mesh = std::make_shared<kv::Mesh>();
    if (is_empty()) return mesh;
    kv::Surface s;
    s.positions.reserve(vertices_.size());
    for (glm::vec2 v : vertices_)
        s.positions.emplace_back(v.x, v.y, 0.f);
    s.colors = colors_;
    s.indices = indices_;
    mesh->add_surface(std::move(s));
    return mesh;
}

} // namespace korvane
