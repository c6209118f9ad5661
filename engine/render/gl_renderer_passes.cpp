// The drawing passes of a view: the sun's shadow map, the lit opaque and transparent
// items (render state, lights, fog and material values per draw), and the glow chain with
// tone mapping and colour adjustment into the target.

#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_frame.h"
#include "engine/render/gl_pass_timer.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/glow_layout.h"
#include "engine/render/glow_taps.h"
#include "engine/render/light_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"

namespace kv {

namespace {

using detail::Frustum;

// A caster's shadow is followed this far below its own base, and along the sun's rays as if
// the sun stood at least this high (the sine of its elevation).
constexpr float SHADOW_FLOOR_MARGIN_M = 5.f;
constexpr float SHADOW_MIN_DESCENT = 0.05f;

// `box` swept along the sun's rays `ray` (which fall `descent` a metre) until they have fallen
// `drop` metres: where the shadow of what the box holds can land.
Aabb swept_along(const Aabb& box, float drop, const glm::vec3& ray, float descent) {
    const glm::vec3 reach = ray * (drop / descent);
    Aabb swept = box;
    swept.expand(box.min + reach);
    swept.expand(box.max + reach);
    return swept;
}

// With no map drawn, the programs' lookups (their shadow weighed by zero) all fall on the
// map's middle texel: one cached texel instead of the whole stale map, the same code.
const glm::mat4 NEUTRAL_SHADOW_MATRIX(glm::vec4(0.f), glm::vec4(0.f), glm::vec4(0.f), glm::vec4(0.f, 0.f, 0.f, 1.f));

// The general slot's mark (ProgramSlot::drawn_into) once the twins without the shadow map's
// lookups have been drawn into the target too.
constexpr uint32_t WARMED_WITH_TWINS = 1u << 16;
// The shadow pass's slot's mark once its program has been drawn into a depth map.
constexpr uint32_t DRAWN_INTO_DEPTH_MAP = 1u << 17;

// The render state a draw asks for (set_blend_state), kept to skip setting it again.
struct BlendKey {
    BlendMode blend;
    CullMode cull;
    bool depth_write;
    bool depth_test;
    bool flip;
    bool operator==(const BlendKey&) const = default;
};

void set_blend_state(const Material& m, bool flip) {
    if (m.is_transparent()) {
        glEnable(GL_BLEND);
        switch (m.blend) {
        case BlendMode::ALPHA:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::ADDITIVE:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case BlendMode::MULTIPLY:
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            break;
        case BlendMode::OPAQUE:
            break;
        }
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(m.depth_write ? GL_TRUE : GL_FALSE);
    }
    if (m.depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glFrontFace(flip ? GL_CW : GL_CCW);
    switch (m.cull) {
    case CullMode::BACK:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    case CullMode::FRONT:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case CullMode::DISABLED:
        glDisable(GL_CULL_FACE);
        break;
    }
}

void set_shader_params(const GlShader& s, const ShaderMaterial& m, GlResources& res, int first_unit) {
    int unit = first_unit;
    for (const auto& [name, value] : m.params()) {
        if (auto v = std::get_if<float>(&value))
            s.set(name, *v);
        else if (auto i = std::get_if<int>(&value))
            s.set(name, *i);
        else if (auto v2 = std::get_if<glm::vec2>(&value))
            s.set(name, *v2);
        else if (auto v3 = std::get_if<glm::vec3>(&value))
            s.set(name, *v3);
        else if (auto v4 = std::get_if<glm::vec4>(&value))
            s.set(name, *v4);
        else if (auto m4 = std::get_if<glm::mat4>(&value))
            s.set(name, *m4);
        else if (auto a4 = std::get_if<std::vector<glm::vec4>>(&value))
            s.set_array(name, a4->data(), int(a4->size()));
        else if (auto af = std::get_if<std::vector<float>>(&value))
            s.set_array(name, af->data(), int(af->size()));
        else if (auto tex = std::get_if<std::shared_ptr<Texture>>(&value)) {
            if (s.location(name) < 0) continue;
            uint32_t id = res.texture(tex->get());
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, id);
            s.set(name, unit);
            ++unit;
        }
    }
}

LightRecord light_record(const Light3D& l) {
    float range = 10.f, att = 1.f, cone = -2.f, cone_att = 1.f;
    LightRecord r;
    if (auto* o = dynamic_cast<const OmniLight3D*>(&l)) {
        range = o->range_m;
        att = o->attenuation;
    } else if (auto* sp = dynamic_cast<const SpotLight3D*>(&l)) {
        range = sp->range_m;
        att = sp->attenuation;
        r.cone_rad = glm::radians(std::clamp(sp->angle_deg, 0.1f, 89.9f));
        cone = std::cos(r.cone_rad);
        cone_att = sp->angle_attenuation;
    }
    r.position = glm::vec4(l.global_position(), std::max(range, 0.01f));
    r.color = glm::vec4(l.color * l.energy, l.specular);
    r.direction = glm::vec4(l.forward(), cone);
    r.attenuation = glm::vec2(att, cone_att);
    return r;
}

void upload_lights(const GlShader& s, const std::vector<LightRecord>& lights, const std::vector<int>& which) {
    const int n = int(std::min<size_t>(which.size(), 8));
    glm::vec4 position[8], color[8], direction[8];
    glm::vec2 attenuation[8];
    for (int i = 0; i < n; ++i) {
        const LightRecord& l = lights[size_t(which[size_t(i)])];
        position[i] = l.position;
        color[i] = l.color;
        direction[i] = l.direction;
        attenuation[i] = l.attenuation;
    }
    s.set(SceneUniform::LIGHT_COUNT, n);
    s.set_array(SceneUniform::LIGHT_POSITION, position, n);
    s.set_array(SceneUniform::LIGHT_COLOR, color, n);
    s.set_array(SceneUniform::LIGHT_DIRECTION, direction, n);
    s.set_array(SceneUniform::LIGHT_ATTENUATION, attenuation, n);
}

// The post program's tone curves at one value (as its tonemap).
float tone_curve(ToneMapper mapper, float x) {
    if (mapper == ToneMapper::FILMIC) {
        const float A = 0.22f, B = 0.30f, C = 0.10f, D = 0.20f, E = 0.01f, F = 0.30f;
        return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
    }
    if (mapper == ToneMapper::ACES)
        return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.f, 100.f);
    return 1.f;
}

// The tone curve of `mapper` for a colour scaled by `exposure`, divided by the curve at the
// white point, as the coefficients of the programs' tonemap: for each of the numerator and
// the denominator, those of c * c, c and 1.
void set_tone_curve(const GlShader& program, ToneMapper mapper, float exposure, float white) {
    const float e = exposure, e2 = exposure * exposure;
    const float w = 1.f / tone_curve(mapper, std::max(white, 1e-3f));
    glm::vec3 num(0.f, e, 0.f), den(0.f, 0.f, 1.f);
    if (mapper == ToneMapper::FILMIC) {
        // ((x (A x + C B) + D E) / (x (A x + B) + D F) - E / F) w over one denominator: the
        // constant terms cancel.
        const float A = 0.22f, B = 0.30f, C = 0.10f, D = 0.20f, E = 0.01f, F = 0.30f;
        num = w * glm::vec3(A * e2 * (1.f - E / F), (C * B - E / F * B) * e, 0.f);
        den = glm::vec3(A * e2, B * e, D * F);
    } else if (mapper == ToneMapper::ACES) {
        num = w * glm::vec3(2.51f * e2, 0.03f * e, 0.f);
        den = glm::vec3(2.43f * e2, 0.59f * e, 0.14f);
    }
    program.set("u_tone_num", num);
    program.set("u_tone_den", den);
}

// Brightness, then contrast about the middle grey, then saturation about the Rec. 709 luma,
// all in sRGB, in one: c' = x c + (y luma(c) + z). The luma's weights sum to one, so the
// saturation keeps the contrast's offset as it is.
void set_adjustments(const GlShader& program, const Environment& env) {
    const float scale = env.contrast * env.brightness;
    program.set("u_adjust",
                glm::vec3(scale * env.saturation, scale * (1.f - env.saturation), 0.5f * (1.f - env.contrast)));
}

// The uniforms by which a program reads `level` of a glow texture: `place` maps the level's
// own coordinates (0 to 1 over its texels) to the texture's, `bounds` holds the centres of its
// first and last texels, where its taps are clamped.
void set_level_reads(const GlShader& program, const char* place, const char* bounds, const GlowLayout::Level& level) {
    const glm::vec2 texture(level.texture);
    const glm::vec2 origin(level.origin), size(level.size);
    program.set(place, glm::vec4(size / texture, origin / texture));
    program.set(bounds, glm::vec4((origin + 0.5f) / texture, (origin + size - 0.5f) / texture));
}

// What the draw calls of one item issued.
struct Submitted {
    int64_t instances = 0;
    int64_t triangles = 0;
};

// The ranges of an item to draw. On a software rasteriser: of a large surface, the runs that
// `side_of` does not place out of view (surface_runs.h), or with `cull` off all its runs; of
// a multimesh, the instances whose boxes it does not place out of view. Anywhere else the
// whole surface, or every instance, in one call. Returns the runs or instances left out.
// The boxes are grown by the node's cull margin (vertex programs that move their vertices);
// billboards, turned to the camera by their vertex programs, are never culled this way.
// An item of one level of a multimesh (DrawItem::level) seen from `eye` draws only the
// instances of its level, on any rasteriser; those of the other level are not counted. With
// `near_first` (opaque items), a large surface's runs are drawn nearest `eye` first.
template <class SideOf>
size_t ranges_to_draw(const DrawItem& it, bool software, bool cull, SideOf&& side_of, std::vector<DrawRange>& out,
                      const glm::vec3* eye = nullptr, bool near_first = false) {
    const size_t count = it.surface->index_count();
    float margin = 0.f; // in the item's own space
    if (cull && it.cull_margin > 0.f) {
        const glm::mat3 m(it.model);
        const float scale = std::min({glm::length(m[0]), glm::length(m[1]), glm::length(m[2])});
        if (scale > 1e-6f)
            margin = it.cull_margin / scale;
        else
            cull = false;
    }
    cull = cull && it.material->billboard == BillboardMode::DISABLED;
    auto side_grown = [&](const Aabb& box) { return side_of(margin > 0.f ? box.grown(margin) : box); };
    if (it.multimesh && eye && it.level != DrawItem::Level::ALL) {
        const float from = it.multimesh->far_from_m;
        const bool far = it.level == DrawItem::Level::FAR;
        const bool test_view = software && cull;
        size_t other_level = 0;
        // No gaps are bridged: an instance drawn by both levels would show twice.
        const size_t left_out = SurfaceRuns::select_instances(
            it.multimesh->instance_bounds(),
            [&](const Aabb& box) {
                const glm::vec3 d = glm::vec3(it.model * glm::vec4(box.center(), 1.f)) - *eye;
                if ((glm::dot(d, d) > from * from) != far) {
                    ++other_level;
                    return false;
                }
                return !test_view || side_grown(box) != RunSide::OUTSIDE;
            },
            0, out);
        return left_out - other_level;
    }
    if (it.multimesh) {
        const size_t drawn = it.multimesh->drawn_count();
        if (!software || !cull || drawn < SurfaceRuns::MIN_TESTED_INSTANCES) {
            out.assign(1, DrawRange{0, uint32_t(drawn)});
            return 0;
        }
        const size_t gap = SurfaceRuns::GAP_TRIANGLES / std::max<size_t>(it.surface->triangle_count(), 1);
        return SurfaceRuns::select_instances(
            it.multimesh->instance_bounds(), [&](const Aabb& box) { return side_grown(box) != RunSide::OUTSIDE; }, gap,
            out);
    }
    if (!software || count <= SurfaceRuns::PLAIN_RUN) {
        out.assign(1, DrawRange{0, uint32_t(count)});
    } else if (cull) {
        const std::vector<Aabb>& boxes = it.surface->run_bounds(SurfaceRuns::RUN);
        const size_t left_out = SurfaceRuns::select(boxes, count, side_grown, out);
        if (eye && near_first)
            SurfaceRuns::order_near_first(boxes, glm::vec3(glm::inverse(it.model) * glm::vec4(*eye, 1.f)), out);
        return left_out;
    } else {
        SurfaceRuns::split(count, out);
    }
    return 0;
}

// Where a box in an item's own space lies against the frustum `local` in that space.
RunSide side_in(const Frustum& local, const Aabb& box) {
    if (!local.intersects(box)) return RunSide::OUTSIDE;
    return local.contains(box) ? RunSide::INSIDE : RunSide::ACROSS;
}

// Issues the draw calls of a bound surface: its `ranges` (of indices, or of vertices when it
// has none), or for a multimesh the whole surface instanced for each range of instances.
Submitted submit_draw(GlResources& resources, const DrawItem& it, const std::vector<DrawRange>& ranges) {
    GLenum prim = it.surface->primitive == PrimitiveType::LINES ? GL_LINES : GL_TRIANGLES;
    const bool triangles = it.surface->primitive == PrimitiveType::TRIANGLES;
    bool indexed = !it.surface->indices.empty();
    GLsizei count = GLsizei(it.surface->index_count());
    Submitted out;
    if (!it.multimesh) {
        int64_t drawn = 0;
        for (const DrawRange& r : ranges) {
            if (indexed)
                glDrawElements(prim, GLsizei(r.count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(uintptr_t(r.first) * sizeof(uint32_t)));
            else
                glDrawArrays(prim, GLint(r.first), GLsizei(r.count));
            drawn += r.count;
        }
        out.instances = 1;
        out.triangles = triangles ? drawn / 3 : 0;
        return out;
    }
    for (const DrawRange& r : ranges) {
        resources.bind_instances(*it.multimesh, r.first);
        if (indexed)
            glDrawElementsInstanced(prim, count, GL_UNSIGNED_INT, nullptr, GLsizei(r.count));
        else
            glDrawArraysInstanced(prim, 0, count, GLsizei(r.count));
        out.instances += r.count;
    }
    resources.unbind_instances();
    out.triangles = int64_t(it.surface->triangle_count()) * out.instances;
    return out;
}

// One primitive of the bound surface (for a multimesh, of its first copy) inside an empty
// scissor box: nothing reaches the target, but the rasteriser builds its code for the bound
// program and state as for any draw. False when the surface has too few vertices.
bool warm_up_draw(GlResources& resources, const DrawItem& it) {
    const bool lines = it.surface->primitive == PrimitiveType::LINES;
    const GLsizei count = lines ? 2 : 3;
    if (it.surface->vertex_count() < size_t(count)) return false;
    const GLenum prim = lines ? GL_LINES : GL_TRIANGLES;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    if (it.multimesh) {
        resources.bind_instances(*it.multimesh, 0);
        glDrawArraysInstanced(prim, 0, count, 1);
        resources.unbind_instances();
    } else {
        glDrawArrays(prim, 0, count);
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

} // namespace

namespace detail {

bool reaches(const LightRecord& l, const Aabb& box) {
    if (!box.valid) return true;
    const glm::vec3 p(l.position), c = glm::clamp(p, box.min, box.max);
    const float range = l.position.w;
    if (glm::dot(c - p, c - p) >= range * range) return false;
    if (l.cone_rad < 0.f) return true;
    const glm::vec3 centre = box.center();
    const float radius = 0.5f * glm::length(box.size());
    const glm::vec3 v = centre - p;
    const float d = glm::length(v);
    if (d <= radius + 1e-3f) return true;
    const float to_centre = std::acos(std::clamp(glm::dot(v / d, glm::vec3(l.direction)), -1.f, 1.f));
    const float spread = std::asin(std::clamp(radius / d, 0.f, 1.f));
    return to_centre - spread < l.cone_rad + 1e-3f;
}

std::vector<LightRecord> view_point_lights(const GlFrame& f, int max_lights) {
    std::vector<Light3D*> near = f.lights;
    std::erase_if(near, [](Light3D* l) { return l->energy <= 0.f; });
    std::sort(near.begin(), near.end(), [&](Light3D* a, Light3D* b) {
        return glm::length(a->global_position() - f.camera_position) <
               glm::length(b->global_position() - f.camera_position);
    });
    if (near.size() > size_t(max_lights)) near.resize(size_t(max_lights));
    std::vector<LightRecord> lights;
    lights.reserve(near.size());
    for (Light3D* l : near)
        lights.push_back(light_record(*l));
    return lights;
}

} // namespace detail

DirectionalLight3D* GlRenderer::shadow_sun(const GlFrame& f) const {
    if (!quality_.shadows) return nullptr;
    for (DirectionalLight3D* s : f.suns)
        if (s->shadows && s->energy > 0.f) return s;
    return nullptr;
}

std::vector<DirectionalLight3D*> GlRenderer::view_dir_lights(const GlFrame& f) {
    std::vector<DirectionalLight3D*> dirs;
    for (DirectionalLight3D* s : f.suns)
        if (s->energy > 0.f && dirs.size() < 2) dirs.push_back(s);
    // The shadowed sun goes first.
    std::stable_partition(dirs.begin(), dirs.end(), [](DirectionalLight3D* d) { return d->shadows; });
    return dirs;
}

void GlRenderer::place_shadow_map(GlFrame& f, const DirectionalLight3D& sun) {
    // One map around the nearer part of the view, snapped to whole texels so it does not shimmer.
    float reach = std::min(sun.shadow_max_distance_m, f.camera->far_m);
    glm::vec3 fwd = f.camera->forward();
    glm::vec3 centre = f.camera_position + fwd * reach * 0.5f;
    float radius = reach * 0.6f;
    glm::vec3 dir = sun.direction();
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 fresh = glm::lookAt(glm::vec3(0.f), dir, up);
    const ShadowPlacement in_sun = ShadowPlacement::around(fresh, centre, radius, shadow_size_, radius * 4.f);
    ShadowPlacement live = in_sun;
    if (f.keeps_shadows) {
        // The kept map's light's view while the map still serves; a map drawn anew takes the
        // sun as it is now.
        const glm::mat4 kept_view = shadow_cache_.light_view_for(dir, fresh);
        if (kept_view != fresh) {
            const ShadowPlacement in_kept =
                ShadowPlacement::around(kept_view, centre, radius, shadow_size_, radius * 4.f);
            if (shadow_cache_.holds(in_kept)) live = in_kept;
        }
    }
    if (f.keeps_shadows) {
        // And in the next map's, for a frame that leaves the kept map for it.
        ShadowPlacement in_next = live;
        if (shadow_cache_.drawing_next())
            in_next =
                ShadowPlacement::around(shadow_cache_.next().light_view, centre, radius, shadow_size_, radius * 4.f);
        shadow_cache_.begin_frame(live, f.camera_position, dir, &in_sun, &in_next);
        live = shadow_cache_.live();
    }
    f.shadow_matrix = live.matrix();
    f.shadow_normal_bias = live.texel * 1.5f;
}

namespace {

// A depth texture of `size` texels on a side and a framebuffer that draws into it, made anew
// when the size changes; `allocated` holds the size made. With `compare`, sampled as a shadow.
void ensure_depth_map(uint32_t& fbo, uint32_t& tex, int& allocated, int size, bool compare) {
    if (allocated == size && fbo) return;
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Sixteen bits: the software rasteriser clears, writes and samples half the memory
    // of 24, and over the light box's depth a step is still about a centimetre.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    allocated = size;
}

} // namespace

void GlRenderer::draw_shadows(GlFrame& f) {
    f.shadow_on = false;
    // The programs that sample a map find one on their unit in every frame, drawn or not
    // (shadow_on says which): the rasteriser's code for them stays the same.
    if (resources_->receive_shadows) ensure_depth_map(shadow_fbo_, shadow_tex_, shadow_allocated_, shadow_size_, true);
    // The map was placed, and its casters culled against the light's view, with the items.
    const DirectionalLight3D* sun = shadow_sun(f);
    if (!sun) {
        if (resources_->receive_shadows && f.keeps_shadows) warm_up_shadows(f);
        return;
    }
    const ShadowCache::Use use = f.keeps_shadows ? shadow_cache_.use() : ShadowCache::Use::DIRECT;
    const bool nothing_casts = f.shadow_casters.empty() && f.still_casters.empty();
    // A kept map to be drawn is drawn even with nothing in it: the frames to come copy it.
    const bool kept_drawn = use == ShadowCache::Use::REDRAW || use == ShadowCache::Use::FINISH;
    if (!kept_drawn && nothing_casts) return;
    ensure_depth_map(shadow_fbo_, shadow_tex_, shadow_allocated_, shadow_size_, true);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    resources_->set_single_instance_attributes();
    const Frustum view_frustum(f.projection * f.view);
    if (use == ShadowCache::Use::REDRAW) {
        // Every still caster in the kept map, wherever the view looks: the map serves the
        // frames to come.
        const ShadowPlacement& kept = shadow_cache_.kept();
        ensure_depth_map(kept_fbo_, kept_tex_, kept_allocated_, kept.size, false);
        glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
        glViewport(0, 0, kept.size, kept.size);
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(f, f.still_casters, kept.matrix(), nullptr);
        ++stats_.shadow_kept_redraws;
    }
    if (use == ShadowCache::Use::FINISH) {
        draw_next_share(f);
        ++stats_.shadow_kept_redraws;
    }
    if (nothing_casts) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, shadow_size_, shadow_size_);
    if (use == ShadowCache::Use::DIRECT) {
        glClear(GL_DEPTH_BUFFER_BIT);
        draw_casters(f, f.still_casters, f.shadow_matrix, &view_frustum);
    } else {
        // The frame's part of the kept map, texel for texel, then the moving casters over it.
        const glm::ivec2 o = shadow_cache_.copy_offset();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo_);
        glBlitFramebuffer(o.x, o.y, o.x + shadow_size_, o.y + shadow_size_, 0, 0, shadow_size_, shadow_size_,
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    }
    draw_casters(f, f.shadow_casters, f.shadow_matrix, &view_frustum);
    // A frame drawn again pass by pass (benchmarks) leaves the next map's shares to the frames
    // that count: it would otherwise take their work off them.
    if (use == ShadowCache::Use::KEPT && shadow_cache_.next_share() >= 0 && pass_timer_->mode() == PassTiming::OFF)
        draw_next_share(f);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    f.shadow_on = true;
}

void GlRenderer::draw_next_share(GlFrame& f) {
    // Nothing reads the next map before its last share is drawn: the rasteriser's threads draw
    // each share in turn while this thread goes on.
    const ShadowPlacement& next = shadow_cache_.next();
    const int share = shadow_cache_.next_share();
    ensure_depth_map(next_fbo_, next_tex_, next_allocated_, next.size, false);
    glBindFramebuffer(GL_FRAMEBUFFER, next_fbo_);
    glViewport(0, 0, next.size, next.size);
    if (share == 0) glClear(GL_DEPTH_BUFFER_BIT);
    uint64_t total = 0;
    for (uint64_t w : f.next_weights)
        total += w;
    std::vector<DrawItem> items;
    // With FINISH, the shares left at once.
    const bool rest = shadow_cache_.use() == ShadowCache::Use::FINISH;
    uint64_t before = 0;
    for (size_t i = 0; i < f.next_casters.size(); ++i) {
        const int of = ShadowCache::share_of(before, total);
        if (of == share || (rest && of > share)) items.push_back(f.next_casters[i]);
        before += f.next_weights[i];
    }
    draw_casters(f, items, next.matrix(), nullptr);
    ++stats_.shadow_kept_shares;
    if (shadow_cache_.next_share_drawn()) {
        std::swap(kept_fbo_, next_fbo_);
        std::swap(kept_tex_, next_tex_);
        std::swap(kept_allocated_, next_allocated_);
    }
}

void GlRenderer::warm_up_shadows(GlFrame& f) {
    if (program_allowance_ms_ <= 0.0) return;
    // The casters of the view, one item of each shadow program slot not yet drawn into a map.
    std::vector<DrawItem> cold;
    std::vector<const Material::ProgramSlot*> seen;
    for (const DrawItem& it : f.opaque) {
        if (it.shadow == ShadowCasting::OFF || it.material->billboard != BillboardMode::DISABLED) continue;
        const Material::ProgramSlot& slot = it.material->program_slots[it.multimesh != nullptr][1];
        if (std::find(seen.begin(), seen.end(), &slot) != seen.end()) continue;
        seen.push_back(&slot);
        if (slot.owner != 0 && slot.drawn_into == DRAWN_INTO_DEPTH_MAP) continue;
        cold.push_back(it);
    }
    const bool maps_made = kept_allocated_ != 0;
    if (cold.empty() && maps_made) return;
    if (!first_draw_fits()) return;
    const uint64_t since = ticks_usec();
    // Both maps at the sizes the sun will want, so that its first frame allocates neither.
    ensure_depth_map(shadow_fbo_, shadow_tex_, shadow_allocated_, shadow_size_, true);
    const int kept_size = shadow_size_ + 2 * (shadow_size_ / ShadowCache::SLACK_DIVISOR);
    ensure_depth_map(kept_fbo_, kept_tex_, kept_allocated_, kept_size, false);
    glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
    glViewport(0, 0, kept_size, kept_size);
    glDepthMask(GL_TRUE);
    if (!maps_made) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.f);
    resources_->set_single_instance_attributes();
    // As many as the frame affords; the others wait for the next.
    std::vector<DrawItem> warm;
    for (DrawItem& it : cold) {
        if (!warm.empty() && !first_draw_fits()) break;
        it.shadow_program = resources_->scene_program(*it.material, it.multimesh != nullptr, true);
        if (it.shadow_program) warm.push_back(it);
        it.material->program_slots[it.multimesh != nullptr][1].drawn_into = DRAWN_INTO_DEPTH_MAP;
    }
    draw_casters(f, warm, f.projection * f.view, nullptr, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    const double ms = double(ticks_usec() - since) / 1000.0;
    first_draw_estimate_.first_drawn(ms / double(std::max<size_t>(warm.size(), 1)));
    count_first_draws(int(warm.size()), ms, true);
    if (warm.empty()) ++program_work_done_; // the maps' making, a piece of work of its own
}

void GlRenderer::draw_casters(const GlFrame& f, const std::vector<DrawItem>& items, const glm::mat4& light,
                              const detail::Frustum* view_frustum, bool warm_up) {
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // By program and then by surface: the depth-only programs are shared by most materials,
    // so the pass switches programs a few times only.
    // Only casters in the map and, with a view, whose shadow can reach it: a box swept along the
    // sun's rays down to a little below its own base must meet the view's frustum.
    const Frustum light_frustum(light);
    const DirectionalLight3D* sun = shadow_sun(f);
    const glm::vec3 ray = sun ? sun->direction() : glm::vec3(0.f, -1.f, 0.f);
    const float descent = std::max(-ray.y, SHADOW_MIN_DESCENT);
    auto reaches_view = [&](const Aabb& box, float drop) {
        return !view_frustum || view_frustum->intersects(swept_along(box, drop, ray, descent));
    };
    std::vector<const DrawItem*> casters;
    casters.reserve(items.size());
    for (const DrawItem& it : items) {
        if (it.material->billboard != BillboardMode::DISABLED || !it.shadow_program) continue;
        if (it.bounds.valid && !warm_up) {
            const float drop = it.bounds.max.y - it.bounds.min.y + SHADOW_FLOOR_MARGIN_M;
            if (!light_frustum.intersects(it.bounds) || !reaches_view(it.bounds, drop)) {
                ++stats_.shadow_casters_culled;
                continue;
            }
        }
        casters.push_back(&it);
    }
    std::sort(casters.begin(), casters.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->shadow_program != b->shadow_program) return a->shadow_program < b->shadow_program;
        return a->surface < b->surface;
    });
    const GlShader* current = nullptr;
    CullMode cull = CullMode::DISABLED;
    for (const DrawItem* item : casters) {
        const DrawItem& it = *item;
        const GlShader* s = it.shadow_program;
        using U = SceneUniform;
        if (s != current) {
            s->use();
            s->set(U::VIEW, glm::mat4(1.f));
            s->set(U::PROJECTION, light);
            s->set(U::CAMERA_POSITION, f.camera_position);
            s->set(U::TIME, float(shader_time()));
            current = s;
        }
        s->set(U::MODEL, it.model);
        // Faces the view would not draw cast nothing either: a closed mesh's faces turned
        // away from the sun lie behind its near side anyway, and are half its depth work.
        if (it.material->cull != cull) {
            cull = it.material->cull;
            if (cull == CullMode::DISABLED) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(cull == CullMode::FRONT ? GL_FRONT : GL_BACK);
            }
        }
        if (auto* sm = dynamic_cast<const StandardMaterial*>(it.material)) {
            // Only a cut-out material's depth depends on its albedo.
            if (sm->alpha_scissor > 0.f) {
                s->set(U::ALBEDO, sm->albedo);
                s->set(U::ALPHA_SCISSOR, sm->alpha_scissor);
                s->set(U::UV_SCALE, sm->uv_scale);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, resources_->texture(sm->albedo_texture.get()));
                s->set(U::ALBEDO_TEX, 0);
            }
        } else if (auto* cm = dynamic_cast<const ShaderMaterial*>(it.material)) {
            set_shader_params(*s, *cm, *resources_, 3);
        }
        if (!resources_->bind_surface(*it.surface)) continue;
        if (warm_up) {
            warm_up_draw(*resources_, it);
            continue;
        }
        it.material->program_slots[it.multimesh != nullptr][1].drawn_into = DRAWN_INTO_DEPTH_MAP;
        // The runs of a large caster (the instances of a multimesh) that lie in the map and
        // whose shadow can reach the view.
        const Frustum local_light(light * it.model);
        const size_t left_out = ranges_to_draw(
            it, software_raster_, run_culling_,
            [&](const Aabb& run) {
                const RunSide side = side_in(local_light, run);
                if (side == RunSide::OUTSIDE || !it.bounds.valid || !view_frustum) return side;
                // Swept along the rays down to a little below the whole caster's base.
                const Aabb world = run.transformed(it.model);
                const float floor = it.bounds.min.y - SHADOW_FLOOR_MARGIN_M;
                const float drop = std::max(world.max.y - floor, 0.f);
                return reaches_view(world, drop) ? side : RunSide::OUTSIDE;
            },
            ranges_);
        (it.multimesh ? stats_.shadow_instances_culled : stats_.shadow_runs_culled) += int(left_out);
        if (ranges_.empty()) continue;
        stats_.shadow_triangles += submit_draw(*resources_, it, ranges_).triangles;
        ++stats_.shadow_draw_calls;
        ++stats_.draw_calls;
    }
}

