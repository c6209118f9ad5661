/*
 * Tests the basic ring and segment functions that other geometry code can build on: signed area,
 * nearest point, containment, intersection and convex hull. The tables concentrate on degenerate
 * input such as shared ends, collinear points and segments of no length. Where the order of points
 * or arguments should not matter, the same case is run again reversed or swapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/geom/polygon.h"

using kv::Ring;

namespace {

// Compares by component with a small tolerance, since the computed points go through float
// division.
void expect_vec(glm::vec2 got, glm::vec2 want, const char* label) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << label;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << label;
}

} // namespace

TEST(Polygon, SignedAreaIsPositiveForOuterOrientation) {
    const Ring ccw = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed(ccw), 12.0);
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed(Ring(ccw.rbegin(), ccw.rend())), -12.0);
    // Two points enclose nothing, so the area is zero rather than an error.
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed({{0, 0}, {1, 1}}), 0.0);
    // The flag chooses the sign of the result: false reverses this positive ring, and true leaves
    // its area at 12.
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed(kv::oriented_ring(ccw, false)), -12.0);
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed(kv::oriented_ring(ccw, true)), 12.0);
}

TEST(Polygon, ClosestPointOnSegmentClampsToTheEnds) {
    // For the slanted case, the projection is (0 * 2 + 2 * 2) / 8 = 0.5 of the way along, which
    // gives (1, 1). A segment of no length has a squared length of zero, so it must be handled
    // without dividing by it.
    struct Case {
        const char* name;
        glm::vec2 p, a, b, want;
    } cases[] = {
        {"before a", {-3, 2}, {0, 0}, {10, 0}, {0, 0}},      {"beyond b", {14, -1}, {0, 0}, {10, 0}, {10, 0}},
        {"middle", {4, 5}, {0, 0}, {10, 0}, {4, 0}},         {"slanted middle", {0, 2}, {0, 0}, {2, 2}, {1, 1}},
        {"on the segment", {7, 0}, {0, 0}, {10, 0}, {7, 0}}, {"segment of no length", {5, 5}, {1, 1}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
        expect_vec(kv::closest_point_on_segment(c.p, c.a, c.b), c.want, c.name);
}

TEST(Polygon, PointInPolygonEvenOddWithBoundaryInside) {
    // A U shape: the notch between x 2..4 above y 2 is outside.
    const Ring u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
    // The point (-1, 2) is the delicate one: a horizontal line through it runs along the notch
    // floor and through two vertices, which must not upset the crossing count.
    struct Case {
        const char* name;
        glm::vec2 p;
        bool inside;
    } cases[] = {
        {"inside the base", {3, 1}, true}, {"inside a leg", {1, 5}, true},          {"in the notch", {3, 4}, false},
        {"outside", {7, 3}, false},        {"level with vertices", {-1, 2}, false}, {"on an edge", {6, 3}, true},
        {"on a vertex", {4, 2}, true},     {"on the notch floor", {3, 2}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::point_in_polygon(c.p, u), c.inside) << c.name;
        EXPECT_EQ(kv::point_in_polygon(c.p, Ring(u.rbegin(), u.rend())), c.inside) << c.name << " reversed";
    }
    // Fewer than three points contain nothing, not even a point equal to one of their own
    // vertices.
    EXPECT_FALSE(kv::point_in_polygon({0, 0}, {{0, 0}, {1, 1}}));
}

TEST(Polygon, SegmentIntersectionTable) {
    // The point and the touch flag are separate because a collinear overlap touches without having
    // a single intersection point. In the case that falls short, the lines would meet at (1.8,
    // 1.8), beyond the end of both segments.
    struct Case {
        const char* name;
        glm::vec2 a, b, c, d;
        std::optional<glm::vec2> point;
        bool touch;
    } cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, glm::vec2(2, 2), true},
        {"end on the other", {0, 0}, {2, 0}, {1, 0}, {1, 5}, glm::vec2(1, 0), true},
        {"shared end", {0, 0}, {2, 0}, {2, 0}, {3, 3}, glm::vec2(2, 0), true},
        {"short of each other", {0, 0}, {1, 1}, {3, 0}, {2, 1.5f}, std::nullopt, false},
        {"parallel apart", {0, 0}, {4, 0}, {0, 1}, {4, 1}, std::nullopt, false},
        {"collinear overlap", {0, 0}, {4, 0}, {2, 0}, {6, 0}, std::nullopt, true},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, std::nullopt, false},
        {"point on segment", {1, 1}, {1, 1}, {0, 0}, {2, 2}, glm::vec2(1, 1), true},
    };
    for (const Case& c : cases) {
        const std::optional<glm::vec2> got = kv::segment_intersection(c.a, c.b, c.c, c.d);
        // Asserted rather than expected, because the next line dereferences both optionals once
        // one of them has a value.
        ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
        if (got) expect_vec(*got, *c.point, c.name);
        EXPECT_EQ(kv::segments_intersect(c.a, c.b, c.c, c.d), c.touch) << c.name;
        EXPECT_EQ(kv::segments_intersect(c.c, c.d, c.a, c.b), c.touch) << c.name << " swapped";
    }
}

TEST(Polygon, ConvexHullIsPositiveWithoutInnerOrCollinearPoints) {
    // Besides the four corners, the list holds points along two edges, three inner points, a
    // repeated corner and one point that is not finite. None of these may survive into the hull.
    const std::vector<glm::vec2> pts = {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {1, 1},  {2, 3},
                                        {0, 4}, {0, 4}, {0, 2}, {3, 1}, {NAN, 1}};
    const Ring hull = kv::convex_hull(pts);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_DOUBLE_EQ(kv::polygon_area_signed(hull), 16.0);
    // Looks the corners up in any position, so the hull may start anywhere. The exact comparison
    // requires it to return input points unchanged.
    for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(4, 0), glm::vec2(4, 4), glm::vec2(0, 4)})
        EXPECT_NE(std::find(hull.begin(), hull.end(), corner), hull.end());

    // With all points on one line, only the two extremes remain; coinciding points collapse to
    // one.
    EXPECT_EQ(kv::convex_hull({{0, 0}, {1, 1}, {3, 3}, {2, 2}}), (Ring{{0, 0}, {3, 3}}));
    EXPECT_EQ(kv::convex_hull({{1, 1}, {1, 1}}), (Ring{{1, 1}}));
    EXPECT_TRUE(kv::convex_hull({}).empty());
}
