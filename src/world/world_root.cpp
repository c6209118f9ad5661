// WorldRoot: the grid and district scenes, assembly, the spawn, the session links and the menu
// showcase.

#include "src/world/world_root.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "src/core/day_curve.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/core/road_graph.h"
#include "src/core/tunables.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/beacon.h"
#include "src/world/beacon_holder.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/library_car_models.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_builder.h"
#include "src/world/world_links.h"

namespace korvane {

// Builds a playable world as one node tree and runs it behind the menu and through sessions. The
// scene makers add the parts under fixed names, and once the root is in the tree _ready finds them
// by those names and assembles them in dependency order: quality and town, car, what depends on
// the car, then the maps and the HUD. All parts share the collision world created here and the one
// car pointer. After assembly, session signals put the car back at the spawn and switch the
// headlights, while enter_showcase and leave_showcase save and restore what the menu view changes.
WorldRoot::WorldRoot()
    : kv::Node3D(NODE_NAME), world_seed(Tunables::DEFAULT_SEED), physics_(std::make_unique<kv::PhysicsWorld>()) {}

// C++ destroys the members of this class, physics_ among them, before the base class that holds
// the child list. Leaving the children to the base would let them outlive the collision world
// their bodies are in. The newest child goes first.
WorldRoot::~WorldRoot() {
    // Every collider of the children lives in the root's collision world: free them first.
    while (child_count() > 0)
        remove_child(child(child_count() - 1)).reset();
}

namespace {
// The local static is created on first use, so installing the hook doesn't depend on the order in
// which globals are initialised.
WorldRoot::SceneParts& scene_parts_store() {
    static WorldRoot::SceneParts parts;
    return parts;
}
} // namespace

void WorldRoot::set_scene_parts(SceneParts parts) { scene_parts_store() = std::move(parts); }

std::unique_ptr<WorldRoot> WorldRoot::make_grid_scene() { return make_scene_(false); }

std::unique_ptr<WorldRoot> WorldRoot::make_district_scene() { return make_scene_(true); }

// The root is still outside any tree here, so nothing is assembled yet. The child names must match
// the strings in find_children_, or the part is treated as absent.
std::unique_ptr<WorldRoot> WorldRoot::make_scene_(bool district) {
    auto root = std::make_unique<WorldRoot>();
    auto* env = root->add_new_child<kv::WorldEnvironment>("WorldEnv");
    env->environment = std::make_shared<kv::Environment>();
    env->environment->tonemap = kv::ToneMapper::FILMIC;
    env->environment->fog_enabled = true;
    env->environment->glow_enabled = true;
    auto* light = root->add_new_child<kv::DirectionalLight3D>("Sun");
    light->shadows = true;
    light->aim(12.f, 258.f);
    if (district)
        root->add_new_child<DistrictBuilder>(root->physics_.get());
    else
        root->add_new_child<WorldBuilder>(root->physics_.get())->set_name("WorldBuilder");
    root->add_new_child<TrafficManager>()->set_name("TrafficManager");
    root->add_new_child<CarController>("PlayerCar")->model_source = &LibraryCarModels::shared();
    root->add_new_child<CameraRig>("CameraRig");
    root->add_new_child<BeaconHolder>("BeaconHolder");
    root->add_new_child<DayCycle>("DayCycle");
    // Runs after the shared parts exist, so the hook can look them up. Nodes it adds under a name
    // find_children_ knows, such as "AudioManager", are picked up at assembly.
    if (const SceneParts& parts = scene_parts_store()) parts(*root);
    return root;
}

void WorldRoot::register_scenes(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(make_grid_scene().release()); });
    registry.register_scene(DISTRICT_SCENE_PATH,
                            [] { return std::unique_ptr<kv::Node>(make_district_scene().release()); });
    registry.register_scene(Beacon::SCENE_PATH, [] { return std::unique_ptr<kv::Node>(new Beacon()); });
}

kv::Node3D* WorldRoot::player_car() const { return car; }

