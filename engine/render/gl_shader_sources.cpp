#include "engine/render/gl_shader_sources.h"

#include "engine/core/format.h"

namespace kv::glsl {

std::string post_defines(int tonemap, int glow_blend, bool adjust) {
    return str_format("#define TONEMAP %d\n#define GLOW_BLEND %d\n#define ADJUST %d\n", tonemap, glow_blend,
                      adjust ? 1 : 0);
}

// The scene programs are built from these with a header of #defines:
// INSTANCED (INSTANCE_COLOR: the copies carry colours), BILLBOARD (0, 1 facing, 2 about y),
// UNSHADED, VERTEX_COLOR, ALBEDO_TEX (ALBEDO_SRGB: its texels are sRGB), EMISSION_TEX
// (EMISSION_SRGB), FOG, DISTANCE_FADE,
// ALPHA_SCISSOR, ADDITIVE, SHADOW_PASS, RECEIVE_SHADOWS (with SHADOW_TAPS, and
// SHADOW_BIAS_PER_PIXEL for faces seen from behind too), EXTRA_DIR_SPECULAR
// (a directional light after the first has a highlight), NO_EXTRA_DIRS (the view has one
// directional light), NO_POINT_LIGHTS (no omni or spot light reaches the item), CUSTOM,
// HAS_VERTEX_STAGE and HAS_FLAT_STAGE (custom code pasted at USER_CODE).
// The software rasteriser runs both sides of every branch and every iteration of a loop
// some pixel of a block still needs, for every pixel, and the body of a loop at least once
// even when it runs no iteration: what a whole draw shares is chosen here by a define or
// worked out once on the CPU (a uniform), not tested per pixel.

const char* const SCENE_STRUCTS = R"(
struct VertexData {
    vec3 position;
    vec3 normal;
    vec2 uv;
    vec2 uv2;
    vec4 color;
    vec4 custom;
    vec4 instance_color;
};
struct FragmentData {
    vec3 world_position;
    vec3 local_position;
    vec3 normal;
    vec3 view_dir;
    vec2 uv;
    vec2 uv2;
    vec4 color;
    vec4 custom;
    vec4 instance_color;
    bool front_facing;
};

struct SurfaceData {
    vec3 albedo;
    float alpha;
    vec3 emission;
    float roughness;
    float metallic;
    float specular;
    vec3 normal;
};

)";

const char* const SCENE_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv2;
layout(location = 6) in vec4 a_model0;
layout(location = 7) in vec4 a_model1;
layout(location = 8) in vec4 a_model2;
layout(location = 9) in vec4 a_model3;
layout(location = 10) in vec4 a_instance_color;
layout(location = 11) in vec4 a_instance_custom;

uniform mat4 u_model;
uniform mat3 u_normal_matrix; // of u_model, for single draws
uniform mat4 u_view;
uniform mat4 u_projection;
uniform vec3 u_camera_position;
uniform float u_time;

out vec3 v_world;
out vec3 v_normal;
out vec3 v_local;
out vec2 v_uv;
out vec2 v_uv2;
out vec4 v_color;
out vec4 v_custom;
out vec4 v_instance_color;
#ifdef RECEIVE_SHADOWS
// Where the position falls in the shadow map, pushed off the surface along its normal. The
// sun's view is orthographic: an affine function of the position, which the interpolation
// carries to every pixel as it was worked out there. Faces seen from behind as well
// (SHADOW_BIAS_PER_PIXEL) turn their normal per pixel: there the push is added per pixel.
uniform mat4 u_shadow_matrix;
uniform float u_shadow_normal_bias;
out vec3 v_shadow;
#endif

#ifdef CUSTOM
USER_CODE
#endif

