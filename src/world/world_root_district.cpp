// WorldRoot: the district world's quality preset and automatic step-down, the
// district build and the streaming around the car, the spawn pose and the speed limit.

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/district/congestion_model.h"
#include "src/district/district_graph.h"
#include "src/district/jam_drag.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/route_guide.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_links.h"
#include "src/world/world_root.h"

namespace korvane {

// Gives a district world its quality preset, streamed town, traffic and speed limit, and lowers
// the preset once if frames prove slow. During _ready the preset is chosen first, then the bundle
// is built, then streaming, routing and traffic are set up around the placed car. apply_quality is
// the common way in for a preset, and apply_quality_parts_ passes it on to whatever parts exist so
// far. A watch started with the first session gets frame times from _process and may call
// apply_quality again. The camera distance and frame cap found at assembly are kept as the base
// for each change.
std::string WorldRoot::district_dir() {
    const LaunchOptions& o = LaunchOptions::current();
    if (!o.district_path.empty()) return o.district_path;
    return kv::path_join(o.districts_dir, o.district);
}

// --- assembly ---

void WorldRoot::setup_district_quality_() {
    kv::Camera3D* camera = camera_rig ? camera_rig->camera() : nullptr;
    // Both base values must be read before apply_quality below, which overwrites the camera's far
    // distance and may overwrite the frame cap. A base of 0 means there is no camera to adjust.
    base_camera_far_ = camera ? double(camera->far_m) : 0.0;
    kv::Platform& platform = kv::Platform::current();
    assembly_fps_cap_ = platform.frame_rate_cap();
    // Without the interface hub a district starts as a PC with the setting "auto".
    QualityHubLink* hub = quality_hub_();
    profile_ = hub ? hub->quality_profile() : QualitySettings::Profile::PC;
    const std::string setting = hub ? hub->quality_setting() : std::string(QualitySettings::AUTO);
    const LaunchOptions& o = LaunchOptions::current();
    const QualitySettings start =
        QualitySettings::for_level(QualitySettings::start_level(o.quality, o.quality_given, setting, profile_));
    apply_quality(&start);
    // This only records the wish. The watch itself starts with the first session, so loading and
    // menu frames are not measured.
    auto_wanted_ = QualitySettings::start_wants_watch(o.quality, o.quality_given, setting, profile_) &&
                   QualitySettings::auto_allowed(platform.display_name());
}

bool WorldRoot::build_district_() {
    const std::string dir = district_dir();
    // The builder gets the collision world before build, so that the town's bodies have somewhere
    // to go.
    district_builder->set_physics_world(physics_.get());
    if (!district_builder->build(dir, world_seed)) {
        kv::log_error(kv::str_format("WorldRoot: the district bundle '%s' could not be loaded, the world stays empty",
                                     dir.c_str()));
        build_failure_ = kv::str_format("the district bundle '%s' could not be loaded: %s", dir.c_str(),
                                        district_builder->load_error.c_str());
        return false;
    }
    GameState* game = GameState::instance();
    // The graph is handed over only when the session doesn't hold this very one already, so
    // set_world is not called needlessly.
    if (game && district_builder->graph && game->road_graph() != district_builder->graph)
        game->set_world(district_builder->graph);
    // Switched on only after a successful build, because the per-step work is the speed limit from
    // congestion.
    set_physics_process(true);
    return true;
}

void WorldRoot::setup_district_around_car_() {
    if (car) {
        district_builder->track(car);
        // Loads the neighbourhood at once, so the car has its surroundings before the first frame
        // of play.
        district_builder->load_around(car->global_position());
    }
    // Routing needs both a car and a road graph. Without them route_guide stays null, and the maps
    // and HUD do without it.
    if (!car || !district_builder->graph) return;
    auto guide = std::make_unique<RouteGuide>();
    guide->set_name("RouteGuide");
    route_guide = static_cast<RouteGuide*>(add_child(std::move(guide)));
    route_guide->setup(car, district_builder->graph);
}

void WorldRoot::setup_district_traffic_() {
    GameState* game = GameState::instance();
    std::shared_ptr<const CongestionModel> congestion = game ? game->congestion() : nullptr;
    // The session's congestion model comes first, so traffic and session agree. Without a session,
    // or when it has no model, one is made from the bundle's data.
    if (!congestion && district_builder->data) congestion = CongestionModel::from_data(district_builder->data);
    traffic->setup_district(district_builder->graph, std::move(congestion), uint64_t(world_seed), car);
}

SpawnPose WorldRoot::district_spawn_pose_() const {
    const std::string& id = LaunchOptions::current().start_at;
    DistrictBuilder::Pose pose;
    // A negative node means the id is unknown here. It is then logged and the district's own spawn
    // is used, so a mistyped --start-at still gives a playable world.
    if (!id.empty() && district_builder->place_access_node(id) >= 0) {
        pose = district_builder->place_pose(id);
    } else {
        if (!id.empty())
            kv::log_warning(kv::str_format(
                "WorldRoot: --start-at=%s is not a place or landmark of this district, using the spawn", id.c_str()));
        pose = district_builder->spawn_pose();
    }
    return {pose.position, pose.yaw};
}

// --- quality ---

void WorldRoot::apply_quality(const QualitySettings* preset) {
    quality = preset ? *preset : QualitySettings::normal();
    // A grid world stops here: the preset is stored but not passed on.
    if (!district_builder) return;
    // The distance is always worked out from the base found at assembly, not from the current
    // value, so applying a second preset doesn't compound the first.
    if (kv::Camera3D* camera = camera_rig ? camera_rig->camera() : nullptr; camera && base_camera_far_ > 0.0)
        camera->far_m = float(quality.camera_far(base_camera_far_));
    district_builder->apply_quality(&quality);
    apply_quality_parts_();
}

double WorldRoot::traffic_scale_() const { return showcase_ ? quality.menu_traffic_scale : quality.traffic_scale; }

QualityHubLink* WorldRoot::quality_hub_() const {
    kv::Node* top = tree() ? tree()->root() : nullptr;
    return top ? dynamic_cast<QualityHubLink*>(top->find_child(HUB_NODE)) : nullptr;
}

// Runs at different stages of assembly and again on a step-down, so each part is tested for null.
void WorldRoot::apply_quality_parts_() {
    if (!district_builder) return;
    if (QualityHubLink* hub = quality_hub_()) hub->set_quality(quality);
    if (day_cycle) day_cycle->apply_quality(quality.shadows, quality.rain_scale);
    kv::RenderQuality::set_current(render_quality(quality));
    if (traffic) traffic->set_density_scale(traffic_scale_());
    // A preset cap of 0 means no cap of its own: with 60 found at assembly, a preset cap of 30
    // gives 30 and a preset cap of 0 gives 60.
    const int cap = quality.fps_cap > 0 ? quality.fps_cap : assembly_fps_cap_;
    if (showcase_)
        saved_fps_cap_ = cap;
    else
        kv::Platform::current().set_frame_rate_cap(cap);
}

void WorldRoot::start_auto_quality() {
    // Cleared before the level test, so a world already at a lowest level doesn't ask again at the
    // next session.
    auto_wanted_ = false;
    if (QualitySettings::is_lowest(quality.level)) return;
    watch_ = std::make_unique<QualitySettings::AutoWatch>();
    // -1 marks that there is no earlier frame, so the first one after the start only sets the
    // stamp.
    last_frame_usec_ = -1;
    set_process(true);
}

void WorldRoot::feed_frame_time(double frame_ms) {
    if (!watch_) return;
    const QualitySettings::AutoWatch::Verdict v = watch_->feed(frame_ms);
    if (v == QualitySettings::AutoWatch::Verdict::PENDING) return;
    // The average has to be read before the watch is destroyed. Ending the watch before applying
    // the lower preset keeps this to a single step, whatever the verdict.
    const double average = watch_->average_ms();
    watch_.reset();
    set_process(false);
    if (v == QualitySettings::AutoWatch::Verdict::LOW) {
        const std::string level = QualitySettings::step_down(quality.level, profile_);
        kv::print_line(QualitySettings::auto_line(average, level));
        const QualitySettings lower = QualitySettings::for_level(level);
        apply_quality(&lower);
    }
}

void WorldRoot::_process(double /*delta*/) {
    if (!watch_) return;
    const int64_t now = int64_t(kv::ticks_usec());
    const int64_t previous = last_frame_usec_;
    // The stamp moves on even when the gap is then dropped. After a pause of 2500 ms that one gap
    // is skipped, and the next frame is measured from its end.
    last_frame_usec_ = now;
    if (previous < 0) return;
    // Microseconds to milliseconds: a difference of 16667 is fed as 16.667.
    const double ms = double(now - previous) / 1000.0;
    if (ms <= AUTO_GAP_MAX_MS) feed_frame_time(ms);
}

// --- play ---

void WorldRoot::_physics_process(double /*delta*/) {
    if (!district_builder || !car) return;
    GameState* game = GameState::instance();
    // Worked out anew each physics step, as both the car's place and the evening's progress
    // change. Without a session there is no congestion model and the evening fraction is 0.
    car->speed_limit_scale = JamDrag::scale_at(game ? game->congestion().get() : nullptr, car->global_position(),
                                               game ? game->evening_fraction() : 0.0);
}

void WorldRoot::_exit_tree() {
    // The cap belongs to the platform and outlives this world, so a district that runs with its
    // own cap or the menu's puts back the one it found.
    if (district_builder && (quality.fps_cap > 0 || showcase_))
        kv::Platform::current().set_frame_rate_cap(assembly_fps_cap_);
}

} // namespace korvane