// These pointers don't own anything, the tree does. Only one builder is made per scene, and the
// one found here decides whether _ready takes the district or the grid path.
void WorldRoot::find_children_() {
    car = find_child_as<CarController>("PlayerCar");
    camera_rig = find_child_as<CameraRig>("CameraRig");
    traffic = find_child_as<TrafficManager>("TrafficManager");
    beacons = find_child_as<BeaconHolder>("BeaconHolder");
    builder = find_child_as<WorldBuilder>("WorldBuilder");
    district_builder = find_child_as<DistrictBuilder>("DistrictBuilder");
    day_cycle = find_child_as<DayCycle>("DayCycle");
    sun = find_child_as<kv::DirectionalLight3D>("Sun");
    world_env = find_child_as<kv::WorldEnvironment>("WorldEnv");
    audio = find_child("AudioManager");
}

// --- assembly ---

void WorldRoot::_ready() {
    if (assembled_) return;
    // Set before the work starts, so entering the tree again neither rebuilds the town nor retries
    // a district that failed to load.
    assembled_ = true;
    add_to_group(GROUP);
    world_seed = LaunchOptions::current().seed;
    find_children_();
    set_process(false); // runs only while a frame-time watch runs

    if (district_builder) {
        // The preset has to reach the builder before it builds, and the camera must already be
        // found because its far distance is read here.
        setup_district_quality_();
        // On failure built stays false and world_ready is not emitted. build_failure_ carries the
        // reason, and the car is neither attached nor placed.
        if (!build_district_()) return; // the world stays empty and unbuilt
    } else if (builder) {
        builder->set_physics_world(physics_.get());
        builder->build(world_seed); // hands its graph to the session itself
    } else {
        kv::log_error("WorldRoot: the grid world has no WorldBuilder, the town stays empty");
    }

    if (car) {
        // Physics comes before the pose, and both come after the build: the lowest ground is read
        // from the loaded district data and the spawn from the road graph.
        car->attach_physics(*physics_);
        car->lowest_ground_y = lowest_ground_y();
        place_car_at_spawn();
        set_headlights_(false);
    }
    // Needs the car at its spawn, because streaming starts from the car's position. It also
    // creates route_guide, which the city map, HUD and minimap below take.
    if (district_builder) setup_district_around_car_();
    if (traffic) {
        traffic->set_physics_world(physics_.get());
        if (district_builder) {
            traffic->set_density_scale(traffic_scale_());
            setup_district_traffic_();
        } else if (std::shared_ptr<RoadGraph> graph = world_graph()) {
            // The grid traffic gets the car's position when there is a car, and an empty optional
            // otherwise. Without a road graph the setup is skipped.
            traffic->setup(graph, uint64_t(world_seed),
                           car ? std::optional<glm::vec3>(car->global_position()) : std::nullopt);
        }
        if (car) traffic->connect_horn(*car);
        traffic->set_density_scale(traffic_scale_());
    }
    if (camera_rig) {
        camera_rig->set_physics_world(physics_.get());
        camera_rig->set_view_size(kv::Platform::current().window_size());
        if (car) camera_rig->set_target(car);
    }
    // The order of these three calls matters: the city map is added ahead of the HUD, and linking
    // the two needs both to exist.
    attach_city_map_();
    attach_hud_();
    link_city_map_();
    // Every static collider is in: rebalance the collision tree the builds grew one by one.
    physics_->optimize();
    if (day_cycle) day_cycle->bind(sun, world_env, car);
    if (WorldSoundLink* s = sound_link_(); s && car) s->bind_car(car);
    // The preset was first applied before the traffic was set up and the day cycle was bound, so
    // the parts are given it again now that they are ready.
    if (district_builder)
        apply_quality_parts_();
    else
        apply_grid_quality_();
    // Comes after attach_hud_, since the minimap prefers the HUD's slot and makes its own layer
    // only when there is none.
    attach_minimap_();
    connect_session_();

    // Set before the signal, so a listener that asks is_built() or calls enter_showcase() finds
    // the world ready.
    built = true;
    world_ready.emit();
}

// The HUD is optional: without a tree, a registered scene or an instance, hud stays null and the
// rest of the assembly copes with that.
void WorldRoot::attach_hud_() {
    if (!tree() || !tree()->registry().has(HUD_PATH)) return;
    std::unique_ptr<kv::Node> scene = tree()->registry().instantiate(HUD_PATH);
    if (!scene) return;
    hud = add_child(std::move(scene));
    if (HudLink* link = hud_link_(); link && car) {
        link->set_player(car);
        connect_hud_speed_feed();
    }
    if (HudLink* link = hud_link_(); link && route_guide) link->set_route_guide(route_guide);
}

