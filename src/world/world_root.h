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
// A district world (scenes/world_district) assembles through the same root around a
// "DistrictBuilder" instead of the grid's "WorldBuilder": the root picks the quality preset
// before the district is built, streams the car's neighbourhood at once, puts the car down
// only on solid ground, limits its top speed from congestion, and may step the preset down
// once, automatically, when the first session's frames are slow.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/render/render_quality.h"
#include "engine/scene/node_3d.h"
#include "src/core/world_scene.h"
#include "src/vehicle/car_input_source.h"
#include "src/world/district/quality_settings.h"

namespace kv {
class DirectionalLight3D;
class PhysicsWorld;
class SceneRegistry;
class WorldEnvironment;
} // namespace kv

namespace korvane {

class BeaconHolder;
class MinimapLink;
class CameraRig;
class CarController;
class DayCycle;
class DistrictBuilder;
class HudLink;
class CityMapSceneLink;
class QualityHubLink;
class RouteGuide;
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
    static constexpr const char* DISTRICT_SCENE_PATH = "scenes/world_district";
    static constexpr const char* HUD_PATH = "scenes/hud";
    static constexpr const char* MINIMAP_PATH = "scenes/minimap";
    static constexpr const char* CITY_MAP_PATH = "scenes/city_map";
    static constexpr const char* CITY_MAP_NAME = "CityMap";
    // Without a HUD slot the minimap sits in its own layer, 200 px square, 16 px in from the
    // window's top and right edges.
    static constexpr const char* MINIMAP_LAYER = "MinimapLayer";
    static constexpr float MINIMAP_SIZE_PX = 200.f;
    static constexpr float MINIMAP_MARGIN_PX = 16.f;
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
    // Frame gaps longer than this (a pause, a load) are not fed to the quality watch.
    static constexpr double AUTO_GAP_MAX_MS = 2000.0;
    // The interface hub's node under the scene root (optional).
    static constexpr const char* HUB_NODE = "Ui";

    WorldRoot();
    ~WorldRoot() override;

    // The grid town's scene: the root with its sun, environment, builder, traffic, car,
    // camera rig, beacons and day cycle.
    static std::unique_ptr<WorldRoot> make_grid_scene();
    // A district's scene: the same parts around a "DistrictBuilder".
    static std::unique_ptr<WorldRoot> make_district_scene();
    // Registers scenes/world (the grid town), scenes/world_district and scenes/beacon.
    static void register_scenes(kv::SceneRegistry& registry);
    // What the layers above add to every world scene as it is made, before it enters the
    // tree (the sound nodes): the composition root installs it once, and both scene makers
    // run it last, so no world is made without those parts. Empty: nothing is added.
    // Main thread only.
    using SceneParts = std::function<void(WorldRoot& world)>;
    static void set_scene_parts(SceneParts parts);
    // The renderer's knobs for a preset: shadows as the preset says, at a map size and a
    // filtering the software rasteriser affords; the glow from a quarter of the view at
    // "normal", from an eighth below it.
    static kv::RenderQuality render_quality(const QualitySettings& preset);

    // --- members ---
    int64_t world_seed;
    bool built = false;
    kv::Signal<> world_ready;

    CarController* car = nullptr;
    CameraRig* camera_rig = nullptr;
    TrafficManager* traffic = nullptr;
    BeaconHolder* beacons = nullptr;
    WorldBuilder* builder = nullptr;
    DistrictBuilder* district_builder = nullptr; // a district world only
    RouteGuide* route_guide = nullptr;           // a district world only
    // The quality preset in force (a district world applies one; the grid keeps normal).
    QualitySettings quality;
    DayCycle* day_cycle = nullptr;
    kv::DirectionalLight3D* sun = nullptr;
    kv::WorldEnvironment* world_env = nullptr;
    // Optional parts: the HUD instance and the world sound node (null when absent).
    kv::Node* hud = nullptr;
    // The car's speed shown on the HUD: cut, the HUD keeps whatever speed it was given last
    // (a scripted run shows a chosen speed); connected again with connect_hud_speed_feed.
    bool hud_speed_feed_connected() const { return speed_feed_.connected(); }
    void cut_hud_speed_feed() { speed_feed_.disconnect(); }
    void connect_hud_speed_feed();
    kv::Node* audio = nullptr;
    // The minimap (an instance of scenes/minimap), in the HUD's slot or in a layer of its own.
    MinimapLink* minimap = nullptr;
    // The full-screen map (an instance of scenes/city_map), a district world only.
    kv::Node* city_map = nullptr;

    kv::PhysicsWorld& physics_world() { return *physics_; }

    // --- operations ---
    std::shared_ptr<RoadGraph> world_graph() const;
    SpawnPose spawn_pose() const;
    void place_car_at_spawn();
    // The lowest ground the car can stand on: the ground, or a road lying below it.
    double lowest_ground_y() const;
    // Installs a preset (null: normal). A district world passes it on to the camera's far
    // distance, the builder, the day cycle, the traffic and the frame-rate cap.
    void apply_quality(const QualitySettings* preset);
    // Starts the one automatic step-down watch of this world (not at a lowest level).
    void start_auto_quality();
    void feed_frame_time(double frame_ms);
    bool auto_quality_wanted() const { return auto_wanted_; }
    bool auto_quality_running() const { return watch_ != nullptr; }
    // The bundle folder of this run: "--district-path=", else the districts folder and id.
    static std::string district_dir();
    // The headlights by the evening curve's street light at curve time t.
    static bool headlights_wanted(double curve_time_s);

    // WorldScene
    bool is_built() const override { return built; }
    std::string build_failure() const override { return build_failure_; }
    kv::Node3D* player_car() const override;
    bool is_showcase() const override { return showcase_; }
    void enter_showcase() override;
    void leave_showcase() override;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _exit_tree() override;

private:
    // The scene both worlds share, a district's builder or the grid town's in it.
    static std::unique_ptr<WorldRoot> make_scene_(bool district);
    void find_children_();
    void attach_hud_();
    void attach_minimap_();
    // The city map goes in just before the HUD; it is linked to the HUD once that exists.
    void attach_city_map_();
    void link_city_map_();
    CityMapSceneLink* city_map_link_() const;
    void connect_session_();
    HudLink* hud_link_() const;
    kv::Connection speed_feed_;
    WorldSoundLink* sound_link_() const;
    void set_headlights_(bool on);
    // District assembly steps; false when the bundle could not be loaded.
    void setup_district_quality_();
    bool build_district_();
    void setup_district_around_car_();
    // The district traffic around the car, with the session's congestion (the bundle's without one).
    void setup_district_traffic_();
    void apply_quality_parts_();
    // The grid world's preset from the command line's word alone (it never watches).
    void apply_grid_quality_();
    SpawnPose district_spawn_pose_() const;
    double traffic_scale_() const;
    QualityHubLink* quality_hub_() const;

    std::unique_ptr<kv::PhysicsWorld> physics_;
    bool assembled_ = false;
    bool showcase_ = false;
    CarInputSource saved_source_;
    int saved_fps_cap_ = 0;
    bool saved_pause_enabled_ = true;
    // District quality: the camera's far distance and frame-rate cap found at assembly, the
    // profile, the wish for a watch and the running watch with its last frame stamp.
    std::string build_failure_;
    double base_camera_far_ = 0.0;
    int assembly_fps_cap_ = 0;
    QualitySettings::Profile profile_ = QualitySettings::Profile::PC;
    bool auto_wanted_ = false;
    std::unique_ptr<QualitySettings::AutoWatch> watch_;
    int64_t last_frame_usec_ = -1;
};

} // namespace korvane
