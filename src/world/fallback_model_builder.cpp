#include "src/world/fallback_model_builder.h"

#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/model_library.h"

namespace korvane {

namespace {

constexpr std::string_view CARS[] = {"car_player", "car_traffic_a",      "car_traffic_b", "car_traffic_c",
                                     "car_taxi",   "car_traffic_loaded", "truck_flatbed"};
constexpr std::string_view MOTORCYCLES[] = {"moto_taxi", "moto_taxi_duo", "moto_taxi_load"};

// `centre` is the middle of the part, so a box standing on the ground needs half its height as y.
// A later set_transform on the returned part replaces this position.
kv::MeshInstance3D* add_part(kv::Node3D& parent, const char* name, std::shared_ptr<kv::Mesh> mesh,
                             const glm::vec3& centre, const char* palette_key) {
    auto* part = parent.add_new_child<kv::MeshInstance3D>(name, std::move(mesh), ModelLibrary::pal(palette_key));
    part->set_position(centre);
    return part;
}

kv::MeshInstance3D* add_box(kv::Node3D& parent, const char* name, const glm::vec3& size, const glm::vec3& centre,
                            const char* palette_key) {
    return add_part(parent, name, ModelLibrary::box_mesh(size), centre, palette_key);
}

// A pivot at the wheel centre holding the tyre, a cylinder turned so its axis lies along x.
void add_wheel(kv::Node3D& parent, const char* name, const glm::vec3& centre, float radius, float width) {
    auto* pivot = parent.add_new_child<kv::Node3D>(name);
    pivot->set_position(centre);
    auto* tire = pivot->add_new_child<kv::MeshInstance3D>("Tire", ModelLibrary::cylinder_mesh(radius, width),
                                                          ModelLibrary::pal("pal_dark"));
    // The quarter turn is on the tyre alone, so the pivot keeps the axes of the vehicle and can be
    // rolled about x without tilting the cylinder.
    tire->set_transform(glm::rotate(glm::mat4(1.f), glm::half_pi<float>(), glm::vec3(0.f, 0.f, 1.f)));
}

// Only width and length come from `s`; the heights are fixed, so every name in CARS gets the same
// roof line. The body spans 0.27 to 0.89 m and the cabin, from 0.89 to 1.44 m, stands right on it.
void build_car(ModelRoot& root, const glm::vec3& s, bool player) {
    const float W = s.x, L = s.z;
    const float r = FallbackModelBuilder::CAR_WHEEL_RADIUS_M;
    const float ww = FallbackModelBuilder::CAR_WHEEL_WIDTH_M;
    // Wheel centres lie 0.1 m inside the flanks and 0.85 m short of the ends: a size of 1.8 by 4.4
    // m gives wx = 0.8 and wz = 1.35. The lamps are placed from wx too, so they move with the
    // width.
    const float wx = W / 2.f - 0.1f, wz = L / 2.f - 0.85f;
    add_box(root, "Body", {W, 0.62f, L}, {0.f, 0.58f, 0.f}, "pal_body");
    add_box(root, "Cabin", {0.9f * W, 0.55f, 0.5f * L}, {0.f, 1.165f, 0.15f}, "pal_glass");
    add_wheel(root, "Wheel_FL", {-wx, r, -wz}, r, ww);
    add_wheel(root, "Wheel_FR", {wx, r, -wz}, r, ww);
    add_wheel(root, "Wheel_RL", {-wx, r, wz}, r, ww);
    add_wheel(root, "Wheel_RR", {wx, r, wz}, r, ww);
    add_box(root, "Headlight_L", {0.22f, 0.2f, 0.08f}, {-wx + 0.2f, 0.7f, -L / 2.f}, "pal_lamp");
    add_box(root, "Headlight_R", {0.22f, 0.2f, 0.08f}, {wx - 0.2f, 0.7f, -L / 2.f}, "pal_lamp");
    add_box(root, "Taillight_L", {0.26f, 0.16f, 0.08f}, {-wx + 0.2f, 0.7f, L / 2.f}, "pal_awning_a");
    add_box(root, "Taillight_R", {0.26f, 0.16f, 0.08f}, {wx - 0.2f, 0.7f, L / 2.f}, "pal_awning_a");
    if (player) add_box(root, "RoofSign", {0.64f, 0.14f, 0.26f}, {0.f, 1.46f, 0.45f}, "pal_lamp");
}

void build_motorcycle(ModelRoot& root, const glm::vec3& s) {
    const float r = FallbackModelBuilder::MOTO_WHEEL_RADIUS_M;
    const float ww = FallbackModelBuilder::MOTO_WHEEL_WIDTH_M;
    // Only the body follows the nominal length; the wheels stay 0.7 m from the middle whatever the
    // size.
    add_box(root, "Body", {0.3f, 0.45f, 0.6f * s.z}, {0.f, 0.6f, 0.f}, "pal_body");
    add_wheel(root, "Wheel_F", {0.f, r, -0.7f}, r, ww);
    add_wheel(root, "Wheel_R", {0.f, r, 0.7f}, r, ww);
    add_box(root, "Rider", {0.4f, 0.8f, 0.3f}, {0.f, 1.25f, 0.15f}, "pal_cloth");
}

void build_palm(ModelRoot& root, const glm::vec3& s) {
    add_box(root, "Trunk", {0.4f, 0.8f * s.y, 0.4f}, {0.f, 0.4f * s.y, 0.f}, "pal_wood");
    // The nominal width serves for both directions here; s.z is not read.
    add_box(root, "Fronds", {2.6f * s.x, 0.5f, 2.6f * s.x}, {0.f, 0.85f * s.y, 0.f}, "pal_leaf");
}

void build_streetlight(ModelRoot& root, const glm::vec3& s) {
    add_box(root, "Pole", {0.18f, s.y, 0.18f}, {0.f, s.y / 2.f, 0.f}, "pal_dark");
    add_box(root, "Lamp", {0.3f, 0.12f, 0.5f}, {0.f, s.y - 0.1f, -0.4f}, "pal_lamp");
}

void build_billboard(ModelRoot& root, const glm::vec3& s) {
    add_box(root, "Frame", {s.x, 3.2f, 0.3f}, {0.f, 3.5f, 0.f}, "pal_cloth");
    add_box(root, "LegL", {0.3f, 2.0f, 0.3f}, {-2.f, 1.f, 0.f}, "pal_dark");
    add_box(root, "LegR", {0.3f, 2.0f, 0.3f}, {2.f, 1.f, 0.f}, "pal_dark");
    // The quad faces +z as built; half a turn about y makes it face -z.
    auto* face = add_part(root, "Face", ModelLibrary::quad_mesh({6.f, 3.f}), {}, "pal_concrete");
    // The translation comes first in the product, so the quad is turned about its own centre and
    // then moved. At z = -0.17 it stands 0.02 m in front of the frame, whose front is at -0.15,
    // which keeps the two surfaces from flickering through each other.
    glm::mat4 t = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 3.5f, -0.17f));
    face->set_transform(glm::rotate(t, glm::pi<float>(), glm::vec3(0.f, 1.f, 0.f)));
}

