// CaptureDirector: the places scenario. One timed shift of an hour runs for the whole scenario;
// at each place the car stands idle, the district around it is streamed in, the clock is held
// at the place's moment, and the image is taken from the chase camera, an orbit camera around
// the place or straight above it, with the look, traffic and demand lines of that moment.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "src/core/game_state.h"
#include "src/core/tunables.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/harness/capture_director.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/district_traffic.h"
#include "src/world/traffic_agent.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_links.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// Each known place goes through the same sequence within one shared shift: car and clock are set,
// a camera is chosen, the world settles, the state is printed and the image saved. run_places_
// filters the ids and awaits shoot_place_ for one after another, so what a shot changes, such as
// the current camera or a hidden car, is put back at its end. Physics ticks move the shift clock
// on, so settle_ and pinned_wait_ keep setting it back to the same time left. The functions that
// build the report lines leave the scene as it is and run just before the save, so they describe
// the moment of the picture.
constexpr double PI = 3.14159265358979323846;
// The sight rays of the orbit camera are cast against this layer alone, so bodies on other layers
// do not count as blocking the view.
constexpr uint32_t STATIC_WORLD_LAYER = 1;

// The position is set before look_at, because the direction depends on it. The up vector comes
// with the look, since a view straight down cannot use the vertical as its up.
void place_camera(kv::Camera3D* camera, const CaptureDirector::Look& look) {
    camera->set_global_position(look.eye);
    camera->look_at(look.target, look.up);
}

} // namespace

// An id can be the spawn point, a place or landmark with an access node, or a road node. A node
// number must lie from 0 to node_count() - 1. shoot_place_ resolves ids in the same order and
// relies on this check having passed.
bool CaptureDirector::place_known_(const std::string& id) const {
    const WorldRoot* world = world_();
    const DistrictBuilder* b = world ? world->district_builder : nullptr;
    if (!b || !b->data) return false;
    if (id == SPAWN_ID || b->place_access_node(id) >= 0) return true;
    const int64_t node = node_id_of(id);
    return node >= 0 && node < b->data->node_count();
}

kv::Task CaptureDirector::run_places_() {
    WorldRoot* world = world_();
    if (!world) {
        fail_("boot has no world");
        co_return;
    }
    if (!world->district_builder || !world->district_builder->data) {
        fail_("SCREENSHOT_DISTRICT needs the district world (the grid world has no places)");
        co_return;
    }
    const std::string raw = env_("SCREENSHOT_PLACES");
    // Unknown ids are reported and skipped. The run fails only when no known id is left.
    const Split ids = split_known(parse_places(raw), [this](const std::string& id) { return place_known_(id); });
    for (const std::string& id : ids.unknown)
        kv::print_line("CAPTURE_SKIP " + id);
    kv::print_line(kv::str_format("CAPTURE_PLACES requested=%zu known=%zu skipped=%zu",
                                  ids.known.size() + ids.unknown.size(), ids.known.size(), ids.unknown.size()));
    if (ids.known.empty()) {
        fail_(kv::str_format("no known place or landmark id in SCREENSHOT_PLACES ('%s')", raw.c_str()));
        co_return;
    }
    make_idle_car_();
    // Anything but exactly "1" hides the HUD. The minimap's control is switched off in a separate
    // step.
    if (env_("SCREENSHOT_HUD") != "1") {
        show_hud_(world, false);
        if (world->minimap && world->minimap->control()) world->minimap->control()->set_visible(false);
    }
    co_await frames_(8);
    GameState* game = GameState::instance();
    if (game) {
        // The length has to be set before start_shift, so that the shift begins with it.
        game->shift_duration_s = DISTRICT_SHIFT_S;
        game->start_shift(entry_->effective_seed());
    }
    if (!game || !game->shift()) {
        fail_("the shift did not start");
        co_return;
    }
    peak_tracking_ = true;
    for (const std::string& id : ids.known) {
        co_await shoot_place_(id);
        if (failed_) co_return;
    }
    // No file names are required here, as they depend on the ids and the view. Only the number of
    // places is passed on.
    finish_({}, ids.known.size());
}

