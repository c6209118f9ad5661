/*
 * Checks the polygon clipping wrappers by the areas and orientations of the rings they return, not
 * by their points, so the start point and vertex order of a result do not matter. A ring of
 * positive signed area is an outer boundary and a negative one is a hole. Inputs are built from
 * axis-aligned squares, which keeps the expected areas easy to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/geom/clip.h"
#include "engine/geom/clip_convert.h"

using kv::Ring;

namespace {

Ring square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
// Turns an outer ring into a hole ring, since reversing the point order negates the signed area.
Ring reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

struct Totals {
    int outers = 0, holes = 0;
    double outer_area = 0.0, hole_area = 0.0;
};

// Hole areas are summed with their sign, so a 4 by 4 hole adds -16. A ring of zero area would be
// counted as a hole.
Totals totals(const std::vector<Ring>& rings) {
    Totals t;
    for (const Ring& r : rings) {
        const double a = kv::polygon_area_signed(r);
        if (a > 0) {
            ++t.outers;
            t.outer_area += a;
        } else {
            ++t.holes;
            t.hole_area += a;
        }
    }
    return t;
}

} // namespace

TEST(Clip, BooleanResultsHaveTheExpectedAreasAndOrientations) {
    const Ring a = square(0, 0, 4, 4), b = square(2, 2, 6, 6);
    // The union covers 16 + 16 - 4 = 28. With b reversed, the windings cancel in the overlap and
    // leave 12 + 12 = 24 in two pieces. In the halved case, the strip up to x = 5 has area 50 and
    // loses the 2 by 4 part of the hole it covers, which gives 42; the hole now opens onto the cut
    // edge, so no hole ring remains.
    struct Case {
        const char* name;
        std::vector<Ring> result;
        int outers, holes;
        double outer_area, hole_area;
    } cases[] = {
        {"union of overlapping squares", kv::polygon_union({a}, {b}), 1, 0, 28.0, 0.0},
        {"union of one list", kv::polygon_union({a, b}), 1, 0, 28.0, 0.0},
        {"opposite rings cancel where they overlap", kv::polygon_union({a, reversed(b)}), 2, 0, 24.0, 0.0},
        {"intersection", kv::polygon_intersection({a}, {b}), 1, 0, 4.0, 0.0},
        {"difference", kv::polygon_difference({a}, {b}), 1, 0, 12.0, 0.0},
        {"hole punched", kv::polygon_difference({square(0, 0, 10, 10)}, {square(3, 3, 7, 7)}), 1, 1, 100.0, -16.0},
        {"hole punched, clip reversed",
         kv::polygon_difference({reversed(square(0, 0, 10, 10))}, {reversed(square(3, 3, 7, 7))}), 1, 1, 100.0, -16.0},
        {"cut in two", kv::polygon_difference({square(0, 0, 10, 4)}, {square(4, -1, 6, 5)}), 2, 0, 32.0, 0.0},
        {"outer with its hole, halved",
         kv::polygon_intersection({square(0, 0, 10, 10), reversed(square(3, 3, 7, 7))}, {square(-1, -1, 5, 11)}), 1, 0,
         42.0, 0.0},
        {"disjoint intersection", kv::polygon_intersection({a}, {square(10, 10, 12, 12)}), 0, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const Totals t = totals(c.result);
        EXPECT_EQ(t.outers, c.outers) << c.name;
        EXPECT_EQ(t.holes, c.holes) << c.name;
        EXPECT_NEAR(t.outer_area, c.outer_area, 1e-4) << c.name;
        EXPECT_NEAR(t.hole_area, c.hole_area, 1e-4) << c.name;
    }
}

TEST(Clip, OffsetGrowsAndShrinksWithEachJoin) {
    const std::vector<Ring> sq = {square(0, 0, 10, 10)};
    // Growing by 1 with sharp corners makes the square 12 by 12.
    EXPECT_NEAR(totals(kv::offset_polygons(sq, 1.0, kv::ClipJoin::MITER)).outer_area, 144.0, 1e-3);
    EXPECT_NEAR(totals(kv::offset_polygons(sq, 1.0, kv::ClipJoin::SQUARE)).outer_area,
                144.0 - 4 * (std::sqrt(2.0) - 1) * (std::sqrt(2.0) - 1), 1e-3); // corners cut 1 from the corner
    // Four side strips of 10 and four quarter circles add 40 + pi to the original 100. The
    // tolerance is wider because the arcs are approximated by short segments.
    EXPECT_NEAR(totals(kv::offset_polygons(sq, 1.0, kv::ClipJoin::ROUND)).outer_area, 140.0 + M_PI, 0.05);
    EXPECT_NEAR(totals(kv::offset_polygons(sq, -1.0)).outer_area, 64.0, 1e-3);
    // Shrinking by 6 exceeds half the side of 10, so nothing is left.
    EXPECT_TRUE(kv::offset_polygons(sq, -6.0).empty());

    // Growing a ring with a hole narrows the hole.
    const Totals holed = totals(kv::offset_polygons({square(0, 0, 10, 10), reversed(square(3, 3, 7, 7))}, 1.0));
    EXPECT_EQ(holed.holes, 1);
    // The 4 by 4 hole loses 1 on each side and becomes 2 by 2.
    EXPECT_NEAR(holed.hole_area, -4.0, 1e-3);
    EXPECT_TRUE(kv::offset_polygons(sq, NAN).empty());
}

TEST(Clip, BadRingsAreLeftOutOfTheInputs) {
    // Only the first ring is usable. The others have too few points, a coordinate that is not a
    // number, and one too large for the clipper's range; they are dropped without spoiling the
    // union, whose area stays 4 x 4 = 16.
    const std::vector<Ring> subject = {
        square(0, 0, 4, 4), {{0, 0}, {1, 1}}, {{0, 0}, {NAN, 0}, {1, 1}}, {{0, 0}, {2e9f, 0}, {0, 1}}};
    const Totals t = totals(kv::polygon_union(subject));
    EXPECT_EQ(t.outers, 1);
    EXPECT_NEAR(t.outer_area, 16.0, 1e-4);
}

TEST(Clip, ConversionRoundTripsAtTheFixedPointScale) {
    const Ring r = {{0.5f, -1.25f}, {1000.123f, 3.0f}, {-2.0f, 7.75f}};
    const ClipperLib::Path path = kv::to_clipper_path(r);
    ASSERT_EQ(path.size(), 3u);
    // 0.5 is exact in binary, so the scaled value can be compared without a tolerance.
    EXPECT_EQ(path[0].X, static_cast<ClipperLib::cInt>(0.5 * kv::CLIP_SCALE));
    const Ring back = kv::from_clipper_path(path);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(back[i].x, r[i].x, 1e-5f);
        EXPECT_NEAR(back[i].y, r[i].y, 1e-5f);
    }
    // A single infinite coordinate empties the whole path instead of dropping just that point.
    EXPECT_TRUE(kv::to_clipper_path({{0, 0}, {INFINITY, 0}, {1, 1}}).empty());
}