void main() {
    VertexData v;
    v.position = a_position;
    v.normal = a_normal;
    v.uv = a_uv;
    v.uv2 = a_uv2;
    v.color = a_color;
    v.custom = a_instance_custom;
    v.instance_color = a_instance_color;
    v_local = a_position;
#ifdef HAS_VERTEX_STAGE
    vertex_stage(v);
#endif
#if defined(HAS_FLAT_STAGE) && !defined(SHADOW_PASS)
    flat_stage(v);
#endif
#ifdef INSTANCED
    mat4 model = u_model * mat4(a_model0, a_model1, a_model2, a_model3);
#else
    mat4 model = u_model; // the instance attributes hold the identity: not fetched per vertex
#endif
    vec3 world;
    vec3 nrm;
#if BILLBOARD == 1
    vec3 centre = model[3].xyz;
    vec3 scale = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 back = vec3(u_view[0][2], u_view[1][2], u_view[2][2]);
    world = centre + right * v.position.x * scale.x + up * v.position.y * scale.y + back * v.position.z * scale.z;
    nrm = back;
#elif BILLBOARD == 2
    vec3 centre = model[3].xyz;
    vec3 scale = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
    vec3 to_cam = u_camera_position - centre;
    to_cam.y = 0.0;
    vec3 fwd = length(to_cam) > 1e-5 ? normalize(to_cam) : vec3(0.0, 0.0, 1.0);
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), fwd));
    world = centre + right * v.position.x * scale.x + vec3(0.0, 1.0, 0.0) * v.position.y * scale.y + fwd * v.position.z * scale.z;
    nrm = fwd;
#else
    world = (model * vec4(v.position, 1.0)).xyz;
#ifdef SHADOW_PASS
    nrm = v.normal; // depth only: no normal matrix
#elif defined(INSTANCED)
    // The inverse transpose up to its scale: the cofactors, turned round for a mirroring model.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    nrm = normalize(cof * v.normal) * sign(dot(m[0], cof[0]));
#else
    nrm = normalize(u_normal_matrix * v.normal);
#endif
#endif
    v_world = world;
    v_normal = nrm;
    v_uv = v.uv;
    v_uv2 = v.uv2;
    v_color = v.color;
    v_custom = v.custom;
    v_instance_color = v.instance_color;
#ifdef RECEIVE_SHADOWS
#ifdef SHADOW_BIAS_PER_PIXEL
    vec4 sp = u_shadow_matrix * vec4(world, 1.0);
#else
    vec4 sp = u_shadow_matrix * vec4(world + nrm * u_shadow_normal_bias, 1.0);
#endif
    v_shadow = sp.xyz / sp.w * 0.5 + 0.5;
#endif
#ifdef SHADOW_PASS
    gl_Position = u_projection * vec4(world, 1.0); // the light's view is in u_projection
#else
    gl_Position = u_projection * u_view * vec4(world, 1.0);
#endif
}
)";

const char* const SCENE_FRAGMENT = R"(
in vec3 v_world;
in vec3 v_normal;
in vec3 v_local;
in vec2 v_uv;
in vec2 v_uv2;
in vec4 v_color;
in vec4 v_custom;
in vec4 v_instance_color;
#ifdef RECEIVE_SHADOWS
in vec3 v_shadow;
#endif
out vec4 o_color;

uniform vec3 u_camera_position;
uniform float u_time;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat4 u_model;

uniform vec4 u_albedo;
uniform sampler2D u_albedo_tex;
uniform vec2 u_uv_scale;
uniform float u_roughness;
uniform float u_metallic;
uniform float u_specular;
// exp2(11 (1 - roughness) + 1) and the highlight's normalisation, (shininess + 8) / 8 pi.
uniform float u_shininess;
uniform float u_specular_norm;
uniform vec3 u_emission;
uniform sampler2D u_emission_tex;
uniform float u_use_instance_color; // 0 or 1
uniform vec2 u_distance_fade;
uniform float u_alpha_scissor;

uniform vec3 u_ambient;
uniform int u_dir_count;
uniform vec3 u_dir_direction[2];
uniform vec3 u_dir_color[2];
uniform float u_dir_specular[2];
uniform int u_light_count;
uniform vec4 u_light_position[8];  // xyz, range
uniform vec4 u_light_color[8];     // rgb x energy, specular
uniform vec4 u_light_direction[8]; // xyz, cosine of the cone (-2: omni)
uniform vec2 u_light_attenuation[8];

uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_enabled; // 0 or 1
uniform mat4 u_shadow_matrix;
uniform float u_shadow_texel;
uniform float u_shadow_normal_bias;

uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_fog_sun_scatter;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;

#ifdef CUSTOM
USER_CODE
#endif

vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

