/*
 * Reads parameters by name; an absent key gives null or the caller's fallback.
 */
#include "engine/render/shader_material.h"

namespace kv {

const ShaderParam* ShaderMaterial::param(const std::string& key) const {
    auto it = params_.find(key);
    return it == params_.end() ? nullptr : &it->second;
}

float ShaderMaterial::param_float(const std::string& key, float fallback) const {
    const ShaderParam* p = param(key);
    if (!p) return fallback;
    if (auto f = std::get_if<float>(p)) return *f;
    // An int 3 reads as 3.0; other types give the fallback.
    if (auto i = std::get_if<int>(p)) return float(*i);
    return fallback;
}

} // namespace kv
