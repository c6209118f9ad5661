// Gathering of a view: the walk of the tree that lists what a view holds (meshes,
// multimeshes, particles, lights, cameras, environments and the offscreen views inside
// it), then the draw items of what its camera sees, culled by frustum and visibility
// range, particles built into camera-facing quads, opaque items sorted by render priority,
// then front to back, and transparent ones back to front.

#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_frame.h"
#include "engine/render/gl_resources.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/occlusion_buffer.h"
#include "engine/render/particles_3d.h"
#include "engine/render/render_kind.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"

namespace kv {

namespace {

const StandardMaterial& default_particle_material() {
    static StandardMaterial m = [] {
        StandardMaterial s;
        s.name = "particles";
        s.unshaded = true;
        s.blend = BlendMode::ALPHA;
        s.cull = CullMode::DISABLED;
        return s;
    }();
    return m;
}

// Whether a material's depth in the shadow map follows from its geometry alone: a vertex
// program of its own may move the vertices with the clock or its parameters.
bool depth_from_geometry(const Material& m) {
    if (dynamic_cast<const StandardMaterial*>(&m)) return true;
    const auto* sm = dynamic_cast<const ShaderMaterial*>(&m);
    return sm && !sm->has_vertex_stage();
}

// What of a material the shadow pass's depth depends on besides its program: the faces it
// culls and, for a cut-out, what decides its holes (a value for the kept map's signature).
uint64_t depth_state(const Material& m) {
    uint64_t k = uint64_t(m.cull);
    const auto* sm = dynamic_cast<const StandardMaterial*>(&m);
    if (!sm || sm->alpha_scissor <= 0.f) return k;
    auto mix_in = [&k](uint64_t v) { k = (k ^ v) * 0x100000001b3ull; };
    for (float v : {sm->alpha_scissor, sm->albedo.a, sm->uv_scale.x, sm->uv_scale.y})
        mix_in(std::bit_cast<uint32_t>(v));
    mix_in(uint64_t(reinterpret_cast<uintptr_t>(sm->albedo_texture.get())));
    return k;
}

} // namespace

namespace detail {

const StandardMaterial& default_material() {
    static StandardMaterial m = [] {
        StandardMaterial s;
        s.name = "default";
        s.albedo = glm::vec4(0.8f, 0.8f, 0.8f, 1.f);
        return s;
    }();
    return m;
}

void list_node(Node* n, NodeLists& out) {
    switch (n->render_kind()) {
    case render_kind::MESH:
        out.meshes.push_back(static_cast<MeshInstance3D*>(n));
        break;
    case render_kind::MULTIMESH:
        out.multimeshes.push_back(static_cast<MultiMeshInstance3D*>(n));
        break;
    case render_kind::PARTICLES:
        out.particles.push_back(static_cast<Particles3D*>(n));
        break;
    case render_kind::SUN:
        out.suns.push_back(static_cast<DirectionalLight3D*>(n));
        break;
    case render_kind::LIGHT:
        out.lights.push_back(static_cast<Light3D*>(n));
        break;
    case render_kind::CAMERA:
        out.cameras.push_back(static_cast<Camera3D*>(n));
        break;
    case render_kind::WORLD_ENV:
        out.world_environments.push_back(static_cast<WorldEnvironment*>(n));
        break;
    default:
        break;
    }
}

void pick_camera_and_environment(GlFrame& f) {
    f.camera = nullptr;
    f.environment = nullptr;
    for (Camera3D* c : f.cameras)
        if (c->current) {
            f.camera = c;
            break;
        }
    for (WorldEnvironment* we : f.world_environments)
        if (we->environment) {
            f.environment = we->environment.get();
            break;
        }
}

} // namespace detail

void NodeLists::clear_lists() {
    meshes.clear();
    multimeshes.clear();
    particles.clear();
    suns.clear();
    lights.clear();
    viewports.clear();
    cameras.clear();
    world_environments.clear();
}

namespace {

template <typename F> void each_list(NodeLists& a, const NodeLists& b, F f) {
    f(a.meshes, b.meshes, 0);
    f(a.multimeshes, b.multimeshes, 1);
    f(a.particles, b.particles, 2);
    f(a.suns, b.suns, 3);
    f(a.lights, b.lights, 4);
    f(a.viewports, b.viewports, 5);
    f(a.cameras, b.cameras, 6);
    f(a.world_environments, b.world_environments, 7);
}

} // namespace

void NodeLists::append(const NodeLists& o) {
    each_list(*this, o, [](auto& to, const auto& from, int) { to.insert(to.end(), from.begin(), from.end()); });
}

NodeLists::Marks NodeLists::marks() const {
    return {{meshes.size(), multimeshes.size(), particles.size(), suns.size(), lights.size(), viewports.size(),
             cameras.size(), world_environments.size()}};
}

void NodeLists::assign_from(const NodeLists& o, const Marks& from) {
    each_list(*this, o, [&from](auto& to, const auto& src, int i) {
        to.assign(src.begin() + std::ptrdiff_t(from.at[i]), src.end());
    });
}

namespace {

// The node lists hold thousands of nodes spread over the heap, most of them only looked at to
// be left out: each is asked for this many turns ahead of its own, so that the loads of
// memory overlap instead of each one stalling the walk in its turn.
constexpr size_t PREFETCH_AHEAD = 4;

// The opaque pass's sort key (see gather_items): the wide flat layers from this on.
constexpr float FLAT_LAYER_ORDER = 1e6f;
float opaque_order(const DrawItem& it, const glm::vec3& eye) {
    if (!it.bounds.valid) return it.distance;
    const glm::vec3 size = it.bounds.size();
    if (size.y < 1.f && glm::length(glm::vec2(size.x, size.z)) > 40.f) return 1e7f - it.bounds.max.y * 1e3f;
    return glm::length(glm::clamp(eye, it.bounds.min, it.bounds.max) - eye);
}

} // namespace

using detail::default_material;
using detail::Frustum;

void GlRenderer::gather_items(GlFrame& f) {
    Frustum frustum(f.projection * f.view);
    // Shadow casters are culled against the light's view here, before their items are made:
    // the moving ones against the frame's map, the still ones, with a kept map, against it.
    const DirectionalLight3D* sun = shadow_sun(f);
    if (sun) place_shadow_map(f, *sun);
    const bool keep = sun && f.keeps_shadows;
    const Frustum light_frustum(f.shadow_matrix);
    const Frustum kept_frustum(keep ? shadow_cache_.kept().matrix() : f.shadow_matrix);
    const glm::vec3 still_eye = keep ? shadow_cache_.reference_eye() : f.camera_position;
    const bool next = keep && shadow_cache_.drawing_next();
    const Frustum next_frustum(next ? shadow_cache_.next().matrix() : f.shadow_matrix);
    const glm::vec3 next_eye = next ? shadow_cache_.next_reference_eye() : f.camera_position;
    // What a node is gathered for: drawn in the view, a moving caster, a still caster (of the
    // kept map, of the next one).
    struct Roles {
        bool drawn = false, casts = false, still = false, still_next = false;
    };
    // Each material keeps its programs (GlResources::scene_program), and an item no omni or spot
    // light reaches, or any item of a view with one directional light, takes the material's
    // narrower program for it once that is built (the same pixels for less work).
    auto lit_by_points = [&](const Aabb& bounds) {
        return std::any_of(f.point_lights.begin(), f.point_lights.end(),
                           [&](const LightRecord& l) { return detail::reaches(l, bounds); });
    };
    const bool extra_dirs = f.dir_light_count > 1;
    auto add = [&](const VisualInstance3D& node, const Surface& s, const Material* m, const MultiMesh* mm,
                   const glm::mat4& model, const Aabb& bounds, const Roles& roles,
                   DrawItem::Level level = DrawItem::Level::ALL) {
        DrawItem it;
        it.bounds = bounds;
        it.cull_margin = node.extra_cull_margin_m;
        it.surface = &s;
        it.material = m ? m : &default_material();
        it.multimesh = mm;
        it.program = resources_->scene_program(*it.material, mm != nullptr, false, mm && mm->use_colors);
        it.model = model;
        it.distance = glm::length(glm::vec3(model[3]) - f.camera_position);
        it.shadow = node.cast_shadow;
        if (sun && it.shadow != ShadowCasting::OFF && !it.material->is_transparent() &&
            it.material->billboard == BillboardMode::DISABLED) {
            const bool from_geometry = depth_from_geometry(*it.material);
            const bool still = roles.still && from_geometry;
            if (still || roles.casts) {
                const Frustum& light = still ? kept_frustum : light_frustum;
                if (light.intersects(bounds)) {
                    it.shadow_program = resources_->scene_program(*it.material, mm != nullptr, true);
                    (still ? f.still_casters : f.shadow_casters).push_back(it);
                    if (still) shadow_cache_.add_caster(&node, &s, it.material, depth_state(*it.material));
                } else {
                    ++stats_.shadow_casters_culled;
                }
            }
            if (roles.still_next && from_geometry && next_frustum.intersects(bounds)) {
                if (!it.shadow_program)
                    it.shadow_program = resources_->scene_program(*it.material, mm != nullptr, true);
                const uint64_t weight = uint64_t(s.triangle_count()) * (mm ? uint64_t(mm->drawn_count()) : 1u);
                f.next_casters.push_back(it);
                f.next_weights.push_back(weight);
                shadow_cache_.add_next_caster(&node, &s, it.material, depth_state(*it.material), weight);
            }
        }
        if (!roles.drawn) return;
        it.level = level;
        if (it.program && !it.material->unshaded) {
            const bool points = lit_by_points(bounds);
            const GlShader* narrow = resources_->narrow_program(*it.material, mm != nullptr, mm && mm->use_colors,
                                                                points, extra_dirs, target_kind_, &it.narrow_slot);
            if (narrow) {
                it.general_program = it.program;
                it.program = narrow;
            }
        }
        (it.material->is_transparent() ? f.transparent : f.opaque).push_back(it);
    };
    Aabb box;
    const glm::mat4 view_projection = f.projection * f.view;
    auto roles_of = [&](const VisualInstance3D& node) {
        Roles r;
        const Aabb world = node.world_aabb();
        const glm::vec3 centre = world.valid ? world.center() : node.global_position();
        auto in_range = [&](const glm::vec3& eye) { return node.within_visibility_range(eye, centre); };
        box = world.grown(node.extra_cull_margin_m);
        if (!box.valid) return r;
        const bool shadows_only = node.cast_shadow == ShadowCasting::SHADOWS_ONLY;
        const bool in_view = !shadows_only && in_range(f.camera_position) && frustum.intersects(box);
        // What occluders hide still casts: its shadow may fall where the view sees it.
        r.drawn = in_view && !(f.occlusion_on && f.occlusion.hides(box, view_projection));
        if (in_view && !r.drawn) ++stats_.objects_occluded;
        // Shadow-only geometry may be out of view and still cast into it.
        r.casts = shadows_only ? in_range(f.camera_position) : in_view;
        // A still caster out of view may cast into the kept map. A cull margin alone does not
        // make a node a moving caster (the district's instanced dressing has fixed bounds grown
        // by one); what a vertex program moves is told by its material (depth_from_geometry).
        if (keep && node.cast_shadow != ShadowCasting::OFF && node.stayed_still()) {
            r.still = in_range(still_eye);
            r.still_next = next && in_range(next_eye);
        }
        return r;
    };
    // The occluders of the meshes in view, before anything is tested against them. A camera
    // inside the solid an occluder lies in may see through its faces: that one hides nothing.
    if (f.occlusion_on) {
        const bool was_on = f.occlusion_on;
        f.occlusion_on = false;
        for (size_t k = 0; k < f.meshes.size(); ++k) {
            if (k + PREFETCH_AHEAD < f.meshes.size()) __builtin_prefetch(&f.meshes[k + PREFETCH_AHEAD]->occluders);
            MeshInstance3D* mi = f.meshes[k];
            if (!mi->mesh() || !mi->occluders || mi->occluders->empty() || !roles_of(*mi).drawn) continue;
            const glm::mat4 model = mi->global_transform();
            const glm::mat4 clip_from_node = view_projection * model;
            const glm::vec3 eye = glm::vec3(glm::inverse(model) * glm::vec4(f.camera_position, 1.f));
            for (const OccluderBox& o : *mi->occluders) {
                const Aabb& solid = o.solid;
                if (solid.valid) {
                    const glm::vec3 at = o.in_frame(eye);
                    if (glm::all(glm::greaterThanEqual(at, solid.min - 0.5f)) &&
                        glm::all(glm::lessThanEqual(at, solid.max + 0.5f)))
                        continue;
                }
                if (f.occlusion.add(o, clip_from_node)) ++stats_.occluders_drawn;
            }
        }
        f.occlusion_on = was_on && f.occlusion.occluders() > 0;
    }
    for (MeshInstance3D* mi : f.meshes) {
        if (!mi->mesh()) continue;
        const Roles roles = roles_of(*mi);
        if (roles.drawn || roles.casts)
            ++stats_.objects_drawn;
        else
            ++stats_.objects_culled;
        if (!roles.drawn && !roles.casts && !roles.still && !roles.still_next) continue;
        const glm::mat4 model = mi->global_transform();
        for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
            auto m = mi->active_material(i);
            add(*mi, mi->mesh()->surface(i), m.get(), nullptr, model, box, roles);
        }
    }
    for (size_t k = 0; k < f.multimeshes.size(); ++k) {
        // The node a few turns ahead, then (its line having come in) the multimesh it holds.
        if (k + 2 * PREFETCH_AHEAD < f.multimeshes.size())
            __builtin_prefetch(&f.multimeshes[k + 2 * PREFETCH_AHEAD]->multimesh());
        if (k + PREFETCH_AHEAD < f.multimeshes.size())
            if (const MultiMesh* ahead = f.multimeshes[k + PREFETCH_AHEAD]->multimesh().get())
                __builtin_prefetch(ahead);
        MultiMeshInstance3D* mmi = f.multimeshes[k];
        const auto& mm = mmi->multimesh();
        if (!mm || !mm->mesh || mm->drawn_count() == 0) continue;
        const Roles roles = roles_of(*mmi);
        if (roles.drawn || roles.casts)
            ++stats_.objects_drawn;
        else
            ++stats_.objects_culled;
        if (!roles.drawn && !roles.casts && !roles.still && !roles.still_next) continue;
        const glm::mat4 model = mmi->global_transform();
        // With a far level, the view splits the instances between the two meshes by distance.
        const bool levels = mm->has_far_level();
        for (size_t i = 0; i < mm->mesh->surface_count(); ++i) {
            auto m = mmi->active_material(i);
            add(*mmi, mm->mesh->surface(i), m.get(), mm.get(), model, box, roles,
                levels ? DrawItem::Level::NEAR : DrawItem::Level::ALL);
        }
        if (levels && roles.drawn) {
            const Roles view_only{true, false, false};
            for (size_t i = 0; i < mm->far_mesh->surface_count(); ++i) {
                auto m = mmi->material_override ? mmi->material_override : mm->far_mesh->surface_material(i);
                add(*mmi, mm->far_mesh->surface(i), m.get(), mm.get(), model, box, view_only, DrawItem::Level::FAR);
            }
        }
    }
    if (keep) {
        shadow_cache_.decide();
        f.shadow_matrix = shadow_cache_.frame_placement().matrix();
    }
    // Particles: one camera-facing quad per particle, stretched along its velocity.
    f.particle_surfaces.reserve(f.particles.size());
    for (Particles3D* p : f.particles) {
        if (p->particles().empty()) continue;
        Surface s;
        float hw = p->quad_width_m * 0.5f, hl = p->quad_length_m * 0.5f;
        for (const auto& pt : p->particles()) {
            glm::vec3 axis = glm::length(pt.velocity) > 1e-5f ? glm::normalize(pt.velocity) : glm::vec3(0, 1, 0);
            glm::vec3 to_cam = f.camera_position - pt.position;
            glm::vec3 side = glm::cross(axis, to_cam);
            side = glm::length(side) > 1e-6f ? glm::normalize(side) * hw : glm::vec3(hw, 0, 0);
            uint32_t b = uint32_t(s.positions.size());
            s.positions.insert(s.positions.end(), {pt.position - axis * hl - side, pt.position - axis * hl + side,
                                                   pt.position + axis * hl + side, pt.position + axis * hl - side});
            s.uvs.insert(s.uvs.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
            s.indices.insert(s.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
        f.particle_surfaces.push_back(std::move(s));
        DrawItem it;
        it.surface = &f.particle_surfaces.back();
        it.material = p->material ? p->material.get() : &default_particle_material();
        it.program = resources_->scene_program(*it.material, false, false);
        it.distance = glm::length(p->global_position() - f.camera_position);
        it.shadow = ShadowCasting::OFF;
        (it.material->is_transparent() ? f.transparent : f.opaque).push_back(it);
        ++stats_.objects_drawn;
    }
    // Opaque items by program and, within one, nearest first: what is drawn first hides what
    // is behind it from the per-pixel work (the depth test runs before shading); the large
    // faces that hide the most (buildings, walls) share the standard program, and on the
    // software rasteriser a change of program costs the calling thread more than mixing the
    // programs by distance saved in pixels. Near is measured to the item's box, so a large
    // building beside the camera counts as near. The wide flat layers
    // (ground, lots, roads, markings, pavements) lie under everything: they go last, the
    // highest first, so each is shaded only where nothing above it covers it. A material's
    // render priority comes before all that: a scene that knows which of its layers lie on
    // which (a district's road wear on its carriageways, those on its ground) says so. The
    // surfaces of one node are at one distance: they go in the mesh's order, so that a mesh
    // whose details lie on its large faces (windows on walls) lists them first.
    for (DrawItem& it : f.opaque)
        it.distance = opaque_order(it, f.camera_position);
    auto program_id = [](const DrawItem& it) { return it.program ? it.program->program() : 0u; };
    std::sort(f.opaque.begin(), f.opaque.end(), [&](const DrawItem& a, const DrawItem& b) {
        if (a.material->render_priority != b.material->render_priority)
            return a.material->render_priority < b.material->render_priority;
        const bool a_layer = a.distance >= FLAT_LAYER_ORDER, b_layer = b.distance >= FLAT_LAYER_ORDER;
        if (!a_layer && !b_layer && program_id(a) != program_id(b)) return program_id(a) < program_id(b);
        if (a.distance != b.distance) return a.distance < b.distance;
        return std::less<const Surface*>()(a.surface, b.surface);
    });
    std::stable_sort(f.transparent.begin(), f.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->render_priority != b.material->render_priority)
            return a.material->render_priority < b.material->render_priority;
        return a.distance > b.distance;
    });
}

} // namespace kv