#ifdef RECEIVE_SHADOWS
// `n`: the pixel's normal, turned to the side seen.
float shadow_factor(vec3 n) {
    vec3 c = v_shadow;
#ifdef SHADOW_BIAS_PER_PIXEL
    c += mat3(u_shadow_matrix) * (n * (0.5 * u_shadow_normal_bias));
#endif
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if SHADOW_TAPS == 1
    return texture(u_shadow_map, c);
#else
    float s = 0.0;
    float t = u_shadow_texel;
    s += texture(u_shadow_map, vec3(c.xy + vec2(-t, -t) * 0.5, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2(t, -t) * 0.5, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2(-t, t) * 0.5, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2(t, t) * 0.5, c.z));
    return s * 0.25;
#endif
}
#endif

// `shininess` = exp2(11 (1 - roughness) + 1) and `norm` = (shininess + 8) / 8 pi, the same
// for every light of a pixel.
vec3 light_contribution(vec3 n, vec3 v, vec3 l, vec3 radiance, float spec_scale, vec3 diffuse, vec3 f0,
                        float shininess, float norm) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    // The half vector's cosine with the normal, the half vector left unnormalised.
    vec3 lv = l + v;
    float spec = pow(max(dot(n, lv) * inversesqrt(max(dot(lv, lv), 1e-12)), 0.0), shininess) * norm;
    return (diffuse + f0 * spec * spec_scale) * radiance * ndl;
}

