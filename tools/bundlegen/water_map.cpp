/*
 * Answers point and clearance questions about the water from two indexes over one list of boundary
 * edges. build_index files the edges by y band for in_water and in a cell grid for the distance
 * tests, so it has to run again after the bodies change. segment_clear and quad_clear build on
 * those tests.
 */
#include "tools/bundlegen/water_map.h"

namespace korvane::bundlegen {

void WaterMap::build_index() {
    edges_.clear();
    bands_.clear();
    index_ = CellIndex(25.0);
    auto add_ring = [&](const std::vector<P2>& r) {
        for (size_t i = 0; i < r.size(); ++i) {
            Edge e{r[i], r[(i + 1) % r.size()]};
            int id = int(edges_.size());
            edges_.push_back(e);
            index_.insert_segment(id, e.a, e.b);
            // An edge goes into each band its y range touches: with bands of 25, y from 10 to 60
            // fills bands 0, 1 and 2.
            for (auto b = int64_t(std::floor(std::min(e.a.y, e.b.y) / BAND_M));
                 b <= int64_t(std::floor(std::max(e.a.y, e.b.y) / BAND_M)); ++b)
                bands_[b].push_back(id);
        }
    };
    for (const WaterBody& w : bodies) {
        add_ring(w.ring);
        for (const auto& h : w.holes)
            add_ring(h);
    }
}

bool WaterMap::in_water(P2 p) const {
    auto it = bands_.find(int64_t(std::floor(p.y / BAND_M)));
    if (it == bands_.end()) return false;
    bool in = false;
    for (int id : it->second) {
        const Edge& e = edges_[size_t(id)];
        // Counts crossings towards +x, so an island's ring flips the answer back to dry. The first
        // test also keeps horizontal edges out of the division.
        if ((e.a.y > p.y) != (e.b.y > p.y) && p.x < (e.b.x - e.a.x) * (p.y - e.a.y) / (e.b.y - e.a.y) + e.a.x) in = !in;
    }
    return in;
}

double WaterMap::boundary_distance(P2 p, double r) const {
    double best = r;
    for (int id : index_.query_around(p, r)) {
        const Edge& e = edges_[size_t(id)];
        best = std::min(best, point_segment_distance(p, e.a, e.b));
    }
    return best;
}

bool WaterMap::segment_clear(P2 a, P2 b, double margin) const {
    // A segment in mid-river can lie far from both banks, and the edge tests alone would pass it.
    if (in_water(a) || in_water(b)) return false;
    P2 lo = glm::min(a, b) - P2(margin, margin), hi = glm::max(a, b) + P2(margin, margin);
    for (int id : index_.query(lo, hi)) {
        const Edge& e = edges_[size_t(id)];
        if (segment_segment_distance(a, b, e.a, e.b) < margin) return false;
    }
    return true;
}

bool WaterMap::quad_clear(const Quad& q, double margin) const {
    for (int i = 0; i < 4; ++i)
        if (!segment_clear(q[size_t(i)], q[size_t((i + 1) % 4)], margin)) return false;
    // A quad around a whole island would pass the edge tests: its centre decides.
    return !in_water((q[0] + q[2]) * 0.5);
}

} // namespace korvane::bundlegen