// The software rasteriser works out every triangle of a pass on the calling thread (vertex
// programs, clipping, binning into screen tiles) and its threads start shading only when the
// pass is handed over, at the latest when its picture is read. Handing the work over every few
// thousand triangles lets the threads shade one part while the next is binned: in a street of
// the district that takes a third off the frame. A hardware driver has its own queue.
void GlRenderer::hand_over_binned(int64_t triangles) {
    constexpr int64_t HAND_OVER_TRIANGLES = 3000;
    if (!software_raster_) return;
    binned_triangles_ += triangles;
    if (binned_triangles_ < HAND_OVER_TRIANGLES) return;
    glFlush();
    binned_triangles_ = 0;
}

void GlRenderer::draw_items(GlFrame& f, bool transparent) {
    const Environment& env = *f.environment;
    std::vector<DrawItem>& items = transparent ? f.transparent : f.opaque;
    if (items.empty()) return;

    // Lights of this view.
    const std::vector<DirectionalLight3D*> dirs = view_dir_lights(f);
    const std::vector<LightRecord>& lights = f.point_lights;
    DirectionalLight3D* sun = dirs.empty() ? nullptr : dirs[0];
    float time = float(shader_time());
    // Each item is lit only by the lights that can reach its box: the shader loops over fewer.
    std::vector<int> item_lights, uploaded_lights;
    const GlShader* uploaded_for = nullptr;

    const int dir_count = int(dirs.size());
    glm::vec3 dir_direction[2], dir_color[2];
    float dir_specular[2];
    for (int i = 0; i < dir_count; ++i) {
        dir_direction[i] = dirs[size_t(i)]->direction();
        dir_color[i] = dirs[size_t(i)]->color * dirs[size_t(i)]->energy;
        dir_specular[i] = dirs[size_t(i)]->specular;
    }
    // The shadow map stays on unit 2 for the whole pass; uploads bind on unit 0.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, resources_->receive_shadows ? shadow_tex_ : 0);
    glActiveTexture(GL_TEXTURE0);

    const glm::mat4 view_projection = f.projection * f.view;
    const GlShader* current = nullptr;
    BlendKey last_state{};
    bool state_set = false;
    // Sets `s` up for the item and draws it, or with `warm_up` draws one triangle of it that the
    // scissor throws away: the rasteriser still builds its code for the program and the item's
    // state at that draw. False when it drew nothing.
    auto draw_item = [&](const DrawItem& it, const GlShader* s, bool warm_up) {
        if (s != current) {
            using U = SceneUniform;
            current = s;
            s->use();
            s->set(U::VIEW, f.view);
            s->set(U::PROJECTION, f.projection);
            s->set(U::CAMERA_POSITION, f.camera_position);
            s->set(U::TIME, time);
            s->set(U::AMBIENT, env.ambient_color * env.ambient_energy);
            s->set(U::DIR_COUNT, dir_count);
            s->set_array(U::DIR_DIRECTION, dir_direction, dir_count);
            s->set_array(U::DIR_COLOR, dir_color, dir_count);
            s->set_array(U::DIR_SPECULAR, dir_specular, dir_count);
            s->set(U::SHADOW_ENABLED, f.shadow_on ? 1.f : 0.f);
            s->set(U::SHADOW_MATRIX, f.shadow_on ? f.shadow_matrix : NEUTRAL_SHADOW_MATRIX);
            s->set(U::SHADOW_TEXEL, 1.f / float(shadow_size_));
            s->set(U::SHADOW_NORMAL_BIAS, f.shadow_normal_bias);
            s->set(U::ALBEDO_TEX, 0);
            s->set(U::EMISSION_TEX, 1);
            s->set(U::SHADOW_MAP, 2);
            s->set(U::FOG_COLOR, env.fog_color);
            s->set(U::FOG_DENSITY, env.fog_enabled ? env.fog_density : 0.f);
            s->set(U::FOG_SUN_SCATTER, env.fog_sun_scatter);
            s->set(U::SUN_DIRECTION, sun ? sun->direction() : glm::vec3(0, -1, 0));
            s->set(U::SUN_COLOR, sun ? sun->color * sun->energy : glm::vec3(0.f));
        }
        item_lights.clear();
        for (size_t i = 0; i < lights.size(); ++i)
            if (detail::reaches(lights[i], it.bounds)) item_lights.push_back(int(i));
        if (uploaded_for != s || item_lights != uploaded_lights) {
            upload_lights(*s, lights, item_lights);
            uploaded_lights = item_lights;
            uploaded_for = s;
        }
        const BlendKey state{it.material->blend, it.material->cull, it.material->depth_write, it.material->depth_test,
                             f.flip};
        if (!state_set || state != last_state) {
            set_blend_state(*it.material, f.flip);
            last_state = state;
            state_set = true;
        }
        using U = SceneUniform;
        s->set(U::MODEL, it.model);
        if (!it.multimesh) s->set(U::NORMAL_MATRIX, glm::mat3(glm::transpose(glm::inverse(it.model))));
        if (auto* sm = dynamic_cast<const StandardMaterial*>(it.material)) {
            const float shininess = std::exp2(11.f * (1.f - std::clamp(sm->roughness, 0.02f, 1.f)) + 1.f);
            s->set(U::ALBEDO, sm->albedo);
            s->set(U::ROUGHNESS, sm->roughness);
            s->set(U::SHININESS, shininess);
            s->set(U::SPECULAR_NORM, (shininess + 8.f) / 25.1327f);
            s->set(U::METALLIC, sm->metallic);
            s->set(U::SPECULAR, sm->specular);
            s->set(U::EMISSION, sm->emission_enabled ? sm->emission * sm->emission_energy : glm::vec3(0.f));
            s->set(U::UV_SCALE, sm->uv_scale);
            s->set(U::DISTANCE_FADE, glm::vec2(sm->distance_fade_min_m, sm->distance_fade_max_m));
            s->set(U::ALPHA_SCISSOR, sm->alpha_scissor);
            s->set(U::USE_INSTANCE_COLOR, it.multimesh && it.multimesh->use_colors ? 1.f : 0.f);
            if (s->location(U::ALBEDO_TEX) >= 0) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, resources_->texture(sm->albedo_texture.get()));
            }
            if (s->location(U::EMISSION_TEX) >= 0) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, resources_->texture(sm->emission_texture.get()));
            }
        } else if (auto* cm = dynamic_cast<const ShaderMaterial*>(it.material)) {
            set_shader_params(*s, *cm, *resources_, 3);
        }
        if (!resources_->bind_surface(*it.surface)) return false;
        if (warm_up) return warm_up_draw(*resources_, it);
        const glm::mat4 clip_from_item = view_projection * it.model;
        const Frustum local_view(clip_from_item);
        // Runs and instances in view that the occluders hide are left out too (counted apart).
        int occluded = 0;
        const size_t left_out = ranges_to_draw(
            it, software_raster_, run_culling_,
            [&](const Aabb& run) {
                const RunSide side = side_in(local_view, run);
                if (side == RunSide::OUTSIDE || !f.occlusion_on || !f.occlusion.hides(run, clip_from_item)) return side;
                ++occluded;
                return RunSide::OUTSIDE;
            },
            ranges_, &f.camera_position, !transparent);
        stats_.runs_occluded += occluded;
        (it.multimesh ? stats_.instances_culled : stats_.runs_culled) += std::max(int(left_out) - occluded, 0);
        if (ranges_.empty()) return false;
        GLuint census_query = 0;
        if (pixel_census_on_) {
            glGenQueries(1, &census_query);
            glBeginQuery(GL_SAMPLES_PASSED, census_query);
        }
        const Submitted n = submit_draw(*resources_, it, ranges_);
        if (census_query) {
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint pixels = 0;
            glGetQueryObjectuiv(census_query, GL_QUERY_RESULT, &pixels);
            glDeleteQueries(1, &census_query);
            pixel_census_[it.material->name] += int64_t(pixels);
        }
        if (it.narrow_slot && s == it.program) {
            ++stats_.narrow_draws;
            if (GlResources::lookup_free_slot(*it.material, it.narrow_slot)) ++stats_.lookup_free_draws;
        }
        if (it.multimesh) stats_.instances_drawn += n.instances;
        stats_.triangles += n.triangles;
        hand_over_binned(n.triangles);
        ++stats_.scene_draw_calls;
        ++stats_.draw_calls;
        return true;
    };
    // A narrower program's first draw into this kind of target builds the rasteriser's code for
    // its state on this thread: only in a frame that can afford it (set_frame_budget_ms).
    auto first_drawn = [&](Material::ProgramSlot& slot, uint64_t since, bool warm_up) {
        slot.drawn_into = target_kind_;
        const double ms = double(ticks_usec() - since) / 1000.0;
        first_draw_estimate_.first_drawn(ms);
        count_first_draws(1, ms, warm_up);
    };
    // The materials (one item of each) whose narrower programs have not all been drawn into
    // this kind of target: the general slot's mark says they have (with their twins without the
    // map's lookups, in a frame that wants those: a mark of its own).
    const uint32_t warmed_mark = target_kind_ | (resources_->lookup_free_wanted() ? WARMED_WITH_TWINS : 0u);
    std::vector<const DrawItem*> to_warm;
    std::vector<const Material::ProgramSlot*> waiting; // first draws put off this frame
    for (const DrawItem& it : items) {
        const GlShader* s = it.program;
        // Until its first draw fits, an item whose narrower program is new here takes the general one.
        Material::ProgramSlot* first =
            it.narrow_slot && it.narrow_slot->drawn_into != target_kind_ ? it.narrow_slot : nullptr;
        if (first && !first_draw_fits()) {
            if (std::find(waiting.begin(), waiting.end(), first) == waiting.end()) waiting.push_back(first);
            s = it.general_program;
            first = nullptr;
        }
        if (!s) continue;
        const uint64_t since = first ? ticks_usec() : 0;
        if (draw_item(it, s, false) && first) first_drawn(*first, since, false);
        Material::ProgramSlot& general = it.material->program_slots[it.multimesh != nullptr][0];
        if (!it.material->unshaded && general.drawn_into != warmed_mark &&
            std::none_of(to_warm.begin(), to_warm.end(), [&](const DrawItem* w) {
                return &w->material->program_slots[w->multimesh != nullptr][0] == &general;
            }))
            to_warm.push_back(&it);
    }
    // Then, in what is left of the budget, the narrower programs no item needs yet are drawn once
    // with the state of an item of their material, so that the frame that first needs one (the
    // lamps or the headlights coming on, the twilight fill) finds it ready.
    for (const DrawItem* it : to_warm) {
        GlResources::NarrowProgram undrawn[GlResources::MAX_UNDRAWN];
        bool all_built = false;
        const int n = resources_->undrawn_narrow_programs(*it->material, it->multimesh != nullptr,
                                                          it->multimesh && it->multimesh->use_colors, target_kind_,
                                                          undrawn, all_built);
        int drawn = 0;
        for (int i = 0; i < n && first_draw_fits(); ++i, ++drawn) {
            const uint64_t since = ticks_usec();
            if (draw_item(*it, undrawn[i].program, true)) first_drawn(*undrawn[i].slot, since, true);
        }
        if (all_built && drawn == n) it->material->program_slots[it->multimesh != nullptr][0].drawn_into = warmed_mark;
        for (int i = drawn; i < n; ++i)
            if (std::find(waiting.begin(), waiting.end(), undrawn[i].slot) == waiting.end())
                waiting.push_back(undrawn[i].slot);
    }
    stats_.first_draws_waiting += int(waiting.size());
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::apply_glow_and_post(GlFrame& f, glm::ivec2 size, uint32_t dest_fbo) {
    const Environment& env = *f.environment;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(empty_vao_);
    bool glow = quality_.glow && env.glow_enabled && env.glow_intensity > 0.f;
    uint32_t glow_texture = 0;
    if (glow) {
        GlPassScope timing(*pass_timer_, RenderPass::GLOW);
        // Above half size, four filtered taps a quarter of a texel in from the corners.
        const int extract_taps = quality_.glow_divisor > 2 ? 4 : 1;
        const GlShader* extract =
            resources_->program(str_format("glow_extract %d", extract_taps), glsl::FULLSCREEN_VERTEX,
                                {str_format("#define TAPS %d\n", extract_taps), glsl::GLOW_EXTRACT_FRAGMENT});
        glow = extract != nullptr;
        if (glow) {
            // The chain starts at 1/divisor of the view; each blur steps by 2/divisor of its
            // level's texel, so the glow spreads as far whatever the divisor.
            const int divisor = quality_.glow_divisor;
            const float step_scale = 2.f / float(divisor);
            const uint32_t format = hdr_format();
            // The second level is blurred from the extract in the first level's pass when its
            // kernel with the first's fits in a blur's taps: a pass the less to hand over.
            const GlowTaps second_from_extract = GlowTaps::composed(step_scale, 2.f * step_scale);
            const bool first_two_shared = second_from_extract.count > 0;
            const GlowLayout layout = GlowLayout::for_view(size, divisor, first_two_shared);
            glow_extract_.ensure(layout.extract, format, 0, false);
            glow_extract_.bind_draw();
            extract->use();
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, hdr_.color_texture());
            extract->set("u_source", 0);
            extract->set("u_threshold", env.glow_hdr_threshold);
            extract->set("u_bloom", env.glow_bloom);
            extract->set("u_strength", env.glow_strength);
            extract->set("u_tap_offset", glm::vec2(float(divisor) * 0.25f) / glm::vec2(glm::max(size, glm::ivec2(1))));
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.draw_calls;
            // The extract is read as a level of its own texture's size.
            GlowLayout::Level source{glm::ivec2(0), layout.extract, layout.extract};
            uint32_t source_texture = glow_extract_.color_texture();
            glEnable(GL_SCISSOR_TEST);
            const GlowLayout::Level extract_level = source;
            for (int k = 0; k < GlowLayout::LEVELS && glow; ++k) {
                // The first level blurs the extract at its own size, the others their larger
                // neighbour at half its size (the second, in a shared texture, the extract
                // through both kernels).
                const GlowLayout::Level& level = layout.level[k];
                const bool from_extract = k == 1 && first_two_shared;
                if (from_extract) {
                    source = extract_level;
                    source_texture = glow_extract_.color_texture();
                }
                const GlowTaps taps = from_extract ? second_from_extract
                                                   : GlowTaps::for_level(k == 0 ? step_scale : 2.f * step_scale, k > 0);
                const GlShader* blur =
                    resources_->program(str_format("blur %d", taps.count), glsl::FULLSCREEN_VERTEX,
                                        {str_format("#define TAPS %d\n", taps.count), glsl::BLUR_FRAGMENT});
                GlRenderTarget& target = glow_final_[level.target];
                if (!blur || !target.ensure(level.texture, format, 0, false)) {
                    glow = false;
                    break;
                }
                if (!from_extract) target.bind_draw();
                glViewport(level.origin.x, level.origin.y, level.size.x, level.size.y);
                glScissor(level.origin.x, level.origin.y, level.size.x, level.size.y);
                blur->use();
                blur->set("u_source", 0);
                blur->set("u_texel", glm::vec2(1.f) / glm::vec2(source.texture));
                set_level_reads(*blur, "u_place", "u_bounds", source);
                blur->set_array("u_offset", taps.offset, taps.count);
                blur->set_array("u_weight", taps.weight, taps.count);
                glBindTexture(GL_TEXTURE_2D, source_texture);
                glDrawArrays(GL_TRIANGLES, 0, 3);
                ++stats_.draw_calls;
                source = level;
                source_texture = target.color_texture();
            }
            glDisable(GL_SCISSOR_TEST);
            if (glow) {
                // The three levels summed once at the first level's size, so the full-size pass
                // reads one glow texture; blended after tone mapping, the sum is tone mapped here.
                const int blend = int(env.glow_blend);
                const std::string variant = glsl::post_defines(int(env.tonemap), blend, false);
                const GlShader* sum = resources_->program("glow_sum " + variant, glsl::FULLSCREEN_VERTEX,
                                                          {variant, glsl::TONEMAP_FUNCTION, glsl::GLOW_SUM_FRAGMENT});
                if (sum && glow_sum_.ensure(layout.extract, blend > 0 ? GL_RGBA8 : format, 0, false)) {
                    glow_sum_.bind_draw();
                    sum->use();
                    for (int k = 0; k < GlowLayout::LEVELS; ++k) {
                        glActiveTexture(GLenum(GL_TEXTURE0 + k));
                        glBindTexture(GL_TEXTURE_2D, glow_final_[layout.level[k].target].color_texture());
                        sum->set(str_format("u_glow%d", k), k);
                    }
                    glBindSampler(0, resources_->nearest_sampler()); // the first level, texel for pixel
                    sum->set("u_scale0", glm::vec2(layout.level[0].size) / glm::vec2(layout.level[0].texture));
                    set_level_reads(*sum, "u_place1", "u_bounds1", layout.level[1]);
                    set_level_reads(*sum, "u_place2", "u_bounds2", layout.level[2]);
                    set_tone_curve(*sum, env.tonemap, env.exposure * env.glow_intensity, env.white);
                    glDrawArrays(GL_TRIANGLES, 0, 3);
                    glBindSampler(0, 0);
                    ++stats_.draw_calls;
                    glow_texture = glow_sum_.color_texture();
                }
            }
        }
    }
    GlPassScope timing(*pass_timer_, RenderPass::POST);
    glow = glow && glow_texture != 0;
    const int blend = glow ? int(env.glow_blend) : -1;
    const std::string variant = glsl::post_defines(int(env.tonemap), blend, env.adjustments_enabled);
    const GlShader* post = resources_->program("post " + variant, glsl::FULLSCREEN_VERTEX,
                                               {variant, glsl::TONEMAP_FUNCTION, glsl::POST_FRAGMENT});
    glBindFramebuffer(GL_FRAMEBUFFER, dest_fbo);
    glViewport(0, 0, size.x, size.y);
    if (!post) return;
    post->use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hdr_.color_texture());
    glBindSampler(0, resources_->nearest_sampler());
    post->set("u_hdr", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow ? glow_texture : resources_->white_texture());
    post->set("u_glow", 1);
    post->set("u_glow_intensity", env.glow_intensity);
    set_tone_curve(*post, env.tonemap, env.exposure, env.white);
    set_adjustments(*post, env);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(0, 0);
    ++stats_.draw_calls;
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
}

} // namespace kv
