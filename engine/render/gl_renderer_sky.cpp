// The gradient sky over what the opaque pass left at the far plane, and the suns' halos
// over it.

#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>

#include "engine/render/environment.h"
#include "engine/render/gl_frame.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/light_3d.h"
#include "engine/render/sun_halo_box.h"

namespace kv {

// Comes from the shared program cache: the first call builds it, later calls look it up by name.
// It can be null, and draw_sky() then leaves all GL state as it was.
const GlShader* GlRenderer::sky_program() const {
    return resources_->program("sky", glsl::SKY_VERTEX, {glsl::SKY_FRAGMENT});
}

void GlRenderer::draw_sky(GlFrame& f, glm::ivec2 size) {
    const Environment& env = *f.environment;
    const GlShader* sky = sky_program();
    if (!sky) return;
    // Taking the 3x3 part drops the camera's translation, so the sky turns with the camera but
    // never shifts as it moves.
    const glm::mat4 view_projection = f.projection * glm::mat4(glm::mat3(f.view));
    const glm::mat4 inverse = glm::inverse(view_projection);
    sky->use();
    sky->set("u_inverse_view_projection", inverse);
    // The fog mixed over the sky is a blend of constants: c * (1 - share) + fog * share.
    const float fog_share = env.fog_enabled ? std::clamp(env.fog_sky_affect, 0.f, 1.f) : 0.f;
    // With a fog share of 0.25 and energy 1, the colours are scaled by 0.75 and u_fog_add carries
    // the other quarter.
    const float sky_scale = env.sky_energy * (1.f - fog_share), ground_scale = env.ground_energy * (1.f - fog_share);
    sky->set("u_sky_top", env.sky_top_color * sky_scale);
    sky->set("u_sky_horizon", env.sky_horizon_color * sky_scale);
    sky->set("u_sky_exponent", 1.f / std::max(env.sky_curve, 1e-3f));
    sky->set("u_ground_horizon", env.ground_horizon_color * ground_scale);
    sky->set("u_ground_bottom", env.ground_bottom_color * ground_scale);
    sky->set("u_ground_exponent", 1.f / std::max(env.ground_curve, 1e-3f));
    sky->set("u_fog_add", env.fog_color * fog_share);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Sky at the far plane must pass against an equal stored depth, which GL_LESS would reject. On
    // return the function is GL_LESS again, while blending, culling and depth writes stay off.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;

    // Each sun's halo is added within the box its edge angle reaches, if any of it is in view.
    const float sun_edge = std::max(glm::radians(env.sun_angle_max_deg), 1e-3f);
    // The disc (0.0087 rad) shows even inside a smaller halo.
    const float halo_edge = std::min(std::max(sun_edge, 0.0087f), glm::pi<float>());
    // Stays null until a sun has a visible box, so it also tells whether blending and the scissor
    // need undoing.
    const GlShader* halo = nullptr;
    int suns = 0;
    for (DirectionalLight3D* s : f.suns) {
        if (suns == 2) break;
        if (!s->in_sky || s->energy <= 0.f) continue;
        // Counted before the box test: a sun out of view still uses one of the two places.
        ++suns;
        const glm::vec3 toward = -s->direction();
        const SunHaloBox box = SunHaloBox::find(view_projection, toward, halo_edge, size);
        if (box.empty()) continue;
        if (!halo) {
            halo = resources_->program("sky_halo", glsl::SKY_VERTEX, {glsl::SKY_HALO_FRAGMENT});
            if (!halo) break;
            halo->use();
            halo->set("u_inverse_view_projection", inverse);
            halo->set("u_sun_inverse_edge", 1.f / sun_edge);
            // Cosine falls only up to pi, hence the cap on halo_edge. With a maximum angle of 0,
            // sun_edge is 0.001 but this uses 0.0087, so the disc is still covered.
            halo->set("u_sun_cos_max", std::cos(halo_edge));
            halo->set("u_sun_exponent", 1.f / std::max(env.sun_curve, 1e-3f));
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glEnable(GL_SCISSOR_TEST);
        }
        halo->set("u_toward_sun", toward);
        // Dimmed by the same share as the sky. The fog colour itself is already in the picture and
        // must not be added again.
        halo->set("u_sun_color", s->color * s->energy * (1.f - fog_share));
        glScissor(box.box.x, box.box.y, box.box.z, box.box.w);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.draw_calls;
    }
    if (halo) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
    glDepthFunc(GL_LESS);
}

} // namespace kv
