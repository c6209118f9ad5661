// WaterMesh's road index: which parts of a bank edge lie close enough to a road to leave a
// gap in the bank wall.

#include <algorithm>
#include <cmath>

#include "src/world/district/water_mesh.h"

namespace korvane {

namespace {

// Clips [t0, t1] to the t where start + t * rate lies in [lo, hi]; false when nothing stays.
bool clip_slab(double start, double rate, double lo, double hi, double& t0, double& t1) {
    // With almost no movement across the slab, the whole range stays or nothing does; this also
    // avoids dividing by zero.
    if (std::abs(rate) < 1e-12) return start >= lo && start <= hi;
    double a = (lo - start) / rate, b = (hi - start) / rate;
    // A negative rate enters the slab at its upper side.
    if (a > b) std::swap(a, b);
    // The range is only narrowed, so calls for several slabs can be chained.
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

// The t where |w + t d| <= reach (d a unit vector), or nothing.
bool disc(glm::dvec2 w, glm::dvec2 d, double reach, double& t0, double& t1) {
    // Solves t² + 2bt + w·w - reach² = 0, whose leading factor is 1 only because d is a unit
    // vector. With w = (-10, 3), d = (1, 0) and reach 5, the root is 4 and t runs from 6 to 14.
    const double b = glm::dot(w, d);
    const double disc = b * b - (glm::dot(w, w) - reach * reach);
    if (disc < 0.0) return false;
    const double s = std::sqrt(disc);
    t0 = -b - s;
    t1 = -b + s;
    return true;
}

} // namespace

std::optional<WaterMesh::Span> WaterMesh::capsule_span(glm::dvec2 p, glm::dvec2 d, double length, glm::dvec2 a,
                                                       glm::dvec2 b, double reach) {
    // Inverted until something is taken, so a miss everywhere fails the final length test.
    double lo = INFINITY, hi = -INFINITY;
    auto take = [&](double t0, double t1) {
        // A range beyond the edge shrinks to one of its ends: 12 to 15 on a 10 m edge becomes 10
        // to 10. The capsule is convex, so its parts form one stretch along the line and keeping
        // the outermost values is exact.
        t0 = std::clamp(t0, 0.0, length);
        t1 = std::clamp(t1, 0.0, length);
        if (t0 > t1) return;
        lo = std::min(lo, t0);
        hi = std::max(hi, t1);
    };
    double t0, t1;
    if (disc(p - a, d, reach, t0, t1)) take(t0, t1);
    if (disc(p - b, d, reach, t0, t1)) take(t0, t1);
    const double road_len = glm::length(b - a);
    if (road_len >= SAME_POINT_M) {
        // u runs along the road and v across it, which turns the capsule's middle part into two
        // slabs. A road of almost no length has no direction and is covered by the end discs.
        const glm::dvec2 u = (b - a) / road_len, v(-u.y, u.x), w = p - a;
        t0 = -INFINITY;
        t1 = INFINITY;
        if (clip_slab(glm::dot(w, u), glm::dot(d, u), 0.0, road_len, t0, t1) &&
            clip_slab(glm::dot(w, v), glm::dot(d, v), -reach, reach, t0, t1))
            take(t0, t1);
    }
    // A mere touch leaves no gap.
    if (!(hi - lo > SAME_POINT_M)) return std::nullopt;
    return Span{lo, hi};
}

WaterMesh::RoadIndex WaterMesh::RoadIndex::from_roads(const std::vector<Road>& roads) {
    RoadIndex index;
    for (const Road& r : roads) {
        // Roads with non-finite values are skipped, since they could not be turned into cell
        // numbers.
        if (!std::isfinite(r.a.x) || !std::isfinite(r.a.y) || !std::isfinite(r.b.x) || !std::isfinite(r.b.y) ||
            !std::isfinite(r.half_width))
            continue;
        index.add_(r);
    }
    return index;
}

// The mask keeps the sign bits of a negative cz out of the half that holds cx.
int64_t WaterMesh::RoadIndex::cell_key_(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xffffffffLL); }

void WaterMesh::RoadIndex::add_(const Road& r) {
    // A negative half width counts as zero; a half width of 4 reaches 4.5 m.
    const double reach = std::max(r.half_width, 0.0) + ROAD_CLEARANCE_M;
    const uint32_t id = uint32_t(roads_.size());
    roads_.push_back({r.a, r.b, reach});
    stamp_.push_back(0);
    // The box includes the reach, so a query needs to look only in the cells its edge passes.
    const glm::dvec2 lo = glm::min(r.a, r.b) - reach, hi = glm::max(r.a, r.b) + reach;
    const glm::dvec2 size = hi - lo;
    // An upper estimate of the cells covered. A box of 1280 m by 1280 m gives 22 times 22, or 484,
    // and goes to the long list instead of filling so many cells.
    if ((size.x / ROAD_CELL_M + 2.0) * (size.y / ROAD_CELL_M + 2.0) > double(ROAD_MAX_CELLS)) {
        long_roads_.push_back(id);
        return;
    }
    const int64_t x0 = int64_t(std::floor(lo.x / ROAD_CELL_M)), x1 = int64_t(std::floor(hi.x / ROAD_CELL_M));
    const int64_t z0 = int64_t(std::floor(lo.y / ROAD_CELL_M)), z1 = int64_t(std::floor(hi.y / ROAD_CELL_M));
    for (int64_t cz = z0; cz <= z1; ++cz)
        for (int64_t cx = x0; cx <= x1; ++cx)
            cells_[cell_key_(cx, cz)].push_back(id);
}

void WaterMesh::RoadIndex::test_(size_t id, glm::dvec2 p, glm::dvec2 d, double length, std::vector<Span>& out) {
    // A road sits in several cells but is tested once per query. Stamps start at 0 and the serial
    // at 1 for the first query, so a new road is never taken for one already tested.
    if (stamp_[id] == serial_) return;
    stamp_[id] = serial_;
    const Entry& e = roads_[id];
    if (std::optional<Span> s = capsule_span(p, d, length, e.a, e.b, e.reach)) out.push_back(*s);
}

std::vector<WaterMesh::Span> WaterMesh::RoadIndex::gaps_along(glm::dvec2 p, glm::dvec2 d, double length) {
    ++serial_;
    std::vector<Span> found;
    // Looking up short stretches keeps the boxes of a slanting edge small. A 200 m edge is walked
    // as four stretches of 50 m.
    const int pieces = std::max(1, int(std::ceil(length / ROAD_CELL_M)));
    for (int k = 0; k < pieces; ++k) {
        const glm::dvec2 a = p + d * (length * k / pieces), b = p + d * (length * (k + 1) / pieces);
        const glm::dvec2 lo = glm::min(a, b), hi = glm::max(a, b);
        const int64_t x0 = int64_t(std::floor(lo.x / ROAD_CELL_M)), x1 = int64_t(std::floor(hi.x / ROAD_CELL_M));
        const int64_t z0 = int64_t(std::floor(lo.y / ROAD_CELL_M)), z1 = int64_t(std::floor(hi.y / ROAD_CELL_M));
        for (int64_t cz = z0; cz <= z1; ++cz)
            for (int64_t cx = x0; cx <= x1; ++cx) {
                auto it = cells_.find(cell_key_(cx, cz));
                if (it == cells_.end()) continue;
                // The test covers the whole edge, not just this stretch, so finding the road once
                // is enough.
                for (uint32_t id : it->second)
                    test_(id, p, d, length, found);
            }
    }
    for (uint32_t id : long_roads_)
        test_(id, p, d, length, found);
    // Merging needs the spans by start: 2 to 6, 5 to 9 and 12 to 14 become 2 to 9 and 12 to 14.
    std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& s : found) {
        if (!merged.empty() && s.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else
            merged.push_back(s);
    }
    return merged;
}

} // namespace korvane