// Runs the numbered steps below for one id. Failures are reported through failed_, which the
// caller tests before it goes on to the next place.
kv::Task CaptureDirector::shoot_place_(std::string id) {
    WorldRoot* world = world_();
    DistrictBuilder* b = world ? world->district_builder : nullptr;
    GameState* game = GameState::instance();
    if (!b || !game || !world->car) {
        fail_("boot has no world");
        co_return;
    }
    const std::string view = parse_view(env_("SCREENSHOT_VIEW"));
    const double fraction = parse_fraction(env_("SCREENSHOT_SHIFT_FRACTION"));
    const bool face_place = kv::ascii_lower(kv::trim(env_("SCREENSHOT_FACE"))) == "place";
    const CameraSpec spec = parse_camera_spec(env_("SCREENSHOT_CAMERA"));

    // 1. The pose, and the heading.
    DistrictBuilder::Pose pose;
    // Stays at -1 for the spawn point and is also negative for a plain road node, so the printed
    // node number is valid only for places and landmarks.
    int64_t access = -1;
    if (id == SPAWN_ID) {
        pose = b->spawn_pose();
    } else if ((access = b->place_access_node(id)) >= 0) {
        pose = b->place_pose(id);
    } else {
        // Reached only by ids that are neither the spawn point nor a place. place_known_ has
        // already checked the range of the node number.
        pose = b->node_pose(node_id_of(id));
    }
    double yaw = pose.yaw;
    const glm::vec2 ground(pose.position.x, pose.position.z);
    if (face_place)
        for (const PlaceRecord& p : b->data->places)
            if (p.id == id || (!p.landmark.empty() && p.landmark == id)) {
                // The first record that matches by id or landmark decides. For an id with no
                // record, such as a road node, the yaw of the pose stays.
                yaw = yaw_towards(ground, {float(p.x), float(p.z)}, yaw);
                break;
            }

    // 2. Solid ground under the pose, the car on it, the camera behind it.
    b->force_solid_at(pose.position);
    // The ground has to be solid before the car is put on it, because the chunks around it may
    // still be streaming in until settle_ has finished.
    put_car_(pose.position, yaw);

    // 3. The clock at the place's moment.
    const double time_left = game->shift_duration_s * (1.0 - fraction);
    // With a shift of 3600 s and a fraction of 0.25 this leaves 2700 s. The waits below are given
    // the same value to hold the clock there.
    game->debug_force_time_left(time_left);

    // 4.-6. The camera.
    const std::optional<CameraOptions> opt = camera_options(spec, id);
    const glm::vec2 target = target_point(*b->data, id, ground);
    kv::Camera3D* chase = world->camera_rig ? world->camera_rig->camera() : nullptr;
    kv::Camera3D* free_cam = nullptr;
    std::string kind = "chase";
    double az = 0.0, dist = 0.0;
    if (view == VIEW_AERIAL) {
        auto cam = std::make_unique<kv::Camera3D>("AerialCamera");
        cam->far_m = float(AERIAL_FAR_M);
        // The world owns the camera from here on. The plain pointer is used until queue_free at
        // the end of the shot.
        free_cam = static_cast<kv::Camera3D*>(world->add_child(std::move(cam)));
        // With camera options the view is centred on the target at the chosen altitude, otherwise
        // on the car's pose at the default height. The ground height is that of the pose in both
        // cases.
        const glm::vec3 over = opt ? glm::vec3(target.x, pose.position.y, target.y) : pose.position;
        place_camera(free_cam, aerial_transform(over, opt ? opt->alt : AERIAL_HEIGHT_M));
        kind = "aerial";
    } else if (opt) {
        auto cam = std::make_unique<kv::Camera3D>("OrbitCamera");
        cam->near_m = float(ORBIT_NEAR_M);
        cam->far_m = float(ORBIT_FAR_M);
        cam->fov_deg = float(opt->fov);
        free_cam = static_cast<kv::Camera3D*>(world->add_child(std::move(cam)));
        // An angle that was asked for wins. Otherwise the bearing from the target to the car is
        // used, unless the two are closer than FACE_MIN_M: a bearing between almost equal points
        // says nothing, so a fixed angle is used.
        if (opt->az)
            az = *opt->az;
        else if (glm::length(ground - target) < FACE_MIN_M)
            az = ORBIT_FALLBACK_AZ_DEG;
        else
            az = bearing_deg(target, ground);
        dist = opt->dist;
        place_camera(free_cam, orbit_transform(target, pose.position.y, dist, az, opt->h, opt->look));
    }
    if (free_cam) {
        // The switch comes before the settling, so those frames already run with the camera that
        // takes the picture.
        if (chase) chase->current = false;
        free_cam->current = true;
    }
    // The option is a number used as a switch: below 0.5 the car is hidden.
    const bool hide_car = opt && opt->car < 0.5;
    if (hide_car) world->car->set_visible(false);

    // 7. Settle.
    co_await settle_(id, pose.position, time_left);
    if (failed_) co_return;

    // 8. The free-view search of the orbit camera.
    if (free_cam && view != VIEW_AERIAL && opt) {
        // Stays true when the angle was asked for. That angle is used as it is, without a search,
        // and is not reported as blocked.
        bool clear = true;
        if (!opt->az) {
            // The search has to follow settle_, since its rays can only hit chunks that have
            // arrived. It may change the angle as well as the distance, so the camera is placed a
            // second time below.
            const Orbit o = pick_orbit(az, dist, [&](double a, double d) {
                return orbit_free_m_(target, pose.position.y, d, a, opt->h, opt->look);
            });
            az = o.az_deg;
            dist = o.dist_m;
            clear = o.clear;
        }
        place_camera(free_cam, orbit_transform(target, pose.position.y, dist, az, opt->h, opt->look));
        const glm::vec3 at = free_cam->global_position();
        kind = kv::str_format("orbit az=%.0f dist=%.0f h=%.0f at=(%.0f, %.0f, %.0f)%s", az, dist, opt->h, at.x, at.y,
                              at.z, clear ? "" : " (blocked: moved in)");
        // Lets a frame pass with the camera in its final place.
        co_await frames_(1);
    }

    // 9. Traffic wait, the clock pinned.
    const double traffic_wait = parse_traffic_wait(env_("SCREENSHOT_TRAFFIC_WAIT_S"));
    // No end condition is given, so the whole time passes while traffic builds up.
    if (traffic_wait > 0.0) co_await pinned_wait_(ticks_for(traffic_wait), time_left, nullptr);
    if (failed_) co_return;

    // 10. Offer wait.
    if (env_("SCREENSHOT_OFFER") == "1" && game->state_name() != "OFFERED") {
        co_await pinned_wait_(ticks_for(OFFER_WAIT_S), time_left, [game] { return game->state_name() == "OFFERED"; });
        if (failed_) co_return;
        // A missing offer is only a warning and the image is still taken. The state is read again
        // because the wait does not tell why it ended.
        if (game->state_name() != "OFFERED")
            kv::print_line(kv::str_format("CAPTURE_WARN %s: no offer was made within %.0f s of game time", id.c_str(),
                                          OFFER_WAIT_S));
        co_await frames_(2);
    }

    // 11. Chunks that arrived meanwhile take the current light and wetness.
    if (world->day_cycle) world->day_cycle->refresh_groups();

    // 12. The lines of the place.
    kv::print_line(kv::str_format("CAPTURE_PLACE id=%s node=%lld view=%s at=(%.1f, %.1f, %.1f) yaw_deg=%.1f "
                                  "chunks=%lld camera=%s",
                                  id.c_str(), (long long)access, view.c_str(), pose.position.x, pose.position.y,
                                  pose.position.z, yaw * 180.0 / PI, (long long)b->active_chunk_count(), kind.c_str()));
    kv::print_line(look_line_());
    // Measured from the camera that takes the picture, so the in-view counts match the image.
    kv::print_line(traffic_line_(free_cam ? free_cam : chase));
    kv::print_line(demand_line_());

    // 13. The image.
    co_await save_(png_name(id, view));
    if (failed_) co_return;

    // 14. Back to the chase camera and the car.
    if (free_cam) {
        // The chase camera takes over before the free one is released, so the next place starts
        // from the usual view.
        if (chase) chase->current = true;
        free_cam->queue_free();
    }
    if (hide_car) world->car->set_visible(true);
}

