/*
 * Maps each scene uniform id to its GLSL name through a static table indexed by the enum's value.
 */
#include "engine/render/scene_uniform.h"

#include <cstddef>

namespace kv {

const char* scene_uniform_name(SceneUniform u) {
    // Entries must stand in the order of SceneUniform, since the id is the index: MODEL is 0 and
    // gives "u_model". A new id needs its name at the same place.
    static const char* const NAMES[] = {
        "u_model",
        "u_normal_matrix",
        "u_view",
        "u_projection",
        "u_camera_position",
        "u_time",
        "u_albedo",
        "u_albedo_tex",
        "u_uv_scale",
        "u_roughness",
        "u_metallic",
        "u_specular",
        "u_shininess",
        "u_specular_norm",
        "u_emission",
        "u_emission_tex",
        "u_use_instance_color",
        "u_distance_fade",
        "u_alpha_scissor",
        "u_ambient",
        "u_dir_count",
        "u_dir_direction",
        "u_dir_color",
        "u_dir_specular",
        "u_light_count",
        "u_light_position",
        "u_light_color",
        "u_light_direction",
        "u_light_attenuation",
        "u_shadow_map",
        "u_shadow_enabled",
        "u_shadow_matrix",
        "u_shadow_texel",
        "u_shadow_normal_bias",
        "u_fog_color",
        "u_fog_density",
        "u_fog_sun_scatter",
        "u_sun_direction",
        "u_sun_color",
    };
    // Compares the counts only, so two swapped names still compile. COUNT is no valid argument,
    // being one past the last entry.
    static_assert(sizeof(NAMES) / sizeof(NAMES[0]) == std::size_t(SceneUniform::COUNT), "a name for every uniform");
    return NAMES[std::size_t(u)];
}

} // namespace kv