void WorldRoot::connect_hud_speed_feed() {
    // The connected() test keeps a second call from feeding the HUD twice. After
    // cut_hud_speed_feed the same call connects it again.
    if (!hud || !car || speed_feed_.connected()) return;
    // hud is a raw pointer and is not cleared when the node dies. The weak token is tested before
    // hud_link_(), because a dynamic_cast on a destroyed node would read freed memory.
    std::weak_ptr<void> life = hud->lifetime().token();
    speed_feed_ = car->speed_changed.connect(hud->lifetime(), [this, life](double kmh) {
        if (HudLink* l = life.expired() ? nullptr : hud_link_()) l->set_speed_kmh(kmh);
    });
}

void WorldRoot::attach_minimap_() {
    if (minimap || !tree() || !tree()->registry().has(MINIMAP_PATH)) return;
    std::unique_ptr<kv::Node> scene = tree()->registry().instantiate(MINIMAP_PATH);
    // The link and the control are two views of the same object. If either is missing the function
    // returns while scene still owns the instance, which then frees it.
    auto* link = dynamic_cast<MinimapLink*>(scene.get());
    kv::Control* map = link ? link->control() : nullptr;
    if (!map) return;
    link->setup(car, world_graph());
    if (district_builder && district_builder->data) link->set_district_data(district_builder->data);
    if (route_guide) link->set_route_guide(route_guide);
    link->set_redraw_hz(district_builder ? quality.minimap_hz : 0);
    // Ownership moves from the Node pointer to a Control pointer to the same object, as the calls
    // below need a Control. The two lines belong together: in between nobody owns it.
    scene.release();
    std::unique_ptr<kv::Control> owned(map);
    HudLink* h = hud_link_();
    if (kv::Control* slot = h ? h->get_minimap_slot() : nullptr) {
        link->set_round_view(h->minimap_is_round());
        owned->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
        slot->add_child(std::move(owned));
    } else {
        // No HUD: a layer of its own, at the window's top right whatever its width.
        auto* layer = add_new_child<kv::CanvasLayer>(MINIMAP_LAYER);
        // Both side anchors sit on the right edge, so the offsets count back from it. In a window
        // 1280 wide the map runs from 1280 - 216 = 1064 to 1280 - 16 = 1264, which is 200 across,
        // and from 16 to 216 down.
        owned->set_anchor(kv::Side::LEFT, 1.f);
        owned->set_anchor(kv::Side::RIGHT, 1.f);
        owned->set_offset(kv::Side::LEFT, -(MINIMAP_SIZE_PX + MINIMAP_MARGIN_PX));
        owned->set_offset(kv::Side::RIGHT, -MINIMAP_MARGIN_PX);
        owned->set_offset(kv::Side::TOP, MINIMAP_MARGIN_PX);
        owned->set_offset(kv::Side::BOTTOM, MINIMAP_MARGIN_PX + MINIMAP_SIZE_PX);
        layer->add_child(std::move(owned));
    }
    minimap = link;
}

void WorldRoot::attach_city_map_() {
    // The route guide exists only in a district that has a car and a graph, so this has to run
    // after setup_district_around_car_.
    if (city_map || !district_builder || !route_guide || !tree() || !tree()->registry().has(CITY_MAP_PATH)) return;
    std::unique_ptr<kv::Node> scene = tree()->registry().instantiate(CITY_MAP_PATH);
    if (!dynamic_cast<CityMapSceneLink*>(scene.get())) return;
    scene->set_name(CITY_MAP_NAME);
    city_map = add_child(std::move(scene));
    city_map_link_()->setup(car, route_guide);
}

void WorldRoot::link_city_map_() {
    CityMapSceneLink* map = city_map_link_();
    if (!map || !hud_link_()) return;
    // Tied to the HUD's lifetime, as the handlers work on the HUD. hud_link_() is asked again at
    // each signal instead of keeping the pointer.
    map->opened_signal().connect(hud->lifetime(), [this] {
        if (HudLink* h = hud_link_()) h->set_map_open(true);
    });
    map->closed_signal().connect(hud->lifetime(), [this] {
        if (HudLink* h = hud_link_()) h->set_map_open(false);
    });
}

