#include "engine/render/shader_material.h"

namespace kv {

bool ShaderMaterial::has_vertex_stage() const { return code_.find("vertex_stage") != std::string::npos; }

const ShaderParam* ShaderMaterial::param(const std::string& name) const {
    auto it = params_.find(name);
    return it == params_.end() ? nullptr : &it->second;
}

float ShaderMaterial::param_float(const std::string& name, float fallback) const {
    const ShaderParam* p = param(name);
    if (!p) return fallback;
    if (auto f = std::get_if<float>(p)) return *f;
    if (auto i = std::get_if<int>(p)) return float(*i);
    return fallback;
}

} // namespace kv
