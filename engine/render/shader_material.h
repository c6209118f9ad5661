#pragma once
// A material with its own GLSL (version 330) code and named parameters.
//
// The code declares its parameters as uniforms and defines, optionally,
//   void vertex_stage(inout VertexData v)
// and, required,
//   void fragment_stage(inout SurfaceData s, FragmentData f)
// and, optionally,
//   void flat_stage(VertexData v)
// which runs per vertex after vertex_stage (not for the shadow map) to work out, once a
// face, what the fragment stage would otherwise work out at every pixel: it writes the
// code's own `flat out` variables, read in the fragment stage as `flat in` (declare them
// by the stage, and keep the body inside #ifdef VERTEX_STAGE). It moves no vertex.
// VertexData:  position, normal (model space), uv, uv2, color, custom (per-instance data),
//              instance_color.
// FragmentData: world_position, local_position (model space, before vertex_stage), normal
//              (world, unit), view_dir (unit, toward the viewer), uv, uv2, color, custom,
//              instance_color, front_facing.
// SurfaceData: albedo (rgb), alpha, emission (rgb, added), roughness, metallic, specular,
//              normal (world).
// Also available: uniform float u_time (the renderer's global time in seconds),
// u_view, u_projection, u_model, u_camera_position, and sampler2D parameters.
// The code is compiled into both stages, with VERTEX_STAGE or FRAGMENT_STAGE defined:
// keep derivatives (dFdx, fwidth) inside #ifdef FRAGMENT_STAGE.
// The render state (blend, cull, depth, unshaded, fog) comes from Material.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kv {

using ShaderParam = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::mat4, std::vector<glm::vec4>,
                                 std::vector<float>, std::shared_ptr<Texture>>;

class ShaderMaterial : public Material {
public:
    ShaderMaterial() = default;
    explicit ShaderMaterial(std::string code) : code_(std::move(code)) { note_code(); }
    std::shared_ptr<Material> duplicate() const override { return std::make_shared<ShaderMaterial>(*this); }

    const std::string& code() const { return code_; }
    void set_code(std::string code) {
        code_ = std::move(code);
        note_code();
        touch();
    }
    // The code defines vertex_stage, flat_stage (found once, when the code is set).
    bool has_vertex_stage() const { return has_vertex_stage_; }
    bool has_flat_stage() const { return has_flat_stage_; }

    void set_param(const std::string& key, ShaderParam value) { params_[key] = std::move(value); }
    const ShaderParam* param(const std::string& key) const;
    float param_float(const std::string& key, float fallback = 0.f) const;
    const std::map<std::string, ShaderParam>& params() const { return params_; }

private:
    void note_code() {
        has_vertex_stage_ = code_.find("vertex_stage") != std::string::npos;
        has_flat_stage_ = code_.find("flat_stage") != std::string::npos;
    }

    std::string code_;
    bool has_vertex_stage_ = false;
    bool has_flat_stage_ = false;
    std::map<std::string, ShaderParam> params_;
};

} // namespace kv
