// StreetProps: parasols, carts and people as instanced nodes.

#include "src/world/district/street_props.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/pcg32.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "src/world/crowd.h"
#include "src/world/district/landmark_compositions.h"

namespace korvane {

namespace {

// Turns lists of parasols, carts and people into instanced nodes under a parent, one matrix per
// item and, where looks differ, one colour. The fourth colour component carries data instead of
// opacity: the stripe flag for parasols, the phase for people. This shader reads the flag and cuts
// the canopy into eight wedges of 45 degrees by the angle around the pole. At 50 degrees (0.139 +
// 0.5) * 8 = 5.1 falls in wedge 5, which is odd and so turns pale when striped.
const char* const PARASOL_SHADER = R"(
void fragment_stage(inout SurfaceData s, FragmentData f) {
    vec3 canopy = f.instance_color.rgb;
    float angle = atan(f.local_position.z, f.local_position.x);
    float wedge = floor((angle / 6.2831853 + 0.5) * 8.0);
    bool odd = mod(wedge, 2.0) >= 1.0;
    s.albedo = (f.instance_color.a >= 0.5 && odd) ? vec3(0.80, 0.78, 0.70) : canopy;
    s.roughness = 0.85;
    s.metallic = 0.0;
}
)";

} // namespace

// Drops the alpha, which leaves the fourth component free for the callers' own value.
glm::vec3 StreetProps::linear(const char* hex) { return glm::vec3(kv::StandardMaterial::from_hex(hex)); }

StreetProps::Parasol StreetProps::random_parasol(const glm::vec3& pos, kv::Pcg32& rng, int color) {
    Parasol p;
    p.pos = pos;
    p.yaw = float(rng.randf() * glm::two_pi<double>());
    p.scale = float(rng.randf_range(PARASOL_SCALE_MIN, PARASOL_SCALE_MAX));
    p.height = float(rng.randf_range(PARASOL_HEIGHT_MIN, PARASOL_HEIGHT_MAX));
    p.tilt.x = float(rng.randf_range(-PARASOL_TILT_MAX, PARASOL_TILT_MAX));
    p.tilt.y = float(rng.randf_range(-PARASOL_TILT_MAX, PARASOL_TILT_MAX));
    // A given colour skips this draw, so the stripe and whatever the caller draws next from rng
    // then use earlier numbers of the sequence.
    p.color = color >= 0 ? color : int(rng.randi_range(0, int64_t(PARASOL_COLORS.size()) - 1));
    p.stripe = rng.randf() < PARASOL_STRIPE_CHANCE;
    return p;
}

// The calls apply to a vertex from last to first: scale, the two tilts, yaw, then the move to pos.
// The tilt therefore turns with the yaw, and the model's origin stays at pos.
glm::mat4 StreetProps::parasol_transform(const Parasol& p) {
    glm::mat4 t = glm::translate(glm::mat4(1.f), p.pos);
    t = glm::rotate(t, p.yaw, glm::vec3(0.f, 1.f, 0.f));
    t = glm::rotate(t, p.tilt.x, glm::vec3(1.f, 0.f, 0.f));
    t = glm::rotate(t, p.tilt.y, glm::vec3(0.f, 0.f, -1.f));
    // The height factor comes on top of the scale: 1.2 with a height of 0.92 gives 1.2 across and
    // 1.104 up.
    return glm::scale(t, glm::vec3(p.scale, p.scale * p.height, p.scale));
}

glm::mat4 StreetProps::cart_transform(const Cart& c) {
    const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.f), c.pos), c.yaw, glm::vec3(0.f, 1.f, 0.f));
    return glm::scale(t, glm::vec3(c.scale));
}

glm::mat4 StreetProps::person_transform(const Person& p) {
    const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.f), p.pos), p.yaw, glm::vec3(0.f, 1.f, 0.f));
    return glm::scale(t, glm::vec3(p.scale));
}

int StreetProps::add_parasols(kv::Node& parent, const std::vector<Parasol>& parasols) {
    if (parasols.empty()) return 0;
    std::vector<glm::mat4> transforms;
    std::vector<glm::vec4> colours;
    for (const Parasol& p : parasols) {
        transforms.push_back(parasol_transform(p));
        // The modulo keeps any colour number inside the palette: with 9 entries, 11 gives entry 2.
        colours.emplace_back(linear(PARASOL_COLORS[size_t(p.color) % PARASOL_COLORS.size()]), p.stripe ? 1.f : 0.f);
    }
    auto canopies = LandmarkCompositions::multimesh_node(
        "ParasolCanopies", LandmarkCompositions::model_mesh("street/parasol", "Canopy"), transforms, colours);
    canopies->material_override = parasol_material();
    canopies->cast_shadow = kv::ShadowCasting::OFF;
    parent.add_child(std::move(canopies));
    // The poles take the same transforms as the canopies, so the two nodes line up item by item.
    // They pass no colours, as neither palette nor stripe applies to them.
    auto poles = LandmarkCompositions::multimesh_node(
        "ParasolPoles", LandmarkCompositions::model_mesh("street/parasol", "Pole"), transforms);
    poles->cast_shadow = kv::ShadowCasting::OFF;
    parent.add_child(std::move(poles));
    return int(parasols.size());
}

int StreetProps::add_carts(kv::Node& parent, const std::vector<Cart>& carts) {
    if (carts.empty()) return 0;
    std::vector<glm::mat4> transforms;
    for (const Cart& c : carts)
        transforms.push_back(cart_transform(c));
    auto node = LandmarkCompositions::multimesh_node("Handcarts", LandmarkCompositions::model_mesh("street/handcart"),
                                                     transforms);
    node->cast_shadow = kv::ShadowCasting::OFF;
    parent.add_child(std::move(node));
    return int(carts.size());
}

int StreetProps::add_people(kv::Node& parent, const std::vector<Person>& people) {
    if (people.empty()) return 0;
    std::vector<glm::mat4> transforms;
    std::vector<glm::vec4> colours;
    for (const Person& p : people) {
        transforms.push_back(person_transform(p));
        colours.emplace_back(linear(WAX_COLORS[size_t(p.shirt) % WAX_COLORS.size()]), p.phase);
    }
    auto node = LandmarkCompositions::multimesh_node("Crowd", Crowd::district_person_mesh(), transforms, colours);
    // People stroll away from their instance positions, so bounds made from the transforms alone
    // could cull the crowd while someone is still in view.
    node->extra_cull_margin_m += CROWD_BOUNDS_EXTRA_M;
    node->material_override = LandmarkCompositions::crowd_material();
    node->cast_shadow = kv::ShadowCasting::OFF;
    parent.add_child(std::move(node));
    return int(people.size());
}

// The material is made on the first call and then shared, so a change to it shows on every
// parasol. The unguarded check relies on calls coming from one thread.
std::shared_ptr<kv::Material> StreetProps::parasol_material() {
    static std::shared_ptr<kv::ShaderMaterial> shared;
    if (!shared) {
        shared = std::make_shared<kv::ShaderMaterial>(PARASOL_SHADER);
        shared->name = "street_parasol";
        // The canopy is also seen from below, where culling back faces would make it vanish.
        shared->cull = kv::CullMode::DISABLED;
    }
    return shared;
}

} // namespace korvane
