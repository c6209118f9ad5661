/*
 * Answers area, containment, distance and intersection questions about rings and segments, and
 * builds convex hulls. Float input is widened to double, and many of the decisions then rest on
 * the sign of a cross product. Zero is tested exactly, without a tolerance, so a touch counts when
 * the double arithmetic gives exactly zero. The functions hold no state.
 */
#include "engine/geom/polygon.h"

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

namespace kv {

namespace {

using D2 = glm::dvec2;

// The product of two float coordinates is exact in double, though differences and sums can still
// round.
D2 dv(glm::vec2 v) { return D2(v.x, v.y); }

// Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o to
// a with y upward. For (0,0), (1,0), (0,1) it is 1.
double cross(D2 o, D2 a, D2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether q, known to be collinear with a-b, lies within the segment's box.
bool within_box(D2 a, D2 b, D2 q) {
    return q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
           q.y <= std::max(a.y, b.y);
}

int sign(double v) { return (v > 0.0) - (v < 0.0); }

} // namespace

double polygon_area_signed(const Ring& ring) {
    const size_t n = ring.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const D2 a = dv(ring[i]);
        const D2 b = dv(ring[(i + 1) % n]);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5;
}

Ring oriented_ring(const Ring& ring, bool positive) {
    const double area = polygon_area_signed(ring);
    if ((positive && area < 0.0) || (!positive && area > 0.0)) return Ring(ring.rbegin(), ring.rend());
    return ring;
}

bool point_in_polygon(glm::vec2 point, const Ring& ring) {
    const size_t n = ring.size();
    if (n < 3) return false;
    const D2 p = dv(point);
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const D2 a = dv(ring[i]);
        const D2 b = dv(ring[j]);
        // Settles edge and vertex hits first, since the crossing count below could put them on
        // either side.
        if (cross(a, b, p) == 0.0 && within_box(a, b, p)) return true;
        // Asking for one end above p and the other not above makes a ray through a shared vertex
        // count consistently. It also skips horizontal edges, so the division below has a non-zero
        // divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

glm::vec2 closest_point_on_segment(glm::vec2 point, glm::vec2 a_in, glm::vec2 b_in) {
    const D2 p = dv(point), a = dv(a_in), b = dv(b_in);
    const D2 ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    if (!(len2 > 0.0)) return a_in;
    const double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
    // Returns the given end itself, so it comes back bit for bit rather than recomputed.
    if (t <= 0.0) return a_in;
    if (t >= 1.0) return b_in;
    return glm::vec2(a + ab * t);
}

std::optional<glm::vec2> segment_intersection(glm::vec2 a_in, glm::vec2 b_in, glm::vec2 c_in, glm::vec2 d_in) {
    const D2 a = dv(a_in), b = dv(b_in), c = dv(c_in), d = dv(d_in);
    const D2 r = b - a, s = d - c;
    const double denom = r.x * s.y - r.y * s.x;
    if (denom == 0.0) {
        // Parallel; a segment reduced to a point can still meet the other one.
        const bool ab_point = r.x == 0.0 && r.y == 0.0;
        const bool cd_point = s.x == 0.0 && s.y == 0.0;
        if (ab_point && cd_point) return a == c ? std::optional<glm::vec2>(a_in) : std::nullopt;
        if (ab_point && cross(c, d, a) == 0.0 && within_box(c, d, a)) return a_in;
        if (cd_point && cross(a, b, c) == 0.0 && within_box(a, b, c)) return c_in;
        return std::nullopt;
    }
    const D2 ac = c - a;
    // Solves a + t r = c + u s. For (0,0)-(2,0) and (1,-1)-(1,1), denom is 4, t and u are both
    // 0.5, and the point is (1,0).
    const double t = (ac.x * s.y - ac.y * s.x) / denom;
    const double u = (ac.x * r.y - ac.y * r.x) / denom;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return std::nullopt;
    if (t == 0.0) return a_in;
    if (t == 1.0) return b_in;
    if (u == 0.0) return c_in;
    if (u == 1.0) return d_in;
    return glm::vec2(a + r * t);
}

bool segments_intersect(glm::vec2 a_in, glm::vec2 b_in, glm::vec2 c_in, glm::vec2 d_in) {
    const D2 a = dv(a_in), b = dv(b_in), c = dv(c_in), d = dv(d_in);
    const int d1 = sign(cross(c, d, a));
    const int d2 = sign(cross(c, d, b));
    const int d3 = sign(cross(a, b, c));
    const int d4 = sign(cross(a, b, d));
    // Strictly opposite sides on both lines mean a proper crossing; the tests after it catch an
    // end lying on the other segment.
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    if (d1 == 0 && within_box(c, d, a)) return true;
    if (d2 == 0 && within_box(c, d, b)) return true;
    if (d3 == 0 && within_box(a, b, c)) return true;
    if (d4 == 0 && within_box(a, b, d)) return true;
    return false;
}

Ring convex_hull(const std::vector<glm::vec2>& points) {
    std::vector<D2> pts;
    pts.reserve(points.size());
    for (const glm::vec2& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y)) pts.push_back(dv(p));
    std::sort(pts.begin(), pts.end(), [](D2 a, D2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) {
        Ring out;
        for (const D2& p : pts)
            out.emplace_back(p);
        return out;
    }
    // Lower chain left to right, then upper chain right to left: counter-clockwise.
    std::vector<D2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Popping on zero as well as on right turns is what leaves out collinear points.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0)
            --k;
        hull[k++] = pts[i];
    }
    // Skips the rightmost point, already on the hull; lower keeps the pops from eating into the
    // finished lower chain.
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0)
            --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1); // the last point repeats the first
    Ring out;
    out.reserve(hull.size());
    for (const D2& p : hull)
        out.emplace_back(p);
    return out;
}

} // namespace kv