// Waits until a minimum of game time has passed and the streaming around pos is done. A timeout
// ends the wait with a warning, not a failure.
kv::Task CaptureDirector::settle_(std::string id, glm::vec3 pos, double time_left) {
    const WorldRoot* world = world_();
    const DistrictBuilder* b = world ? world->district_builder : nullptr;
    GameState* game = GameState::instance();
    const int64_t needed = ticks_for(PLACE_SETTLE_S);
    // The minimum is counted in physics ticks but the timeout in real time, so a slow machine
    // cannot stretch the wait without end.
    const int64_t began = kv::ticks_usec();
    for (int64_t tick = 1;; ++tick) {
        co_await tree()->physics_frames(1);
        if (failed_) co_return;
        // Between two corrections the shift clock can run on for at most 30 ticks.
        if (tick % 30 == 0 && game) game->debug_force_time_left(time_left);
        // Idle means no job is pending and the streamer wants nothing more around pos. Either test
        // alone could pass between two batches of chunks. A missing builder or streamer counts as
        // idle.
        const bool idle = !b || (b->pending_job_count() == 0 && (!b->streamer || b->streamer->update(pos).empty()));
        if (tick >= needed && idle) co_return;
        if (double(kv::ticks_usec() - began) * 1e-6 > PLACE_STREAM_TIMEOUT_S) {
            kv::print_line(kv::str_format("CAPTURE_WARN %s: the chunks were still streaming after %.0f s (%d jobs "
                                          "pending), shooting anyway",
                                          id.c_str(), PLACE_STREAM_TIMEOUT_S, b ? b->pending_job_count() : 0));
            co_return;
        }
    }
}

