/*
 * Pins down which route the path search returns, not just that it finds one: equal costs are
 * settled by the smaller id, so results do not depend on build order. Each test builds a small
 * graph by adding points first and linking them afterwards, since a link to an unknown id is
 * refused. Two subclasses replace the cost functions to steer the search, and the last tests cover
 * refused input, nearest-point lookup and a large grid.
 */
#include "engine/nav/a_star.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/core/log.h"

using kv::AStar;
using Path = std::vector<int64_t>;

namespace {

// A diamond: start and goal joined through two middle points of equal cost.
void build_diamond(AStar& a, int64_t start, int64_t top, int64_t bottom, int64_t goal, bool reverse_order) {
    struct P {
        int64_t id;
        glm::vec3 pos;
    };
    std::vector<P> pts = {{start, {0, 0, 0}}, {top, {1, 0, 1}}, {bottom, {1, 0, -1}}, {goal, {2, 0, 0}}};
    // Turning the list round changes the order in which points are added; the branches below also
    // swap the order and direction of the links. The graph stays the same, so the path must too.
    if (reverse_order) std::reverse(pts.begin(), pts.end());
    for (const auto& p : pts)
        a.add_point(p.id, p.pos);
    if (reverse_order) {
        a.connect_points(goal, bottom);
        a.connect_points(goal, top);
        a.connect_points(bottom, start);
        a.connect_points(top, start);
    } else {
        a.connect_points(start, top);
        a.connect_points(start, bottom);
        a.connect_points(top, goal);
        a.connect_points(bottom, goal);
    }
}

} // namespace

TEST(AStar, EqualCostRoutesGoThroughTheSmallerIdWhateverTheBuildOrder) {
    struct Case {
        int64_t top, bottom;
        bool reverse;
        int64_t expected_middle;
    };
    // The smaller id is the top point in the first two cases and the bottom one in the last two,
    // so a search that favoured one side or the first link built would fail.
    for (const Case& c : {Case{1, 2, false, 1}, Case{1, 2, true, 1}, Case{7, 3, false, 3}, Case{7, 3, true, 3}}) {
        AStar a;
        build_diamond(a, 0, c.top, c.bottom, 10, c.reverse);
        EXPECT_EQ(a.get_id_path(0, 10), (Path{0, c.expected_middle, 10}))
            << "top " << c.top << " bottom " << c.bottom << " reverse " << c.reverse;
        EXPECT_EQ(a.get_id_path(10, 0), (Path{10, c.expected_middle, 0}));
    }
}

TEST(AStar, FindsTheShortestOfSeveralRoutes) {
    AStar a;
    a.add_point(0, {0, 0, 0});
    a.add_point(1, {5, 0, 5}); // long way round
    a.add_point(2, {5, 0, 0.5f});
    a.add_point(3, {10, 0, 0});
    a.connect_points(0, 1);
    a.connect_points(1, 3);
    a.connect_points(0, 2);
    a.connect_points(2, 3);
    // Through 2 the length is 2 * sqrt(25.25), about 10.05; through 1 it is 2 * sqrt(50), about
    // 14.14.
    EXPECT_EQ(a.get_id_path(0, 3), (Path{0, 2, 3}));
    auto pts = a.get_point_path(0, 3);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[1], glm::vec3(5, 0, 0.5f));
}

TEST(AStar, SamePointUnknownIdsAndUnreachableGoals) {
    AStar a;
    a.add_point(0, {0, 0, 0});
    a.add_point(1, {1, 0, 0});
    a.add_point(2, {2, 0, 0}); // isolated
    a.connect_points(0, 1);
    // A point reaches itself even without links, but the same question about an unknown id gives
    // an empty path.
    EXPECT_EQ(a.get_id_path(2, 2), (Path{2}));
    EXPECT_TRUE(a.get_id_path(0, 2).empty());
    EXPECT_TRUE(a.get_id_path(0, 99).empty());
    EXPECT_TRUE(a.get_id_path(99, 99).empty());
    EXPECT_TRUE(a.get_point_path(0, 2).empty());
}

TEST(AStar, OneWayLinksAreOnlyUsableForwards) {
    AStar a;
    a.add_point(0, {0, 0, 0});
    a.add_point(1, {1, 0, 0});
    a.connect_points(0, 1, false);
    EXPECT_EQ(a.get_id_path(0, 1), (Path{0, 1}));
    EXPECT_TRUE(a.get_id_path(1, 0).empty());
    // With false the question is about this direction alone. With true a link either way is
    // enough, so 1 to 0 counts although just 0 to 1 exists.
    EXPECT_TRUE(a.are_points_connected(0, 1, false));
    EXPECT_FALSE(a.are_points_connected(1, 0, false));
    EXPECT_TRUE(a.are_points_connected(1, 0, true));
    EXPECT_EQ(a.get_point_connections(0), (Path{1}));
    EXPECT_TRUE(a.get_point_connections(1).empty());

    // Removing one direction of a two-way link leaves the other.
    a.connect_points(1, 0, false);
    a.disconnect_points(0, 1, false);
    EXPECT_TRUE(a.get_id_path(0, 1).empty());
    EXPECT_EQ(a.get_id_path(1, 0), (Path{1, 0}));
}