void build_market_stall(ModelRoot& root, const glm::vec3& s) {
    add_box(root, "Body", {s.x, 1.0f, s.z}, {0.f, 0.5f, 0.f}, "pal_wood");
    // Shifted by 0.2 m, the awning overhangs the body by 0.5 m towards -z but by only 0.1 m
    // towards +z.
    add_box(root, "Awning", {s.x + 0.4f, 0.12f, s.z + 0.6f}, {0.f, 2.7f, -0.2f}, "pal_awning_a");
}

void build_monument(ModelRoot& root, const glm::vec3& s) {
    add_part(root, "Body", ModelLibrary::cylinder_mesh(6.5f, 3.0f), {0.f, 1.5f, 0.f}, "pal_concrete");
    add_box(root, "Spire", {2.f, s.y, 2.f}, {0.f, s.y / 2.f, 0.f}, "pal_wall_b");
}

void build_single_box(ModelRoot& root, std::string_view name, const glm::vec3& s) {
    const char* key = "pal_concrete";
    for (const FallbackColor& c : ModelLibrary::FALLBACK_COLORS)
        if (name == c.name) key = c.palette_key;
    add_box(root, "Body", s, {0.f, s.y / 2.f, 0.f}, key);
}

} // namespace

bool FallbackModelBuilder::is_car(std::string_view name) {
    for (std::string_view c : CARS)
        if (name == c) return true;
    return false;
}

bool FallbackModelBuilder::is_motorcycle(std::string_view name) {
    for (std::string_view m : MOTORCYCLES)
        if (name == m) return true;
    return false;
}

// The result is never null: a name that no branch knows ends as a single box. Listing a name in
// CARS or MOTORCYCLES is enough to give it wheels.
std::unique_ptr<ModelRoot> FallbackModelBuilder::build(std::string_view name) {
    auto root = std::make_unique<ModelRoot>(std::string(name), true);
    const glm::vec3 s = ModelLibrary::nominal_size(name);
    if (is_car(name))
        build_car(*root, s, name == "car_player");
    else if (is_motorcycle(name))
        build_motorcycle(*root, s);
    else if (name == "palm")
        build_palm(*root, s);
    else if (name == "streetlight")
        build_streetlight(*root, s);
    else if (name == "billboard")
        build_billboard(*root, s);
    else if (name == "market_stall")
        build_market_stall(*root, s);
    else if (name == "monument_roundabout")
        build_monument(*root, s);
    else
        build_single_box(*root, name, s);
    return root;
}

} // namespace korvane
