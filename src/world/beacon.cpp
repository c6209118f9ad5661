/*
 * Builds a see-through marker from four meshes and animates it from a single clock. Entering the
 * tree builds the parts once, colours them and sets their first look; after that _process()
 * advances the clock and animate_() rewrites the ring's transform and opacity and the intensity of
 * both shafts. Colouring and animation share the materials: apply_color_() writes the colours and
 * a starting ring opacity, which animate_() then overwrites. Both return early until the parts
 * exist, so the kind can be set beforehand.
 */
#include "src/world/beacon.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "src/core/brand_config.h"
#include "src/core/game_state.h"
#include "src/core/tunables.h"

namespace korvane {

// A shaft of light: full at its foot and gone at its top, brighter where seen edge-on,
// with seven bands that climb 0.05 of its height a second, breathing slowly.
const char* const Beacon::COLUMN_SHADER = R"(
uniform vec4 glow_color;
uniform float intensity;
uniform float column_height;
uniform float body;
uniform float edge;
uniform float bands;
uniform float fade_power;

void fragment_stage(inout SurfaceData s, FragmentData f) {
    float h = clamp((f.local_position.y + column_height * 0.5) / column_height, 0.0, 1.0);
    float fade = pow(max(1.0 - h, 0.0), fade_power);
    float rim = pow(1.0 - abs(dot(f.normal, f.view_dir)), 1.5);
    float rise = fract(7.0 * h - 0.35 * u_time);
    float band = pow(1.0 - 2.0 * abs(rise - 0.5), 3.0);
    float breathe = 0.9 + 0.1 * sin(2.4 * u_time);
    s.albedo = glow_color.rgb * intensity;
    s.alpha = clamp((body + edge * rim + bands * band) * fade * breathe, 0.0, 1.0);
}
)";

namespace {

constexpr float RADIUS_M = float(Tunables::BEACON_RADIUS_M);
// Radians per second: the ring's pulse repeats about every 1.96 s and the shafts' glow, at 2.4,
// about every 2.62 s, so the two drift against each other.
constexpr double PULSE_RATE = 3.2;
constexpr double GLOW_RATE = 2.4;
constexpr double RING_HEIGHT_SCALE = 0.3;
constexpr double CORE_BOOST = 1.15;

// Share 0 keeps the colour and 1 gives white: a channel of 0.5 with share 0.4 becomes 0.7.
glm::vec3 whiten(const glm::vec3& c, double share) { return glm::mix(c, glm::vec3(1.f), float(share)); }

// Every part of the beacon is an unlit, two-sided, see-through glow that fog and shadows
// leave alone.
void make_glow(kv::Material& m, const char* name) {
    m.name = name;
    m.blend = kv::BlendMode::ALPHA;
    m.unshaded = true;
    m.cull = kv::CullMode::DISABLED;
    // The core stands inside the column and both show their far walls; if they wrote depth, a
    // surface drawn first could hide the ones behind it.
    m.depth_write = false;
    m.receive_shadows = false;
    m.fog = false;
}

std::shared_ptr<kv::ShaderMaterial> shaft_material(float body, float edge, float bands, float fade_power) {
    auto m = std::make_shared<kv::ShaderMaterial>(Beacon::COLUMN_SHADER);
    make_glow(*m, "beacon_column");
    // Only a starting colour: _enter_tree() calls apply_color_() right after building, which
    // replaces it.
    m->set_param("glow_color", glm::vec4(1.0f, 0.8f, 0.3f, 1.0f));
    m->set_param("intensity", 1.0f);
    // The shader maps local y, here -25 to 25, to 0 to 1 with this value, so it must equal the
    // height of the cylinders made in build_().
    m->set_param("column_height", float(Beacon::HEIGHT_M));
    m->set_param("body", body);
    m->set_param("edge", edge);
    m->set_param("bands", bands);
    m->set_param("fade_power", fade_power);
    return m;
}

std::shared_ptr<kv::StandardMaterial> translucent_material() {
    auto m = std::make_shared<kv::StandardMaterial>();
    make_glow(*m, "beacon_ground");
    return m;
}

kv::MeshInstance3D* add_part(kv::Node3D& parent, const char* name, std::shared_ptr<kv::Mesh> mesh,
                             std::shared_ptr<kv::Material> material, float y) {
    auto* part = parent.add_new_child<kv::MeshInstance3D>(name, std::move(mesh), std::move(material));
    part->cast_shadow = kv::ShadowCasting::OFF;
    part->set_position({0.f, y, 0.f});
    return part;
}

} // namespace

Beacon::Beacon(std::string name) : kv::Node3D(std::move(name)) {}

Beacon::~Beacon() = default;

void Beacon::set_target(const glm::vec3& position) {
    if (is_inside_tree())
        set_global_position(position);
    else
        set_position(position);
}

