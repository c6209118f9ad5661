/*
 * Exercises route planning on small road graphs, the cache of search nets behind it, and the
 * polyline helpers that locate a position on a route. Graphs are written as raw nodes and edges,
 * loaded through the fixture and queried by node id, with an empty route meaning that there is
 * none. The cache tests depend on when graphs die, so their scopes and resets must keep their
 * order. The polyline tests at the end need no graph.
 */
#include "src/district/route_planner.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "src/district/district_graph.h"
#include "tests/district/graph_fixture.h"

namespace korvane::test {
namespace {

using Route = std::vector<int32_t>;

// With flags 1 an edge may be driven from a to b only, with 3 both ways and with 0 neither way, so
// the order of a and b matters for one-way edges.
BundleEdge edge(int32_t a, int32_t b, uint8_t flags = 3) {
    BundleEdge e;
    e.a = a;
    e.b = b;
    e.flags = flags;
    return e;
}

TEST(RoutePlanner, TrivialAndImpossibleRequests) {
    GraphFixture f;
    f.add_line(3, 0, 0, 50, 0);
    f.writer.nodes.emplace_back(500.f, 0.f, 500.f); // node 3: no edges
    auto g = f.load();
    ASSERT_TRUE(g);
    // Start equal to goal gives a route of one node, even for a node without edges.
    EXPECT_EQ(RoutePlanner::plan(g, 3, 3), Route{3});
    EXPECT_EQ(RoutePlanner::plan(g, 0, 3), Route{});
    // Node ids run from 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(RoutePlanner::plan(g, 0, 4), Route{});
    EXPECT_EQ(RoutePlanner::plan(g, -1, 0), Route{});
    EXPECT_EQ(RoutePlanner::plan(nullptr, 0, 1), Route{});
    EXPECT_EQ(RoutePlanner::plan(g, 0, 2), (Route{0, 1, 2}));
    EXPECT_DOUBLE_EQ(RoutePlanner::length(g, {0, 1, 2}), 100.0);
    EXPECT_DOUBLE_EQ(RoutePlanner::length(nullptr, {0, 1, 2}), 0.0);
}

// Nodes 0 and 1 are 100 m apart, joined directly by an edge with `direct_flags`, and by a
// legal two-way detour through node 2 of total length `detour_m`.
std::shared_ptr<DistrictGraph> detour_graph(GraphFixture& f, uint8_t direct_flags, double detour_m) {
    // Each half of the detour is the long side of a right triangle with a 50 m base. For 390 m the
    // height is sqrt(195² - 50²), about 188.5 m. The detour must be at least 100 m, or the root is
    // not a number.
    const double h = std::sqrt((detour_m / 2) * (detour_m / 2) - 50.0 * 50.0);
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {50, 0, float(h)}};
    // The direct edge starts at node 1, so flags 1 allow 1 to 0 and make 0 to 1 the wrong way.
    f.writer.edges = {edge(1, 0, direct_flags), edge(0, 2), edge(2, 1)};
    return f.load();
}

TEST(RoutePlanner, WrongWayCostsFourTimesItsLength) {
    struct Case {
        uint8_t direct_flags;
        double detour_m;
        Route from0, from1;
    };
    // The direct edge is 100 m long and costs 400 m against its direction, so detours of 390 and
    // 410 m sit just on either side of the switch. With flags 3 nothing is added, and 100 m beats
    // 210 m.
    const std::vector<Case> cases = {
        {1, 390, {0, 2, 1}, {1, 0}},                                 // one-way 1 -> 0: against it costs 400 m
        {1, 410, {0, 1}, {1, 0}},    {0, 390, {0, 2, 1}, {1, 2, 0}}, // closed both ways: 400 m in each direction
        {0, 410, {0, 1}, {1, 0}},    {3, 210, {0, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.direct_flags) << " / " << c.detour_m);
        GraphFixture f;
        auto g = detour_graph(f, c.direct_flags, c.detour_m);
        ASSERT_TRUE(g);
        EXPECT_EQ(RoutePlanner::plan(g, 0, 1), c.from0);
        EXPECT_EQ(RoutePlanner::plan(g, 1, 0), c.from1);
    }
}

TEST(RoutePlanner, RouteAgainstAOneWayIsStillFound) {
    GraphFixture f;
    // The passed edge serves as a pattern for its flags; its own ends, 0 and 0, are not those of
    // the line.
    f.add_line(3, 0, 0, 50, 0, edge(0, 0, 1)); // 0 -> 1 -> 2 only
    auto g = f.load();
    ASSERT_TRUE(g);
    // The wrong way only costs more and is not forbidden, so a route with no legal alternative is
    // still returned.
    EXPECT_EQ(RoutePlanner::plan(g, 2, 0), (Route{2, 1, 0}));
}

TEST(RoutePlanner, EqualCostsTieToTheSmallerId) {
    // Two mirror-image ways from 0 to 1: through 3 (listed first) and through 2. Equal
    // keys leave the queue in id order and equal-cost predecessors keep the smaller id.
    GraphFixture f;
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {50, 0, -50}, {50, 0, 50}};
    // The way through node 3 is listed first, so keeping the first one found would give 0, 3, 1
    // instead.
    f.writer.edges = {edge(0, 3), edge(3, 1), edge(0, 2), edge(2, 1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(RoutePlanner::plan(g, 0, 1), (Route{0, 2, 1}));
    EXPECT_EQ(RoutePlanner::plan(g, 1, 0), (Route{1, 2, 0}));
}

TEST(RoutePlanner, LatticeRoutesAreShortestAndRepeatable) {
    GraphFixture f;
    const int n = 5;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            f.writer.nodes.emplace_back(float(i) * 50.f, 0.f, float(j) * 50.f);
    // Edges are listed from the far corner backwards, so the order of the list does not follow the
    // order of the ids.
    for (int j = n - 1; j >= 0; --j)
        for (int i = n - 1; i >= 0; --i) {
            // Ids run row by row: node 7 is column 2 of row 1. The two checks below keep edges
            // from running off the last column and row.
            const int id = j * n + i;
            if (i + 1 < n) f.writer.edges.push_back(edge(id, id + 1));
            if (j + 1 < n) f.writer.edges.push_back(edge(id, id + n));
        }
    auto g = f.load();
    ASSERT_TRUE(g);
    for (auto [from, to] : {std::pair{0, 24}, {24, 0}, {4, 20}, {7, 17}}) {
        const Route first = RoutePlanner::plan(g, from, to);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front(), from);
        EXPECT_EQ(first.back(), to);
        const auto [fi, fj] = std::pair{from % n, from / n};
        const auto [ti, tj] = std::pair{to % n, to / n};
        // The shortest way on a lattice is the sum of column and row steps: 0 to 24 takes 4 + 4
        // steps, or 400 m, and 7 to 17 takes two, or 100 m. Many routes tie on the diagonals,
        // which is why the runs below must repeat the first one exactly.
        EXPECT_DOUBLE_EQ(RoutePlanner::length(g, first), 50.0 * (std::abs(fi - ti) + std::abs(fj - tj)));
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(RoutePlanner::plan(g, from, to), first);
    }
}

TEST(RoutePlanner, ANewGraphAtADeadGraphsAddressGetsAFreshNet) {
    GraphFixture fa, fb;
    fa.add_line(3, 0, 0, 50, 0);
    fb.add_line(3, 0, 0, 50, 0);
    fb.writer.edges.push_back(edge(0, 2)); // a direct road in the second graph
    auto a = fa.load(), b = fb.load();
    ASSERT_TRUE(a && b);

    // The optional provides fixed storage, so a second graph can be built at the address of the
    // first.
    std::optional<DistrictGraph> slot(*a);
    // The slot owns the graph, so the pointers must not delete it. Resetting one still ends its
    // ownership, and weak references made from it expire.
    auto no_delete = [](const RoadGraph*) {};
    std::shared_ptr<const RoadGraph> first(&*slot, no_delete);
    EXPECT_EQ(RoutePlanner::plan(first, 0, 2), (Route{0, 1, 2}));
    const RoadGraph* address = first.get();
    // This must come before the emplace, while the object still exists, so that the first graph
    // counts as dead when its address is used again.
    first.reset();
    slot.emplace(*b); // same address, different graph
    std::shared_ptr<const RoadGraph> second(&*slot, no_delete);
    ASSERT_EQ(second.get(), address);
    // Both ways are 100 m long, so the tie rule decides: node 2 can be entered from 0 or 1, and
    // the smaller id wins. A net left over from the first graph has no direct road and would give
    // 0, 1, 2.
    EXPECT_EQ(RoutePlanner::plan(second, 0, 2), (Route{0, 2}));
}

TEST(RoutePlanner, DeadGraphsLeaveTheCacheWhenTheNextNetIsBuilt) {
    GraphFixture f;
    f.add_line(2, 0, 0, 50, 0);
    {
        auto g = f.load();
        RoutePlanner::plan(g, 0, 1);
        // The cache is shared by the whole process and may still hold graphs of other tests, so
        // only a lower bound is certain here.
        EXPECT_GE(RoutePlanner::cached_graph_count(), 1u);
    }
    auto live = f.load();
    // Building the net for this graph is what drops the dead entries, leaving the live one alone
    // in the count below.
    RoutePlanner::plan(live, 0, 1);
    EXPECT_EQ(RoutePlanner::cached_graph_count(), 1u);
}

TEST(RoutePlanner, ProjectOntoAPolyline) {
    // One flat segment of 100 m, one that climbs 10 m over 100 m, and one of zero length.
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {100, 0, 0}, {100, 10, 100}, {100, 10, 100}};
    struct Case {
        glm::vec3 pos;
        // The first segment to search. Negative hints start at 0, and hints past the end use the
        // last segment, here index 2.
        int64_t hint;
        int64_t index;
        glm::vec3 point;
        // Measured on the ground plane without height: the second case is 3 m off although its
        // projected point is 5 m higher.
        double distance_m;
    };
    const double rise = std::sqrt(100.0 * 100.0 + 10.0 * 10.0);
    const std::vector<Case> cases = {
        {{50, 0, 5}, 0, 0, {50, 0, 0}, 5.0},
        {{103, 0, 50}, 0, 1, {100, 5, 50}, 3.0},
        {{100, 0, 150}, 0, 1, {100, 10, 100}, 50.0},                // beyond the end: t = 1, earlier segment kept
        {{50, 0, 5}, 7, 2, {100, 10, 100}, std::hypot(50.0, 95.0)}, // hint past the end: last segment only
        {{0, 0, -4}, -3, 0, {0, 0, 0}, 4.0},
    };
    for (const Case& c : cases) {
        auto p = RoutePlanner::project(pts, c.pos, c.hint);
        EXPECT_EQ(p.index, c.index);
        EXPECT_NEAR(p.point.x, c.point.x, 1e-4);
        EXPECT_NEAR(p.point.y, c.point.y, 1e-4);
        EXPECT_NEAR(p.point.z, c.point.z, 1e-4);
        EXPECT_NEAR(p.distance_m, c.distance_m, 1e-6);
    }
    // Unlike the distance, the length along the line includes the climb: 100 + 100.5 / 2, about
    // 150.25 m.
    EXPECT_NEAR(RoutePlanner::project(pts, {103, 0, 50}).along_m, 100.0 + rise / 2, 1e-4);
    // Along is counted from the first point whatever the hint; a zero-length segment
    // projects onto its first point.
    EXPECT_NEAR(RoutePlanner::project(pts, {50, 0, 5}, 7).along_m, 100.0 + rise, 1e-4);

