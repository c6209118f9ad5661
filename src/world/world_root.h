#pragma once
// WorldRoot: the root node of a world scene (the grid town, scenes/world). The whole world is
// assembled synchronously when the root is ready in the tree: the builder makes the town and
// hands its road graph to the session, the car is put at the spawn pose, the traffic is set
// up around it, the camera follows it, the optional HUD is attached, the day cycle is bound,
// and the root starts following the session (car back at the spawn at every session start,
// headlights from the evening curve's street light). A world lives across sessions: it is
// seeded once, at assembly.
//
// Behind the main menu the world runs as a showcase: a frozen car seen by the camera's slow
// orbit in a fixed evening light, traffic thinned, the HUD and pausing off, the frame rate
// capped. Play leaves it.
//
// The root owns the world's collision world; every body of its children lives in it.
// District worlds (scenes/world_district) will assemble through the same root around a
// district builder; that path is not part of this class yet.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "src/core/world_scene.h"
#include "src/vehicle/car_input_source.h"

namespace kv {
class DirectionalLight3D;
class PhysicsWorld;
class SceneRegistry;
class WorldEnvironment;
} // namespace kv

namespace korvane {

class BeaconHolder;
class CameraRig;
class CarController;
class DayCycle;
class HudLink;
class RoadGraph;
class TrafficManager;
class WorldBuilder;
class WorldSoundLink;

struct SpawnPose {
    glm::vec3 position{0.f};
    double yaw = 0.0; // about +y; forward is (-sin yaw, 0, -cos yaw)
};

class WorldRoot : public kv::Node3D, public WorldScene {
public:
    static constexpr const char* NODE_NAME = "World";
    static constexpr const char* GROUP = "world_root";
    static constexpr const char* SCENE_PATH = "scenes/world";
    static constexpr const char* HUD_PATH = "scenes/hud";
    static constexpr int SPAWN_NODE = 48;
    static constexpr double LANE_OFFSET_M = 2.5;
    static constexpr double SPAWN_HEIGHT_M = 0.05;
    static constexpr double HEADLIGHTS_ON_LEVEL = 0.3;
    // The menu showcase: evening curve time, road wetness, frame-rate cap.
    static constexpr double MENU_CURVE_S = 135.0;
    static constexpr double MENU_WETNESS = 0.4;
    static constexpr int MENU_FPS_CAP = 30;
    // Traffic density of the grid world's (normal) quality preset, in play and behind the menu.
    static constexpr double TRAFFIC_SCALE = 1.0;
    static constexpr double MENU_TRAFFIC_SCALE = 0.5;

    WorldRoot();
    ~WorldRoot() override;

    // The grid town's scene: the root with its sun, environment, builder, traffic, car,
    // camera rig, beacons and day cycle.
    static std::unique_ptr<WorldRoot> make_grid_scene();
    // Registers scenes/world (the grid town) and scenes/beacon.
    static void register_scenes(kv::SceneRegistry& registry);

    // --- members ---
    int64_t world_seed;
    bool built = false;
    kv::Signal<> world_ready;

    CarController* car = nullptr;
    CameraRig* camera_rig = nullptr;
    TrafficManager* traffic = nullptr;
    BeaconHolder* beacons = nullptr;
    WorldBuilder* builder = nullptr;
    DayCycle* day_cycle = nullptr;
    kv::DirectionalLight3D* sun = nullptr;
    kv::WorldEnvironment* world_env = nullptr;
    // Optional parts: the HUD instance and the world sound node (null when absent).
    kv::Node* hud = nullptr;
    kv::Node* audio = nullptr;

    kv::PhysicsWorld& physics_world() { return *physics_; }

    // --- operations ---
    std::shared_ptr<RoadGraph> world_graph() const;
    SpawnPose spawn_pose() const;
    void place_car_at_spawn();
    // The headlights by the evening curve's street light at curve time t.
    static bool headlights_wanted(double curve_time_s);

    // WorldScene
    bool is_built() const override { return built; }
    kv::Node3D* player_car() const override;
    bool is_showcase() const override { return showcase_; }
    void enter_showcase() override;
    void leave_showcase() override;

protected:
    void _ready() override;

private:
    void find_children_();
    void attach_hud_();
    void connect_session_();
    HudLink* hud_link_() const;
    WorldSoundLink* sound_link_() const;
    void set_headlights_(bool on);

    std::unique_ptr<kv::PhysicsWorld> physics_;
    bool assembled_ = false;
    bool showcase_ = false;
    CarInputSource saved_source_;
    int saved_fps_cap_ = 0;
    bool saved_pause_enabled_ = true;
};

} // namespace korvane
