/*
 * Puts traffic agents under one node in two ways and passes the horn on to them. The grid way
 * draws random block loops, rejects the unusable ones, turns each accepted loop into a lane
 * polyline and spawns one agent on it. The district way hands the work to a DistrictTraffic child
 * and shares that child's agent list, so the horn reaches the agents the same way in both. Either
 * setup clears what the previous one made. The physics world must be set before a setup, since it
 * is passed on while the agents or the child are being created.
 */
#include "src/world/traffic_manager.h"

#include <algorithm>

#include "engine/core/format.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"
#include "src/district/congestion_model.h"
#include "src/district/district_graph.h"
#include "src/world/district_traffic.h"

namespace korvane {

namespace {

// Height is ignored, so spacing is judged on the ground plane only.
double ground_distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The roundabout node an arm joins to `grid_node`, or -1.
std::int32_t arm_of(std::int32_t grid_node) {
    for (const auto& [grid, ring] : RoadGraph::ARMS)
        if (grid == grid_node) return ring;
    return -1;
}

} // namespace

glm::vec4 TrafficManager::tint_color(std::uint32_t rgb) {
    // Bits above the low 24 are dropped and alpha is 1: 0xff8000 gives (1, 0.502, 0, 1).
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, 1.f};
}

TrafficManager::TrafficManager() : kv::Node3D("TrafficManager") {}

TrafficManager::~TrafficManager() = default;

void TrafficManager::clear() {
    if (district_traffic_) {
        district_traffic_->clear();
        remove_child(district_traffic_); // freed here
        district_traffic_ = nullptr;
        // The list was shared with the child just removed, so a new one is started instead of
        // emptying that one.
        agents = std::make_shared<AgentList>();
        loops_.clear();
        return;
    }
    for (const AgentHandle& h : *agents)
        if (TrafficAgent* agent = h.get())
            if (agent->parent() == this) remove_child(agent); // freed here
    agents = std::make_shared<AgentList>();
    loops_.clear();
}

void TrafficManager::set_density_scale(double scale) {
    // Kept as well as forwarded, so a value set before setup_district still reaches the child made
    // there.
    density_scale_ = scale;
    if (district_traffic_) district_traffic_->set_density(scale);
}

void TrafficManager::setup_district(std::shared_ptr<const DistrictGraph> district_graph,
                                    std::shared_ptr<const CongestionModel> congestion, std::uint64_t world_seed,
                                    kv::Node3D* player) {
    clear();
    // Copied here because the pointer is moved into the child's setup below.
    graph = district_graph;
    auto node = std::make_unique<DistrictTraffic>();
    node->shift_fraction_source = [] {
        GameState* game = GameState::instance();
        return game ? game->evening_fraction() : 0.0;
    };
    node->density_scale = density_scale_;
    node->set_physics_world(physics_world_);
    district_traffic_ = static_cast<DistrictTraffic*>(add_child(std::move(node)));
    agents = district_traffic_->agents;
    district_traffic_->setup(std::move(district_graph), std::move(congestion), world_seed ^ SEED_SALT, player);
}

void TrafficManager::on_horn(const glm::vec3& from) {
    // A copy: a reaction must not be able to change the list under the loop.
    const AgentList list = *agents;
    for (const AgentHandle& h : list)
        if (TrafficAgent* agent = h.get()) agent->react_to_horn(from);
}

void TrafficManager::setup(std::shared_ptr<const RoadGraph> new_graph, std::uint64_t world_seed,
                           std::optional<glm::vec3> player_position) {
    clear();
    graph = std::move(new_graph);
    // Reseeding on each call makes the same seed start the same sequence of draws.
    rng_.seed(world_seed ^ SEED_SALT);
    attempts_ = 0;
    if (!graph) return;
    // Rejected draws count too, so a crowded or restrictive map ends with fewer agents, not an
    // endless loop: 10 agents allow 300 tries.
    const int max_attempts = std::max(agent_count, 0) * 30;
    while (static_cast<int>(agents->size()) < agent_count && attempts_ < max_attempts) {
        ++attempts_;
        std::vector<std::int32_t> loop = random_loop();
        // Also catches the empty loop random_loop returns when it finds no way round the removed
        // node.
        if (loop.size() < 4) continue;
        bool legal = true;
        for (size_t k = 0; k < loop.size() && legal; ++k)
            legal = graph->allows_traffic(loop[k], loop[(k + 1) % loop.size()]);
        if (!legal) continue;
        std::vector<glm::vec3> lane = lane_loop(loop);
        if (lane.size() < 2) continue;
        const int count = static_cast<int>(lane.size());
        const int start_index = static_cast<int>(rng_.randi_range(0, count - 1));
        const double t = rng_.randf();
        const glm::vec3 start = glm::mix(lane[start_index], lane[(start_index + 1) % count], static_cast<float>(t));
        if (player_position && ground_distance(start, *player_position) < PLAYER_CLEAR_M) continue;
        const bool crowded = std::any_of(agents->begin(), agents->end(), [&](const AgentHandle& h) {
            const TrafficAgent* a = h.get();
            return a && ground_distance(start, a->global_position()) < MIN_SPAWN_GAP_M;
        });
        if (crowded) continue;
        loops_.push_back(loop);
        spawn_grid_agent(lane, start_index, t);
    }
}

