#pragma once
// A quarter of the district: its label and the look of its streets and buildings.

#include <string>
#include <vector>

#include "tools/bundlegen/geometry.h"

namespace korvane::bundlegen {

struct Quarter {
    std::string id;
    std::string name;
    std::string character; // business, administrative, residential, popular, nightlife
    P2 pos;
};

// The quarter whose label is nearest to p (the first on ties); nullptr for none.
inline const Quarter* nearest_quarter(const std::vector<Quarter>& quarters, P2 p) {
    const Quarter* best = nullptr;
    double best_d = 1e300;
    for (const Quarter& q : quarters) {
        double d = len2(q.pos - p);
        if (d < best_d) {
            best_d = d;
            best = &q;
        }
    }
    return best;
}

} // namespace korvane::bundlegen