void main() {
#ifdef SHADOW_PASS
#ifdef ALPHA_SCISSOR
    float a = u_albedo.a;
#ifdef ALBEDO_TEX
    a *= texture(u_albedo_tex, v_uv * u_uv_scale).a;
#endif
    if (a < u_alpha_scissor) discard;
#endif
    o_color = vec4(1.0);
#else
    FragmentData f;
    f.world_position = v_world;
    f.local_position = v_local;
    f.normal = normalize(gl_FrontFacing ? v_normal : -v_normal);
    // One inverse square root gives both the direction to the camera and its distance.
    vec3 to_camera = u_camera_position - v_world;
    float to_camera2 = dot(to_camera, to_camera);
    float inverse_dist = inversesqrt(to_camera2);
    f.view_dir = to_camera * inverse_dist;
    f.uv = v_uv;
    f.uv2 = v_uv2;
    f.color = v_color;
    f.custom = v_custom;
    f.instance_color = v_instance_color;
    f.front_facing = gl_FrontFacing;

    SurfaceData s;
    s.albedo = u_albedo.rgb;
    s.alpha = u_albedo.a;
    s.emission = u_emission;
    s.roughness = u_roughness;
    s.metallic = u_metallic;
    s.specular = u_specular;
    s.normal = f.normal;
#ifdef CUSTOM
    s.albedo = vec3(1.0);
    s.alpha = 1.0;
    s.emission = vec3(0.0);
    fragment_stage(s, f);
#else
#ifdef ALBEDO_TEX
    vec4 t = texture(u_albedo_tex, v_uv * u_uv_scale);
#ifdef ALBEDO_SRGB
    t.rgb = srgb_to_linear(t.rgb);
#endif
    s.albedo *= t.rgb;
    s.alpha *= t.a;
#endif
#ifdef VERTEX_COLOR
    s.albedo *= v_color.rgb;
    s.alpha *= v_color.a;
#endif
#ifdef INSTANCE_COLOR
    // Only copies that carry a colour read it: without it the varying is not interpolated.
    vec4 tint = mix(vec4(1.0), v_instance_color, u_use_instance_color);
    s.albedo *= tint.rgb;
    s.alpha *= tint.a;
#endif
#ifdef EMISSION_TEX
    vec3 e = texture(u_emission_tex, v_uv * u_uv_scale).rgb;
#ifdef EMISSION_SRGB
    e = srgb_to_linear(e);
#endif
    s.emission *= e;
#endif
#endif
    float dist = to_camera2 * inverse_dist;
#ifdef DISTANCE_FADE
    s.alpha *= smoothstep(u_distance_fade.x, u_distance_fade.y, dist);
#endif
#ifdef ALPHA_SCISSOR
    if (s.alpha < u_alpha_scissor) discard;
    s.alpha = 1.0;
#endif

    vec3 colour;
#ifdef UNSHADED
    colour = s.albedo + s.emission;
#else
#ifdef CUSTOM
    vec3 n = normalize(s.normal);
#else
    vec3 n = s.normal; // f.normal, already of unit length
#endif
    vec3 v = f.view_dir;
    vec3 diffuse = s.albedo * (1.0 - s.metallic);
    vec3 f0 = mix(vec3(0.08 * s.specular), s.albedo, s.metallic);
#ifdef CUSTOM
    float rough = clamp(s.roughness, 0.02, 1.0);
    float shininess = exp2(11.0 * (1.0 - rough) + 1.0);
    float norm = (shininess + 8.0) / 25.1327;
#else
    float shininess = u_shininess;
    float norm = u_specular_norm;
#endif
    colour = u_ambient * s.albedo;
    // The first sun is the one that casts the shadow map.
    float sun_shadow = 1.0;
#ifdef RECEIVE_SHADOWS
    // Only where the sun shines on the face: elsewhere it adds no light to shadow, and the
    // map's lookup is most of a pixel's shadow cost.
    if (u_dir_count > 0 && dot(n, u_dir_direction[0]) < 0.0)
        sun_shadow = mix(1.0, shadow_factor(n), u_shadow_enabled);
#endif
    if (u_dir_count > 0)
        colour += light_contribution(n, v, -u_dir_direction[0], u_dir_color[0] * sun_shadow, u_dir_specular[0], diffuse,
                                     f0, shininess, norm);
#ifndef NO_EXTRA_DIRS
    for (int i = 1; i < u_dir_count; ++i) {
#ifdef EXTRA_DIR_SPECULAR
        colour += light_contribution(n, v, -u_dir_direction[i], u_dir_color[i], u_dir_specular[i], diffuse, f0, shininess, norm);
#else
        // No highlight from these lights (their specular share is 0): the diffuse term alone.
        colour += diffuse * u_dir_color[i] * max(dot(n, -u_dir_direction[i]), 0.0);
#endif
    }
#endif
#ifndef NO_POINT_LIGHTS
    for (int i = 0; i < u_light_count; ++i) {
        vec3 d = u_light_position[i].xyz - v_world;
        float range = u_light_position[i].w;
        float len = length(d);
        if (len >= range) continue;
        vec3 l = d / max(len, 1e-4);
        float att = pow(max(1.0 - len / range, 0.0), u_light_attenuation[i].x);
        if (u_light_direction[i].w > -1.5) {
            float c = dot(-l, u_light_direction[i].xyz);
            float cut = u_light_direction[i].w;
            if (c <= cut) continue;
            att *= pow(clamp((c - cut) / max(1.0 - cut, 1e-4), 0.0, 1.0), u_light_attenuation[i].y);
        }
        colour += light_contribution(n, v, l, u_light_color[i].rgb * att, u_light_color[i].w, diffuse, f0, shininess, norm);
    }
#endif
    colour += s.emission;
#endif

#ifdef FOG
    float fog = 1.0 - exp(-u_fog_density * dist);
#ifdef ADDITIVE
    colour *= 1.0 - fog;
#else
    vec3 fog_colour = u_fog_color;
    // Without scatter its share is zero: a test of it would only add a select.
    float toward = max(dot(f.view_dir, u_sun_direction), 0.0);
    float t2 = toward * toward, t4 = t2 * t2;
    fog_colour += u_sun_color * (u_fog_sun_scatter * (t4 * t4));
    colour = mix(colour, fog_colour, fog);
#endif
#endif
    o_color = vec4(colour, clamp(s.alpha, 0.0, 1.0));
#endif
}
)";

const char* const FULLSCREEN_VERTEX = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The resolve of a multisampled picture: the samples summed in order, then divided by
// their count, as the blit of such a picture does.
const char* const SAMPLE_MEAN_FRAGMENT = R"(
uniform sampler2DMS u_picture;
out vec4 o_color;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = texelFetch(u_picture, p, 0);
    for (int i = 1; i < SAMPLES; ++i)
        sum += texelFetch(u_picture, p, i);
    o_color = sum / float(SAMPLES);
}
)";

// A copy of a picture of the target's size, texel for pixel, as a blit of it does (read at
// the pixel's centre through the nearest sampler).
const char* const COPY_FRAGMENT = R"(
in vec2 v_uv;
uniform sampler2D u_picture;
out vec4 o_color;
void main() {
    o_color = texture(u_picture, v_uv);
}
)";