std::vector<std::int32_t> TrafficManager::random_loop() {
    if (rng_.randf() < 0.06) return graph ? graph->ring_nodes : std::vector<std::int32_t>{};
    const int w = static_cast<int>(rng_.randi_range(2, 5));
    const int h = static_cast<int>(rng_.randi_range(2, 5));
    const int last = RoadGraph::GRID_SIZE - 1;
    // The range stops at last - w, so the far side i0 + w still lies on the grid.
    const int i0 = static_cast<int>(rng_.randi_range(0, last - w));
    const int j0 = static_cast<int>(rng_.randi_range(0, last - h));
    const int i1 = i0 + w, j1 = j0 + h;
    std::vector<std::int32_t> loop;
    loop.reserve(size_t(2 * (w + h)));
    // Each side omits its end corner, which the next side adds. With i0 = j0 = 1, w = 2, h = 3 the
    // sides give 2 + 3 + 2 + 3 = 10 distinct nodes.
    for (int i = i0; i < i1; ++i)
        loop.push_back(RoadGraph::grid_id(i, j0));
    for (int j = j0; j < j1; ++j)
        loop.push_back(RoadGraph::grid_id(i1, j));
    for (int i = i1; i > i0; --i)
        loop.push_back(RoadGraph::grid_id(i, j1));
    for (int j = j1; j > j0; --j)
        loop.push_back(RoadGraph::grid_id(i0, j));
    // Must come before the detour: reversing afterwards would run the ring nodes against ring_next
    // order.
    if (rng_.randf() < 0.5) std::reverse(loop.begin(), loop.end());

    auto centre = std::find(loop.begin(), loop.end(), RoadGraph::REMOVED_NODE);
    if (centre == loop.end()) return loop;
    if (!graph) return {};
    const size_t k = size_t(centre - loop.begin());
    const size_t n = loop.size();
    // Neighbours wrap, so a removed node at index 0 is entered from the loop's last node.
    const std::int32_t entry = arm_of(loop[(k + n - 1) % n]);
    const std::int32_t exit = arm_of(loop[(k + 1) % n]);
    if (entry < 0 || exit < 0) return {};
    std::vector<std::int32_t> detour{entry};
    std::int32_t at = entry;
    // The step limit ends the walk if the exit is never met.
    for (int step = 0; step < 9 && at != exit; ++step) {
        at = graph->ring_next(at);
        if (at < 0) return {};
        detour.push_back(at);
    }
    if (at != exit) return {};
    loop.erase(loop.begin() + std::ptrdiff_t(k));
    loop.insert(loop.begin() + std::ptrdiff_t(k), detour.begin(), detour.end());
    return loop;
}

std::vector<glm::vec3> TrafficManager::lane_loop(const std::vector<std::int32_t>& loop) const {
    if (!graph || loop.size() < 2) return {};
    std::vector<std::int32_t> extended;
    extended.reserve(loop.size() + 2);
    // The loop is padded with its neighbours across the seam, so the first and last nodes are
    // offset as corners, not as path ends. A B C D becomes D A B C D A, and dropping both ends
    // leaves one lane point per loop node.
    extended.push_back(loop.back());
    extended.insert(extended.end(), loop.begin(), loop.end());
    extended.push_back(loop.front());
    std::vector<glm::vec3> path = graph->lane_offset_path(extended, LANE_OFFSET_M);
    if (path.size() != extended.size()) return {};
    return std::vector<glm::vec3>(path.begin() + 1, path.end() - 1);
}

void TrafficManager::spawn_grid_agent(const std::vector<glm::vec3>& lane, int start_index, double start_t) {
    TrafficAgent::Kind kind = TrafficAgent::Kind::CAR;
    std::string model;
    // About 28 in 100 agents are motorcycles, which also draw from a faster cruise range.
    if (rng_.randf() < 0.28) {
        kind = TrafficAgent::Kind::MOTO;
        model = MOTO_MODEL;
    } else {
        model = CAR_MODELS[size_t(rng_.randi_range(0, 2))];
    }
    const glm::vec4 tint = tint_color(TINTS[size_t(rng_.randi_range(0, 9))]);
    const double cruise = kind == TrafficAgent::Kind::MOTO ? rng_.randf_range(8.0, 13.0) : rng_.randf_range(6.0, 11.0);

    auto agent = std::make_unique<TrafficAgent>(kv::str_format("Traffic_%d", static_cast<int>(agents->size())));
    agent->open_route = false;
    agent->set_physics_world(physics_world_);
    // The node tree owns the agent from here; the raw pointer serves only to set it up and make
    // its handle.
    auto* added = static_cast<TrafficAgent*>(add_child(std::move(agent)));
    added->setup(kind, model, tint, lane, start_index, start_t, cruise);
    agents->push_back(AgentHandle(added));
}

} // namespace korvane
