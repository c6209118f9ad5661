/*
 * Exercises a route guide over a small road graph, with a car node and a game session in one scene
 * tree. Targets reach the guide by direct calls or through signals emitted on the session's game;
 * its progress is driven by moving the car and passing session times, so replanning can be checked
 * to fractions of a second. The graph must load and setup must run before a target is set. The
 * closing test repeats the path with an offer from a live session on the grid town.
 */
#include "src/world/route_guide.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/scene/node_3d.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/district/district_graph.h"
#include "tests/district/graph_fixture.h"
#include "tests/fixtures/session_harness.h"

namespace korvane::test {
namespace {

bool near_point(const glm::vec3& a, const glm::vec3& b) { return glm::distance(a, b) < 1e-3f; }

// A straight road of nodes 0..10 along +x, 50 m apart; node 11 at (100, 0, 60) hangs off
// node 2; node 12 at (-300, 0, 0) joins nothing.
class RouteGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.add_line(11, 0, 0, 50, 0);
        // Node ids are positions in this list: the line took 0 to 10, so this push becomes 11 and
        // the next one 12. The branch edge names 11 by number, so the pushes must keep this order.
        f.writer.nodes.emplace_back(100.f, 0.f, 60.f);
        BundleEdge branch;
        branch.a = 2;
        branch.b = 11;
        f.writer.edges.push_back(branch);
        f.writer.nodes.emplace_back(-300.f, 0.f, 0.f);
        graph = f.load();
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null graph.
        ASSERT_TRUE(graph);
        car = session.tree().root()->add_new_child<kv::Node3D>("Car");
        guide = session.tree().root()->add_new_child<RouteGuide>();
        guide->setup(car, graph);
    }
    void place(const glm::vec3& p) { car->set_global_position(p); }
    GameState& game() { return session.game(); }
    // The two ends serve different signals: acceptance routes to the pickup node, boarding to the
    // destination node.
    std::shared_ptr<Ride> ride(int64_t pickup, int64_t dest) {
        auto r = std::make_shared<Ride>();
        r->offer = std::make_shared<RideOffer>();
        r->offer->pickup_node = pickup;
        r->offer->dest_node = dest;
        return r;
    }

    GraphFixture f;
    std::shared_ptr<DistrictGraph> graph;
    SessionHarness session;
    kv::Node3D* car = nullptr;
    RouteGuide* guide = nullptr;
};

TEST_F(RouteGuideTest, StartsWithoutARouteAndJoinsItsGroup) {
    EXPECT_EQ(guide->name(), "RouteGuide");
    EXPECT_TRUE(guide->is_in_group(RouteGuide::GROUP));
    EXPECT_FALSE(guide->has_route());
    EXPECT_EQ(guide->remaining_m(), 0.0);
    // Without a route the point is infinite on each axis, so it can't be mistaken for a place on
    // the road; the origin would be node 0.
    glm::vec3 p = guide->look_ahead_point();
    EXPECT_TRUE(std::isinf(p.x) && std::isinf(p.y) && std::isinf(p.z));
}

TEST_F(RouteGuideTest, TargetAtTheCarsNodeIsAOnePointRoute) {
    // The nearest node is 3, at (150, 0, 0), which is also the target, so the plan has one point
    // and no length.
    place({151, 0, 2});
    guide->set_target_node(3);
    ASSERT_TRUE(guide->has_route());
    EXPECT_EQ(guide->route_points().size(), 1u);
    EXPECT_EQ(guide->remaining_m(), 0.0);
    EXPECT_EQ(guide->look_ahead_point(), graph->positions[3]);
}

TEST_F(RouteGuideTest, RouteIsTrimmedToTheCarAndLooksAhead) {
    // The car is 4 m beside the segment from node 2 to node 3. Projected onto it, the route starts
    // at x = 120, which leaves 500 - 120 = 380 m, and 80 m further on is x = 200.
    place({120, 0, 4});
    guide->set_target_node(10);
    ASSERT_TRUE(guide->has_route());
    EXPECT_TRUE(near_point(guide->route_points().front(), {120, 0, 0}));
    EXPECT_NEAR(guide->remaining_m(), 380.0, 1e-3);
    EXPECT_TRUE(near_point(guide->look_ahead_point(80), {200, 0, 0}));
}

