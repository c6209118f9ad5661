#pragma once
// The traffic node of a world scene, named "TrafficManager" and placed beside the player car.
// In a district world it creates the district traffic ("DistrictTraffic") as its child and
// fronts it, adopting its list of agents. In the grid town it fills the streets with agents looping round closed lane
// loops (the roundabout, or the perimeter of a random rectangle of blocks, detouring through the roundabout where it
// crosses the town centre). It passes the player's horn to the agents and carries the traffic density scale. It has no
// transform of its own, so the agents' local and world positions coincide.
//
// `agents` is a shared list: a district traffic owner can hand its own list here so that
// readers see one list of agents in either world.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/pcg32.h"
#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "src/world/traffic_agent.h"

namespace kv {
class PhysicsWorld;
}

namespace korvane {

class CongestionModel;
class DistrictGraph;
class DistrictTraffic;
class RoadGraph;

// A list entry that knows whether its agent still exists.
struct AgentHandle {
    TrafficAgent* agent = nullptr;
    std::weak_ptr<void> alive;

    explicit AgentHandle(TrafficAgent* a) : agent(a), alive(a ? a->lifetime().token() : std::weak_ptr<void>()) {}
    // The agent, or null once it has been freed.
    TrafficAgent* get() const { return alive.expired() ? nullptr : agent; }
};
using AgentList = std::vector<AgentHandle>;

class TrafficManager : public kv::Node3D {
public:
    static constexpr double LANE_OFFSET_M = 2.5;
    static constexpr int AGENT_COUNT = 20;
    static constexpr double MIN_SPAWN_GAP_M = 14.0;
    static constexpr double PLAYER_CLEAR_M = 40.0;
    static constexpr std::uint64_t SEED_SALT = 31249;
    static constexpr std::array<const char*, 3> CAR_MODELS = {"car_traffic_a", "car_traffic_b", "car_traffic_c"};
    static constexpr const char* MOTO_MODEL = "moto_taxi";
    // Body tints as display colours: off-white, red, blue, teal, grey, purple, green, orange,
    // beige, navy.
    static constexpr std::array<std::uint32_t, 10> TINTS = {0xe6e6e6, 0xb3262e, 0x2f5fa5, 0x2a9d8f, 0x8a8f98,
                                                            0x6b3fa0, 0x3d7a3d, 0xf06d2f, 0xc9c2b0, 0x1f3a5f};
    static glm::vec4 tint_color(std::uint32_t rgb);

    int agent_count = AGENT_COUNT;
    std::shared_ptr<AgentList> agents = std::make_shared<AgentList>();
    std::shared_ptr<const RoadGraph> graph;

    TrafficManager();
    ~TrafficManager() override;

    // The collision world new agents move in; set before setup.
    void set_physics_world(kv::PhysicsWorld* world) { physics_world_ = world; }
    kv::PhysicsWorld* physics_world() const { return physics_world_; }

    // Grid world: clears, then spawns up to agent_count looping agents for the world seed,
    // keeping clear of the player when a position is given.
    void setup(std::shared_ptr<const RoadGraph> graph, std::uint64_t world_seed,
               std::optional<glm::vec3> player_position = std::nullopt);
    // District world: clears, then creates the district traffic child, which spawns its
    // first agents around the player within this call.
    void setup_district(std::shared_ptr<const DistrictGraph> graph, std::shared_ptr<const CongestionModel> congestion,
                        std::uint64_t world_seed, kv::Node3D* player);
    // The district traffic child, or null (the grid town).
    DistrictTraffic* district_traffic() const { return district_traffic_; }
    // Stored, and passed on to the district traffic when there is one.
    void set_density_scale(double scale);
    double density_scale() const { return density_scale_; }
    // Frees every agent that still exists and starts a new empty list.
    void clear();

    // Connects a car's "horn_pressed" signal; a car without one leaves the agents deaf.
    template <class Car>
    requires std::derived_from<Car, kv::Node3D> && requires(Car& c) {
        c.horn_pressed.connect(kv::Lifetime(), std::function<void()>());
    }
    void connect_horn(Car& car) {
        kv::Node3D* node = &car;
        car.horn_pressed.connect(lifetime(), [this, node] { on_horn(node->global_position()); });
    }
    template <class Car> void connect_horn(Car&) {}
    // Makes every existing agent within horn range of `from` yield.
    void on_horn(const glm::vec3& from);

    // --- the grid town's loops (exposed for checks) ---
    // A closed loop of node ids drawn from the generator; empty when rejected.
    std::vector<std::int32_t> random_loop();
    // One lane point per loop node, offset to the right of travel, every corner mitred.
    std::vector<glm::vec3> lane_loop(const std::vector<std::int32_t>& loop) const;
    // The loop of each grid agent, in spawn order.
    const std::vector<std::vector<std::int32_t>>& agent_loops() const { return loops_; }
    int attempts_used() const { return attempts_; }

private:
    void spawn_grid_agent(const std::vector<glm::vec3>& lane, int start_index, double start_t);

    kv::PhysicsWorld* physics_world_ = nullptr;
    DistrictTraffic* district_traffic_ = nullptr;
    kv::Pcg32 rng_;
    double density_scale_ = 1.0;
    std::vector<std::vector<std::int32_t>> loops_;
    int attempts_ = 0;
};

} // namespace korvane