TEST(AStar, RemovingAPointRemovesItsLinksAndItsIdCanBeReused) {
    AStar a;
    for (int i = 0; i < 3; ++i)
        a.add_point(i, {float(i), 0, 0});
    a.connect_points(0, 1);
    a.connect_points(1, 2);
    a.remove_point(1);
    EXPECT_FALSE(a.has_point(1));
    EXPECT_EQ(a.point_count(), 2u);
    // Removal has to clear the links held by the neighbours as well, or 0 would still point at an
    // id that is gone.
    EXPECT_TRUE(a.get_point_connections(0).empty());
    EXPECT_TRUE(a.get_id_path(0, 2).empty());

    a.add_point(1, {1, 0, 0});
    EXPECT_TRUE(a.get_point_connections(1).empty()) << "a re-added id starts without links";
    // Stands at the same position as point 1: points are told apart by id, not by place.
    a.add_point(5, {1, 0, 0});
    a.connect_points(0, 5);
    a.connect_points(5, 2);
    EXPECT_EQ(a.get_id_path(0, 2), (Path{0, 5, 2}));
    // Ids come back in ascending order, although 1 was added again after 2.
    EXPECT_EQ(a.point_ids(), (Path{0, 1, 2, 5}));
}

TEST(AStar, ReAddingAPointMovesItAndKeepsItsLinks) {
    AStar a;
    a.add_point(0, {0, 0, 0});
    a.add_point(1, {1, 0, 0});
    a.connect_points(0, 1);
    // Adding an existing id updates its position and weight in place. This differs from removing
    // it and adding it again, which drops its links.
    a.add_point(1, {4, 0, 0}, 2.0);
    EXPECT_EQ(a.get_point_position(1), glm::vec3(4, 0, 0));
    EXPECT_EQ(a.get_point_weight_scale(1), 2.0);
    EXPECT_TRUE(a.are_points_connected(0, 1));
}

TEST(AStar, WeightScaleMultipliesTheCostOfEnteringAPoint) {
    // Two routes through 1 (straight, length 2) and 2 (detour, length 2*sqrt(2) ~ 2.83).
    for (double w : {1.0, 1.5, 3.0}) {
        AStar a;
        a.add_point(0, {0, 0, 0});
        a.add_point(1, {1, 0, 0}, w);
        a.add_point(2, {1, 0, 1});
        a.add_point(3, {2, 0, 0});
        a.connect_points(0, 1);
        a.connect_points(1, 3);
        a.connect_points(0, 2);
        a.connect_points(2, 3);
        // Through 1 the cost is w + 1, through 2 it is ~2.83.
        int64_t via = (w + 1.0 < 2.0 * std::sqrt(2.0)) ? 1 : 2;
        // Weight 1.5 is the telling case: 1.5 + 1 = 2.5 still beats 2.83. Were the weight also
        // charged on leaving point 1, the cost would be 3 and the route would flip. At weight 3
        // the cost is 4 and the detour wins.
        EXPECT_EQ(a.get_id_path(0, 3), (Path{0, via, 3})) << "weight " << w;
    }
}

namespace {
// Steps into odd ids are ten times dearer.
class OddIsDear : public AStar {
protected:
    double compute_cost(int64_t from, int64_t to) const override {
        // Builds on the base cost, so distance and weight still count. The factor is never below
        // 1, so no step becomes cheaper than in the base class.
        return AStar::compute_cost(from, to) * ((to % 2) ? 10.0 : 1.0);
    }
};
} // namespace

TEST(AStar, OverriddenCostChangesTheRoute) {
    OddIsDear a;
    a.add_point(0, {0, 0, 0});
    a.add_point(1, {1, 0, 0}); // direct but odd
    a.add_point(2, {1, 0, 2}); // detour but even
    a.add_point(4, {2, 0, 0});
    a.connect_points(0, 1);
    a.connect_points(1, 4);
    a.connect_points(0, 2);
    a.connect_points(2, 4);
    // Through 1 the cost is 10 + 1 = 11, because the step out of 1 enters the even id 4; through 2
    // it is 2 * sqrt(5), about 4.47.
    EXPECT_EQ(a.get_id_path(0, 4), (Path{0, 2, 4}));
}

