#pragma once
// DistrictTraffic: the ambient traffic of a district world, a child of the traffic node. It
// keeps a pool of 28 agent slots around the player car: 18 to 28 agents at full density (more
// where the roads near the player are congested), scaled by the quality preset's density.
// Each agent drives an open route of the larger roads (classes 0 to 3) in their permitted
// directions, chosen by a bounded shortest-path search and lengthened before it runs out.
// New agents appear out of sight when possible (160 to 445 m from the player, never closer
// than 40 m, and after the set-up never in the cone ahead of the player car, where a car
// popping up on the open road would be seen and soon caught up with); agents beyond 450 m or
// standing still for 20 s with nothing ahead (or nose to nose with the player car: each would
// wait for the other for good) are recycled, and when the wanted count falls the farthest agent
// beyond 200 m is retired. Every spawn's vehicle comes from the traffic mix. Retired agents are
// parked and reused, never freed until `clear`.
//
// The node has no transform of its own, so the agents' local and world positions coincide.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "engine/scene/node_3d.h"
#include "src/world/traffic_agent.h"
#include "src/world/traffic_manager.h"
#include "src/world/traffic_mix.h"

namespace kv {
class PhysicsWorld;
}

namespace korvane {

class CongestionModel;
class DistrictGraph;

class DistrictTraffic : public kv::Node3D {
public:
    static constexpr double ROUTE_MIN_M = 200.0;
    static constexpr double ROUTE_MAX_M = 900.0;
    static constexpr double ROUTE_FALLBACK_MIN_M = 60.0;
    static constexpr int DEFAULT_MAX_ROAD_CLASS = 3;
    static constexpr double PLAYER_CLEAR_M = 40.0;
    static constexpr double MIN_SPAWN_GAP_M = 14.0;
    static constexpr double FAR_SPAWN_M = 160.0;
    static constexpr double RING_MARGIN_M = 5.0;
    static constexpr double RETIRE_MIN_M = 200.0;
    // Cosine of the half-angle of the cone ahead of the player that later spawns avoid (60 degrees,
    // a little wider than the chase camera's widest view).
    static constexpr double VIEW_CONE_COS = 0.5;
    static constexpr double EXTEND_AHEAD_M = 70.0;
    static constexpr double BALANCE_PERIOD_S = 0.25;
    static constexpr int SPAWNS_PER_FRAME = 2;
    static constexpr int SPAWN_ATTEMPTS = 16;
    static constexpr double SPAWN_RETRY_S = 1.0;
    static constexpr double STUCK_SPEED_MPS = 0.5;
    static constexpr double STUCK_LIMIT_S = 20.0;
    static constexpr double FULL_DENSITY_SLOWDOWN = 0.5;
    static constexpr double SPAWN_BIAS = 6.0;
    static constexpr int BIAS_TRIES = 8;
    static constexpr double GRID_CELL_M = 100.0;
    static constexpr int DENSITY_MIN_AGENTS = 4;
    static constexpr double TRUCK_SPEED_MIN = 5.0;
    static constexpr double TRUCK_SPEED_MAX = 8.0;
    static constexpr std::uint64_t SEED_SALT = 53591;

    // One place of the pool; its index never changes and its agent, once made, is its own.
    struct Slot {
        int index = 0;
        TrafficAgent::Kind kind = TrafficAgent::Kind::CAR;
        std::string model;
        std::uint32_t tint = 0;
        TrafficAgent* agent = nullptr;
        bool active = false;
        std::int32_t end_node = -1;
        std::int32_t prev_node = -1;
        double still_s = 0.0;
        double face_off_s = 0.0; // seconds held up nose to nose by the player car
        double extend_retry_at = 0.0;
    };

    std::shared_ptr<const DistrictGraph> graph;
    std::shared_ptr<const CongestionModel> congestion;
    std::vector<glm::vec2> market_points;
    // The active agents in activation order; the traffic node shares this very list.
    std::shared_ptr<AgentList> agents = std::make_shared<AgentList>();
    double density_scale = 1.0;
    // The evening fraction (0 to 1); without a source `shift_fraction` is read.
    std::function<double()> shift_fraction_source;
    double shift_fraction = 0.0;