void Beacon::set_kind(Kind k) {
    kind = k;
    apply_color_();
}

glm::vec3 Beacon::color_for_kind() const {
    const GameState* game = GameState::instance();
    const BrandConfig brand = game ? game->brand : BrandConfig{};
    return (kind == Kind::PICKUP ? brand.color_secondary : brand.color_primary).to_vec3();
}

// Reads the material itself, so it follows the pulse; 0 until the parts are built, as for the two
// intensities below.
double Beacon::ring_opacity() const { return ring_material_ ? ring_material_->albedo.a : 0.0; }

double Beacon::column_intensity() const { return column_material_ ? column_material_->param_float("intensity") : 0.0; }

double Beacon::core_intensity() const { return core_material_ ? core_material_->param_float("intensity") : 0.0; }

void Beacon::_enter_tree() {
    // Entering a tree again keeps the existing parts and the clock; building twice would add a
    // second set of children.
    if (is_built()) return;
    build_();
    apply_color_();
    // Applies the look for the current clock at once, so the ring is already flattened before the
    // first _process().
    animate_();
    set_process(true);
}

void Beacon::build_() {
    const float height = float(HEIGHT_M);
    column_material_ = shaft_material(0.44f, 0.55f, 0.35f, 0.45f);
    core_material_ = shaft_material(0.62f, 0.3f, 0.0f, 0.6f);
    ring_material_ = translucent_material();
    disc_material_ = translucent_material();

    // The cylinder is centred on its own origin, so raising it by half its height puts its foot at
    // the beacon's origin.
    column_ = add_part(*this, "Column", kv::Mesh::cylinder(RADIUS_M, RADIUS_M, height, 32, 1, false, false),
                       column_material_, height * 0.5f);
    core_ = add_part(
        *this, "Core",
        kv::Mesh::cylinder(RADIUS_M * float(CORE_SHARE), RADIUS_M * float(CORE_SHARE), height, 32, 1, false, false),
        core_material_, height * 0.5f);
    ring_ = add_part(*this, "Ring", kv::Mesh::torus(RADIUS_M - float(RING_WIDTH_M), RADIUS_M, 48, 6), ring_material_,
                     0.14f);
    disc_ = add_part(*this, "Disc", kv::Mesh::cylinder(RADIUS_M, RADIUS_M, 0.02f, 40, 1, true, true), disc_material_,
                     0.08f);
    // The shaft shader moves nothing, but the column is tall and thin seen from afar.
    column_->extra_cull_margin_m = 1.f;
}

void Beacon::apply_color_() {
    if (!is_built()) return;
    const glm::vec3 base = color_for_kind();
    const glm::vec3 glow = whiten(base, WHITEN);
    // The mix with white is done on display values and only the result is made linear; the reverse
    // order would give a different tint.
    const glm::vec3 glow_lin = kv::StandardMaterial::from_srgb(glow);
    column_material_->set_param("glow_color", glm::vec4(glow_lin, 1.f));
    // A larger share of white than the column's 0.1 makes the core look like the hotter heart of
    // the shaft.
    core_material_->set_param("glow_color", glm::vec4(kv::StandardMaterial::from_srgb(whiten(base, 0.4)), 1.f));
    ring_material_->albedo = glm::vec4(glow_lin, 0.95f); // the pulse takes the opacity over each frame
    disc_material_->albedo = glm::vec4(glow_lin, 0.38f);
}

void Beacon::_process(double delta) {
    clock_s_ += delta;
    animate_();
}

void Beacon::animate_() {
    if (!is_built()) return;
    const double t = clock_s_;
    const double pulse = std::sin(PULSE_RATE * t);
    ring_scale_ = 1.0 + 0.04 * pulse;
    // The whole transform is rebuilt each frame, replacing the position set in build_(), so 0.14
    // must match the height given there. Translating before scaling in this product keeps that
    // height unscaled.
    glm::mat4 m = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.14f, 0.f));
    m = glm::scale(m, glm::vec3(float(ring_scale_), float(RING_HEIGHT_SCALE), float(ring_scale_)));
    ring_->set_transform(m);
    // The opacity swells with the size: pulse -1 gives scale 0.96 and opacity 0.8, pulse 1 gives
    // 1.04 and 1.0.
    ring_material_->albedo.a = float(0.8 + 0.2 * (0.5 + 0.5 * pulse));
    // Swings between 1.0 and 1.4 for the column, thus between 1.15 and 1.61 for the core.
    const double glow = 1.2 + 0.2 * std::sin(GLOW_RATE * t);
    column_material_->set_param("intensity", float(glow));
    core_material_->set_param("intensity", float(glow * CORE_BOOST));
}

} // namespace korvane
