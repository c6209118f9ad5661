#pragma once
// Small ground-plane helpers of the bundle generator, in double precision.
// A point's x is the district x (east) and its y the district z (south).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace korvane::bundlegen {

using P2 = glm::dvec2;
using Quad = std::array<P2, 4>;

inline double cross2(P2 a, P2 b) { return a.x * b.y - a.y * b.x; }
inline double len2(P2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline P2 perp_left(P2 d) { return {d.y, -d.x}; }
inline P2 normalized(P2 d) {
    double l = len2(d);
    return l > 0.0 ? d / l : P2(0.0, 0.0);
}

inline double point_segment_distance(P2 p, P2 a, P2 b) {
    P2 ab = b - a;
    double l = ab.x * ab.x + ab.y * ab.y;
    double t = l > 0.0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l, 0.0, 1.0) : 0.0;
    return len2(p - (a + ab * t));
}

// Whether segments a-b and c-d share a point (touching counts).
inline bool segments_cross(P2 a, P2 b, P2 c, P2 d) {
    double d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a);
    double d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto on = [](P2 p, P2 q, P2 r, double turn) {
        return turn == 0.0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return on(a, b, c, d1) || on(a, b, d, d2) || on(c, d, a, d3) || on(c, d, b, d4);
}

// Parameter along a-b of the proper crossing with c-d, or a negative value.
inline double crossing_t(P2 a, P2 b, P2 c, P2 d) {
    P2 r = b - a, s = d - c;
    double den = cross2(r, s);
    if (std::fabs(den) < 1e-12) return -1.0;
    double t = cross2(c - a, s) / den, u = cross2(c - a, r) / den;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return -1.0;
    return t;
}

inline double segment_segment_distance(P2 a, P2 b, P2 c, P2 d) {
    if (segments_cross(a, b, c, d)) return 0.0;
    return std::min({point_segment_distance(a, c, d), point_segment_distance(b, c, d), point_segment_distance(c, a, b),
                     point_segment_distance(d, a, b)});
}

// Even-odd point test over a closed ring.
inline bool point_in_ring(P2 p, const std::vector<P2>& ring) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P2& a = ring[i];
        const P2& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

inline bool point_in_quad(P2 p, const Quad& q) {
    std::vector<P2> r(q.begin(), q.end());
    return point_in_ring(p, r);
}

// Distance between a segment and a quad's area (0 when they touch or overlap).
inline double segment_quad_distance(P2 a, P2 b, const Quad& q) {
    if (point_in_quad(a, q) || point_in_quad(b, q)) return 0.0;
    double best = 1e300;
    for (int i = 0; i < 4; ++i)
        best = std::min(best, segment_segment_distance(a, b, q[i], q[(i + 1) % 4]));
    return best;
}

// Separating-axis test of two convex quads, each grown by margin/2.
inline bool quads_overlap(const Quad& a, const Quad& b, double margin) {
    for (const Quad* q : {&a, &b})
        for (int i = 0; i < 4; ++i) {
            P2 axis = normalized(perp_left((*q)[(i + 1) % 4] - (*q)[i]));
            double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
            for (const P2& p : a) {
                double v = p.x * axis.x + p.y * axis.y;
                amin = std::min(amin, v), amax = std::max(amax, v);
            }
            for (const P2& p : b) {
                double v = p.x * axis.x + p.y * axis.y;
                bmin = std::min(bmin, v), bmax = std::max(bmax, v);
            }
            if (amax + margin <= bmin || bmax + margin <= amin) return false;
        }
    return true;
}

// The rectangle with centre c, unit direction u along its first side, and sides sx (along u) and sz.
inline Quad oriented_rect(P2 c, P2 u, double sx, double sz) {
    P2 v = perp_left(u);
    P2 hx = u * (sx * 0.5), hz = v * (sz * 0.5);
    return {c - hx - hz, c + hx - hz, c + hx + hz, c - hx + hz};
}

// Uniform grid of integer ids over the ground plane. Queries give ids in ascending order,
// so every result built from them is the same from run to run.
class CellIndex {
public:
    explicit CellIndex(double cell_m = 50.0) : cell_(cell_m) {}
    void insert_box(int id, P2 lo, P2 hi) {
        for (int64_t cx = cell(lo.x); cx <= cell(hi.x); ++cx)
            for (int64_t cz = cell(lo.y); cz <= cell(hi.y); ++cz)
                cells_[key(cx, cz)].push_back(id);
    }
    void insert_segment(int id, P2 a, P2 b) { insert_box(id, glm::min(a, b), glm::max(a, b)); }
    std::vector<int> query(P2 lo, P2 hi) const {
        std::vector<int> out;
        for (int64_t cx = cell(lo.x); cx <= cell(hi.x); ++cx)
            for (int64_t cz = cell(lo.y); cz <= cell(hi.y); ++cz) {
                auto it = cells_.find(key(cx, cz));
                if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    std::vector<int> query_around(P2 p, double r) const { return query(p - P2(r, r), p + P2(r, r)); }

private:
    int64_t cell(double v) const { return int64_t(std::floor(v / cell_)); }
    static int64_t key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xffffffff); }
    double cell_;
    std::unordered_map<int64_t, std::vector<int>> cells_;
};

} // namespace korvane::bundlegen