// The sky's view ray is a linear function of the screen position (the far plane's point
// has the same w everywhere), so it is worked out at the three corners and interpolated.
// The suns' halos are drawn with it too.
const char* const SKY_VERTEX = R"(
uniform mat4 u_inverse_view_projection;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec4 far = u_inverse_view_projection * vec4(p * 2.0 - 1.0, 1.0, 1.0);
    v_ray = far.xyz / far.w;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The gradients, the energies and the fog's share are folded into the uniforms on the CPU
// (draw_sky): per pixel one curve, above or below the horizon. The suns' halos are drawn
// over it, each where it can reach (SKY_HALO_FRAGMENT).
const char* const SKY_FRAGMENT = R"(
in vec3 v_ray;
out vec4 o_color;
uniform vec3 u_sky_top;         // times the sky's energy, the fog's share taken out
uniform vec3 u_sky_horizon;     // as u_sky_top
uniform float u_sky_exponent;   // 1 / the sky's curve
uniform vec3 u_ground_horizon;  // times the ground's energy, the fog's share taken out
uniform vec3 u_ground_bottom;   // as u_ground_horizon
uniform float u_ground_exponent;
uniform vec3 u_fog_add;         // the fog's colour times its share of the sky
void main() {
    vec3 dir = normalize(v_ray);
    float el = asin(clamp(dir.y, -1.0, 1.0)) / 1.5707963;
    bool up = el >= 0.0;
    float k = 1.0 - pow(1.0 - abs(el), up ? u_sky_exponent : u_ground_exponent);
    vec3 c = mix(up ? u_sky_horizon : u_ground_horizon, up ? u_sky_top : u_ground_bottom, clamp(k, 0.0, 1.0));
    o_color = vec4(c + u_fog_add, 1.0);
}
)";

// One sun's halo, added over the sky (blended one to one, the picture's alpha left as it is)
// within the screen box its edge angle can reach (a scissor box, SunHaloBox), with the sky's
// vertex program: a small bright disc with a halo that fades out at the edge angle, the angle
// itself only where the halo reaches.
const char* const SKY_HALO_FRAGMENT = R"(
in vec3 v_ray;
out vec4 o_color;
uniform vec3 u_toward_sun;
uniform vec3 u_sun_color;       // the fog's share taken out
uniform float u_sun_cos_max;    // cos(halo edge angle): outside it the halo adds nothing
uniform float u_sun_inverse_edge;
uniform float u_sun_exponent;   // 1 / the halo's curve
void main() {
    float ca = dot(normalize(v_ray), u_toward_sun);
    vec3 c = vec3(0.0);
    if (ca > u_sun_cos_max) {
        float angle = acos(clamp(ca, -1.0, 1.0));
        if (angle < 0.0087) c += u_sun_color * 4.0;
        c += u_sun_color * 0.5 * pow(max(1.0 - angle * u_sun_inverse_edge, 0.0), u_sun_exponent);
    }
    o_color = vec4(c, 0.0);
}
)";

// Built with TAPS defined (4 or 1): a branch on a uniform would cost both sides a pixel.
const char* const GLOW_EXTRACT_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform float u_threshold;
uniform float u_bloom;
uniform float u_strength;
uniform vec2 u_tap_offset;
vec3 bright(vec2 uv) {
    vec3 c = texture(u_source, uv).rgb;
    return max(c - vec3(u_threshold), vec3(0.0)) + c * u_bloom;
}
void main() {
#if TAPS == 4
    vec3 b = 0.25 * (bright(v_uv + vec2(-u_tap_offset.x, -u_tap_offset.y)) + bright(v_uv + vec2(u_tap_offset.x, -u_tap_offset.y)) +
                     bright(v_uv + vec2(-u_tap_offset.x, u_tap_offset.y)) + bright(v_uv + u_tap_offset));
#else
    vec3 b = bright(v_uv);
#endif
    o_color = vec4(b * u_strength, 1.0);
}
)";

