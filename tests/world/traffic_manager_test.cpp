/*
 * Checks the grid town's traffic from spawning to driving: where agents start, which loops they
 * are given, how they answer a horn, and whether they stay on their lanes under physics. Each test
 * builds its own GridTown, so no generator state or agent passes from one test to the next. The
 * manager gets its road graph and seed through setup, except where a test hands it the graph alone
 * to try the lane offsets. Agents are reached through handles in a shared list; a handle yields
 * null once its agent has been freed, and several tests rely on that.
 */
#include "src/world/traffic_manager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "src/core/road_graph.h"

namespace korvane {
namespace {

// Fixed so that checks which depend on the layout, such as the second agent starting out of the
// horn's range, see the same spawns on every run.
constexpr std::uint64_t DEFAULT_SEED = 20261106;
// Handed to setup as the place to keep free: agents must start at least PLAYER_CLEAR_M from it.
// The horn and clear tests leave it out.
const glm::vec3 GRID_SPAWN(-50.f, 0.05f, 52.5f);

// Height is ignored, so two points straight above each other are 0 m apart.
double ground_distance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The tree owns the manager; `traffic` only borrows it. Members are destroyed in reverse order, so
// the tree and its agents go before the physics world that the manager points to.
struct GridTown {
    kv::PhysicsWorld world;
    kv::SceneTree tree;
    std::shared_ptr<const RoadGraph> graph = RoadGraph::build();
    TrafficManager* traffic = nullptr;