    auto none = RoutePlanner::project({}, {1, 2, 3}, 0);
    EXPECT_EQ(none.index, -1);
    EXPECT_TRUE(std::isinf(none.distance_m));
    EXPECT_EQ(none.along_m, 0.0);
    auto one = RoutePlanner::project({{3, 7, 4}}, {0, 0, 0}, 0);
    EXPECT_EQ(one.index, 0);
    // 3 and 4 on the ground give 5; the height of 7 does not count.
    EXPECT_DOUBLE_EQ(one.distance_m, 5.0);
}

TEST(RoutePlanner, PointAlongClampsToTheEnds) {
    const std::vector<glm::vec3> pts = {{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {100, 0, 50}};
    struct Case {
        double from, ahead;
        glm::vec3 want;
    };
    // The sum of both values is clamped, not the start alone: -10 + 5 is still before the line and
    // gives its first point, not the one at 5 m. The line is 150 m long, so 1000 gives its last
    // point.
    const std::vector<Case> cases = {
        {0, 0, {0, 0, 0}}, {-10, 5, {0, 0, 0}}, {20, 30, {50, 0, 0}}, {100, 25, {100, 0, 25}}, {0, 1000, {100, 0, 50}},
    };
    for (const Case& c : cases) {
        glm::vec3 p = RoutePlanner::point_along(pts, c.from, c.ahead);
        EXPECT_NEAR(p.x, c.want.x, 1e-4) << c.from << "+" << c.ahead;
        EXPECT_NEAR(p.z, c.want.z, 1e-4) << c.from << "+" << c.ahead;
    }
    EXPECT_EQ(RoutePlanner::point_along({{4, 5, 6}}, 0, 10), glm::vec3(4, 5, 6));
    // Without points there is nothing to clamp to, and the result is the zero vector.
    EXPECT_EQ(RoutePlanner::point_along({}, 0, 10), glm::vec3(0));
}

} // namespace
} // namespace korvane::test