// One level of the glow in one pass, built with TAPS defined: the taps of GlowTaps along x
// times those along y (the two separable passes' result with no pass in between; at these
// sizes a pass's fixed cost outweighs the extra taps). The source is a level of a larger
// texture (GlowLayout): its taps are clamped to the level's texels, as a texture of its own
// would clamp them at its edges.
const char* const BLUR_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel; // one texel of the source's texture
uniform vec4 u_place; // the source level's coordinates to its texture's: scale, offset
uniform vec4 u_bounds; // the centres of its first and last texels
uniform float u_offset[TAPS];
uniform float u_weight[TAPS];
void main() {
    vec2 at = v_uv * u_place.xy + u_place.zw;
    float x[TAPS];
    float y[TAPS];
    for (int i = 0; i < TAPS; ++i) {
        x[i] = clamp(at.x + u_texel.x * u_offset[i], u_bounds.x, u_bounds.z);
        y[i] = clamp(at.y + u_texel.y * u_offset[i], u_bounds.y, u_bounds.w);
    }
    vec3 c = vec3(0.0);
    for (int j = 0; j < TAPS; ++j) {
        vec3 row = vec3(0.0);
        for (int i = 0; i < TAPS; ++i)
            row += texture(u_source, vec2(x[i], y[j])).rgb * u_weight[i];
        c += row * u_weight[j];
    }
    o_color = vec4(c, 1.0);
}
)";

// The tone curves of the post program and of the glow sum, with TONEMAP defined (0 linear,
// 1 filmic, 2 aces). Each curve, with the exposure before it and the white point's scale
// after it, is one ratio of two quadratics of the colour: their coefficients are worked out
// on the CPU (the renderer's set_tone_curve). The three channels share one division, where a
// software rasteriser pays for a division about as much as for the rest of the curve: each
// numerator is taken times the other two denominators over the product of all three (a
// denominator stays above a tenth for any colour the picture holds). Its callers clamp what it
// gives.
const char* const TONEMAP_FUNCTION = R"(
uniform vec3 u_tone_num; // the numerator's coefficients of c * c, c and 1
uniform vec3 u_tone_den; // the denominator's
vec3 tonemap(vec3 c) {
#if TONEMAP == 0
    return c * u_tone_num.y;
#else
    vec3 n = c * (c * u_tone_num.x + u_tone_num.y) + u_tone_num.z;
    vec3 d = c * (c * u_tone_den.x + u_tone_den.y) + u_tone_den.z;
    float gb = d.g * d.b;
    return n * vec3(gb, d.r * d.b, d.r * d.g) * (1.0 / (d.r * gb));
#endif
}
)";

// The three glow levels summed at the first level's size (one texel of the first level a
// pixel, through the nearest sampler, from its texture's corner; the others each a level of a
// larger texture, read within its texels). Added to the picture before tone mapping (GLOW_BLEND 0) the sum stays in
// range; blended after it, it is tone mapped here, where there are a sixteenth of the pixels, and kept in eight bits.
const char* const GLOW_SUM_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_glow0;
uniform sampler2D u_glow1;
uniform sampler2D u_glow2;
uniform vec2 u_scale0; // the first level's share of its texture
uniform vec4 u_place1; // as the blur's u_place and u_bounds, for levels 1 and 2
uniform vec4 u_bounds1;
uniform vec4 u_place2;
uniform vec4 u_bounds2;
void main() {
    vec2 at1 = clamp(v_uv * u_place1.xy + u_place1.zw, u_bounds1.xy, u_bounds1.zw);
    vec2 at2 = clamp(v_uv * u_place2.xy + u_place2.zw, u_bounds2.xy, u_bounds2.zw);
    vec3 g = texture(u_glow0, v_uv * u_scale0).rgb + texture(u_glow1, at1).rgb + texture(u_glow2, at2).rgb;
#if GLOW_BLEND > 0
    // The intensity is in the curve's coefficients; the eight-bit target clamps.
    g = tonemap(g);
#endif
    o_color = vec4(g, 1.0);
}
)";

// Built with the #defines of post_defines(): a software rasteriser pays for every branch of
// a full-screen program at every pixel. The target has eight bits a channel, which clamps
// what the program writes.
const char* const POST_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_hdr;
uniform sampler2D u_glow; // the glow levels summed (tone mapped when not added)
uniform float u_glow_intensity;
uniform vec3 u_adjust; // brightness, contrast and saturation in one (the renderer's set_adjustments)