    GridTown() {
        traffic = tree.root()->add_new_child<TrafficManager>();
        traffic->set_physics_world(&world);
    }
};

// A stand-in for the player car: a 3D node with the horn signal.
struct HornCar : kv::Node3D {
    HornCar() : kv::Node3D("PlayerCar") {}
    kv::Signal<> horn_pressed;
};
// Has no horn_pressed member, which is the case connect_horn must accept without connecting.
struct SilentCar : kv::Node3D {};

TEST(TrafficManager, GridAgentsForTheDefaultSeedKeepClearOfThePlayerAndOfEachOther) {
    GridTown town;
    town.traffic->setup(town.graph, DEFAULT_SEED, GRID_SPAWN);
    const AgentList& agents = *town.traffic->agents;
    ASSERT_EQ(agents.size(), size_t(TrafficManager::AGENT_COUNT));
    EXPECT_EQ(town.traffic->name(), "TrafficManager");
    for (size_t k = 0; k < agents.size(); ++k) {
        // The handle is resolved once and asserted, since the checks below dereference the agent.
        const TrafficAgent* a = agents[k].get();
        ASSERT_NE(a, nullptr);
        // The name carries the agent's index in the list, so names and list order must agree.
        EXPECT_EQ(a->name(), kv::str_format("Traffic_%d", int(k)));
        EXPECT_EQ(a->parent(), town.traffic);
        EXPECT_FALSE(a->open_route);
        EXPECT_GE(ground_distance(a->global_position(), GRID_SPAWN), TrafficManager::PLAYER_CLEAR_M);
        // Compares with the earlier agents only, which covers each pair once: agent 3 is measured
        // against 0, 1 and 2.
        for (size_t m = 0; m < k; ++m)
            EXPECT_GE(ground_distance(a->global_position(), agents[m].get()->global_position()),
                      TrafficManager::MIN_SPAWN_GAP_M)
                << k << " and " << m;
        // The speed range is half open: 8 up to but not including 13 for a MOTO, 6 up to 11 for
        // the rest.
        const double lo = a->kind == TrafficAgent::Kind::MOTO ? 8.0 : 6.0;
        EXPECT_GE(a->cruise_speed, lo);
        EXPECT_LT(a->cruise_speed, lo + 5.0);
        // Comparing the two conditions tests both directions: a MOTO must use this model, and no
        // other kind may.
        EXPECT_EQ(a->kind == TrafficAgent::Kind::MOTO, a->model_name == "moto_taxi");
    }
    // Every loop is closed, legal in its driving direction, and its lane has one point per node.
    const auto& loops = town.traffic->agent_loops();
    ASSERT_EQ(loops.size(), agents.size());
    for (size_t k = 0; k < loops.size(); ++k) {
        const auto& loop = loops[k];
        ASSERT_GE(loop.size(), 4u);
        // The modulo pairs the last node with the first, so the closing edge of the loop is
        // checked for direction too.
        for (size_t i = 0; i < loop.size(); ++i)
            EXPECT_TRUE(town.graph->allows_traffic(loop[i], loop[(i + 1) % loop.size()])) << "loop " << k;
        EXPECT_EQ(agents[k].get()->route().size(), loop.size());
    }
}

TEST(TrafficManager, TheSameSeedMakesTheSameTrafficAndAnotherSeedAnother) {
    // Builds and drops a whole town per call, so equal results can come only from the seed and not
    // from a generator left running.
    auto starts = [](std::uint64_t seed) {
        GridTown town;
        town.traffic->setup(town.graph, seed, GRID_SPAWN);
        std::vector<glm::vec3> out;
        for (const AgentHandle& h : *town.traffic->agents)
            out.push_back(h.get()->global_position());
        return out;
    };
    // Positions are compared exactly, without a tolerance, since the same seed has to repeat the
    // very same calculation.
    EXPECT_EQ(starts(DEFAULT_SEED), starts(DEFAULT_SEED));
    EXPECT_NE(starts(DEFAULT_SEED), starts(7));
}

TEST(TrafficManager, LoopsAreTheRoundaboutOrRectanglesThatDetourThroughIt) {
    GridTown town;
    // Must be set before setup, which reads it to decide how many agents to spawn.
    town.traffic->agent_count = 0;
    town.traffic->setup(town.graph, DEFAULT_SEED); // seeds the generator, spawns nothing
    const RoadGraph& g = *town.graph;
    const int draws = 4000;
    int rings = 0, detours = 0, clockwise = 0, counter = 0;
    for (int d = 0; d < draws; ++d) {
        const std::vector<std::int32_t> loop = town.traffic->random_loop();
        ASSERT_GE(loop.size(), 4u);
        // The roundabout loop is expected as ring_nodes itself, with the same first node and
        // order. It skips the rectangle checks, which have no meaning for it.
        if (loop == g.ring_nodes) {
            ++rings;
            continue;
        }
        // The start values lie outside the grid indices 0 to 8, so the first grid node replaces
        // all four.
        int min_i = 9, max_i = -1, min_j = 9, max_j = -1, ring_count = 0;
        for (size_t k = 0; k < loop.size(); ++k) {
            const std::int32_t a = loop[k], b = loop[(k + 1) % loop.size()];
            const auto& near = g.neighbors[size_t(a)];
            // Each step, the closing one included, must follow an edge of the graph; a gap in a
            // detour would show here.
            ASSERT_NE(std::find(near.begin(), near.end(), b), near.end()) << a << " -> " << b;
            if (g.is_ring_node(a)) {
                ++ring_count;
                // Round the ring in its driving direction, in and out by the arms.
                if (g.is_ring_node(b)) {
                    EXPECT_EQ(g.ring_next(a), b);
                }
                continue;
            }
            // The roundabout stands in for this node, so a loop has to go round by the ring nodes
            // instead.
            ASSERT_NE(a, RoadGraph::REMOVED_NODE);
            auto [i, j] = RoadGraph::grid_ij(a);
            min_i = std::min(min_i, i), max_i = std::max(max_i, i);
            min_j = std::min(min_j, j), max_j = std::max(max_j, j);
        }
        const int w = max_i - min_i, h = max_j - min_j;
        EXPECT_GE(w, 2);
        EXPECT_LE(w, 5);
        EXPECT_GE(h, 2);
        EXPECT_LE(h, 5);
        if (ring_count > 0) {
            ++detours;
            // A rectangle of w by h steps has 2 * (w + h) nodes. A detour gives up one of them,
            // the removed node, for ring nodes: with w = 2 and h = 3, nine grid nodes remain
            // beside the ring nodes.
            EXPECT_EQ(int(loop.size()) - ring_count, 2 * (w + h) - 1);
        } else {
            EXPECT_EQ(int(loop.size()), 2 * (w + h));
        }
        // Signed area in x/z: which way round the rectangle goes.
        double area = 0.0;
        for (size_t k = 0; k < loop.size(); ++k) {
            const glm::vec3 p = g.positions[size_t(loop[k])], q = g.positions[size_t(loop[(k + 1) % loop.size()])];
            // Sums the cross products of neighbouring corners, which gives twice the area. Going
            // +x and then +z gives a positive sum, which is clockwise seen from above.
            area += double(p.x) * q.z - double(q.x) * p.z;
        }
        (area > 0 ? clockwise : counter)++;
    }
    // About 240 of the 4000 draws should be the plain roundabout; the tolerance admits 180 to 300.
    EXPECT_NEAR(double(rings) / draws, 0.06, 0.015);
    EXPECT_GT(detours, 0);
    // Plain roundabout loops left the loop body early, so this share covers only rectangles and
    // detours.
    EXPECT_NEAR(double(clockwise) / (clockwise + counter), 0.5, 0.05);
}

TEST(TrafficManager, LaneLoopsSitToTheRightOfTravel) {
    GridTown town;
    const std::vector<std::int32_t> loop = {RoadGraph::grid_id(0, 0), RoadGraph::grid_id(2, 0),
                                            RoadGraph::grid_id(2, 2), RoadGraph::grid_id(0, 2)};
    // Not a real loop of the town (the corners are not neighbours), but the offsets show.
    town.traffic->graph = town.graph;
    // Only the graph has been set, not setup called: the lane is worked out from node positions
    // without any agents.
    const std::vector<glm::vec3> lane = town.traffic->lane_loop(loop);
    ASSERT_EQ(lane.size(), loop.size());
    for (size_t k = 0; k < loop.size(); ++k) {
        const glm::vec3 node = town.graph->positions[size_t(loop[k])];
        // Mitred corners of a right-angled loop sit 2.5 m off both roads.
        EXPECT_NEAR(std::abs(lane[k].x - node.x), TrafficManager::LANE_OFFSET_M, 1e-3);
        EXPECT_NEAR(std::abs(lane[k].z - node.z), TrafficManager::LANE_OFFSET_M, 1e-3);
    }
    // Driving +x along the first side, the right-hand lane is at +z (forward is -z at heading 0).
    EXPECT_GT(lane[0].z, town.graph->positions[size_t(loop[0])].z);
}

// The budget is shared by the whole spawn: 1000 wanted agents allow 30,000 attempts. Because the
// town fills up first, the target is never met and the budget is used to the last attempt.
TEST(TrafficManager, ACrowdedTownStopsAfterThirtyAttemptsPerWantedAgent) {
    GridTown town;
    // More agents than the lanes can hold 14 m apart.
    town.traffic->agent_count = 1000;
    town.traffic->setup(town.graph, DEFAULT_SEED, GRID_SPAWN);
    EXPECT_EQ(town.traffic->attempts_used(), 1000 * 30);
    EXPECT_LT(town.traffic->agents->size(), 1000u);
    // A lower bound as well, so that a spawner which gives up early does not pass.
    EXPECT_GT(town.traffic->agents->size(), 200u);
}

TEST(TrafficManager, TheHornReachesOnlyAgentsWithinFifteenMetres) {
    GridTown town;
    town.traffic->setup(town.graph, DEFAULT_SEED);
    // Copies the handles, not the agents, so the loop below can still visit the freed agent's
    // entry and find it null.
    const AgentList agents = *town.traffic->agents;
    ASSERT_GE(agents.size(), 2u);
    const glm::vec3 near = agents[0].get()->global_position();
    auto* car = town.tree.root()->add_new_child<HornCar>();
    // Puts the car 0.1 m inside the 15 m limit, so at least agent 0 must hear the horn.
    car->set_global_position(near + glm::vec3(0.f, 0.f, 14.9f));
    town.traffic->connect_horn(*car);
    SilentCar silent;
    town.traffic->connect_horn(silent); // no horn: nothing to connect, nothing breaks

    // One agent freed elsewhere is skipped.
    TrafficAgent* gone = agents[1].get();
    // Worked out before the removal, because `gone` dangles afterwards.
    const bool gone_in_range = ground_distance(gone->global_position(), car->global_position()) <= 15.0;
    ASSERT_FALSE(gone_in_range);
    town.traffic->remove_child(gone);
    EXPECT_EQ(agents[1].get(), nullptr);

    car->horn_pressed.emit();
    for (const AgentHandle& h : agents) {
        const TrafficAgent* a = h.get();
        if (!a) continue;
        const bool in_range = ground_distance(a->global_position(), car->global_position()) <= 15.0;
        // Tests both sides of the limit: agents in range must yield and agents farther off must
        // not.
        EXPECT_EQ(a->is_yielding(), in_range) << a->name();
    }
    EXPECT_TRUE(agents[0].get()->is_yielding());
}

TEST(TrafficManager, ClearFreesTheAgentsAndStartsANewList) {
    GridTown town;
    town.traffic->setup(town.graph, DEFAULT_SEED);
    // Holding the old list keeps it alive through clear, so the later pointer comparison cannot be
    // misled by a reused address.
    const std::shared_ptr<AgentList> before = town.traffic->agents;
    const AgentHandle first = before->front();
    ASSERT_NE(first.get(), nullptr);
    town.traffic->set_density_scale(0.5);
    town.traffic->clear();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(town.traffic->child_count(), 0u);
    // Compares the pointers, not the contents: clear must put a new list in place, not empty the
    // old one.
    EXPECT_NE(town.traffic->agents, before);
    EXPECT_TRUE(town.traffic->agents->empty());
    // The density scale is a setting of the manager and has to outlive clear.
    EXPECT_DOUBLE_EQ(town.traffic->density_scale(), 0.5);
    // A new set-up names its agents from 0 again.
    town.traffic->setup(town.graph, DEFAULT_SEED);
    EXPECT_EQ(town.traffic->agents->front().get()->name(), "Traffic_0");
}

TEST(TrafficManager, GridTrafficDrivesWithoutPilingUp) {
    GridTown town;
    town.traffic->setup(town.graph, DEFAULT_SEED, GRID_SPAWN);
    std::vector<glm::vec3> start;
    for (const AgentHandle& h : *town.traffic->agents)
        start.push_back(h.get()->global_position());
    // 1200 steps of 1/60 s make 20 seconds of driving.
    for (int i = 0; i < 20 * 60; ++i)
        town.tree.physics_step(1.0 / 60.0);
    // Every agent has got somewhere and still drives on its lane loop.
    const AgentList& agents = *town.traffic->agents;
    for (size_t k = 0; k < agents.size(); ++k) {
        const TrafficAgent* a = agents[k].get();
        // Measured in a straight line from the start. `start` is matched by index, so the list
        // must keep its order and length while driving.
        EXPECT_GT(ground_distance(a->global_position(), start[k]), 5.0) << a->name();
        double nearest = 1e9;
        const auto& lane = a->route();
        for (size_t p = 0; p < lane.size(); ++p) {
            const glm::vec2 s(lane[p].x, lane[p].z), e(lane[(p + 1) % lane.size()].x, lane[(p + 1) % lane.size()].z);
            const glm::vec2 q(a->global_position().x, a->global_position().z);
            // Projects the agent onto the segment and clamps to its ends. With s = (0, 0), e =
            // (10, 0) and q = (4, 2), t is 0.4 and the distance 2. The 1e-6 floor avoids a
            // division by zero when two lane points coincide.
            const float t = std::clamp(glm::dot(q - s, e - s) / std::max(glm::dot(e - s, e - s), 1e-6f), 0.f, 1.f);
            nearest = std::min(nearest, double(glm::length(q - (s + (e - s) * t))));
        }
        EXPECT_LT(nearest, 3.0) << a->name();
    }
}

} // namespace
} // namespace korvane