// The condition is tested before each tick, so one that already holds costs no time, and a null
// function waits for all the ticks. It is not tested after the last tick, which is why the caller
// looks at the state itself. With zero ticks it returns at once.
kv::Task CaptureDirector::pinned_wait_(int64_t ticks, double time_left, std::function<bool()> done) {
    GameState* game = GameState::instance();
    for (int64_t tick = 1; tick <= ticks; ++tick) {
        if (done && done()) co_return;
        co_await tree()->physics_frames(1);
        if (failed_) co_return;
        if (tick % 30 == 0 && game) game->debug_force_time_left(time_left);
    }
}

// Tells how many metres from the target towards the eye are free, for an orbit at this distance
// and angle. pick_orbit calls it for the orbits it tries.
double CaptureDirector::orbit_free_m_(glm::vec2 target, double ground_y, double dist, double az, double height,
                                      double look) const {
    WorldRoot* world = world_();
    const Look l = orbit_transform(target, ground_y, dist, az, height, look);
    auto clear = [world](const glm::vec3& from, const glm::vec3& to) {
        // Gives the free metres along the ray: a hit at fraction 0.5 of 40 m leaves 20 m. With no
        // hit, or no world, the full length counts as free.
        const double length = glm::length(to - from);
        if (!world) return length;
        std::optional<kv::RayHit> hit = world->physics_world().intersect_ray(from, to, STATIC_WORLD_LAYER);
        return hit ? length * double(hit->fraction) : length;
    };
    // Cast outwards from the target, so that the result is a distance at which the camera could
    // stand.
    double room = clear(l.target, l.eye);
    glm::vec3 forward = l.target - l.eye;
    // Since forward runs from the target to the eye, left and right are swapped here, which does
    // not matter as both sides are tested. When the eye is straight above the target the product
    // is close to zero; it is then left as it is, because normalising it would divide by zero.
    glm::vec3 right = glm::cross(forward, l.up);
    if (glm::dot(right, right) > 1e-8f) right = glm::normalize(right);
    for (float side : {-1.f, 1.f}) {
        const glm::vec3 point = l.target + right * float(side * ORBIT_SIDE_SPREAD * dist);
        // These rays start at the eye and look past the target on both sides. The division weakens
        // their effect: an obstacle L metres from the eye brings the room below a distance d only
        // when L is less than ORBIT_NEAR_SHARE times d.
        room = std::min(room, clear(l.eye, point) / ORBIT_NEAR_SHARE);
    }
    return room;
}

std::string CaptureDirector::look_line_() const {
    const WorldRoot* world = world_();
    const DayCycle* day = world ? world->day_cycle : nullptr;
    if (!day) return "CAPTURE_LOOK day_cycle=none";
    const DayLook look = DayCycle::look(day->elapsed_s);
    // Both stay at -1 when no road has a standard material, so the printed line tells that case
    // apart from a real roughness.
    double lo = -1.0, hi = -1.0;
    bool any = false;
    for (kv::Node* node : tree()->nodes_in_group(DayCycle::GROUP_ROADS)) {
        auto* mi = dynamic_cast<kv::MeshInstance3D*>(node);
        if (!mi || !mi->mesh()) continue;
        // The material is looked for in three places: the override of the whole instance, the
        // override of surface 0, then the mesh's own surface 0. Further surfaces are not read.
        std::shared_ptr<kv::Material> m = mi->material_override;
        if (!m) m = mi->surface_override_material(0);
        if (!m && mi->mesh()->surface_count() > 0) m = mi->mesh()->surface_material(0);
        auto* standard = dynamic_cast<kv::StandardMaterial*>(m.get());
        if (!standard) continue;
        const double r = standard->roughness;
        // The first road sets both ends, so the -1 never enters the range: 0.9 followed by 0.4
        // gives 0.4 to 0.9.
        lo = any ? std::min(lo, r) : r;
        hi = any ? std::max(hi, r) : r;
        any = true;
    }
    const bool emitting = day->rain_emitter && day->rain_emitter->emitting;
    // Street light is printed as a share of the highest lamp energy, so lamps at half of it show
    // 0.50.
    return kv::str_format("CAPTURE_LOOK elapsed_s=%.1f street_light=%.2f wetness=%.2f rain=%.2f rain_emitting=%s "
                          "lamps=%d roads=%d road_roughness_min=%.2f road_roughness_max=%.2f",
                          day->elapsed_s, look.lamp_energy / DayCycle::LAMP_ENERGY_MAX, look.wetness, look.rain,
                          emitting ? "true" : "false", day->lamp_count(), day->road_count(), lo, hi);
}