// The sRGB curve's power part as a polynomial of the square root (within a tenth of a level
// of eight bits): one square root a channel, where a software rasteriser pays for a square
// root about as much as for the rest of the curve, and pow costs far more. `c` within 0 to 1.
vec3 linear_to_srgb(vec3 c) {
    vec3 s = sqrt(c);
    vec3 curve = ((((0.517239190 * s - 1.623495062) * s + 2.031424618) * s - 1.402677424) * s + 1.517941537) * s -
                 0.040109183;
    return mix(c * 12.92, curve, greaterThanEqual(c, vec3(0.0031308)));
}
void main() {
    // The picture is drawn at the target's size: one texel per pixel, through the nearest
    // sampler.
    vec3 c = texture(u_hdr, v_uv).rgb;
#if GLOW_BLEND == 0
    c += texture(u_glow, v_uv).rgb * u_glow_intensity;
#elif GLOW_BLEND > 0
    vec3 g = texture(u_glow, v_uv).rgb;
#endif
    c = clamp(tonemap(c), 0.0, 1.0);
#if GLOW_BLEND == 1
    // Soft light is neutral at 0.5: no glow must leave the picture as it is. The glow lifted
    // to 0.5 + g / 2 always takes the upper branch of the blend, which then reduces to
    // sqrt(c) * g + c * (1 - g).
    c = mix(c, sqrt(c), g);
#elif GLOW_BLEND == 2
    c = 1.0 - (1.0 - c) * (1.0 - g);
#endif
    vec3 srgb = linear_to_srgb(c);
#if ADJUST == 1
    srgb = srgb * u_adjust.x + (dot(srgb, vec3(0.2126, 0.7152, 0.0722)) * u_adjust.y + u_adjust.z);
#endif
    o_color = vec4(srgb, 1.0);
}
)";

const char* const CANVAS_VERTEX = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec4 a_radii;
layout(location = 6) in float a_mode;
uniform vec2 u_target_size;
uniform float u_flip;
out vec2 v_pos;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec2 v_half;
out vec4 v_radii;
flat out int v_mode;
void main() {
    vec2 ndc = a_position / u_target_size * 2.0 - 1.0;
    ndc.y *= -u_flip;
    v_pos = a_position;
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_half = a_half;
    v_radii = a_radii;
    v_mode = int(a_mode + 0.5);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Compiled once per kind of shape (KIND_TEXTURED, KIND_PLAIN, KIND_ROUNDED, KIND_BORDER,
// KIND_LINE): a software rasteriser runs every branch of a shader for every pixel, so one
// program for all shapes would pay for a texture fetch and two distance fields everywhere.
const char* const CANVAS_FRAGMENT = R"(
in vec2 v_pos;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec2 v_half;
in vec4 v_radii;
flat in int v_mode;
out vec4 o_color;
uniform sampler2D u_texture;
uniform vec4 u_round_clip; // x, y, width, height in canvas pixels
uniform float u_round_radius; // 0: no round mask
float rounded_box(vec2 p, vec2 b, vec4 r) {
    float rr = p.x < 0.0 ? (p.y < 0.0 ? r.x : r.w) : (p.y < 0.0 ? r.y : r.z);
    vec2 q = abs(p) - b + rr;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rr;
}
void main() {
    vec4 c = v_color;
#if defined(KIND_TEXTURED)
    c *= texture(u_texture, v_uv);
#elif defined(KIND_ROUNDED) || defined(KIND_BORDER)
    float d = rounded_box(v_local, v_half, v_radii);
    float fw = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
#if defined(KIND_BORDER)
    float w = v_uv.x;
    float inner = rounded_box(v_local, max(v_half - vec2(w), vec2(0.0)), max(v_radii - vec4(w), vec4(0.0)));
    c.a *= clamp(0.5 - d / fw, 0.0, 1.0) * clamp(0.5 + inner / fw, 0.0, 1.0);
#else
    c.a *= v_mode == 3 ? step(d, 0.0) : clamp(0.5 - d / fw, 0.0, 1.0);
#endif
#elif defined(KIND_LINE)
    float fw = max(fwidth(v_local.y), 1e-4);
    c.a *= clamp((v_half.y - abs(v_local.y)) / fw + 0.5, 0.0, 1.0);
#endif
#if defined(ROUND_CLIP)
    vec2 half_size = u_round_clip.zw * 0.5;
    float dc = rounded_box(v_pos - u_round_clip.xy - half_size, half_size, vec4(u_round_radius));
    c.a *= clamp(0.5 - dc, 0.0, 1.0);
#endif
    o_color = c;
}
)";

} // namespace kv::glsl
