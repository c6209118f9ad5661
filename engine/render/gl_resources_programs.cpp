// The scene programs of GlResources: the switches each is built from, the programs built on
// the spot for a draw that needs them, and the queue that builds the narrower ones ahead.

#include <string>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"

namespace kv {

namespace {

// The switches a scene program is built from: one bit each, the billboard mode in bits
// 16-17 and the shadow taps from bit 24. Every define of scene_program comes from these.
enum VariantBit : uint64_t {
    // Draws compare these bits with the value kept in a material's slot, so a new switch needs a
    // free bit here as well as a define in scene_entry. Bits 16-17 stay clear of flags because the
    // billboard mode is stored there as a number.
    V_INSTANCED = 1u << 0,
    V_SHADOW_PASS = 1u << 1,
    V_UNSHADED = 1u << 2,
    V_FOG = 1u << 3,
    V_ADDITIVE = 1u << 4,
    V_ALBEDO_TEX = 1u << 5,
    V_EMISSION_TEX = 1u << 6,
    V_VERTEX_COLOR = 1u << 7,
    V_DISTANCE_FADE = 1u << 8,
    V_ALPHA_SCISSOR = 1u << 9,
    V_CUSTOM = 1u << 10,
    V_VERTEX_STAGE = 1u << 11,
    V_RECEIVE_SHADOWS = 1u << 12,
    V_ALBEDO_SRGB = 1u << 13,
    V_EMISSION_SRGB = 1u << 14,
    V_INSTANCE_COLOR = 1u << 15,
    V_EXTRA_DIR_SPECULAR = 1u << 18,
    V_NO_POINT_LIGHTS = 1u << 19,
    V_NO_EXTRA_DIRS = 1u << 20,
    V_FLAT_STAGE = 1u << 21,
    V_SHADOW_BIAS_PER_PIXEL = 1u << 22,
};

// What the view adds to a material's own switches. The defaults of the last two describe the
// general program, so scene_program fills in just the first three; the initialisers go by
// position, so the order of the fields matters.
struct ViewSwitches {
    int shadow_taps = 4;
    bool receive_shadows = true, extra_dir_specular = true;
    // Off in the narrower programs only: the general one has both loops.
    bool point_lights = true, extra_dirs = true;
};

// Works out the variant from the current state of the material and view on each call, so a changed
// texture, blend mode or fade range shows up as a different number and no one has to invalidate
// the slot.
uint64_t variant_of(const Material& m, bool instanced, bool shadow_pass, bool instance_colors,
                    const ViewSwitches& view) {
    uint64_t v = 0;
    auto set = [&v](bool on, VariantBit bit) {
        if (on) v |= bit;
    };
    set(instanced, V_INSTANCED);
    set(shadow_pass, V_SHADOW_PASS);
    // The mode is a number, not a flag: FIXED_Y gives 2, which sets bit 17 alone, and scene_entry
    // gets it back as (variant >> 16) & 3 = 2.
    const uint64_t billboard = m.billboard == BillboardMode::ENABLED   ? 1
                               : m.billboard == BillboardMode::FIXED_Y ? 2
                                                                       : 0;
    v |= billboard << 16;
    auto* sm = dynamic_cast<const StandardMaterial*>(&m);
    // A shader material does not take this early exit: its own code may matter to depth as well,
    // so it goes on to the custom switches below, with the lit ones left off.
    if (shadow_pass && sm) {
        // The shadow map takes depth only: standard materials differ there by their cut-out
        // alone, so they share a handful of programs.
        set(sm->alpha_scissor > 0.f && sm->albedo_texture != nullptr, V_ALBEDO_TEX);
        set(sm->alpha_scissor > 0.f, V_ALPHA_SCISSOR);
        return v;
    }
    set(instanced && instance_colors, V_INSTANCE_COLOR);
    set(m.unshaded, V_UNSHADED);
    set(m.fog, V_FOG);
    set(m.blend == BlendMode::ADDITIVE, V_ADDITIVE);
    // The shadow map is sampled only by lit programs of a frame that has one.
    const bool lit = !shadow_pass && !m.unshaded;
    // The tap count enters the variant under this condition alone, so changing shadow_taps leaves
    // the programs that sample no map as they are. With 4 taps, 4 << 24 is added and variant >> 24
    // reads 4 again.
    if (lit && view.receive_shadows && m.receive_shadows) {
        v |= V_RECEIVE_SHADOWS;
        v |= uint64_t(uint32_t(view.shadow_taps)) << 24;
        // Only faces drawn from the front keep the normal of their vertices.
        set(m.cull != CullMode::BACK, V_SHADOW_BIAS_PER_PIXEL);
    }
    set(lit && view.extra_dirs && view.extra_dir_specular, V_EXTRA_DIR_SPECULAR);
    set(lit && !view.extra_dirs, V_NO_EXTRA_DIRS);
    set(lit && !view.point_lights, V_NO_POINT_LIGHTS);
    if (sm) {
        set(sm->albedo_texture != nullptr, V_ALBEDO_TEX);
        set(sm->albedo_texture && sm->albedo_texture->srgb, V_ALBEDO_SRGB);
        set(sm->emission_enabled && sm->emission_texture, V_EMISSION_TEX);
        set(sm->emission_enabled && sm->emission_texture && sm->emission_texture->srgb, V_EMISSION_SRGB);
        set(sm->vertex_color_as_albedo, V_VERTEX_COLOR);
        set(sm->distance_fade_max_m > sm->distance_fade_min_m, V_DISTANCE_FADE);
        set(sm->alpha_scissor > 0.f, V_ALPHA_SCISSOR);
    } else if (auto* cm = dynamic_cast<const ShaderMaterial*>(&m)) {
        set(true, V_CUSTOM);
        set(cm->has_vertex_stage(), V_VERTEX_STAGE);
        set(cm->has_flat_stage(), V_FLAT_STAGE);
    }
    return v;
}

// The narrower programs' slots on a material, after the general and shadow ones: those that
// sample the view's shadow map, then their twins without the lookups.
int narrow_kind(bool point_lights, bool extra_dirs, bool lookups) {
    // Without the omni and spot loop the slot is 2, without the extra directional loop 3, without
    // both 4; the twins add 5 - 2 = 3 and take 5, 6 and 7. Both loops on would land on 3 too, so
    // callers must not ask for that pair.
    return (point_lights ? 3 : extra_dirs ? 2 : 4) + (lookups ? 0 : GlResources::FIRST_LOOKUP_FREE_SLOT - 2);
}

} // namespace

// Finds or creates the entry for a variant without compiling anything. The variant must come from
// variant_of for this same material, since the V_CUSTOM bit decides the cast to ShaderMaterial
// below.
GlResources::SceneProgram* GlResources::scene_entry(const Material& m, uint64_t variant) {
    std::string defines;
    auto def = [&](const char* d) { defines += std::string("#define ") + d + "\n"; };
    defines += str_format("#define BILLBOARD %d\n", int((variant >> 16) & 3));
    if (variant & V_INSTANCED) def("INSTANCED");
    if (variant & V_INSTANCE_COLOR) def("INSTANCE_COLOR");
    if (variant & V_SHADOW_PASS) def("SHADOW_PASS");
    if (variant & V_RECEIVE_SHADOWS)
        defines += str_format("#define RECEIVE_SHADOWS\n#define SHADOW_TAPS %d\n", int(variant >> 24));
    if (variant & V_SHADOW_BIAS_PER_PIXEL) def("SHADOW_BIAS_PER_PIXEL");
    if (variant & V_EXTRA_DIR_SPECULAR) def("EXTRA_DIR_SPECULAR");
    if (variant & V_NO_EXTRA_DIRS) def("NO_EXTRA_DIRS");
    if (variant & V_NO_POINT_LIGHTS) def("NO_POINT_LIGHTS");
    if (variant & V_UNSHADED) def("UNSHADED");
    if (variant & V_FOG) def("FOG");
    if (variant & V_ADDITIVE) def("ADDITIVE");
    if (variant & V_ALBEDO_TEX) def("ALBEDO_TEX");
    if (variant & V_ALBEDO_SRGB) def("ALBEDO_SRGB");
    if (variant & V_EMISSION_TEX) def("EMISSION_TEX");
    if (variant & V_EMISSION_SRGB) def("EMISSION_SRGB");
    if (variant & V_VERTEX_COLOR) def("VERTEX_COLOR");
    if (variant & V_DISTANCE_FADE) def("DISTANCE_FADE");
    if (variant & V_ALPHA_SCISSOR) def("ALPHA_SCISSOR");
    std::string user;
    if (variant & V_CUSTOM) {
        def("CUSTOM");
        if (variant & V_VERTEX_STAGE) def("HAS_VERTEX_STAGE");
        if (variant & V_FLAT_STAGE) def("HAS_FLAT_STAGE");
        user = static_cast<const ShaderMaterial&>(m).code();
        // The variant says that there is custom code but not which, so its hash goes into the key.
        // As a GLSL comment it changes nothing in the program, and materials with equal code and
        // switches share one entry.
        defines += str_format("// code %zx\n", std::hash<std::string>{}(user));
    }
    // The text of the defines is the key, so materials that differ only in values outside the
    // switches share a program. Entries are held by pointer, which keeps their addresses fixed
    // when the map grows: slots and queues store them raw.
    std::unique_ptr<SceneProgram>& entry = scene_programs_[defines];
    if (entry) return entry.get();
    entry = std::make_unique<SceneProgram>();
    auto assemble = [&](const char* body, const char* stage) {
        // The version line has to come before the defines, as GLSL allows nothing but blanks and
        // comments ahead of it.
        std::string src =
            std::string("#version 330 core\n") + defines + "#define " + stage + "\n" + glsl::SCENE_STRUCTS + body;
        // Replaces the first marker, 9 characters long, with the material's code; for a standard
        // material `user` is empty and the marker just disappears.
        size_t at = src.find("USER_CODE");
        if (at != std::string::npos) src.replace(at, 9, user);
        return src;
    };
    entry->label = m.name.empty() ? std::string("material") : m.name;
    entry->vertex = assemble(glsl::SCENE_VERTEX, "VERTEX_STAGE");
    entry->fragment = assemble(glsl::SCENE_FRAGMENT, "FRAGMENT_STAGE");
    return entry.get();
}

void GlResources::build(SceneProgram& p, bool ahead) {
    const uint64_t t0 = ticks_usec();
    p.shader = GlShader::build(p.label, p.vertex, p.fragment);
    // Set even when the build failed and the shader is null, so a broken program is not compiled
    // again on each draw. The sources are dropped next, which makes a second build of the same
    // entry impossible.
    p.built = true;
    p.vertex.clear();
    p.vertex.shrink_to_fit();
    p.fragment.clear();
    p.fragment.shrink_to_fit();
    if (!stats) return;
    ++(ahead ? stats->programs_built_ahead : stats->programs_built_now);
    (ahead ? stats->programs_built_ahead_ms : stats->programs_built_now_ms) += double(ticks_usec() - t0) / 1000.0;
}

void GlResources::queue(SceneProgram& p, bool now) {
    // Skips a program that is built or already waits with enough urgency. One queued ahead and now
    // needed by a draw passes, and is put in needed_ while its old place in ahead_ stays.
    if (p.built || (p.queued && (p.needed || !now))) return;
    (now ? needed_ : ahead_).push_back(&p);
    p.queued = true;
    p.needed = p.needed || now;
}

const GlShader* GlResources::scene_program(const Material& m, bool instanced, bool shadow_pass, bool instance_colors) {
    const ViewSwitches view{shadow_taps, receive_shadows, extra_dir_specular};
    const uint64_t variant = variant_of(m, instanced, shadow_pass, instance_colors, view);
    // Custom code changes only through ShaderMaterial::set_code, which bumps the version.
    const uint64_t code_version = (variant & V_CUSTOM) ? m.version() : 0;
    Material::ProgramSlot& slot = m.program_slots[instanced][shadow_pass];
    // The fast path of each draw: no source text or map lookup. It returns null for a program that
    // failed to build. The owner is compared because a material can be drawn in several contexts,
    // each with its own programs.
    if (slot.owner == id_ && slot.variant == variant && slot.code_version == code_version)
        return static_cast<const SceneProgram*>(slot.program)->shader.get();

    SceneProgram* p = scene_entry(m, variant);
    if (!p->built) build(*p, false);
    slot = Material::ProgramSlot{id_, variant, code_version, p};
    // The narrower programs this material's items may take are built ahead, in the queue.
    if (!shadow_pass && !(variant & V_UNSHADED))
        for (const auto& [points, dirs] : {std::pair{false, true}, {true, false}, {false, false}}) {
            // This runs only when the general slot was just refilled, so a change of switches
            // queues the matching narrower programs once, not on every draw.
            const ViewSwitches narrow{shadow_taps, receive_shadows, extra_dir_specular, points, dirs};
            queue(*scene_entry(m, variant_of(m, instanced, false, instance_colors, narrow)), false);
        }
    return p->shader.get();
}

// Refilling the slot also puts drawn_into back to its default, so a program that replaced another
// does not pass for one already drawn. The entry may still be unbuilt, and nothing is queued here.
Material::ProgramSlot& GlResources::narrow_slot(const Material& m, bool instanced, bool instance_colors,
                                                bool point_lights, bool extra_dirs, bool lookups) {
    const ViewSwitches view{shadow_taps, receive_shadows && lookups, extra_dir_specular, point_lights, extra_dirs};
    const uint64_t variant = variant_of(m, instanced, false, instance_colors, view);
    const uint64_t code_version = (variant & V_CUSTOM) ? m.version() : 0;
    Material::ProgramSlot& slot = m.program_slots[instanced][narrow_kind(point_lights, extra_dirs, lookups)];
    if (slot.owner != id_ || slot.variant != variant || slot.code_version != code_version)
        slot = Material::ProgramSlot{id_, variant, code_version, scene_entry(m, variant)};
    return slot;
}

const GlShader* GlResources::narrow_program(const Material& m, bool instanced, bool instance_colors, bool point_lights,
                                            bool extra_dirs, uint32_t target, Material::ProgramSlot** slot_out) {
    if (point_lights && extra_dirs) return nullptr;
    // For a material that receives no shadows the twin would have the same variant as the program
    // with lookups, so it is not looked for.
    if (lookup_free_wanted() && m.receive_shadows) {
        Material::ProgramSlot& twin = narrow_slot(m, instanced, instance_colors, point_lights, extra_dirs, false);
        SceneProgram& p = *static_cast<SceneProgram*>(const_cast<void*>(twin.program));
        // The twin goes to the queue without urgency, since the program with lookups can draw the
        // item meanwhile. A twin that failed to build falls through to that one for good.
        if (!p.built)
            queue(p, false);
        else if (p.shader && twin.drawn_into == target) {
            if (slot_out) *slot_out = &twin;
            return p.shader.get();
        }
    }
    Material::ProgramSlot& slot = narrow_slot(m, instanced, instance_colors, point_lights, extra_dirs);
    SceneProgram& p = *static_cast<SceneProgram*>(const_cast<void*>(slot.program));
    if (!p.built) {
        // Null makes the caller draw with something else for now; `slot_out` is left untouched, as
        // it is when the build failed.
        queue(p, true);
        return nullptr;
    }
    if (slot_out && p.shader) *slot_out = &slot;
    return p.shader.get();
}

int GlResources::undrawn_narrow_programs(const Material& m, bool instanced, bool instance_colors, uint32_t target,
                                         NarrowProgram (&out)[MAX_UNDRAWN], bool& all_built) {
    int n = 0;
    all_built = true;
    const bool twins = lookup_free_wanted() && m.receive_shadows;
    // Two rounds of three kinds give at most 6 entries, which is MAX_UNDRAWN, so `out` cannot
    // overflow; another kind here means raising that constant.
    for (const bool lookups : {true, false}) {
        if (!lookups && !twins) break;
        for (const auto& [points, dirs] : {std::pair{false, true}, {true, false}, {false, false}}) {
            Material::ProgramSlot& slot = narrow_slot(m, instanced, instance_colors, points, dirs, lookups);
            const auto& p = *static_cast<const SceneProgram*>(slot.program);
            // A failed build counts as built, so it does not hold `all_built` at false for ever,
            // though it is never put in `out`.
            all_built = all_built && p.built;
            if (p.built && p.shader && slot.drawn_into != target) out[n++] = NarrowProgram{p.shader.get(), &slot};
        }
    }
    return n;
}

int GlResources::build_queued_programs(double budget_ms) {
    const uint64_t t0 = ticks_usec();
    int built = 0;
    for (std::deque<SceneProgram*>* q : {&needed_, &ahead_})
        while (!q->empty()) {
            // Time is checked between builds, so the last one may overrun. With a budget of 5 ms
            // and builds of 3 ms, the checks see 0, 3 and 6 ms, and two are built; a budget of 0
            // still builds one.
            if (built > 0 && double(ticks_usec() - t0) / 1000.0 >= budget_ms) return built;
            SceneProgram* p = q->front();
            q->pop_front();
            // Drops the second entry of a program that was in both queues, or one that
            // scene_program built on the spot while it waited; neither counts towards the result.
            if (p->built) continue;
            build(*p, true);
            ++built;
        }
    return built;
}

size_t GlResources::queued_programs() const {
    // A program asked for by a draw after it was queued ahead is in both queues.
    size_t n = 0;
    for (const SceneProgram* p : needed_)
        n += p->built ? 0 : 1;
    // Those marked needed were counted in the loop above, so a program waiting in both queues adds
    // one, not two.
    for (const SceneProgram* p : ahead_)
        n += p->built || p->needed ? 0 : 1;
    return n;
}

} // namespace kv