    DistrictTraffic();
    ~DistrictTraffic() override;

    // The collision world new agents move and look in; set before setup.
    void set_physics_world(kv::PhysicsWorld* world) { physics_world_ = world; }

    // Clears, stores the parts and spawns the first agents around the player at once. Without
    // a graph or a player the node stays idle. A null congestion model means free flow.
    void setup(std::shared_ptr<const DistrictGraph> graph, std::shared_ptr<const CongestionModel> congestion,
               std::uint64_t seed, kv::Node3D* player);
    // Stores the scale; the next physics step rebalances the count.
    void set_density(double scale);
    // Frees every agent and empties the pool and the network.
    void clear();

    int target_count(double fraction) const;
    double busy_level(double fraction) const;
    double moto_share_now(double fraction) const;
    // A random route of node ids from `start`, not turning back to `prev` in its first step
    // unless nothing else is possible; empty when there is none.
    std::vector<std::int32_t> plan_route(std::int32_t start, std::int32_t prev = -1);

    // --- read-outs ---
    const std::vector<Slot>& slots() const { return slots_; }
    int active_count() const { return int(agents->size()); }
    // The target count of the last balance (or of the set-up).
    int current_target() const { return target_; }
    // The player, or null once it has been freed (or was never given).
    kv::Node3D* player() const;
    // Start nodes of the traffic network, ascending.
    const std::vector<std::int32_t>& start_nodes() const { return start_nodes_; }
    const std::vector<std::int32_t>& outgoing(std::int32_t node) const;
    // Spawns carried out since the set-up (initial ones and respawns included).
    std::int64_t spawn_count() const { return spawn_count_; }

protected:
    void _physics_process(double delta) override;

private:
    enum class SpawnKind { INITIAL, LATER };

    double fraction_() const;
    double ground_distance_to_player_(const glm::vec3& p) const;
    bool agent_within_(const glm::vec3& p, double radius_m) const;
    void build_network_();
    std::vector<std::int32_t> ring_candidates_(double inner_m, double outer_m) const;
    std::int32_t biased_start_(const std::vector<std::int32_t>& candidates, double fraction);
    // The far-target pick of one search; empty when nothing qualifies.
    std::vector<std::int32_t> pick_route_(std::int32_t start, std::int32_t banned);
    bool spawn_into_(Slot& slot, SpawnKind kind, double fraction);
    bool try_ring_(Slot& slot, double inner_m, SpawnKind kind, double fraction);
    bool in_view_(const glm::vec3& p) const;
    void activate_(Slot& slot, const std::vector<glm::vec3>& lanes, double t, const std::vector<std::int32_t>& nodes,
                   double fraction);
    bool extend_(Slot& slot);
    void retire_(Slot& slot);
    void recycle_(Slot& slot, double fraction);
    void retire_farthest_();
    void remove_from_list_(const TrafficAgent* agent);
    bool face_off_(const TrafficAgent& agent) const;

    kv::PhysicsWorld* physics_world_ = nullptr;
    kv::Node3D* player_ = nullptr;
    std::weak_ptr<void> player_alive_;
    kv::Pcg32 rng_;
    std::unique_ptr<TrafficMix> mix_;
    std::vector<std::vector<std::int32_t>> network_;
    std::vector<std::int32_t> start_nodes_;
    std::unordered_map<std::int64_t, std::vector<std::int32_t>> cells_;
    std::vector<Slot> slots_;
    double clock_ = 0.0;
    double balance_timer_ = 0.0;
    int target_ = 0;
    int spawns_left_ = 0;
    double spawn_retry_at_ = 0.0;
    std::int64_t spawn_count_ = 0;

    // Scratch of the route search, kept between searches (reset through `touched_`).
    std::vector<double> dist_;
    std::vector<std::int32_t> parent_;
    std::vector<std::uint8_t> settled_;
    std::vector<std::int32_t> touched_;
};

} // namespace korvane
