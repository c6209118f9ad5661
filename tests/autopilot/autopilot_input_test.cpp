// The scripted driver: grid routes from the car's pose, the speed profile, the traffic cap,
// the pedals and the side actions.

#include "src/autopilot/autopilot_input.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/autopilot/autopilot_town.h"

namespace korvane {
namespace {

using test::AutopilotTown;

glm::vec3 node(const RoadGraph& g, int i, int j) { return g.positions[size_t(RoadGraph::grid_id(i, j))]; }

struct GridPlanner {
    std::shared_ptr<RoadGraph> graph = RoadGraph::build();
    AutopilotRoute route;
    GridPlanner() { route.set_graph(graph, false); }
};

TEST(AutopilotRoute, StartsAtTheJunctionAheadInsideItsZoneElseOnTheEdgeWithTheNodeBehind) {
    GridPlanner p;
    const glm::vec3 east(1.f, 0.f, 0.f);
    const int32_t junction = RoadGraph::grid_id(2, 1), behind = RoadGraph::grid_id(1, 1);
    const int32_t target = RoadGraph::grid_id(2, 3); // a right turn at the junction
    const glm::vec3 j = node(*p.graph, 2, 1);

    std::vector<int32_t> near = p.route.grid_route_from_pose(j + glm::vec3(-8.f, 0.f, 2.5f), east, target);
    ASSERT_GE(near.size(), 2u);
    EXPECT_EQ(near[0], junction);
    EXPECT_EQ(near[1], RoadGraph::grid_id(2, 2));

    std::vector<int32_t> far = p.route.grid_route_from_pose(j + glm::vec3(-10.f, 0.f, 0.f), east, target);
    ASSERT_GE(far.size(), 3u);
    EXPECT_EQ(far[0], behind);
    EXPECT_EQ(far[1], junction);
    EXPECT_EQ(far[2], RoadGraph::grid_id(2, 2));
    EXPECT_EQ(far.back(), target);
}

TEST(AutopilotRoute, TurnWithoutRoomAtTheJunctionIsReplacedByTheTurnPenalisedSearch) {
    GridPlanner p;
    const int32_t target = RoadGraph::grid_id(2, 3);
    const glm::vec3 car = node(*p.graph, 2, 1) + glm::vec3(-1.f, 0.f, 2.5f);
    std::vector<int32_t> r = p.route.grid_route_from_pose(car, {1.f, 0.f, 0.f}, target);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0], RoadGraph::grid_id(2, 1));
    EXPECT_EQ(r[1], RoadGraph::grid_id(3, 1)); // straight on, then round the block
    EXPECT_EQ(r.back(), target);
}

TEST(AutopilotRoute, RoundaboutRoutesKeepToTheRingsDirection) {
    GridPlanner p;
    const int32_t from = RoadGraph::RING_FIRST, to = RoadGraph::RING_FIRST + RoadGraph::RING_COUNT - 1;
    const std::vector<int32_t> plain = p.graph->shortest_path(from, to);
    bool against = false;
    for (size_t i = 0; i + 1 < plain.size(); ++i)
        against |= !p.graph->allows_traffic(plain[i], plain[i + 1]);
    ASSERT_TRUE(against);
    const std::vector<int32_t> legal = p.route.one_way_shortest(from, to);
    ASSERT_GE(legal.size(), 2u);
    EXPECT_EQ(legal.front(), from);
    EXPECT_EQ(legal.back(), to);
    for (size_t i = 0; i + 1 < legal.size(); ++i)
        EXPECT_TRUE(p.graph->allows_traffic(legal[i], legal[i + 1])) << i;
}

TEST(AutopilotRoute, GridPlanEndsAtTheKerbJustBeforeTheTarget) {
    GridPlanner p;
    const int32_t target = RoadGraph::grid_id(4, 1);
    ASSERT_TRUE(p.route.plan(node(*p.graph, 1, 1) + glm::vec3(20.f, 0.f, 2.5f), {1.f, 0.f, 0.f}, target));
    const glm::vec3 end = p.route.polyline().back();
    const glm::vec3 t = node(*p.graph, 4, 1);
    EXPECT_NEAR(end.x, t.x - 3.f, 1e-4);
    EXPECT_NEAR(end.z, t.z + 1.5f, 1e-4);
    EXPECT_EQ(p.route.planned_target(), target);
    EXPECT_FALSE(p.route.plan_due(target));
}

