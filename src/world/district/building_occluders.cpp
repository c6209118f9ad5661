// BuildingOccluders: rectangles grown inside building rings, raised into boxes.

#include "src/world/district/building_occluders.h"

#include <algorithm>
#include <cmath>

#include "src/world/district/building_mesh.h"

namespace korvane {

namespace {

using Ring = std::vector<glm::dvec2>;

double cross(const glm::dvec2& a, const glm::dvec2& b) { return a.x * b.y - a.y * b.x; }

// Whether the segments ab and cd meet (touching counts).
bool segments_meet(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& d) {
    const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto on = [](const glm::dvec2& p, const glm::dvec2& q, const glm::dvec2& r, double side) {
        return side == 0.0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return on(a, b, c, d1) || on(a, b, d, d2) || on(c, d, a, d3) || on(c, d, b, d4);
}

// Whether no two edges of the ring meet but neighbours at their shared corner.
bool simple(const Ring& r) {
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (segments_meet(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return false;
        }
    return true;
}

bool inside_ring(const Ring& r, const glm::dvec2& p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        if ((r[i].y > p.y) != (r[j].y > p.y) && p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
            in = !in;
    return in;
}

// Whether every turn of the ring goes the same way.
bool convex(const Ring& r) {
    bool left = false, right = false;
    for (size_t i = 0; i < r.size(); ++i) {
        const double c = cross(r[(i + 1) % r.size()] - r[i], r[(i + 2) % r.size()] - r[(i + 1) % r.size()]);
        left = left || c > 0.0;
        right = right || c < 0.0;
    }
    return !(left && right);
}

// Whether the rectangle with corners `c` lies inside the ring, its edges meeting none of the
// ring's (inside a convex ring, its corners inside are enough).
bool rect_inside(const Ring& r, bool is_convex, const glm::dvec2 (&c)[4]) {
    for (const glm::dvec2& p : c)
        if (!inside_ring(r, p)) return false;
    if (is_convex) return true;
    for (size_t i = 0; i < r.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (segments_meet(r[i], r[(i + 1) % r.size()], c[k], c[(k + 1) % 4])) return false;
    return true;
}

constexpr double START_HALF_M = 0.25;
constexpr int GROW_STEPS = 7;

struct Rect {
    glm::dvec2 corners[4];
    glm::dvec2 u{1.0, 0.0};
    double du = 0.0, dv = 0.0; // lengths along u and along its normal
    double area() const { return du * dv; }
};

// A rectangle along `u` grown from a small square at `centre` inside the ring: each side in
// turn pushed out as far as the rectangle stays inside (halving the step), twice round. None
// when the square itself is not inside.
std::optional<Rect> grow(const Ring& r, bool is_convex, const glm::dvec2& u, const glm::dvec2& centre) {
    const glm::dvec2 v(-u.y, u.x);
    double limit[4] = {1e300, -1e300, 1e300, -1e300}; // the ring's bounds along u and v
    for (const glm::dvec2& p : r) {
        limit[0] = std::min(limit[0], glm::dot(p, u));
        limit[1] = std::max(limit[1], glm::dot(p, u));
        limit[2] = std::min(limit[2], glm::dot(p, v));
        limit[3] = std::max(limit[3], glm::dot(p, v));
    }
    const double cu = glm::dot(centre, u), cv = glm::dot(centre, v);
    double side[4] = {cu - START_HALF_M, cu + START_HALF_M, cv - START_HALF_M, cv + START_HALF_M};
    auto rect_of = [&](const double(&e)[4]) {
        Rect out;
        out.u = u;
        out.du = e[1] - e[0];
        out.dv = e[3] - e[2];
        out.corners[0] = u * e[0] + v * e[2];
        out.corners[1] = u * e[1] + v * e[2];
        out.corners[2] = u * e[1] + v * e[3];
        out.corners[3] = u * e[0] + v * e[3];
        return out;
    };
    if (!rect_inside(r, is_convex, rect_of(side).corners)) return std::nullopt;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 4; ++k) {
            double in = side[k], out = limit[k];
            for (int step = 0; step < GROW_STEPS; ++step) {
                double trial[4] = {side[0], side[1], side[2], side[3]};
                trial[k] = step == 0 ? out : (in + out) * 0.5;
                if (rect_inside(r, is_convex, rect_of(trial).corners)) {
                    in = trial[k];
                    if (step == 0) break;
                } else {
                    out = trial[k];
                }
            }
            side[k] = in;
        }
    const double kept[4] = {side[0] + BuildingOccluders::INSET_M, side[1] - BuildingOccluders::INSET_M,
                            side[2] + BuildingOccluders::INSET_M, side[3] - BuildingOccluders::INSET_M};
    if (kept[1] <= kept[0] || kept[3] <= kept[2]) return std::nullopt;
    return rect_of(kept);
}

} // namespace

std::optional<kv::OccluderBox> BuildingOccluders::box_of(const BuildingRecord& b) {
    if (b.flags & BuildingMesh::FLAG_LANDMARK_SWAP) return std::nullopt;
    const double h = b.height_m;
    if (!std::isfinite(h) || h < MIN_HEIGHT_M) return std::nullopt;
    const Ring r = BuildingMesh::clean_ring(b.ring);
    if (r.size() < 3 || int(r.size()) > MAX_RING_CORNERS || !simple(r)) return std::nullopt;
    // The ring's centroid and its bounds' middle are the centres tried.
    double area2 = 0.0;
    glm::dvec2 centroid(0.0), lo = r[0], hi = r[0];
    for (size_t i = 0; i < r.size(); ++i) {
        const glm::dvec2 &p = r[i], &q = r[(i + 1) % r.size()];
        const double c = cross(p, q);
        area2 += c;
        centroid += (p + q) * c;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    if (std::abs(area2) * 0.5 < MIN_BOX_AREA_M2) return std::nullopt;
    centroid /= 3.0 * area2;
    // The directions of the longest walls, one of each within a degree of another (modulo a quarter turn).
    std::vector<std::pair<double, glm::dvec2>> walls;
    for (size_t i = 0; i < r.size(); ++i) {
        const glm::dvec2 d = r[(i + 1) % r.size()] - r[i];
        const double len = glm::length(d);
        if (len > 0.0) walls.emplace_back(len, d / len);
    }
    std::sort(walls.begin(), walls.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<glm::dvec2> directions;
    for (const auto& [len, d] : walls) {
        if (int(directions.size()) >= DIRECTIONS) break;
        const bool seen = std::any_of(directions.begin(), directions.end(), [&](const glm::dvec2& e) {
            return std::abs(glm::dot(d, e)) > 0.99985 || std::abs(cross(d, e)) > 0.99985;
        });
        if (!seen) directions.push_back(d);
    }
    // The centres tried: the centroid (inside a convex ring: enough), the bounds' middle, and a
    // point a metre inside the middle of the longest wall (an L's centroid lies outside it).
    const bool is_convex = convex(r);
    std::vector<glm::dvec2> centres{centroid};
    if (!is_convex) {
        centres.push_back((lo + hi) * 0.5);
        size_t longest = 0;
        for (size_t i = 1; i < r.size(); ++i)
            if (glm::length(r[(i + 1) % r.size()] - r[i]) > glm::length(r[(longest + 1) % r.size()] - r[longest]))
                longest = i;
        const glm::dvec2 p = r[longest], d = glm::normalize(r[(longest + 1) % r.size()] - p);
        // Inwards is to the left of a counter-clockwise ring.
        const glm::dvec2 in = glm::dvec2(-d.y, d.x) * (area2 > 0.0 ? 1.0 : -1.0);
        centres.push_back((p + r[(longest + 1) % r.size()]) * 0.5 + in);
    }
    std::optional<Rect> best;
    for (const glm::dvec2& u : directions)
        for (const glm::dvec2& centre : centres) {
            const std::optional<Rect> rect = grow(r, is_convex, u, centre);
            if (rect && (!best || rect->area() > best->area())) best = rect;
        }
    if (!best || best->area() < MIN_BOX_AREA_M2) return std::nullopt;
    const glm::dvec2 mid = (best->corners[0] + best->corners[2]) * 0.5;
    const glm::dvec2 v(-best->u.y, best->u.x);
    const double top = h - INSET_M;
    kv::OccluderBox box;
    box.center = glm::vec3(float(mid.x), float(top * 0.5), float(mid.y));
    box.half[0] = glm::vec3(float(best->u.x * best->du * 0.5), 0.f, float(best->u.y * best->du * 0.5));
    box.half[1] = glm::vec3(0.f, float(top * 0.5), 0.f);
    box.half[2] = glm::vec3(float(v.x * best->dv * 0.5), 0.f, float(v.y * best->dv * 0.5));
    // The whole building, roof included (a pitched roof rises at most half the footprint's width).
    const float ground = float(-top * 0.5), ridge = float(h + glm::length(hi - lo) - top * 0.5);
    for (const glm::dvec2& p : r) {
        const glm::dvec2 d = p - mid;
        box.solid.expand(glm::vec3(float(glm::dot(d, best->u)), ground, float(glm::dot(d, v))));
        box.solid.expand(glm::vec3(float(glm::dot(d, best->u)), ridge, float(glm::dot(d, v))));
    }
    return box;
}

std::vector<kv::OccluderBox> BuildingOccluders::build(const std::vector<BuildingRecord>& buildings) {
    std::vector<kv::OccluderBox> out;
    for (const BuildingRecord& b : buildings)
        if (std::optional<kv::OccluderBox> box = box_of(b)) out.push_back(*box);
    return out;
}

} // namespace korvane