namespace {
// Costs from a table, no estimate (a plain shortest-path search).
class TableCost : public AStar {
public:
    // Keyed by (from, to). Each direction the search may ask about needs its own entry, because
    // at() throws on a missing pair.
    std::map<std::pair<int64_t, int64_t>, double> cost;

protected:
    double compute_cost(int64_t from, int64_t to) const override { return cost.at({from, to}); }
    // With a zero estimate the search follows the table alone, so the positions of the points do
    // not matter.
    double estimate_cost(int64_t, int64_t) const override { return 0.0; }
};
} // namespace

TEST(AStar, AmongEqualCostPredecessorsTheSmallerIdWinsEvenWhenReachedLater) {
    // 0 -> 9 -> 5 costs 1 + 3, 0 -> 1 -> 5 costs 3 + 1: 9 is expanded first, 1 later.
    TableCost a;
    for (int64_t id : {0, 1, 5, 9})
        a.add_point(id, {0, 0, 0});
    for (auto [from, to, c] :
         std::vector<std::tuple<int64_t, int64_t, double>>{{0, 9, 1}, {9, 5, 3}, {0, 1, 3}, {1, 5, 1}}) {
        // One-way links keep the search to the pairs in the table; a two-way link would also ask
        // for pairs such as (5, 9).
        a.connect_points(from, to, false);
        a.cost[{from, to}] = c;
    }
    // Point 9 is expanded at cost 1 and gives 5 a cost of 4. Point 1 follows at cost 3 and offers
    // 4 again. The tie must then replace predecessor 9 by 1, so an update made on strictly lower
    // costs alone would fail here.
    EXPECT_EQ(a.get_id_path(0, 5), (Path{0, 1, 5}));
}

TEST(AStar, RefusesBadInputWithoutCrashing) {
    // Has to exist before the bad calls, so that their warnings are caught.
    kv::LogCapture log;
    AStar a;
    a.add_point(-1, {0, 0, 0});
    a.add_point(0, {0, 0, 0}, -1.0);
    a.add_point(1, {0, 0, 0}, std::nan(""));
    EXPECT_EQ(a.point_count(), 0u);
    a.add_point(2, {0, 0, 0});
    a.connect_points(2, 2);
    a.connect_points(2, 42);
    EXPECT_TRUE(a.get_point_connections(2).empty());
    // One warning for each refused call: a negative id, a negative weight, a NaN weight, a link to
    // itself and a link to an unknown id. The calls below come after the count and are not part of
    // it.
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 5);
    // An unknown id gives the zero vector, which looks just like a real point at the origin;
    // has_point() tells them apart.
    EXPECT_EQ(a.get_point_position(42), glm::vec3(0));
    a.remove_point(42);
    a.disconnect_points(2, 42);
    EXPECT_FALSE(a.are_points_connected(2, 42));
}

TEST(AStar, ClosestPointPrefersTheSmallerIdOnTies) {
    AStar a;
    // No id can be negative, so -1 is free to mean that there is no point.
    EXPECT_EQ(a.get_closest_point({0, 0, 0}), -1);
    a.add_point(9, {1, 0, 0});
    a.add_point(4, {-1, 0, 0});
    a.add_point(6, {0, 0, 5});
    // Points 9 and 4 are both 1 away. Point 9 was added first, yet the smaller id wins.
    EXPECT_EQ(a.get_closest_point({0, 0, 0}), 4);
    EXPECT_EQ(a.get_closest_point({0.9f, 0, 0}), 9);
    EXPECT_EQ(a.get_closest_point({0, 0, 4}), 6);
    a.clear();
    EXPECT_EQ(a.point_count(), 0u);
    EXPECT_EQ(a.get_closest_point({0, 0, 0}), -1);
}

TEST(AStar, LargeGridFindsAManhattanLengthPath) {
    const int N = 120;
    AStar a;
    // Ids run row by row, z * N + x, so the far corner is 120 * 120 - 1 = 14399.
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x)
            a.add_point(z * N + x, {float(x), 0, float(z)});
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x) {
            // Linking to the next column and the next row is enough, because links are two-way by
            // default.
            if (x + 1 < N) a.connect_points(z * N + x, z * N + x + 1);
            if (z + 1 < N) a.connect_points(z * N + x, (z + 1) * N + x);
        }
    auto path = a.get_id_path(0, N * N - 1);
    // The shortest way takes 119 steps along each axis, 238 in all, and so has 239 points. Very
    // many routes share that length, which makes the repeat below a real test of tie-breaking.
    EXPECT_EQ(path.size(), size_t(2 * (N - 1) + 1));
    EXPECT_EQ(path, a.get_id_path(0, N * N - 1)) << "searches are repeatable";
}
