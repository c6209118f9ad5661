// The scripted driver's district planner: path variants and their prices, dead ends, the
// polyline's setback, curve limits and wall detours, on small bundles built in code.

#include "src/autopilot/autopilot_route.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "tests/district/graph_fixture.h"

namespace korvane {
namespace {

using test::GraphFixture;

const glm::vec3 EAST(1.f, 0.f, 0.f);

// The id is the node's index in the writer's list, so the order of calls sets the ids.
int32_t add_node(GraphFixture& f, float x, float z) {
    f.writer.nodes.emplace_back(x, 0.f, z);
    return int32_t(f.writer.nodes.size()) - 1;
}

// The order of a and b matters when flags is not 3: 2 opens the road only from b to a, the default
// both ways.
void add_edge(GraphFixture& f, int32_t a, int32_t b, uint8_t flags = 3) {
    test::BundleEdge e;
    e.a = a;
    e.b = b;
    e.flags = flags;
    f.writer.edges.push_back(e);
}

struct Planner {
    std::shared_ptr<DistrictGraph> graph;
    AutopilotRoute route;
    std::vector<std::string> lines;
    explicit Planner(GraphFixture& f) : graph(f.load()) {
        route.set_graph(graph, true);
        // The logger holds this object's address, so a copied Planner would log into the first
        // one's lines.
        route.set_logger([this](const std::string& m) { lines.push_back(m); });
    }
    bool logged(const std::string& start) const {
        // Searching backwards from position 0 can match only there, so this tests the prefix and
        // leaves the rest of the line free.
        for (const std::string& l : lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

// B(-20) - A(0) - T(100) on the x axis, the direct A-T road open only from T to A, and a
// legal way round through (0, h) and (100, h), 2h longer.
TEST(AutopilotDistrict, WrongWayRouteIsTakenOnlyWhenTheLegalOneIsMoreThanItsPenaltyLonger) {
    struct Case {
        float h;
        bool wrong_way;
    };
    // The legal way is h + 100 + h against 100 m direct: 140 m longer at h = 70 and 160 m longer
    // at h = 80, so the switch to the wrong-way road is held between those two figures.
    for (const Case c : {Case{70.f, false}, Case{80.f, true}}) {
        GraphFixture f;
        const int32_t b = add_node(f, -20.f, 0.f), a = add_node(f, 0.f, 0.f), t = add_node(f, 100.f, 0.f);
        const int32_t p = add_node(f, 0.f, c.h), q = add_node(f, 100.f, c.h);
        add_edge(f, b, a);
        add_edge(f, a, t, 2);
        add_edge(f, a, p);
        add_edge(f, p, q);
        add_edge(f, q, t);
        Planner pl(f);
        ASSERT_TRUE(pl.graph);
        ASSERT_TRUE(pl.route.plan({-10.f, 0.f, 2.5f}, EAST, t)) << c.h;
        const std::vector<int32_t> want =
            c.wrong_way ? std::vector<int32_t>{b, a, t} : std::vector<int32_t>{b, a, p, q, t};
        EXPECT_EQ(pl.route.route_nodes(), want) << c.h;
        EXPECT_EQ(pl.route.illegal_route_count, c.wrong_way ? 1 : 0) << c.h;
        EXPECT_EQ(pl.route.wrong_way(), c.wrong_way) << c.h;
        EXPECT_EQ(pl.route.uturn_count, 0);
        EXPECT_TRUE(pl.logged("plan from ")) << c.h;
    }
}

TEST(AutopilotDistrict, TurningBackCostsNothingAtADeadEndAndIsCountedAtAJunction) {
    // The car at x = -8 faces A while its target C lies behind it, so it must drive on to A and
    // come back. A alone is a dead end with one road; the spur to (0, 30) makes it a junction,
    // which leaves the route unchanged but makes the turn count.
    for (const bool junction : {false, true}) {
        GraphFixture f;
        const int32_t c = add_node(f, -40.f, 0.f), b = add_node(f, -20.f, 0.f), a = add_node(f, 0.f, 0.f);
        add_edge(f, c, b);
        add_edge(f, b, a);
        if (junction) add_edge(f, a, add_node(f, 0.f, 30.f));
        Planner pl(f);
        ASSERT_TRUE(pl.route.plan({-8.f, 0.f, 2.5f}, EAST, c));
        EXPECT_EQ(pl.route.route_nodes(), (std::vector<int32_t>{b, a, b, c})) << junction;
        EXPECT_EQ(pl.route.uturn_count, junction ? 1 : 0);
        EXPECT_EQ(pl.route.illegal_route_count, 0);
    }
}

TEST(AutopilotDistrict, PolylineEndsThreeMetresShortOfTheLaneEndAndShortRoutesCollapse) {
    GraphFixture f;
    const int32_t b = add_node(f, 0.f, 0.f), a = add_node(f, 50.f, 0.f), t = add_node(f, 52.f, 0.f);
    add_edge(f, b, a);
    add_edge(f, a, t);
    Planner pl(f);
    ASSERT_TRUE(pl.route.plan({10.f, 0.f, 2.5f}, EAST, a));
    const std::vector<glm::vec3> lane = pl.graph->lane_offset_path({b, a}, AutopilotRoute::LANE_M);
    const std::vector<glm::vec3>& poly = pl.route.polyline();
    ASSERT_GE(poly.size(), 2u);
    EXPECT_NEAR(glm::length(lane.back() - poly.back()), AutopilotRoute::END_SETBACK_M, 1e-3);
    // The length is 47 m although the car already stands at x = 10: the polyline starts at the
    // node behind the car, not at the car.
    EXPECT_NEAR(pl.route.length(), 50.0 - AutopilotRoute::END_SETBACK_M, 1e-3);
    ASSERT_EQ(pl.route.curve_limits().size(), poly.size());

    // The 2 m road a-t: the end set back by 3 m falls before its start.
    ASSERT_TRUE(pl.route.plan({51.f, 0.f, 2.5f}, EAST, t));
    // Taking 3 m off a 2 m road leaves nothing, so the polyline becomes one point given twice.
    ASSERT_EQ(pl.route.polyline().size(), 2u);
    EXPECT_EQ(pl.route.polyline()[0], pl.route.polyline()[1]);
    EXPECT_DOUBLE_EQ(pl.route.length(), 0.0);
}

TEST(AutopilotDistrict, RightAngleCornerLimitsTheCurveSpeedBySidewaysAcceleration) {
    GraphFixture f;
    const int32_t b = add_node(f, -60.f, 0.f), a = add_node(f, 0.f, 0.f), t = add_node(f, 0.f, 60.f);
    add_edge(f, b, a);
    add_edge(f, a, t);
    Planner pl(f);
    ASSERT_TRUE(pl.route.plan({-50.f, 0.f, 2.5f}, EAST, t));
    const std::vector<float>& limits = pl.route.curve_limits();
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_FLOAT_EQ(limits[0], 20.f);
    // The speed is sqrt(a * r) with a = 5.5 and r = 14 / (pi / 2), about 8.91 m, which gives about
    // 7.0 m/s. The two end points have no turn and keep 20.
    EXPECT_NEAR(limits[1], std::sqrt(5.5 * 14.0 / (M_PI / 2.0)), 1e-3);
    EXPECT_FLOAT_EQ(limits[2], 20.f);
}

// B(-20) - A(0) - T(100), and a way round through (0, 40) and (100, 40) unless `no_way_round`.
struct WallTown {
    GraphFixture f;
    int32_t b = 0, a = 0, t = 0, p = -1, q = -1;
    kv::PhysicsWorld world;
    // The way round is 40 + 100 + 40 = 180 m against 100 m direct, with every road open both ways,
    // so the planner leaves a-t only when that edge is shut.
    explicit WallTown(bool way_round) {
        b = add_node(f, -20.f, 0.f);
        a = add_node(f, 0.f, 0.f);
        t = add_node(f, 100.f, 0.f);
        add_edge(f, b, a);
        add_edge(f, a, t);
        if (way_round) {
            p = add_node(f, 0.f, 40.f);
            q = add_node(f, 100.f, 40.f);
            add_edge(f, a, p);
            add_edge(f, p, q);
            add_edge(f, q, t);
        }
    }
    // Thin along x and long along z, the box stands across an east-west road; callers pass z =
    // 2.5, the side offset of their cars, to block the eastbound lane.
    void wall_at(float x, float z) {
        kv::Pose pose;
        pose.position = {x, 1.f, z};
        world.add_static_box(pose, {0.5f, 1.f, 3.f}, 1, 0);
    }
};

TEST(AutopilotDistrict, WallOnALaterEdgeIsClosedAndDetouredButOneOnTheCarsOwnEdgeIsNot) {
    {
        WallTown w(true);
        w.wall_at(50.f, 2.5f);
        Planner pl(w.f);
        // The route is given a pointer to the world, so the town is declared first and outlives
        // the planner.
        pl.route.set_sweep_world(&w.world);
        ASSERT_TRUE(pl.route.plan({-10.f, 0.f, 2.5f}, EAST, w.t));
        EXPECT_EQ(pl.route.route_nodes(), (std::vector<int32_t>{w.b, w.a, w.p, w.q, w.t}));
        EXPECT_TRUE(pl.route.is_closed(w.a, w.t));
        EXPECT_EQ(pl.route.closed_edge_count, 1);
        EXPECT_TRUE(pl.logged("wall on the lane at "));
    }
    {
        WallTown w(true);
        w.wall_at(-8.f, 2.5f); // ahead of the car, on the road it is on
        Planner pl(w.f);
        pl.route.set_sweep_world(&w.world);
        ASSERT_TRUE(pl.route.plan({-18.f, 0.f, 2.5f}, EAST, w.t));
        // The wall is 10 m ahead but on b-a, the road the car is already on; only later edges are
        // closed, so the route runs through it.
        EXPECT_EQ(pl.route.route_nodes(), (std::vector<int32_t>{w.b, w.a, w.t}));
        EXPECT_EQ(pl.route.closed_edge_count, 0);
    }
}

TEST(AutopilotDistrict, UnavoidableWallIsReopenedAndMarkedWalledAndTheRoutePassesIt) {
    WallTown w(false);
    w.wall_at(50.f, 2.5f);
    Planner pl(w.f);
    pl.route.set_sweep_world(&w.world);
    ASSERT_TRUE(pl.route.plan({-10.f, 0.f, 2.5f}, EAST, w.t));
    EXPECT_EQ(pl.route.route_nodes(), (std::vector<int32_t>{w.b, w.a, w.t}));
    // The edge is closed first and opened again only because no other route exists; hence it ends
    // up walled but not closed, and the closed count is back at zero.
    EXPECT_FALSE(pl.route.is_closed(w.a, w.t));
    EXPECT_TRUE(pl.route.is_walled(w.a, w.t));
    EXPECT_EQ(pl.route.closed_edge_count, 0);
    EXPECT_TRUE(pl.logged(kv::str_format("no detour around the wall on edge %d-%d", w.a, w.t)));
    // The wall watch leaves a walled edge alone.
    pl.route.project({-10.f, 0.f, 2.5f});
    EXPECT_FALSE(pl.route.watch_walls());
}

TEST(AutopilotDistrict, TargetCutOffByClosedEdgesReopensThemBeforeGivingUp) {
    WallTown w(false);
    Planner pl(w.f);
    // Closed by hand: there is no wall and no sweep world here, so the search fails on the closed
    // edge alone.
    pl.route.close_edge(w.a, w.t);
    ASSERT_EQ(pl.route.closed_edge_count, 1);
    ASSERT_TRUE(pl.route.plan({-10.f, 0.f, 2.5f}, EAST, w.t));
    EXPECT_TRUE(pl.logged("closed edges reopened: the target is cut off"));
    EXPECT_EQ(pl.route.route_nodes(), (std::vector<int32_t>{w.b, w.a, w.t}));
    EXPECT_EQ(pl.route.closed_edge_count, 0);
    // Reopening leaves the walled mark even with no wall about, and the second search succeeds, so
    // no failure is counted.
    EXPECT_TRUE(pl.route.is_walled(w.a, w.t));
    EXPECT_EQ(pl.route.no_route_count, 0);
}

TEST(AutopilotDistrict, UnreachableTargetIsCountedAndRetriedAfterASecond) {
    GraphFixture f;
    const int32_t b = add_node(f, -20.f, 0.f), a = add_node(f, 0.f, 0.f);
    // C-D is an island: no road joins it to A-B, whatever penalties are paid.
    const int32_t c = add_node(f, 500.f, 0.f), d = add_node(f, 520.f, 0.f);
    add_edge(f, b, a);
    add_edge(f, c, d);
    Planner pl(f);
    EXPECT_FALSE(pl.route.plan({-10.f, 0.f, 2.5f}, EAST, d));
    EXPECT_EQ(pl.route.no_route_count, 1);
    EXPECT_TRUE(pl.logged("NO ROUTE from "));
    // A failed plan holds off the next one, so the search is not repeated at once; the tick of 1.0
    // s ends the wait.
    EXPECT_FALSE(pl.route.plan_due(d));
    pl.route.tick(1.0);
    EXPECT_TRUE(pl.route.plan_due(d));
}

} // namespace
} // namespace korvane
