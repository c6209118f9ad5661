/*
 * Fakes lamp light with unshaded, additive textures: for each lamp one instance of a flat ground
 * plane and one of a camera-facing quad, each kind with a single mesh and material. Building
 * replaces all instances, while brightness is written into the colour of the two materials, so a
 * fade costs the same for one lamp or hundreds. The level outlives a rebuild and is applied again
 * after it and on entering the tree.
 */
#include "src/world/lamp_glow.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"

namespace korvane {

namespace {

kv::GradientStop grey_stop(float offset, float v) { return {offset, glm::vec4(v, v, v, 1.f)}; }

// Additive blending makes black add nothing, so a gradient that ends in black fades out without a
// visible edge and needs no alpha.
std::shared_ptr<kv::StandardMaterial> glow_material(kv::Image image, bool billboard) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = billboard ? "lamp_halo" : "lamp_pool";
    m->unshaded = true;
    m->blend = kv::BlendMode::ADDITIVE;
    m->cull = kv::CullMode::DISABLED;
    m->fog = false;
    m->receive_shadows = false;
    m->billboard = billboard ? kv::BillboardMode::ENABLED : kv::BillboardMode::DISABLED;
    auto tex = kv::Texture::from_image(std::move(image), kv::TextureFilter::LINEAR, false);
    // The greys are brightness factors and are used as they stand, without conversion from sRGB.
    tex->srgb = false;
    m->albedo_texture = std::move(tex);
    return m;
}

// Puts one instance at each transform. The parent owns the returned node.
kv::MultiMeshInstance3D* add_instances(kv::Node& parent, const char* name, std::shared_ptr<kv::Mesh> mesh,
                                       const std::vector<glm::mat4>& transforms,
                                       std::shared_ptr<kv::StandardMaterial> material) {
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = std::move(mesh);
    mm->set_instance_count(transforms.size());
    for (size_t i = 0; i < transforms.size(); ++i)
        mm->set_instance_transform(i, transforms[i]);
    auto* node = parent.add_new_child<kv::MultiMeshInstance3D>(name, mm, std::move(material));
    node->cast_shadow = kv::ShadowCasting::OFF;
    node->extra_cull_margin_m = LampGlow::CULL_MARGIN_M;
    return node;
}

} // namespace

LampGlow::LampGlow(std::string name) : kv::Node3D(std::move(name)) {}

LampGlow::~LampGlow() = default;

// Worked out once: every chunk's lamps take copies.
kv::Image LampGlow::pool_image() {
    // Built on the first call and then copied out, so the caller may move its copy into a texture.
    static const kv::Image image = kv::make_radial_gradient(
        TEXTURE_PX, {grey_stop(0.f, 1.f), grey_stop(0.2f, 0.68f), grey_stop(0.55f, 0.24f), grey_stop(1.f, 0.f)});
    return image;
}

kv::Image LampGlow::halo_image() {
    static const kv::Image image = kv::make_radial_gradient(
        TEXTURE_PX, {grey_stop(0.f, 1.f), grey_stop(0.12f, 0.7f), grey_stop(0.35f, 0.2f), grey_stop(1.f, 0.f)});
    return image;
}

void LampGlow::build(const std::vector<glm::vec3>& lamp_heads) {
    while (child_count() > 0)
        remove_child(child(child_count() - 1));
    // These pointed at the children just removed.
    pools_ = nullptr;
    halos_ = nullptr;
    pool_material_.reset();
    halo_material_.reset();
    count_ = 0;
    if (lamp_heads.empty()) {
        apply_level();
        return;
    }
    pool_material_ = glow_material(pool_image(), false);
    halo_material_ = glow_material(halo_image(), true);

    std::vector<glm::mat4> pool_at, halo_at;
    pool_at.reserve(lamp_heads.size());
    halo_at.reserve(lamp_heads.size());
    for (const glm::vec3& head : lamp_heads) {
        // The pool ignores the height of the head: a head at (3, 5, 8) puts its pool at (3, 0.135,
        // 8).
        pool_at.push_back(glm::translate(glm::mat4(1.f), glm::vec3(head.x, POOL_Y, head.z)));
        halo_at.push_back(glm::translate(glm::mat4(1.f), head));
    }
    pools_ = add_instances(*this, "Pools", kv::Mesh::plane({POOL_SIZE_M, POOL_SIZE_M}), pool_at, pool_material_);
    halos_ = add_instances(*this, "Halos", kv::Mesh::quad({HALO_SIZE_M, HALO_SIZE_M}), halo_at, halo_material_);
    count_ = lamp_heads.size();
    apply_level();
}

void LampGlow::set_level(double level) {
    // The finite check comes first because clamp lets NaN through. An infinite level counts as 0,
    // not 1.
    level_ = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    apply_level();
}

void LampGlow::apply_level() {
    // A level of exactly 0.01 is still hidden.
    set_visible(level_ > HIDDEN_LEVEL);
    const float l = float(level_);
    // The materials are null until lamps are built, and the level then waits in level_. At level
    // 0.5 the halo's red is 1.0 * 1.7 * 0.5 = 0.85.
    if (pool_material_) pool_material_->albedo = glm::vec4(POOL_COLOR * POOL_GAIN * l, 1.f);
    if (halo_material_) halo_material_->albedo = glm::vec4(HALO_COLOR * HALO_GAIN * l, 1.f);
}

void LampGlow::_enter_tree() {
    add_to_group(GROUP);
    apply_level();
}

} // namespace korvane