// A dynamic_cast of a null pointer gives null, so an absent node and one without the interface
// look the same to callers. The next two lookups work alike.
CityMapSceneLink* WorldRoot::city_map_link_() const { return dynamic_cast<CityMapSceneLink*>(city_map); }

HudLink* WorldRoot::hud_link_() const { return dynamic_cast<HudLink*>(hud); }

WorldSoundLink* WorldRoot::sound_link_() const { return dynamic_cast<WorldSoundLink*>(audio); }

void WorldRoot::connect_session_() {
    GameState* game = GameState::instance();
    if (!game) return;
    game->shift_started.connect(lifetime(), [this](int64_t) {
        // The showcase has to end first: it gives the car back its input source and the camera its
        // normal mode before the car is placed for play.
        if (showcase_) leave_showcase();
        place_car_at_spawn();
        set_headlights_(false);
        // start_auto_quality clears auto_wanted_, so only the first session after assembly starts
        // a watch.
        if (auto_wanted_) start_auto_quality();
    });
    game->elapsed_changed.connect(lifetime(), [this](double) {
        if (GameState* g = GameState::instance()) set_headlights_(headlights_wanted(g->evening_curve_time()));
    });
}

// --- quality ---

kv::RenderQuality WorldRoot::render_quality(const QualitySettings& preset) {
    kv::RenderQuality q;
    q.shadows = preset.shadows;
    // The lighter presets that keep shadows draw them from a map of a quarter the texels.
    q.shadow_map_px = preset.level == QualitySettings::NORMAL ? 1024 : 512;
    q.shadow_taps = 1;
    q.glow = true;
    q.glow_divisor = preset.level == QualitySettings::NORMAL ? 4 : 8;
    return q;
}

// Without a quality word on the command line the grid runs at normal. The far distance is worked
// out from the camera's current value and written back, which suits a single call at assembly.
void WorldRoot::apply_grid_quality_() {
    const LaunchOptions& o = LaunchOptions::current();
    const std::string word = o.quality_given ? o.quality : std::string(QualitySettings::NORMAL);
    quality = QualitySettings::for_level(QualitySettings::resolve(word, QualitySettings::Profile::PC));
    // The rows the grid world has readers for: sun shadows, the rain's amount, the camera's
    // far distance and the renderer's knobs.
    if (day_cycle) day_cycle->apply_quality(quality.shadows, quality.rain_scale);
    if (kv::Camera3D* cam = camera_rig ? camera_rig->camera() : nullptr)
        cam->far_m = float(quality.camera_far(cam->far_m));
    kv::RenderQuality::set_current(render_quality(quality));
}

// --- spawn ---

std::shared_ptr<RoadGraph> WorldRoot::world_graph() const {
    if (district_builder) return district_builder->graph;
    return builder ? builder->graph : nullptr;
}

SpawnPose WorldRoot::spawn_pose() const {
    if (district_builder) return district_spawn_pose_();
    glm::vec3 node{-50.f, 0.f, 50.f}; // grid node 48 (i = 3, j = 5)
    // The graph's own position wins. The fixed one serves when there is no graph or it lacks the
    // node.
    if (std::shared_ptr<RoadGraph> g = world_graph(); g && g->has_node(SPAWN_NODE))
        node = g->positions[size_t(SPAWN_NODE)];
    SpawnPose pose;
    // With the fixed node (-50, 0, 50) the car lands at (-50, 0.05, 52.5): just above the ground
    // and 2.5 m to the side of the road's centre line.
    pose.position = {node.x, float(SPAWN_HEIGHT_M), node.z + float(LANE_OFFSET_M)};
    // Forward is (-sin yaw, 0, -cos yaw), so a yaw of minus a quarter turn gives (1, 0, 0).
    pose.yaw = -glm::half_pi<double>(); // facing +x, in the right-hand lane
    return pose;
}

