/*
 * Tests triangulate_polygon mainly through expect_tiles(), which accepts whatever set of triangles
 * covers the polygon exactly and so does not tie the tests to one algorithm. The result is a flat
 * list of indices, three per triangle, into the outer points followed by those of the holes. Fixed
 * shapes cover known awkward layouts, and seeded random ones widen the range. The last tests cover
 * the index order and the input that is ignored or refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/pcg32.h"
#include "engine/geom/polygon.h"
#include "engine/geom/triangulate.h"

using kv::Ring;

namespace {

// Rebuilds the numbering the triangles use: with 4 outer points, index 4 is the first point of the
// first hole. The order of the holes must therefore match the call.
std::vector<glm::vec2> all_points(const Ring& outer, const std::vector<Ring>& holes) {
    std::vector<glm::vec2> pts = outer;
    for (const Ring& h : holes)
        pts.insert(pts.end(), h.begin(), h.end());
    return pts;
}

// Absolute values make the result independent of winding. The subtraction is right only when the
// holes lie inside the outer ring and do not overlap.
double net_area(const Ring& outer, const std::vector<Ring>& holes) {
    double a = std::abs(kv::polygon_area_signed(outer));
    for (const Ring& h : holes)
        a -= std::abs(kv::polygon_area_signed(h));
    return a;
}

// Checks the triangles tile the polygon: indices in range, every triangle positive,
// areas summing to the polygon's, and every centroid inside the outer ring and no hole.
void expect_tiles(const Ring& outer, const std::vector<Ring>& holes, const std::string& label) {
    const std::vector<int> tris = kv::triangulate_polygon(outer, holes);
    const std::vector<glm::vec2> pts = all_points(outer, holes);
    // A failed assertion leaves only this helper, so the calling test goes on to its next shape.
    ASSERT_FALSE(tris.empty()) << label;
    ASSERT_EQ(tris.size() % 3, 0u) << label;
    double sum = 0.0;
    for (size_t t = 0; t < tris.size(); t += 3) {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(tris[t + k] >= 0 && tris[t + k] < int(pts.size())) << label;
        // Must follow the range check above, as these lookups are not bounds-checked.
        const Ring tri = {pts[tris[t]], pts[tris[t + 1]], pts[tris[t + 2]]};
        const double a = kv::polygon_area_signed(tri);
        // Triangles are to come out positive even when the input ring is reversed.
        EXPECT_GT(a, 0.0) << label << " triangle " << t / 3;
        sum += a;
        const glm::vec2 c = (tri[0] + tri[1] + tri[2]) / 3.0f;
        EXPECT_TRUE(kv::point_in_polygon(c, outer)) << label << " triangle " << t / 3;
        for (const Ring& h : holes) {
            // A hole without area removes nothing, but a centroid lying on it could still count as
            // inside, because point_in_polygon includes the boundary.
            if (std::abs(kv::polygon_area_signed(h)) == 0.0) continue;
            EXPECT_FALSE(kv::point_in_polygon(c, h)) << label << " triangle " << t / 3 << " covers a hole";
        }
    }
    // The positive areas cannot cancel each other, so an overlap pushes the sum up and a gap pulls
    // it down. The tolerance grows with the polygon but never falls below 1e-4.
    EXPECT_NEAR(sum, net_area(outer, holes), 1e-4 * std::max(1.0, net_area(outer, holes))) << label;
}

Ring square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
Ring reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

// Places n points at equal angles, starting at phase in radians. The first point is not repeated
// at the end.
Ring circle(glm::vec2 c, float r, int n, float phase = 0.f) {
    Ring out;
    for (int i = 0; i < n; ++i) {
        const float a = phase + 6.2831853f * i / n;
        out.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
    }
    return out;
}

} // namespace

TEST(Triangulate, SquareWithHoleKeepsItsAreaInEveryWinding) {
    const Ring outer = square(0, 0, 10, 10);
    const Ring hole = square(3, 3, 7, 7);
    // Covers the four combinations of winding; each must tile 100 - 16 = 84.
    for (bool flip_outer : {false, true})
        for (bool flip_hole : {false, true}) {
            const Ring o = flip_outer ? reversed(outer) : outer;
            const Ring h = flip_hole ? reversed(hole) : hole;
            expect_tiles(o, {h}, "outer " + std::to_string(flip_outer) + " hole " + std::to_string(flip_hole));
        }
}

TEST(Triangulate, ConcaveAndCollinearPolygonsTile) {
    // Several of these rings are not strictly simple. The touching squares and the pinched notch
    // visit one point twice, and the spike runs out to (6, 2) and back along the same line without
    // adding area, so its polygon still measures 16.
    struct Case {
        const char* name;
        Ring outer;
    } cases[] = {
        {"L shape", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}},
        {"comb", {{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {6, 1}, {6, 5}, {5, 5}, {5, 1}, {3, 1}, {3, 5}, {0, 5}}},
        {"points along the edges", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        {"repeated points and closing point", {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {4, 3}, {0, 3}, {0, 0}}},
        {"arrow", {{0, 0}, {5, 2}, {10, 0}, {5, 8}}},
        {"two squares touching at a corner", {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}},
        {"pinched notch", {{0, 0}, {6, 0}, {6, 6}, {3, 6}, {4, 3}, {3, 3}, {3, 6}, {0, 6}}},
        {"zero-width spike", {{0, 0}, {4, 0}, {4, 2}, {6, 2}, {4, 2}, {4, 4}, {0, 4}}},
    };
    for (const Case& c : cases) {
        expect_tiles(c.outer, {}, c.name);
        expect_tiles(reversed(c.outer), {}, std::string(c.name) + " reversed");
    }
}

TEST(Triangulate, StarsAndManyHolesTile) {
    Ring star;
    for (int i = 0; i < 200; ++i) {
        // The radius alternates between 10 and 3, which makes 100 thin spikes with a reflex corner
        // between neighbours.
        const float a = 6.2831853f * i / 200, r = (i % 2) ? 3.f : 10.f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    expect_tiles(star, {}, "star");

    // Sixteen 2 by 2 holes stand 1 apart, leaving 169 - 64 = 105. Their corners share the same
    // rows and columns, so a line drawn from one hole meets many others exactly at vertices.
    std::vector<Ring> grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            grid.push_back(square(1 + 3.f * i, 1 + 3.f * j, 3 + 3.f * i, 3 + 3.f * j));
    expect_tiles(square(0, 0, 13, 13), grid, "grid of holes with aligned edges");

    expect_tiles(circle({0, 0}, 20, 64), {circle({-8, 0}, 4, 24), circle({8, 0}, 4, 24, 0.1f), circle({0, 9}, 3, 5)},
                 "disc with round holes");
}

TEST(Triangulate, RandomStarShapesWithHolesTile) {
    // Star-shaped rings (random radius per angle, some steps repeated or on a grid) are
    // simple; holes are small rings on a ring of spots well inside the smallest radius.
    kv::Pcg32 rng(2024);
    // The generator is seeded once outside the loop, so a failing round can be reached only by
    // running those before it.
    for (int round = 0; round < 150; ++round) {
        const int n = 3 + int(rng.bounded(60));
        Ring outer;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * i / n;
            float r = float(rng.randf_range(12.0, 20.0));
            if (round % 3 == 0) r = std::round(r);
            outer.push_back({r * std::cos(a), r * std::sin(a)});
            // About one point in eight is doubled, which gives an edge of zero length.
            if (rng.bounded(8) == 0) outer.push_back(outer.back());
        }
        std::vector<Ring> holes;
        const int spots = int(rng.bounded(6));
        // Centres sit 60 degrees apart at distance 7, so neighbours are also 7 apart. Two radii of
        // at most 2.5 add up to 5, and the holes cannot touch each other.
        for (int h = 0; h < spots; ++h) {
            const float a = 6.2831853f * h / 6;
            const glm::vec2 c = 7.f * glm::vec2(std::cos(a), std::sin(a));
            holes.push_back(circle(c, float(rng.randf_range(0.5, 2.5)), 3 + int(rng.bounded(8)), float(rng.randf())));
        }
        // Odd rounds pass the outer ring clockwise, so both windings meet the random shapes.
        if (round % 2) outer = reversed(outer);
        expect_tiles(outer, holes, "round " + std::to_string(round));
    }
}

TEST(Triangulate, BridgeRayThroughAVertex) {
    // The hole's rightmost point is level with an outer corner and a reflex corner.
    const Ring outer = {{0, 0}, {10, 0}, {10, 4}, {7, 5}, {10, 6}, {10, 10}, {0, 10}};
    // The hole's tip at (5, 5) looks straight at the reflex corner (7, 5), so a ray to the right
    // hits a vertex instead of the inside of an edge.
    expect_tiles(outer, {{{2, 4}, {5, 5}, {2, 6}}}, "ray through reflex corner");
    // Here two hole corners share the largest x of 4, and the one at (4, 5) is again level with
    // (7, 5).
    expect_tiles(outer, {{{2, 3}, {4, 3}, {4, 5}, {2, 5}}}, "hole corner level with outer corner");
}

TEST(Triangulate, HoleIndicesFollowTheOuterPoints) {
    const Ring outer = square(0, 0, 10, 10);
    const std::vector<Ring> holes = {square(2, 2, 4, 4), square(6, 6, 8, 8)};
    const std::vector<int> tris = kv::triangulate_polygon(outer, holes);
    // Four outer points and two holes of four make 12. All are true corners, so a full tiling has
    // to use each of them.
    std::vector<bool> used(12, false);
    for (int i : tris)
        used.at(i) = true;
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(used[i]) << "point " << i << " never used";
}

TEST(Triangulate, HoleOutsideTheRingIsIgnored) {
    // A hole wholly outside is dropped, leaving the two triangles of the square: six indices, all
    // below 4 and thus outer points.
    const std::vector<int> tris = kv::triangulate_polygon(square(0, 0, 4, 4), {square(10, 10, 12, 12)});
    EXPECT_EQ(tris.size(), 6u);
    for (int i : tris)
        EXPECT_LT(i, 4);
}

TEST(Triangulate, DegenerateOrCrossingInputGivesNothing) {
    const float nan = std::nanf("");
    // Unlike a hole that lies fully outside, one that crosses the ring or another hole voids the
    // whole result. The bow tie crosses itself at (2, 2), and its two lobes cancel to a signed
    // area of zero.
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
    } cases[] = {
        {"empty", {}, {}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
        {"one point repeated", {{1, 1}, {1, 1}, {1, 1}}, {}},
        {"not finite", {{0, 0}, {1, 0}, {nan, 1}}, {}},
        {"not finite hole", square(0, 0, 4, 4), {{{1, 1}, {2, 1}, {2, nan}}}},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {}},
        {"hole crossing the ring", square(0, 0, 4, 4), {square(2, 1, 6, 3)}},
        {"overlapping holes", square(0, 0, 10, 10), {square(1, 1, 5, 5), square(3, 3, 7, 7)}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(kv::triangulate_polygon(c.outer, c.holes).empty()) << c.name;
}
