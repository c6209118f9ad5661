/*
 * Turns a moment of the evening and its weather into the light of the scene. The signal handlers
 * and bind lead to apply_elapsed, which takes one DayLook and writes it to the sun, fill light,
 * environment, lamps, roads, facades and rain. Which clock counts depends on whether the game
 * state has a shift: with one, its evening sample is used, otherwise the time left. The handlers
 * skip steps too small to matter. Only the position of the rain is updated each frame, from the
 * player's movement.
 */
#include "src/world/day_cycle.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/world/facade_light_receiver.h"
#include "src/world/lamp_glow.h"

namespace korvane {

namespace {

glm::vec3 linear(const glm::vec3& display) { return kv::StandardMaterial::from_srgb(display); }

// Aims a directional light from (elevation, azimuth) of the sky, in world space once it
// is in the scene, else in its parent's space.
void aim_light(kv::DirectionalLight3D& light, double elevation_deg, double azimuth_deg) {
    light.aim(float(elevation_deg), float(azimuth_deg));
    if (!light.is_inside_tree()) return;
    // The rotation just aimed is reused as a world rotation, so a turned parent does not add its
    // own. Column 3 takes the world position, which keeps the light where it stands.
    glm::mat4 world = light.transform();
    world[3] = glm::vec4(light.global_position(), 1.f);
    light.set_global_transform(world);
}

} // namespace

DayCycle::DayCycle(std::string name) : kv::Node(std::move(name)) {}

DayCycle::~DayCycle() = default;

void DayCycle::_ready() {
    // A state assigned before this point is kept; the shared instance is only the fallback.
    if (!state) state = GameState::instance();
    state_.set(state);
    if (GameState* gs = state_.get()) {
        gs->time_changed.connect(lifetime(), [this](double left) { on_time_changed(left); });
        gs->shift_started.connect(lifetime(), [this](int64_t) { on_shift_started(); });
        gs->elapsed_changed.connect(lifetime(), [this](double) { on_elapsed_changed(); });
    }
    set_process(true);
}

void DayCycle::_process(double delta) { follow_player(delta); }

// Decides between the clocks: on_time_changed gives way when this is true, and apply_session_clock
// picks its source by it.
bool DayCycle::runs_session() const {
    GameState* gs = state_.get();
    return gs && gs->shift() != nullptr;
}

// --- binding ---

void DayCycle::bind(kv::DirectionalLight3D* sun, kv::WorldEnvironment* world_env, kv::Node3D* player) {
    // Can be called again with other targets: the fill light and rain emitter are made once and
    // kept. Forgetting the last position stops the first frame from measuring a jump between two
    // players as speed. The setup calls precede the clock, because apply_elapsed writes only to an
    // environment that exists.
    sun_.set(sun);
    world_env_.set(world_env);
    player_.set(player);
    has_last_position_ = false;
    setup_sun();
    setup_environment();
    if (!fill_light) make_fill_light();
    if (!rain_emitter) make_rain_emitter();
    seen_lamps_ = -1;
    seen_roads_ = -1;
    apply_session_clock();
}

// Applies at once, without the step thresholds of the signal handlers, so newly bound targets
// never wait for the next large enough change.
void DayCycle::apply_session_clock() {
    if (runs_session()) {
        GameState* gs = state_.get();
        EveningSample s = gs->evening_sample();
        apply_elapsed(gs->evening_curve_time(), {s.rain, s.wetness});
    } else {
        apply_elapsed(0.0);
    }
}

void DayCycle::setup_sun() {
    kv::DirectionalLight3D* sun = sun_.get();
    if (!sun) return;
    // Uses the stored setting, so apply_quality also works before a sun is bound.
    sun->shadows = shadows_;
    sun->shadow_max_distance_m = 140.f;
    sun->in_sky = true;
}

void DayCycle::setup_environment() {
    kv::WorldEnvironment* node = world_env_.get();
    if (!node) return;
    // An environment already on the node is changed in place, so anything else sharing it sees the
    // new values.
    if (!node->environment) node->environment = std::make_shared<kv::Environment>();
    kv::Environment& e = *node->environment;
    e.draw_sky = true;
    e.sky_curve = 0.18f;
    e.ground_curve = 0.05f;
    e.sun_angle_max_deg = 25.f;
    e.sun_curve = 0.1f;
    e.tonemap = kv::ToneMapper::ACES;
    e.white = 6.f;
    e.fog_enabled = true;
    e.fog_sky_affect = 0.25f;
    e.glow_enabled = true;
    e.glow_intensity = 0.8f;
    e.glow_strength = 1.f;
    e.glow_bloom = 0.02f;
    e.glow_hdr_threshold = 1.4f;
    e.glow_blend = kv::GlowBlend::SOFT_LIGHT;
    e.adjustments_enabled = true;
    e.saturation = 1.12f;
    e.contrast = 1.05f;
}

void DayCycle::make_fill_light() {
    fill_light = add_new_child<kv::DirectionalLight3D>("TwilightFill");
    fill_light->shadows = false;
    fill_light->specular = 0.f;
    fill_light->in_sky = false;
    // Dark until apply_elapsed sets the energy for the current moment.
    fill_light->energy = 0.f;
}

void DayCycle::make_rain_emitter() {
    rain_emitter = add_new_child<kv::Particles3D>("Rain");
    kv::Particles3D& r = *rain_emitter;
    const float radius = float(RAIN_RADIUS_M);
    r.emitting = false;
    // The quality setting fixes this amount; the strength of the rain varies amount_ratio instead.
    r.amount = rain_amount();
    r.amount_ratio = 1.f;
    r.lifetime_s = 0.8f;
    r.cast_shadow = kv::ShadowCasting::OFF;
    r.visibility_aabb = kv::Aabb{};
    r.visibility_aabb.expand({-radius, -20.f, -radius});
    r.visibility_aabb.expand({radius, 6.f, radius});
    r.emission_box_extents = {radius, 0.1f, radius};
    r.direction = {0.f, -1.f, 0.f};
    r.spread_deg = 1.5f;
    r.speed_min = 24.f;
    r.speed_max = 30.f;
    // Without gravity the drops keep their launch speed, so in a life of 0.8 s they fall 19.2 to
    // 24 m.
    r.gravity = glm::vec3(0.f);
    r.quad_width_m = 0.022f;
    r.quad_length_m = 0.9f;
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = "rain";
    m->unshaded = true;
    m->blend = kv::BlendMode::ALPHA;
    m->cull = kv::CullMode::DISABLED;
    // Only the colour is converted to linear; the opacity of 0.38 is passed as it is.
    m->albedo = glm::vec4(linear({0.78f, 0.86f, 1.0f}), 0.38f);
    m->distance_fade_min_m = 1.5f;
    m->distance_fade_max_m = 6.f;
    m->fog = false;
    m->receive_shadows = false;
    m->depth_test = true;
    r.material = std::move(m);
}

// --- quality ---

int DayCycle::rain_amount() const { return std::max(1, int(std::lround(double(RAIN_AMOUNT) * rain_scale_))); }

void DayCycle::apply_quality(bool shadows, double rain_scale) {
    shadows_ = shadows;
    // A scale that is not finite counts as 1, since clamp would let NaN through. A scale of 0
    // still leaves one particle, the floor in rain_amount.
    rain_scale_ = std::isfinite(rain_scale) ? std::clamp(rain_scale, 0.0, 1000.0) : 1.0;
    if (kv::DirectionalLight3D* sun = sun_.get()) sun->shadows = shadows_;
    if (rain_emitter && rain_emitter->amount != rain_amount()) rain_emitter->amount = rain_amount();
}

// --- session signals ---

void DayCycle::on_elapsed_changed() {
    GameState* gs = state_.get();
    if (!gs) return;
    const double t = gs->evening_curve_time();
    const EveningSample s = gs->evening_sample();
    // Compares with the last applied values, not the last signal, so small steps add up until they
    // count. A change in the weather or in the groups gets through even while the time barely
    // moves.
    if (applied_ && std::abs(t - elapsed_s) < UPDATE_STEP_S && !weather_moved(s.rain, applied_rain_) &&
        !weather_moved(s.wetness, applied_wetness_) && groups_version() == applied_groups_)
        return;
    apply_elapsed(t, {s.rain, s.wetness});
}

void DayCycle::on_time_changed(double time_left) {
    GameState* gs = state_.get();
    if (!gs || runs_session()) return;
    const double t = curve_time(gs->shift_duration_s, time_left);
    if (applied_ && std::abs(t - elapsed_s) < UPDATE_STEP_S && groups_version() == applied_groups_) return;
    apply_elapsed(t);
}

void DayCycle::on_shift_started() {
    // Whatever distance the player covers in the restart must not be read as speed, so both the
    // old position and the old lead are dropped.
    has_last_position_ = false;
    rain_lead_ = glm::vec3(0.f);
    apply_elapsed(0.0);
}

// --- application ---

void DayCycle::apply_elapsed(double time_s, const DayWeather& weather) {
    // NaN and infinity become 0 here, because clamp would pass NaN on into the curves and from
    // there into every light.
    elapsed_s = std::isfinite(time_s) ? std::clamp(time_s, 0.0, CURVE_END_S) : 0.0;
    applied_ = true;
    applied_groups_ = groups_version();
    // Runs before apply_lamps and apply_roads, so that both work on the synced state.
    if (is_inside_tree()) sync_groups();
    const DayLook l = look(elapsed_s, weather);
    applied_rain_ = l.rain;
    applied_wetness_ = l.wetness;

    if (kv::DirectionalLight3D* sun = sun_.get()) {
        sun->energy = float(l.sun_energy);
        sun->color = linear(l.sun_color);
        aim_light(*sun, l.sun_elevation_deg, l.sun_azimuth_deg);
    }
    if (fill_light) {
        fill_light->energy = float(l.fill_energy);
        fill_light->color = linear(l.fill_color);
        // The fill light stands opposite the sun at a fixed elevation: a sun azimuth of 250 gives
        // 430, the same direction as 70.
        aim_light(*fill_light, FILL_ELEVATION_DEG, l.sun_azimuth_deg + 180.0);
    }
    kv::WorldEnvironment* env_node = world_env_.get();
    if (env_node && env_node->environment) {
        kv::Environment& e = *env_node->environment;
        e.ambient_color = linear(l.ambient_color);
        e.ambient_energy = float(l.ambient_energy);
        e.fog_density = float(l.fog_density);
        e.fog_color = linear(l.fog_color);
        e.fog_sun_scatter = float(l.fog_sun_scatter);
        e.sky_top_color = linear(l.sky_top);
        e.sky_horizon_color = linear(l.sky_horizon);
        e.ground_horizon_color = linear(l.ground_horizon);
        e.ground_bottom_color = linear(l.ground_bottom);
        e.sky_energy = float(l.sky_energy);
        e.ground_energy = float(l.sky_energy);
    }
    apply_lamps(l);
    apply_roads(l.wetness);
    if (is_inside_tree()) {
        // Lamp energy as a share of its maximum, so receivers need not know the energy scale.
        // Group members of another type fail the cast and are passed over.
        const double lights = l.lamp_energy / LAMP_ENERGY_MAX;
        tree()->call_group(GROUP_FACADE_LIGHT, [&](kv::Node* n) {
            if (auto* f = dynamic_cast<FacadeLightReceiver*>(n)) f->set_facade_light(lights, l.wetness);
        });
    }
    if (rain_emitter) {
        rain_emitter->emitting = l.rain > RAIN_THRESHOLD;
        // The share has a floor, so rain just above the threshold is still visible; emitting alone
        // turns it off.
        rain_emitter->amount_ratio = float(std::clamp(l.rain, RAIN_MIN_SHARE, 1.0));
    }
}

void DayCycle::apply_lamps(const DayLook& l) {
    // The shared material can be set outside the tree; the glow nodes are reached through a tree
    // group, hence the check after it.
    if (lamp_material_) lamp_material_->emission_energy = float(l.lamp_energy);
    if (!is_inside_tree()) return;
    const double level = l.lamp_energy / LAMP_ENERGY_MAX;
    tree()->call_group(GROUP_LAMP_GLOW, [level](kv::Node* n) {
        if (auto* g = dynamic_cast<LampGlow*>(n)) g->set_level(level);
    });
}

void DayCycle::apply_roads(double wetness) {
    const float w = float(wetness);
    for (WetEntry& e : wet_entries_) {
        // Each value is computed from the stored dry base, never from the current one, so repeated
        // calls do not pile up and wetness 0 restores the dry look. The albedo keeps its alpha.
        e.wet->roughness = glm::mix(e.base_roughness, float(WET_ROUGHNESS), w);
        e.wet->albedo = glm::vec4(glm::vec3(e.base_albedo) * (1.f - float(WET_DARKEN) * w), e.base_albedo.a);
        e.wet->specular = glm::mix(e.base_specular, float(WET_SPECULAR), w);
    }
}

uint64_t DayCycle::groups_version() const {
    if (!is_inside_tree()) return 0;
    // One sum stands for four groups, so the handlers need a single comparison to notice a changed
    // membership. Outside the tree it is 0.
    uint64_t sum = 0;
    for (const char* group : {GROUP_LAMPS, GROUP_ROADS, GROUP_LAMP_GLOW, GROUP_FACADE_LIGHT})
        sum += tree()->group_version(group);
    return sum;
}

// Brings only lamps and roads up to date, at the time already applied; it sends nothing to the
// facades.
void DayCycle::refresh_groups() {
    seen_lamps_ = -1;
    seen_roads_ = -1;
    if (is_inside_tree()) sync_groups();
    const DayLook l = look(elapsed_s);
    apply_lamps(l);
    apply_roads(l.wetness);
}

// --- rain over the car ---

void DayCycle::follow_player(double delta) {
    kv::Node3D* player = player_.get();
    // Both nodes must be in the tree, as the code below reads and sets global positions.
    if (!rain_emitter || !rain_emitter->is_inside_tree() || !player || !player->is_inside_tree()) return;
    const glm::vec3 p = player->global_position();
    if (has_last_position_ && delta > 0.0) {
        glm::vec3 v = (p - last_position_) / float(delta);
        v.y = 0.f;
        // A speed this high means the player was moved, not driven, so the lead restarts from zero
        // instead of swinging far ahead.
        if (glm::length(v) > TELEPORT_MPS) {
            rain_lead_ = glm::vec3(0.f);
        } else {
            glm::vec3 target = v * float(RAIN_LEAD_S);
            const float len = glm::length(target);
            // The division is reached only when len exceeds the limit, so a standing player with
            // length 0 never divides by zero.
            if (len > RAIN_MAX_LEAD_M) target *= float(RAIN_MAX_LEAD_M) / len;
            // Moves part of the way to the target on each call, which smooths sudden changes of
            // speed. A frame with delta 0 leaves the lead as it was.
            rain_lead_ += (target - rain_lead_) * float(RAIN_LEAD_BLEND);
        }
    } else if (!has_last_position_) {
        rain_lead_ = glm::vec3(0.f);
    }
    last_position_ = p;
    has_last_position_ = true;
    rain_emitter->set_global_position(p + rain_lead_ + glm::vec3(0.f, float(RAIN_HEIGHT_M), 0.f));
}

} // namespace korvane
