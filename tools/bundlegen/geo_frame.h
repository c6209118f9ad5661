#pragma once
// Local metric frame of the district: an equirectangular projection about a centre point,
// x east and z south (so -z is north), in metres.

#include <cmath>

#include "tools/bundlegen/geometry.h"

namespace korvane::bundlegen {

struct GeoFrame {
    static constexpr double EARTH_RADIUS_M = 6371008.8;
    double lon0 = 9.700;
    double lat0 = 4.055;

    double metres_per_degree() const { return EARTH_RADIUS_M * M_PI / 180.0; }
    P2 to_local(P2 lonlat) const {
        double k = metres_per_degree();
        return {(lonlat.x - lon0) * k * std::cos(lat0 * M_PI / 180.0), -(lonlat.y - lat0) * k};
    }
    P2 to_local(double lon, double lat) const { return to_local(P2(lon, lat)); }
};

// The district's rectangle in local metres.
struct Extent {
    P2 lo;
    P2 hi;
    bool contains(P2 p, double inset = 0.0) const {
        return p.x >= lo.x + inset && p.x <= hi.x - inset && p.y >= lo.y + inset && p.y <= hi.y - inset;
    }
};

} // namespace korvane::bundlegen
