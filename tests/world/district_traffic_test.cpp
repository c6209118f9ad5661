/*
 * Drives the traffic around a player car through a generated town, one fixed physics step after
 * another, and checks how agents are spawned, recycled, retired and routed. A bundle is written,
 * loaded and turned into a graph; the traffic node is then added to a scene tree beside the
 * player, and its setup already places the first agents. After that the tests only move the
 * player, change the density or put boxes in the physics world, step the tree, and read the
 * results from the agent list, the slots and the spawn counter. Anything that should shape the
 * first agents must therefore be set before setup runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/district/congestion_model.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/world/district_traffic.h"
#include "src/world/traffic_manager.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/district_town.h"

namespace korvane {
namespace {

// Fixed step of 60 Hz; tests turn seconds into step counts by dividing by it, so 30.0 / DT is
// about 1800 steps.
constexpr double DT = 1.0 / 60.0;

// Distance in the xz plane only, so a difference in height between agent and car doesn't count.
double ground(const glm::vec3& a, const glm::vec3& b) { return std::hypot(double(a.x - b.x), double(a.z - b.z)); }

// EXPECT is used because ASSERT can only return from void functions; a failed load is recorded and
// gives a null graph.
std::shared_ptr<DistrictGraph> graph_from(test::BundleWriter& w) {
    auto data = DistrictData::load_from(w.write());
    EXPECT_TRUE(data);
    return data ? DistrictGraph::from_data(data) : nullptr;
}

// A 2 km square town of 50 m blocks with the player car standing at its centre.
struct Town {
    test::BundleWriter writer;
    std::shared_ptr<DistrictGraph> graph;
    kv::SceneTree tree;
    // Both nodes belong to the tree, so these plain pointers are valid only while their node stays
    // in it.
    kv::Node3D* player = nullptr;
    DistrictTraffic* traffic = nullptr;

    // Leaves the traffic node without agents, so a test can still set its fields before calling
    // setup(). A physics world passed in must outlive the town, which is why tests declare it
    // first.
    explicit Town(kv::PhysicsWorld* physics = nullptr) {
        test::DistrictTown spec;
        spec.write_into(writer);
        graph = graph_from(writer);
        player = tree.root()->add_new_child<kv::Node3D>("PlayerCar");
        player->set_global_position({1000.f, 0.f, 1000.f});
        traffic = tree.root()->add_new_child<DistrictTraffic>();
        traffic->set_physics_world(physics);
    }
    // The density goes in before the node's own setup, because that call already spawns up to the
    // target.
    void setup(std::shared_ptr<const CongestionModel> congestion = nullptr, double density = 1.0) {
        traffic->density_scale = density;
        traffic->setup(graph, std::move(congestion), 77, player);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            tree.physics_step(DT);
    }
    // Collects from the shared agent list, not from the slots, so parked agents don't appear. The
    // pointers are borrowed and serve for comparing identity as well as reading positions.
    std::vector<const TrafficAgent*> active() const {
        std::vector<const TrafficAgent*> out;
        for (const AgentHandle& h : *traffic->agents)
            out.push_back(h.get());
        return out;
    }
};

// A jam centred on the player at its peak: the speed factor there is `factor`.
std::shared_ptr<CongestionModel> jam_at_player(double factor) {
    // The 0.5 is the time of the peak, matching the shift_fraction of 0.5 the target test sets.
    return CongestionModel::from_bottlenecks({{"b", "", 1000.0, 1000.0, 300.0, 0.5, factor}});
}

TEST(DistrictTraffic, TargetCountFollowsCongestionAtThePlayerAndTheDensity) {
    struct Case {
        double factor, density;
        int target, spawned;
    };
    // The numbers fit 18 + 20 * (1 - factor), held at 28, times the density: factor 0.75 gives 23,
    // and 0.3 would give 32 but stays at 28. At density 0.1 the product is 1.8 and the target is
    // raised to 4, while zero or negative density gives 0. With 0.5 and 1.3, 28 * 1.3 = 36.4
    // becomes 36.
    const Case cases[] = {
        {1.0, 1.0, 18, 18}, {0.75, 1.0, 23, 23}, {0.5, 1.0, 28, 28}, {0.3, 1.0, 28, 28},
        {1.0, 0.5, 9, 9},   {0.5, 0.5, 14, 14},  {1.0, 0.1, 4, 4},   {1.0, 0.0, 0, 0},
        {1.0, -1.0, 0, 0},  {0.5, 1.3, 36, 28}, // more than the slots ask for, but the pool holds 28
    };
    for (const Case& c : cases) {
        // A new town for each case, since the spawned count is that of the first fill.
        Town town;
        // Must come before setup, so that the first fill sees the jam at its peak, the same moment
        // target_count(0.5) asks about.
        town.traffic->shift_fraction = 0.5;
        town.setup(jam_at_player(c.factor), c.density);
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " density " << c.density);
        EXPECT_EQ(town.traffic->target_count(0.5), c.target);
        EXPECT_EQ(town.traffic->active_count(), c.spawned);
    }
}

TEST(DistrictTraffic, FirstAgentsStartInTheNearRingApartFromEachOther) {
    Town town;
    town.setup();
    // No step has run yet, so these are the bare spawn positions, before an agent has driven
    // anywhere.
    const auto agents = town.active();
    ASSERT_EQ(agents.size(), 18u);
    for (size_t i = 0; i < agents.size(); ++i) {
        const double d = ground(agents[i]->global_position(), town.player->global_position());
        EXPECT_GE(d, DistrictTraffic::PLAYER_CLEAR_M);
        EXPECT_LE(d, 445.0);
        EXPECT_TRUE(agents[i]->open_route);
        // Looking only at j < i checks each pair once and never an agent against itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(ground(agents[i]->global_position(), agents[j]->global_position()),
                      DistrictTraffic::MIN_SPAWN_GAP_M);
    }
}

TEST(DistrictTraffic, AgentsLeftBehindAreRecycledIntoTheFarRingTwoAStep) {
    Town town;
    town.setup();
    std::set<const TrafficAgent*> first;
    for (const TrafficAgent* a : town.active())
        first.insert(a);
    // The car jumps 900 m and turns to face the town (+z): every agent is now beyond the keep
    // radius, and none may reappear on the roads ahead, in full sight of the player.
    town.player->set_global_position({1000.f, 0.f, 100.f});
    town.player->set_yaw(float(M_PI));
    // Column 2 of the transform is the node's local +z in the world. Forward is -z, so after half
    // a turn -z.z must be 1, which proves that the car really faces the town.
    const glm::vec3 z = town.player->global_transform()[2];
    ASSERT_NEAR(-z.z, 1.f, 1e-4f);
    // At two spawns a step, 18 agents need at least 9 steps; 20 leave room for steps that find
    // fewer places.
    for (int s = 0; s < 20; ++s) {
        const int64_t before = town.traffic->spawn_count();
        town.step();
        EXPECT_LE(town.traffic->spawn_count() - before, DistrictTraffic::SPAWNS_PER_FRAME);
    }
    const auto agents = town.active();
    EXPECT_EQ(agents.size(), 18u);
    for (const TrafficAgent* a : agents) {
        EXPECT_TRUE(first.count(a)) << "agents are reused from the pool, never made anew";
        const double d = ground(a->global_position(), town.player->global_position());
        EXPECT_GE(d, DistrictTraffic::FAR_SPAWN_M);
        EXPECT_LE(d, 445.0);
        // The car looks along +z, so to.z / d is the cosine of the angle between its view and the
        // agent. A value above the limit would lie inside the view cone; agents behind the car
        // have a negative one and pass.
        const glm::vec3 to = a->global_position() - town.player->global_position();
        EXPECT_LE(double(to.z) / d, DistrictTraffic::VIEW_CONE_COS) << "spawned in view at " << to.x << ", " << to.z;
    }
    // Parked agents stay hidden children of the node.
    for (const DistrictTraffic::Slot& slot : town.traffic->slots())
        if (slot.agent && !slot.active) {
            EXPECT_FALSE(slot.agent->is_active());
        }
}

TEST(DistrictTraffic, OnlyAStandstillWithNothingAheadRecyclesAnAgent) {
    kv::PhysicsWorld physics;
    Town town(&physics);
    // 18 * 0.1 is only 1.8, but a positive density keeps at least four agents.
    town.setup(nullptr, 0.1); // four agents
    ASSERT_EQ(town.traffic->active_count(), 4);
    // Takes the agents from the slots because the test has to change them, and active() hands out
    // const pointers. The count asserted above makes sure that two are found.
    std::vector<TrafficAgent*> picked;
    for (const DistrictTraffic::Slot& slot : town.traffic->slots())
        if (slot.active && picked.size() < 2) picked.push_back(slot.agent);
    // The first one stops dead on an empty road; the second drives up to something on the
    // player layer a few metres ahead and waits behind it.
    TrafficAgent* idle = picked[0];
    TrafficAgent* waiting = picked[1];
    // Doubles as a marker: a recycled agent gets a new cruise speed, so finding 6 or more later
    // shows that it was placed again.
    idle->cruise_speed = 0.0;
    const glm::vec3 ahead = waiting->global_position() + waiting->flat_forward() * float(waiting->half_length() + 6.0);
    // The centre is raised by the half height of 1 m, so the box stands on the ground. Its centre
    // is 6 m beyond the agent's nose and it reaches 3 m back, which leaves about 3 m to drive.
    physics.add_static_box({ahead + glm::vec3(0.f, 1.f, 0.f)}, {3.f, 1.f, 3.f}, TrafficAgent::LAYER_PLAYER, 0);
    town.step(int(30.0 / DT));
    EXPECT_GE(idle->cruise_speed, 6.0) << "the idle one was recycled with a new speed";
    EXPECT_LT(ground(waiting->global_position(), ahead), 10.0) << "the one waiting behind something stays";
    EXPECT_EQ(town.traffic->active_count(), 4);
}

TEST(DistrictTraffic, AFaceOffWithThePlayerCarIsUndoneButQueueingBehindItIsNot) {
    for (const bool nose_to_nose : {true, false}) {
        SCOPED_TRACE(nose_to_nose ? "nose to nose" : "queueing behind");
        kv::PhysicsWorld physics;
        Town town(&physics);
        town.setup(nullptr, 0.1);
        TrafficAgent* agent = nullptr;
        for (const DistrictTraffic::Slot& slot : town.traffic->slots())
            if (slot.active && !agent) agent = slot.agent;
        ASSERT_NE(agent, nullptr);
        // The car stands a few metres ahead on the agent's way, facing it or facing away.
        const glm::vec3 f = agent->flat_forward();
        // Measured from the agent's nose: half its length plus 6 m, so the distance between
        // centres starts below 10 m only for agents shorter than 8 m, and shrinks as the agent
        // closes up.
        const glm::vec3 car = agent->global_position() + f * float(agent->half_length() + 6.0);
        // Yaw 0 looks along -z, so forward is (-sin yaw, -cos yaw). atan2(f.x, f.z) therefore
        // gives -f, facing the agent, and the negated arguments give f, facing away. With f = +x
        // the first is 90 degrees, looking along -x.
        const float yaw = nose_to_nose ? std::atan2(f.x, f.z) : std::atan2(-f.x, -f.z);
        town.player->set_global_transform(glm::rotate(glm::translate(glm::mat4(1.f), car), yaw, {0.f, 1.f, 0.f}));
        // The player is a plain node without a body, so this box is what the agent can detect
        // ahead. The node's transform supplies the heading that tells the two cases apart.
        physics.add_static_box({car + glm::vec3(0.f, 0.7f, 0.f)}, {0.9f, 0.7f, 2.2f}, TrafficAgent::LAYER_PLAYER, 0);
        // A known value, so that finding it unchanged in the queueing case proves the agent wasn't
        // recycled and given another speed.
        agent->cruise_speed = 7.5;
        town.step(int(25.0 / DT));
        if (nose_to_nose) {
            EXPECT_GT(ground(agent->global_position(), car), 40.0) << "put elsewhere, out of the way";
        } else {
            EXPECT_LT(ground(agent->global_position(), car), 10.0) << "still waiting behind the car";
            EXPECT_EQ(agent->cruise_speed, 7.5);
        }
    }
}

TEST(DistrictTraffic, FallingDensityRetiresTheFarthestBeyond200mOneABalance) {
    Town town;
    town.setup();
    ASSERT_EQ(town.traffic->active_count(), 18);
    town.traffic->set_density(0.0);
    town.step();
    EXPECT_EQ(town.traffic->active_count(), 17) << "the first step after set_density balances at once";
    // Counts steps since the last retirement. Balances come about every quarter second, 15 steps
    // at 60 Hz, and the bounds of 15 and 16 allow for the interval being reached one step late.
    int previous = 17, since_drop = 0, drops = 0;
    for (int s = 0; s < 600; ++s) {
        // Taken before the step, because the retirement inside it may remove this very agent. The
        // 5 m margin below keeps agents right at the 200 m limit from deciding the result.
        double farthest = 0.0;
        for (const TrafficAgent* a : town.active())
            farthest = std::max(farthest, ground(a->global_position(), town.player->global_position()));
        town.step();
        ++since_drop;
        const int now = town.traffic->active_count();
        if (now < previous) {
            EXPECT_EQ(now, previous - 1);
            EXPECT_GE(since_drop, 15) << "one retirement per balance";
            since_drop = 0;
            // Over 600 steps there is time for about 40 balances, but only those with an agent
            // beyond 200 m retire one. The now > 1 above is there because the last agent is just
            // one over the target of 0 and stays.
            ++drops;
        } else if (farthest > DistrictTraffic::RETIRE_MIN_M + 5.0 && now > 1) {
            EXPECT_LE(since_drop, 16) << "a balance passed with an agent beyond 200 m";
        }
        previous = now;
    }
    EXPECT_GE(drops, 8);

    // One over the target is left alone.
    Town one;
    one.setup();
    one.traffic->set_density(17.0 / 18.0); // a target of 17 for 18 agents
    // A full second, about four balances, so the surplus agent has had several chances to be
    // retired.
    one.step(60);
    EXPECT_EQ(one.traffic->active_count(), 18);
}

TEST(DistrictTraffic, RoutesKeepToPermittedStepsAndTheirLengthRules) {
    Town town;
    // Density 0 spawns nobody, so plan_route is called on its own with the graph ready.
    town.setup(nullptr, 0.0);
    const auto& pos = town.graph->positions;
    auto length = [&](const std::vector<int32_t>& r) {
        double sum = 0.0;
        for (size_t k = 1; k < r.size(); ++k)
            sum += glm::length(pos[size_t(r[k])] - pos[size_t(r[k - 1])]);
        return sum;
    };
    const int32_t start = test::DistrictTown{}.node(20, 20);
    const int32_t prev = test::DistrictTown{}.node(19, 20);
    // Repeated because routes from the same start can differ; the rules must hold for each one
    // drawn.
    for (int i = 0; i < 30; ++i) {
        const std::vector<int32_t> r = town.traffic->plan_route(start, prev);
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r.front(), start);
        EXPECT_NE(r[1], prev);
        EXPECT_GE(length(r), DistrictTraffic::ROUTE_MIN_M - 1e-6);
        EXPECT_LE(length(r), DistrictTraffic::ROUTE_MAX_M + 1e-6);
        for (size_t k = 1; k < r.size(); ++k)
            EXPECT_TRUE(town.graph->allows_traffic(r[k - 1], r[k]));
    }

    // A short dead-end street: 0 - 1 - 2 - 3, 50 m apart, and a side road of class 4 from 1.
    test::BundleWriter w;
    w.nodes = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}, {50, 0, 300}};
    w.edges = {{0, 1, 2, 3}, {1, 2, 2, 3}, {2, 3, 2, 3}, {1, 4, 4, 3}};
    auto line = graph_from(w);
    kv::SceneTree tree;
    auto* car = tree.root()->add_new_child<kv::Node3D>("PlayerCar");
    auto* t = tree.root()->add_new_child<DistrictTraffic>();
    t->density_scale = 0.0;
    t->setup(line, nullptr, 1, car);
    EXPECT_TRUE(t->outgoing(4).empty()) << "class 4 roads carry no traffic";
    // The whole street is 150 m, too short for a normal route, so the longest stretch available is
    // taken.
    EXPECT_EQ(t->plan_route(0), (std::vector<int32_t>{0, 1, 2, 3})) << "the farthest fallback within 200 m";
    // Going on from 2 would reach only node 3, 50 m away; back over 1 to 0 is 100 m. Starting at 1
    // below, the way on to 3 is itself 100 m and no turn is needed.
    EXPECT_EQ(t->plan_route(2, 1), (std::vector<int32_t>{2, 1, 0})) << "turning back when nothing else is left";
    EXPECT_TRUE(t->plan_route(4).empty());
    EXPECT_EQ(t->plan_route(1, 0), (std::vector<int32_t>{1, 2, 3})) << "not back to where it came from";
}

TEST(DistrictTraffic, AgentsRoamOnWithoutEndAndAFreedPlayerStopsTheNode) {
    Town town;
    town.setup();
    town.step(int(120.0 / DT));
    EXPECT_EQ(town.traffic->active_count(), 18);
    int moving = 0;
    for (const TrafficAgent* a : town.active()) {
        EXPECT_LE(ground(a->global_position(), town.player->global_position()), 450.0);
        if (a->speed > 1.0) ++moving;
    }
    // Only 12 of the 18 need to be moving, since some may be standing at the moment of the check.
    EXPECT_GE(moving, 12) << "routes are lengthened before they run out";

    // From here on town.player must not be used. The traffic node has to notice the loss itself,
    // report a null player and leave its agents as they are.
    town.tree.root()->remove_child(town.player);
    EXPECT_EQ(town.traffic->player(), nullptr);
    const int64_t spawned = town.traffic->spawn_count();
    town.step(int(60.0 / DT));
    EXPECT_EQ(town.traffic->spawn_count(), spawned);
    EXPECT_EQ(town.traffic->active_count(), 18);
}

TEST(DistrictTraffic, TheTrafficNodeFrontsOneListAndClearsIt) {
    test::BundleWriter w;
    test::DistrictTown{}.write_into(w);
    auto graph = graph_from(w);
    kv::SceneTree tree;
    auto* car = tree.root()->add_new_child<kv::Node3D>("PlayerCar");
    car->set_global_position({1000.f, 0.f, 1000.f});
    auto* node = tree.root()->add_new_child<TrafficManager>();
    // Set before setup_district so that it reaches the first fill: 18 * 0.5 = 9 agents.
    node->set_density_scale(0.5);
    node->setup_district(graph, nullptr, 9, car);
    ASSERT_NE(node->district_traffic(), nullptr);
    EXPECT_EQ(node->agents, node->district_traffic()->agents);
    EXPECT_EQ(node->agents->size(), 9u);
    node->set_density_scale(0.0);
    tree.physics_step(DT);
    EXPECT_EQ(node->agents->size(), 8u) << "the same list sees the retirement";
    node->clear();
    EXPECT_EQ(node->district_traffic(), nullptr);
    // The list object outlives clear(), so holders of it see it empty and needn't fetch it again.
    EXPECT_TRUE(node->agents->empty());
    EXPECT_EQ(node->find_child("DistrictTraffic"), nullptr);
}

} // namespace
} // namespace korvane
