/*
 * Turns river lines into water polygons that leave room for roads and given dry points. Creeks
 * become plain rectangles, while the Wouri gets banks found by stepping outward from its centre
 * line until something blocks the way. The shapes are merged, the non-bridge roads are cut out and
 * the rest is trimmed to the extent. The resulting rings are then sorted into bodies and holes, so
 * the road network must be complete before build runs.
 */
#include "tools/bundlegen/water_builder.h"

#include "engine/geom/clip.h"
#include "engine/geom/polygon.h"

namespace korvane::bundlegen {
namespace {

kv::Ring to_ring(const std::vector<P2>& pts) {
    kv::Ring r;
    for (const P2& p : pts)
        r.emplace_back(float(p.x), float(p.y));
    return r;
}

kv::Ring rect_ring(P2 a, P2 b, double half_w, double extend) {
    P2 u = normalized(b - a);
    // Equal ends give no direction; the x axis stands in, so the result is still a rectangle.
    if (len2(u) == 0.0) u = {1.0, 0.0};
    P2 c = (a + b) * 0.5;
    Quad q = oriented_rect(c, u, len2(b - a) + 2.0 * extend, 2.0 * half_w);
    return kv::oriented_ring(to_ring({q.begin(), q.end()}), true);
}

// `carry` is the distance walked since the last sample, so spacing runs on across corners. With
// step 40 and segments of 100 m and 50 m, samples fall at 40 and 80, then 20 m into the second
// segment. It stays below step, so s is above 0 and a zero-length segment never divides by zero.
std::vector<P2> resample(const std::vector<P2>& line, double step) {
    std::vector<P2> out;
    if (line.empty()) return out;
    out.push_back(line[0]);
    double carry = 0.0;
    for (size_t i = 1; i < line.size(); ++i) {
        P2 a = line[i - 1], b = line[i];
        double l = len2(b - a);
        double s = step - carry;
        while (s <= l) {
            out.push_back(a + (b - a) * (s / l));
            s += step;
        }
        carry = l - (s - step);
    }
    // Keeps the line's true end unless a sample is already within 1 m.
    if (len2(out.back() - line.back()) > 1.0) out.push_back(line.back());
    return out;
}

double round_cm(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

std::optional<WaterMap> WaterBuilder::build(const MapData& map, const GeoFrame& frame, const Extent& extent,
                                            const RoadNetwork& roads, P2 bridge_centre, const std::vector<P2>& keep_dry,
                                            std::string& error) {
    std::vector<kv::Ring> shapes;
    bool found_wouri = false;
    CellIndex dry(200.0);
    for (size_t i = 0; i < keep_dry.size(); ++i)
        dry.insert_box(int(i), keep_dry[i], keep_dry[i]);
    auto blocked = [&](P2 q) {
        // road_clearance returns its radius when it finds nothing, so the extra metre makes "no
        // road" pass the test. Bridges are left out, or the river would stop at them.
        if (roads.road_clearance(q, ROAD_CLEAR_M + 1.0, false) < ROAD_CLEAR_M) return true;
        for (int i : dry.query_around(q, LABEL_CLEAR_M))
            if (len2(keep_dry[size_t(i)] - q) < LABEL_CLEAR_M) return true;
        return false;
    };
    // The river is shaped 3 km past the extent, so its blunt ends normally fall outside the final
    // trim.
    const Extent wide{extent.lo - P2(3000, 3000), extent.hi + P2(3000, 3000)};

    for (const MapLine& river : map.rivers) {
        std::vector<P2> line;
        for (const P2& ll : river.lonlat)
            line.push_back(frame.to_local(ll));
        if (river.name != "Wouri") {
            double w = river.name.empty() ? CREEK_M : NAMED_CREEK_M;
            // A segment is kept if either end passes. Creeks aren't tested against roads here; the
            // cuts below part them.
            for (size_t i = 1; i < line.size(); ++i)
                if (extent.contains(line[i - 1], -200.0) || extent.contains(line[i], -200.0))
                    shapes.push_back(rect_ring(line[i - 1], line[i], w * 0.5, w * 0.5));
            continue;
        }
        // Set before the length test: a Wouri line too short to shape is skipped without an error.
        found_wouri = true;
        std::vector<P2> kept;
        for (const P2& p : line)
            if (wide.contains(p)) kept.push_back(p);
        std::vector<P2> c = resample(kept, 40.0);
        if (c.size() < 3) continue;
        // The line runs downstream; the sample nearest the bridges is where the river is widest.
        size_t at_bridge = 0;
        for (size_t i = 0; i < c.size(); ++i)
            if (len2(c[i] - bridge_centre) < len2(c[at_bridge] - bridge_centre)) at_bridge = i;
        std::vector<double> left(c.size()), right(c.size());
        for (size_t i = 0; i < c.size(); ++i) {
            double half;
            // The branch also keeps both unsigned subtractions from wrapping. Downstream the width
            // changes over 3000 m: 30 samples on is 1200 m, or 0.4 of the way.
            if (i >= at_bridge) {
                half = WIDTH_AT_BRIDGE_M * 0.5 +
                       (WIDTH_DOWNSTREAM_M - WIDTH_AT_BRIDGE_M) * 0.5 * std::min(1.0, (i - at_bridge) * 40.0 / 3000.0);
            } else {
                double up = std::min(1.0, (at_bridge - i) * 40.0 / NARROWING_M);
                half = (WIDTH_AT_BRIDGE_M + (WIDTH_UPSTREAM_MIN_M - WIDTH_AT_BRIDGE_M) * up) * 0.5;
            }
            P2 t = normalized(c[std::min(i + 1, c.size() - 1)] - c[i == 0 ? 0 : i - 1]);
            P2 n = perp_left(t);
            for (int side = 0; side < 2; ++side) {
                double good = 0.0;
                // Stops at the first blocked step, so water never resumes behind a road. A blocked
                // centre gives 0, and a half-width of 95 m is tested only up to 90.
                for (double d = 0.0; d <= half; d += 10.0) {
                    if (blocked(c[i] + n * (side == 0 ? d : -d))) break;
                    good = d;
                }
                (side == 0 ? left : right)[i] = good;
            }
        }
        // Erode the widths so that a bank never bulges between two samples toward a road.
        std::vector<double> l2 = left, r2 = right;
        // Takes the least width within 3 samples, about 120 m, on either side. It reads the
        // untouched arrays; eroding in place would let one narrow spot spread down the river.
        for (size_t i = 0; i < c.size(); ++i)
            for (size_t j = (i >= 3 ? i - 3 : 0); j <= std::min(c.size() - 1, i + 3); ++j) {
                l2[i] = std::min(l2[i], left[j]);
                r2[i] = std::min(r2[i], right[j]);
            }
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            // Leaves a gap in the river where both sides together give less than 20 m at either
            // end.
            if (l2[i] + r2[i] < 20.0 || l2[i + 1] + r2[i + 1] < 20.0) continue;
            auto normal = [&](size_t k) {
                return perp_left(normalized(c[std::min(k + 1, c.size() - 1)] - c[k == 0 ? 0 : k - 1]));
            };
            P2 n0 = normal(i), n1 = normal(i + 1);
            std::vector<glm::vec2> pts;
            for (P2 p : {c[i] + n0 * l2[i], c[i + 1] + n1 * l2[i + 1], c[i + 1] - n1 * r2[i + 1], c[i] - n0 * r2[i]})
                pts.emplace_back(float(p.x), float(p.y));
            // The hull puts the corners in a valid order even where the two cross lines intersect
            // at a sharp bend.
            kv::Ring hull = kv::convex_hull(pts);
            if (hull.size() >= 3) shapes.push_back(hull);
        }
    }
    if (!found_wouri) {
        error = "the rivers file has no line named Wouri";
        return std::nullopt;
    }

    std::vector<kv::Ring> cuts;
    for (size_t e = 0; e < roads.edges.size(); ++e) {
        if (!roads.edges[e].alive || roads.is_bridge(int(e))) continue;
        // Lengthening by the half-width as well closes the wedges between cuts where a road bends.
        double hw = roads.half_width_m(int(e)) + ROAD_CUT_M;
        cuts.push_back(rect_ring(roads.end_a(int(e)), roads.end_b(int(e)), hw, hw));
    }
    std::vector<kv::Ring> water = kv::polygon_union(shapes);
    // Cutting after the union also takes the roads out of the creeks.
    water = kv::polygon_difference(water, cuts);
    kv::Ring box = {{float(extent.lo.x), float(extent.lo.y)},
                    {float(extent.hi.x), float(extent.lo.y)},
                    {float(extent.hi.x), float(extent.hi.y)},
                    {float(extent.lo.x), float(extent.hi.y)}};
    water = kv::polygon_intersection(water, {kv::oriented_ring(box, true)});

    WaterMap out;
    std::vector<std::vector<P2>> holes;
    for (const kv::Ring& r : water) {
        std::vector<P2> pts;
        for (const glm::vec2& p : r)
            pts.emplace_back(round_cm(p.x), round_cm(p.y));
        // The sign tells outer rings (positive) from holes (negative); outer rings below
        // MIN_BODY_M2 are dropped.
        double area = kv::polygon_area_signed(r);
        if (area > 0.0 && area >= MIN_BODY_M2)
            out.bodies.push_back({pts, {}});
        else if (area < 0.0)
            holes.push_back(pts);
    }
    // A hole's first vertex decides its body; a hole inside no kept body is dropped.
    for (auto& h : holes) {
        int best = -1;
        for (size_t b = 0; b < out.bodies.size(); ++b)
            if (point_in_ring(h[0], out.bodies[b].ring)) best = int(b);
        if (best >= 0) out.bodies[size_t(best)].holes.push_back(h);
    }
    // Ordering by the lower corner of the bounding box, x before y, frees the output from the
    // order the polygon calls return.
    std::sort(out.bodies.begin(), out.bodies.end(), [](const WaterBody& a, const WaterBody& b) {
        auto key = [](const WaterBody& w) {
            P2 m = w.ring[0];
            for (const P2& p : w.ring)
                m = glm::min(m, p);
            return std::make_pair(m.x, m.y);
        };
        return key(a) < key(b);
    });
    // Comes last, once the bodies have their holes and final order.
    out.build_index();
    return out;
}

} // namespace korvane::bundlegen