TEST_F(RouteGuideTest, RideSignalsSetAndClearTheTarget) {
    auto r = ride(10, 0);
    game().ride_accepted.emit(r);
    EXPECT_EQ(guide->target_node(), 10);
    EXPECT_NEAR(guide->remaining_m(), 500.0, 1e-3);
    // Moving the car to the pickup makes the second leg 500 m long too. Left at the origin, it
    // would already stand at destination node 0.
    place({500, 0, 0});
    game().passenger_boarded.emit(r, "boarding.01");
    EXPECT_EQ(guide->target_node(), 0);
    EXPECT_NEAR(guide->remaining_m(), 500.0, 1e-3);
    game().ride_accepted.emit(std::make_shared<Ride>()); // no offer: nothing changes
    EXPECT_EQ(guide->target_node(), 0);

    const std::vector<std::pair<const char*, std::function<void()>>> clearers = {
        {"ride_completed", [&] { game().ride_completed.emit(std::make_shared<RideResult>()); }},
        {"ride_cancelled", [&] { game().ride_cancelled.emit(r, Ride::CANCEL_EXPIRED); }},
        {"shift_started", [&] { game().shift_started.emit(1); }},
        {"free_marker_reached",
         [&] {
             // The marker names node 3 while the target is node 4, so reaching a marker clears the
             // target without comparing the two.
             game().free_marker_reached.emit(FreeMarker{3, {}, ""});
         }},
        {"empty free marker", [&] { game().free_marker_changed.emit(FreeMarker{}); }},
    };
    for (const auto& [what, clear] : clearers) {
        // Each pass needs a live route of its own, since the pass before has just cleared it.
        guide->set_target_node(4);
        ASSERT_TRUE(guide->has_route());
        clear();
        EXPECT_FALSE(guide->has_route()) << what;
        EXPECT_EQ(guide->target_node(), -1) << what;
        EXPECT_EQ(guide->remaining_m(), 0.0) << what;
    }
}

TEST_F(RouteGuideTest, FreeMarkerOutsideTheGraphGoesToTheNodeNearestItsPosition) {
    // Id 999 is not in the graph, so the position decides: x = 240 is 10 m from node 5 and 40 m
    // from node 4. Id 7 below exists, so its position, which is at node 0, is ignored.
    game().free_marker_changed.emit(FreeMarker{999, {240, 0, 3}, "Rue"});
    EXPECT_EQ(guide->target_node(), 5);
    game().free_marker_changed.emit(FreeMarker{7, {0, 0, 0}, "Rue"});
    EXPECT_EQ(guide->target_node(), 7);
}

TEST_F(RouteGuideTest, SameTargetAgainDoesNotReplanButClearingFirstDoes) {
    guide->set_target_node(10);
    place({250, 0, 0});
    guide->set_target_node(10);
    // The route still starts where the car was at the first call, so the repeated target neither
    // planned nor trimmed anything.
    EXPECT_TRUE(near_point(guide->route_points().front(), {0, 0, 0}));
    EXPECT_NEAR(guide->remaining_m(), 500.0, 1e-3);
    guide->clear_target();
    guide->set_target_node(10);
    EXPECT_TRUE(near_point(guide->route_points().front(), {250, 0, 0}));
    EXPECT_NEAR(guide->remaining_m(), 250.0, 1e-3);
}