// Counts the agents around the car and in the camera's view. With no car, distances are taken from
// the world origin; with no camera, both view counts stay at 0.
std::string CaptureDirector::traffic_line_(const kv::Camera3D* camera) const {
    const WorldRoot* world = world_();
    const GameState* game = GameState::instance();
    int active = 0, near = 0, far = 0, wide = 0, in_view = 0, moving = 0;
    double speed_sum = 0.0;
    const glm::vec3 car = world && world->car ? world->car->global_position() : glm::vec3(0.f);
    if (world && world->traffic && world->traffic->agents)
        for (const AgentHandle& h : *world->traffic->agents) {
            const TrafficAgent* a = h.get();
            if (!a) continue;
            ++active;
            const glm::vec3 p = a->global_position();
            // Distance to the car ignores height, while the view test below uses the full distance
            // to the camera.
            const double d = std::hypot(double(p.x - car.x), double(p.z - car.z));
            // The three radii are tested independently, so one agent can count in several of them.
            if (d <= TRAFFIC_NEAR_M) ++near;
            if (d <= TRAFFIC_FAR_M) ++far;
            if (d <= TRAFFIC_WIDE_M) {
                ++wide;
                speed_sum += a->real_speed;
            }
            // The view test aims one metre above the agent's position and not at the position
            // itself.
            if (camera && glm::length(p - camera->global_position()) < TRAFFIC_VIEW_M &&
                in_view_(camera, p + glm::vec3(0.f, 1.f, 0.f))) {
                ++in_view;
                if (a->real_speed > 1.0) ++moving;
            }
        }
    // The lower bound of 1.0 prevents a division by zero. After 900 s of a 3600 s shift the
    // fraction is 0.25.
    const double fraction = game ? game->shift_elapsed_s() / std::max(game->shift_duration_s, 1.0) : 0.0;
    const DistrictTraffic* dt = world && world->traffic ? world->traffic->district_traffic() : nullptr;
    // A target of -1 means that there is no district traffic to ask, which keeps it apart from a
    // real target of 0.
    const int target = dt ? dt->target_count(fraction) : -1;
    std::shared_ptr<const CongestionModel> congestion = game ? game->congestion() : nullptr;
    const double factor = congestion ? congestion->speed_factor(car, fraction) : 1.0;
    // The mean covers the agents inside the wide radius, standing ones included: speeds of 10, 0
    // and 5 give 5.0. With nobody there the divisor becomes 1 and the mean 0.0.
    return kv::str_format("CAPTURE_TRAFFIC active=%d target=%d within_%dm=%d within_%dm=%d within_%dm=%d "
                          "mean_speed_%dm=%.1f in_view=%d moving_in_view=%d factor_at_car=%.2f",
                          active, target, int(TRAFFIC_NEAR_M), near, int(TRAFFIC_FAR_M), far, int(TRAFFIC_WIDE_M), wide,
                          int(TRAFFIC_WIDE_M), speed_sum / double(std::max(wide, 1)), in_view, moving, factor);
}

// Prints the shift time, the number of the demand period and the active zones. The game is not
// tested again further down, because zones can only be set when it exists.
std::string CaptureDirector::demand_line_() const {
    const GameState* game = GameState::instance();
    std::shared_ptr<const DemandZones> zones = game ? game->demand_zones() : nullptr;
    if (!zones) return "CAPTURE_DEMAND none";
    const double t = game->shift_elapsed_s();
    DemandZones copy = *zones; // asking which zones are active draws from the schedule
    std::string ids;
    for (const DemandZoneRecord& z : copy.active(t))
        ids += (ids.empty() ? "" : ",") + z.id;
    // Periods count from 0: a time of two and a half periods prints 2.
    return kv::str_format("CAPTURE_DEMAND shift_s=%.2f period=%lld active=%s", t,
                          (long long)std::floor(t / Tunables::D_DEMAND_PERIOD_S), ids.c_str());
}

} // namespace korvane
