#pragma once
// The lit material of most of the world: albedo colour and texture, roughness, metallic,
// specular strength, emission, vertex colours, distance fade.

#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kv {

class StandardMaterial : public Material {
public:
    StandardMaterial() = default;
    std::shared_ptr<Material> duplicate() const override { return std::make_shared<StandardMaterial>(*this); }
    std::shared_ptr<StandardMaterial> duplicate_standard() const { return std::make_shared<StandardMaterial>(*this); }

    // Colours are linear; from_srgb() converts a colour given as the usual hex code.
    glm::vec4 albedo{1.f};                   // rgb and opacity (opacity used by transparent blends)
    std::shared_ptr<Texture> albedo_texture; // multiplied with albedo
    float roughness = 1.f;
    float metallic = 0.f;
    float specular = 0.5f; // strength of the highlight
    bool emission_enabled = false;
    glm::vec3 emission{0.f};
    float emission_energy = 1.f;
    std::shared_ptr<Texture> emission_texture; // multiplied with emission
    bool vertex_color_as_albedo = false;       // vertex colours multiply albedo
    glm::vec2 uv_scale{1.f};
    // Opacity rises from 0 at `distance_fade_min_m` to 1 at `distance_fade_max_m` (both 0: off).
    float distance_fade_min_m = 0.f;
    float distance_fade_max_m = 0.f;
    // Tests pixels against this alpha when above 0 (cut-outs in the opaque pass).
    float alpha_scissor = 0.f;

    static glm::vec3 from_srgb(glm::vec3 c);
    static glm::vec4 from_srgb(glm::vec4 c) { return {from_srgb(glm::vec3(c)), c.a}; }
    // "#rrggbb" or "#rrggbbaa" (see HexColor) to a linear colour; bad text warns and gives
    // `fallback` (a linear colour).
    static glm::vec4 from_hex(std::string_view hex, glm::vec4 fallback = glm::vec4(1.f));
};

} // namespace kv