// Starting from 0 means raised roads never lift the result: nodes at 3 and -4 give -4, nodes at 3
// and 5 give 0.
double WorldRoot::lowest_ground_y() const {
    double y = 0.0; // the grid town's ground and the district's
    if (district_builder && district_builder->data)
        for (const glm::vec3& p : district_builder->data->node_positions)
            y = std::min(y, double(p.y));
    return y;
}

void WorldRoot::place_car_at_spawn() {
    if (!car) return;
    const SpawnPose pose = spawn_pose();
    // Never put the car down where the ground or the buildings have no collision yet.
    if (district_builder) district_builder->force_solid_at(pose.position);
    car->reset_to(pose.position, pose.yaw);
    // During assembly the camera has no target yet, so the snap is skipped and set_target follows
    // later in _ready. On later calls the camera moves along with the car.
    if (camera_rig && camera_rig->target()) camera_rig->snap_to_target();
}

bool WorldRoot::headlights_wanted(double curve_time_s) {
    // The threshold is inclusive: a street light level of 0.3 turns the headlights on, 0.29 leaves
    // them off.
    return DayCurve::sample(curve_time_s).street_light >= HEADLIGHTS_ON_LEVEL;
}

void WorldRoot::set_headlights_(bool on) {
    if (car) car->set_headlights(on);
}

// --- showcase ---

void WorldRoot::enter_showcase() {
    if (!built) return;
    kv::Platform& platform = kv::Platform::current();
    HudLink* hud_link = hud_link_();
    PauseOverlayLink* overlay = hud_link ? hud_link->pause_overlay() : nullptr;
    // Values are saved on the first entry only. Saving again while in the showcase would store the
    // frozen input and the menu's frame cap as the ones to restore.
    if (!showcase_) {
        showcase_ = true;
        if (car) saved_source_ = car->get_input_source();
        saved_fps_cap_ = platform.frame_rate_cap();
        saved_pause_enabled_ = overlay ? overlay->is_enabled() : true;
    }
    // A source that returns a default CarInput holds the car still without changing the car
    // itself.
    if (car) car->set_input_source(CarInputSource::callable(lifetime(), [] { return CarInput{}; }));
    place_car_at_spawn();
    if (camera_rig) camera_rig->set_showcase(true);
    if (WorldSoundLink* s = sound_link_()) s->set_rain(0.0);
    if (beacons) beacons->clear();
    if (day_cycle) {
        DayWeather weather;
        weather.rain = 0.0;
        weather.wetness = MENU_WETNESS;
        // The showcase passes its own weather, so the menu has a damp road without rain at a fixed
        // point of the evening curve.
        day_cycle->apply_elapsed(MENU_CURVE_S, weather);
    }
    set_headlights_(headlights_wanted(MENU_CURVE_S));
    if (hud_link) hud_link->set_active(false);
    if (overlay) overlay->set_enabled(false);
    if (CityMapSceneLink* map = city_map_link_()) map->set_input_enabled(false);
    if (traffic) traffic->set_density_scale(quality.menu_traffic_scale);
    if (district_builder) district_builder->set_crowd_shown(false);
    platform.set_frame_rate_cap(MENU_FPS_CAP);
}

void WorldRoot::leave_showcase() {
    if (!showcase_) return;
    showcase_ = false;
    if (camera_rig) camera_rig->set_showcase(false);
    if (car) {
        // The saved source may have become unusable during the showcase, or may never have been
        // set. The car then gets none.
        if (saved_source_.is_usable())
            car->set_input_source(saved_source_);
        else
            car->set_input_source(nullptr);
    }
    // Drops the saved copy, so the root doesn't hold on to the source during play.
    saved_source_ = CarInputSource();
    kv::Platform::current().set_frame_rate_cap(saved_fps_cap_);
    if (day_cycle) day_cycle->apply_elapsed(0.0);
    set_headlights_(false);
    HudLink* hud_link = hud_link_();
    if (hud_link) hud_link->set_active(true);
    if (CityMapSceneLink* map = city_map_link_()) map->set_input_enabled(true);
    if (PauseOverlayLink* overlay = hud_link ? hud_link->pause_overlay() : nullptr)
        overlay->set_enabled(saved_pause_enabled_);
    if (traffic) traffic->set_density_scale(quality.traffic_scale);
    if (district_builder) district_builder->set_crowd_shown(true);
}

} // namespace korvane
