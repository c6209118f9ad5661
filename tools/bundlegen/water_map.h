#pragma once
// The district's water bodies (outer ring and islands) with an index of their boundary
// edges, for exact point and clearance tests.

#include <vector>

#include "tools/bundlegen/geometry.h"

namespace korvane::bundlegen {

struct WaterBody {
    std::vector<P2> ring;
    std::vector<std::vector<P2>> holes;
};

class WaterMap {
public:
    std::vector<WaterBody> bodies;

    // Call once the bodies are final.
    void build_index();
    bool in_water(P2 p) const;
    // Distance from p to the nearest water boundary, capped at r.
    double boundary_distance(P2 p, double r) const;
    // Neither end in the water and the whole segment at least margin from every boundary.
    bool segment_clear(P2 a, P2 b, double margin) const;
    bool quad_clear(const Quad& q, double margin) const;

private:
    struct Edge {
        P2 a;
        P2 b;
    };
    static constexpr double BAND_M = 25.0;
    std::vector<Edge> edges_;
    CellIndex index_{25.0};
    std::unordered_map<int64_t, std::vector<int>> bands_;
};

} // namespace korvane::bundlegen
