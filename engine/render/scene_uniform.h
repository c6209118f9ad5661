#pragma once
// The uniforms of the scene programs by id: GlShader looks each one up once, when the
// program is linked, so a draw sets its values without a name lookup.

#include <cstdint>

namespace kv {

enum class SceneUniform : uint8_t {
    MODEL,
    NORMAL_MATRIX,
    VIEW,
    PROJECTION,
    CAMERA_POSITION,
    TIME,
    ALBEDO,
    ALBEDO_TEX,
    UV_SCALE,
    ROUGHNESS,
    METALLIC,
    SPECULAR,
    SHININESS,
    SPECULAR_NORM,
    EMISSION,
    EMISSION_TEX,
    USE_INSTANCE_COLOR,
    DISTANCE_FADE,
    ALPHA_SCISSOR,
    AMBIENT,
    DIR_COUNT,
    DIR_DIRECTION,
    DIR_COLOR,
    DIR_SPECULAR,
    LIGHT_COUNT,
    LIGHT_POSITION,
    LIGHT_COLOR,
    LIGHT_DIRECTION,
    LIGHT_ATTENUATION,
    SHADOW_MAP,
    SHADOW_ENABLED,
    SHADOW_MATRIX,
    SHADOW_TEXEL,
    SHADOW_NORMAL_BIAS,
    FOG_COLOR,
    FOG_DENSITY,
    FOG_SUN_SCATTER,
    SUN_DIRECTION,
    SUN_COLOR,
    COUNT
};

// The GLSL name ("u_model"; an array's name without "[0]").
const char* scene_uniform_name(SceneUniform u);

} // namespace kv