TEST(AutopilotSpeed, GridProfileFollowsTheStopCurveAndTheCornerCaps) {
    AutopilotInput ap;
    AutopilotRoute& r = ap.route();
    r.set_polyline({{0.f, 0.f, 0.f}, {100.f, 0.f, 0.f}}, 0);
    r.project({0.f, 0.f, 0.f});
    EXPECT_DOUBLE_EQ(ap.grid_route_speed(80.0), AutopilotInput::CRUISE_MPS);
    EXPECT_NEAR(ap.grid_route_speed(5.5), std::sqrt(20.0 * 5.0), 1e-9);
    EXPECT_DOUBLE_EQ(ap.grid_route_speed(0.9), 0.0);
    EXPECT_GT(ap.grid_route_speed(0.91), 0.0);

    // A right angle 40 m ahead leaves the cruise speed; 10 m ahead it caps at about 11.9 m/s.
    r.set_polyline({{0.f, 0.f, 0.f}, {40.f, 0.f, 0.f}, {40.f, 0.f, 100.f}}, 0);
    r.project({0.f, 0.f, 0.f});
    EXPECT_DOUBLE_EQ(ap.grid_route_speed(200.0), AutopilotInput::CRUISE_MPS);
    r.set_polyline({{0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {10.f, 0.f, 100.f}}, 0);
    r.project({0.f, 0.f, 0.f});
    EXPECT_NEAR(ap.grid_route_speed(200.0), std::sqrt(6.5 * 6.5 + 100.0), 1e-3);
}

TEST(AutopilotSpeed, PedalsNeverBrakeHarderThanTheirLimit) {
    struct Case {
        double wanted, forward, speed, d_end;
        double throttle, brake;
        bool handbrake;
    };
    const std::vector<Case> cases = {
        {0.1, 10.0, 10.0, 50.0, 0.0, 0.6, false}, // stopping: 0.25 + 0.8 capped at 0.6
        {0.1, 0.5, 0.5, 50.0, 0.0, 0.0, true},    // stopped: handbrake
        {10.0, 5.0, 5.0, 50.0, 1.0, 0.0, false},  // far below: full throttle
        {10.0, 9.9, 9.9, 50.0, 0.0, 0.0, false},  // within the dead band
        {5.0, 7.0, 7.0, 50.0, 0.0, 0.22 * 1.6 + 0.08, false},
        {2.0, 18.0, 18.0, 50.0, 0.0, 0.6, false}, // far above: capped
        {1.0, 0.3, 0.3, 1.0, 0.0, 0.0, true},     // at the kerb: handbrake
    };
    for (const Case& c : cases) {
        const CarInput in = AutopilotInput::pedals(c.wanted, c.forward, c.speed, c.d_end);
        EXPECT_NEAR(in.throttle, c.throttle, 1e-9) << c.wanted << " " << c.forward;
        EXPECT_NEAR(in.brake, c.brake, 1e-9) << c.wanted << " " << c.forward;
        EXPECT_EQ(in.handbrake, c.handbrake) << c.wanted << " " << c.forward;
        EXPECT_LE(in.brake, AutopilotInput::MAX_BRAKE);
    }
}

TEST(AutopilotTraffic, StandingAgentInTheLaneAheadCapsTheSpeedByTheFollowGap) {
    kv::SceneTree tree;
    auto* scene = tree.root()->add_new_child<kv::Node3D>("World");
    auto* car = scene->add_new_child<CarController>();
    car->reset_to({0.f, 0.f, 0.f}, 0.0); // facing -z
    auto* traffic = scene->add_new_child<TrafficManager>();
    auto* agent = traffic->add_new_child<TrafficAgent>("Traffic_0");
    traffic->agents->emplace_back(agent);
    AutopilotInput ap;

    struct Case {
        float ahead;
        double cap;
    };
    for (const Case& c :
         std::vector<Case>{{10.f, std::sqrt(2.0 * 10.0 * 1.6)}, {8.4f, 0.0}, {30.f, std::sqrt(20.0 * 21.6)}}) {
        agent->setup(TrafficAgent::Kind::CAR, "car_traffic_a", glm::vec4(1.f),
                     {{0.f, 0.f, -c.ahead}, {0.f, 0.f, -200.f}}, 0, 0.0, 8.0);
        agent->speed = 0.0;
        EXPECT_NEAR(ap.traffic_cap(*car), c.cap, 1e-3) << c.ahead;
        EXPECT_NEAR(ap.blocked_gap(), c.ahead - AutopilotInput::CAR_LENGTH_M, 1e-3);
    }
    // Behind the car or beside the lane it does not count.
    agent->setup(TrafficAgent::Kind::CAR, "car_traffic_a", glm::vec4(1.f), {{6.f, 0.f, -10.f}, {6.f, 0.f, -200.f}}, 0,
                 0.0, 8.0);
    agent->speed = 0.0;
    EXPECT_TRUE(std::isinf(ap.traffic_cap(*car)));
}

TEST(AutopilotActions, OfferIsAcceptedOnceAfterHalfASecond) {
    AutopilotTown town(false);
    int offered_at = -1, accepted_at = -1, accepted = 0, step = 0;
    town.game->offer_made.connect([&](std::shared_ptr<RideOffer>) { offered_at = step; });
    town.game->ride_accepted.connect([&](std::shared_ptr<Ride>) { accepted_at = step, ++accepted; });
    town.game->start_shift(0);
    for (; step < 600 && accepted_at < 0; ++step)
        town.step();
    ASSERT_GE(offered_at, 0);
    EXPECT_EQ(accepted_at - offered_at, 30); // 0.49 s is not enough, 0.5 s is
    town.run_for(2.0);
    EXPECT_EQ(accepted, 1);
}

TEST(AutopilotActions, ParksWithoutATarget) {
    AutopilotTown town(false);
    town.run_for(1.0); // no session: no target
    EXPECT_LT(town.car->speed, 0.1);
    EXPECT_FALSE(town.autopilot->route().has_route());
}

TEST(AutopilotWatchdogs, ACarRunOffTheEndOfItsRouteShortOfTheStopStillWantsToMove) {
    // A district route ends just after a corner too tight for the car: the projection runs
    // to the end while the car stands beside it, outside the stop circle.
    struct Case {
        double projected, d_end, to_target;
        bool stopped_short;
    };
    const double length = 362.0;
    for (const Case& c : {Case{362.0, 4.0, 7.5, true},     // run off the end, 7.5 m from the pickup
                          Case{361.8, 4.0, 7.5, true},     // within 0.3 m of the end counts as the end
                          Case{361.6, 4.0, 7.5, false},    // still on the way
                          Case{362.0, 1.9, 7.5, false},    // at the end of the lane
                          Case{362.0, 4.0, 5.9, false}}) { // inside the stop circle: the session goes on
        SCOPED_TRACE(testing::Message() << c.projected << " " << c.d_end << " " << c.to_target);
        EXPECT_EQ(AutopilotInput::stopped_short(c.projected, length, c.d_end, c.to_target), c.stopped_short);
    }
}

TEST(AutopilotWatchdogs, CarHeldBackByAWallRecoversAfterThreeSeconds) {
    AutopilotTown town(false);
    town.game->start_shift(0);
    while (!town.game->ride() && town.tree.physics_frame_count() < 600)
        town.step();
    ASSERT_TRUE(town.game->ride());
    town.step(30); // accepted, planned, moving off
    kv::Pose wall;
    wall.position = town.car->global_position() + town.car->heading() * 3.2f + glm::vec3(0.f, 1.f, 0.f);
    town.world.add_static_box(wall, {0.5f, 1.f, 6.f}, 1, 0); // across the road (heading +x)
    double first_recover_s = -1.0;
    for (int i = 0; i < 8 * 60 && first_recover_s < 0.0; ++i) {
        town.step();
        if (town.car->is_recovering()) first_recover_s = i / 60.0;
    }
    ASSERT_GE(first_recover_s, 0.0);
    EXPECT_GT(first_recover_s, 2.5);
    EXPECT_LT(first_recover_s, 5.0);
}

} // namespace
} // namespace korvane