TEST_F(RouteGuideTest, ReplansAtTheSecondOffRouteCheckOnceTheLastPlanIsOldEnough) {
    // The first point is node 11, 60 m off the straight road. A plan made there starts at that
    // very point, which is how the loop below recognises a replan.
    const glm::vec3 off(100, 0, 60), on(10, 0, 0);
    struct Case {
        const char* what;
        double plan_s;
        std::vector<std::pair<glm::vec3, double>> checks;
        int replanned_at; // index of the check that replans, -1 for none
    };
    // Two off-route checks in a row are needed, and a plan at least 0.5 s old. In the third case
    // the second check comes 0.4 s after the plan and is refused, and the one at 1.5 passes. In
    // the last case the check on the route resets the count, so 0.75 counts as the first and 1.0
    // as the second.
    const std::vector<Case> cases = {
        {"two checks off", 0.0, {{off, 0.25}, {off, 0.5}}, 1},
        {"one check off", 0.0, {{off, 0.25}}, -1},
        {"plan too recent", 1.0, {{off, 1.25}, {off, 1.4}, {off, 1.5}}, 2},
        {"back on the route between", 0.0, {{off, 0.25}, {on, 0.5}, {off, 0.75}, {off, 1.0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guide->clear_target();
        place({0, 0, 0});
        // This dates the coming plan. Without it the third case would plan at 0.25, left over from
        // the case before, and its check at 1.4 would already replan.
        guide->check_at({0, 0, 0}, c.plan_s); // the session time seen
        guide->set_target_node(10);
        ASSERT_NEAR(guide->remaining_m(), 500.0, 1e-3);
        for (size_t i = 0; i < c.checks.size(); ++i) {
            const auto before = guide->route_points();
            guide->check_at(c.checks[i].first, c.checks[i].second);
            const bool replanned = near_point(guide->route_points().front(), off);
            EXPECT_EQ(replanned, int(i) == c.replanned_at) << "check " << i;
            // An off-route check that does not replan must not trim the route either; only the
            // check on the route may shorten it.
            if (!replanned && c.checks[i].first == off) {
                EXPECT_EQ(guide->route_points(), before);
            }
        }
        if (c.replanned_at >= 0) {
            // 60 m down the branch to node 2, then 400 m along the road to node 10.
            EXPECT_NEAR(guide->remaining_m(), 460.0, 1e-3);
        }
    }
}

TEST_F(RouteGuideTest, FailedPlanIsRetriedOnlyFromAnotherNodeAndNotTooSoon) {
    place({-300, 0, 0});
    guide->set_target_node(10); // node 12 joins nothing
    EXPECT_FALSE(guide->has_route());
    guide->check_at({0, 0, 0}, 0.3); // another node, but too soon after the plan
    EXPECT_FALSE(guide->has_route());
    // x = -290 is still nearest to node 12, from which the last plan failed.
    guide->check_at({-290, 0, 0}, 1.0); // same node: no new plan (a plan now would delay the next)
    EXPECT_FALSE(guide->has_route());
    // Had the check at 1.0 planned, this one would come only 0.1 s later and be refused.
    guide->check_at({0, 0, 0}, 1.1);
    EXPECT_TRUE(guide->has_route());
}

TEST_F(RouteGuideTest, PastTheLastPointKeepsTwoPointsAndNothingLeft) {
    guide->set_target_node(10);
    // Drive along (each check only looks at the first 200 m of the route).
    guide->check_at({200, 0, 0}, 0.25);
    guide->check_at({400, 0, 0}, 0.5);
    // 20 m beyond the end, the projection stops at node 10. Both remaining points then coincide,
    // so the route still has a segment but no length.
    guide->check_at({520, 0, 0}, 0.75);
    ASSERT_EQ(guide->route_points().size(), 2u);
    EXPECT_TRUE(near_point(guide->route_points()[0], {500, 0, 0}));
    EXPECT_TRUE(near_point(guide->route_points()[1], {500, 0, 0}));
    EXPECT_EQ(guide->remaining_m(), 0.0);
}

TEST_F(RouteGuideTest, ElapsedChecksFourTimesASecondAndAtOnceAfterAClockRestart) {
    guide->set_target_node(10);
    // This check sets the next one for 5.25, so the time 5.2 passes without trimming although the
    // car has moved.
    game().elapsed_changed.emit(5.0);
    place({20, 0, 0});
    game().elapsed_changed.emit(5.2);
    EXPECT_TRUE(near_point(guide->route_points().front(), {0, 0, 0}));
    game().elapsed_changed.emit(5.25);
    EXPECT_TRUE(near_point(guide->route_points().front(), {20, 0, 0}));
    place({40, 0, 0});
    // Time running backwards triggers a check at once; waiting for 5.5 would leave the guide idle
    // for the start of the new session.
    game().elapsed_changed.emit(0.0); // a new session restarted the clock
    EXPECT_TRUE(near_point(guide->route_points().front(), {40, 0, 0}));
}

TEST_F(RouteGuideTest, UsesTheLastCheckedPositionOnceTheCarIsGone) {
    guide->check_at({200, 0, 0}, 0.0);
    car->queue_free();
    // queue_free takes effect during the frame, so the car pointer must not be used after this
    // line.
    session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0);
    guide->set_target_node(10);
    EXPECT_TRUE(near_point(guide->route_points().front(), {200, 0, 0}));
}

// The grid town as a district bundle, so that a live grid session's node ids are valid.
std::shared_ptr<DistrictGraph> grid_twin(GraphFixture& f) {
    auto grid = RoadGraph::build();
    f.writer.nodes = grid->positions;
    // The removed node keeps its slot, because erasing it would shift the later ids away from the
    // session's.
    f.writer.nodes[RoadGraph::REMOVED_NODE] = {5000, 0, 5000}; // out of the way, joins nothing
    for (int32_t a = 0; a < int32_t(grid->neighbors.size()); ++a)
        for (int32_t b : grid->neighbors[size_t(a)]) {
            // Neighbours are listed from both ends, so taking only b >= a writes each road once.
            if (b < a) continue;
            BundleEdge e;
            e.a = a;
            e.b = b;
            f.writer.edges.push_back(e);
        }
    return f.load();
}

TEST(RouteGuideSession, AcceptedRideRoutesToThePickupAndRefreshPlansAfresh) {
    GraphFixture f;
    auto graph = grid_twin(f);
    ASSERT_TRUE(graph);
    SessionHarness session;
    auto* car = session.tree().root()->add_new_child<kv::Node3D>("Car");
    auto* guide = session.tree().root()->add_new_child<RouteGuide>();
    guide->setup(car, graph);
    session.game().start_shift(5);
    ASSERT_TRUE(session.wait_for_offer());
    session.game().accept_offer();
    ASSERT_TRUE(session.last_ride);
    const int64_t pickup = session.last_ride->offer->pickup_node;
    EXPECT_EQ(guide->target_node(), pickup);
    EXPECT_TRUE(guide->has_route());

    // The car jumps: the same target does not replan, clearing and refreshing does.
    const glm::vec3 jump = graph->positions[80];
    car->set_global_position(jump);
    guide->set_target_node(pickup);
    // The old route still begins at the place where the ride was accepted.
    EXPECT_FALSE(near_point(guide->route_points().front(), jump));
    guide->clear_target();
    // No signal is emitted here: the guide finds the pickup again from the session's current state
    // and plans from the car's new place.
    guide->refresh_target();
    EXPECT_EQ(guide->target_node(), pickup);
    ASSERT_TRUE(guide->has_route());
    EXPECT_TRUE(near_point(guide->route_points().front(), jump) || pickup == 80);
}

} // namespace
} // namespace korvane::test
