#pragma once
// GPU copies of meshes, textures and instance data, made on first use and refreshed when
// the resource changes, and the cache of scene programs. GL backend only: made and freed
// with its context current, one for each context (the objects it makes are that context's).

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/gl_shader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/render_stats.h"
#include "engine/render/texture.h"

namespace kv {

struct SceneProgramKey {
    bool instanced = false;
    bool shadow_pass = false;
};

class GlResources {
public:
    GlResources();
    ~GlResources();

    // Deletes the objects of resources that died since the last call.
    void collect_garbage();

    // Binds the surface's vertex array (uploading it first when needed); false when it has nothing to draw.
    bool bind_surface(const Surface& s);
    // Sets the per-instance attribute arrays from the multimesh's buffer (uploading it when
    // needed), from its instance `first` on.
    void bind_instances(const MultiMesh& mm, size_t first = 0);
    void unbind_instances();
    // Constant per-instance attributes for single draws: identity, white, zero.
    void set_single_instance_attributes();

    // The texture's GL name; a white texture for null; `viewport_texture` resolves views.
    uint32_t texture(const Texture* t);
    uint32_t white_texture() const { return white_; }
    // A sampler that reads the texel under the coordinate, unfiltered, clamped at the edges: a
    // full-size pass reading a picture of its own size texel for pixel through it, at the
    // pixel's centre, costs the software rasteriser less than a texel fetch does.
    uint32_t nearest_sampler() const { return nearest_; }
    std::function<uint32_t(const Viewport*)> viewport_texture;

    // The program for a material in this pass, or null when it does not build (logged once).
    // Kept on the material until one of the switches it is built from changes.
    // `instance_colors`: an instanced draw's copies carry colours (MultiMesh::use_colors).
    // Built on the spot when missing; the view's narrower programs for the material (below)
    // are then queued to be built ahead.
    const GlShader* scene_program(const Material& m, bool instanced, bool shadow_pass, bool instance_colors = true);
    // A narrower program of the view for an item: without the loop over the directional lights
    // after the first (`extra_dirs` false: the view has one) or without the loop over the omni
    // and spot lights (`point_lights` false: none reaches the item). It draws exactly what the
    // general program draws, in less time on a software rasteriser, which runs a loop's body
    // at least once. Never built here: null until the queue has built it (asking for it puts
    // it at the head of the queue) or when it does not build, and null for both true. With a
    // program, `slot` is set to the material's slot for it (ProgramSlot::drawn_into).
    // In a frame that samples the map but draws none (shadow_map_drawn false), its twin without
    // the map's lookups once that is built and drawn into `target` (ProgramSlot::drawn_into):
    // until then it is queued ahead, and the one with the lookups serves (the same pixels).
    const GlShader* narrow_program(const Material& m, bool instanced, bool instance_colors, bool point_lights,
                                   bool extra_dirs, uint32_t target, Material::ProgramSlot** slot = nullptr);
    // The material's narrower programs that are built but not yet drawn into the kind of target
    // `target` (ProgramSlot::drawn_into), with their slots, for a warm-up draw before any item
    // needs them; how many it put in `out`. `all_built` says whether none is still queued.
    // Asks for none.
    struct NarrowProgram {
        const GlShader* program = nullptr;
        Material::ProgramSlot* slot = nullptr;
    };
    // In a frame with no map drawn, the twins without lookups too (`all_built` counts them).
    static constexpr int MAX_UNDRAWN = 6;
    int undrawn_narrow_programs(const Material& m, bool instanced, bool instance_colors, uint32_t target,
                                NarrowProgram (&out)[MAX_UNDRAWN], bool& all_built);
    // Builds the queued programs, those a draw asked for first: at least one when any waits,
    // then more until `budget_ms` is spent. How many it built.
    int build_queued_programs(double budget_ms);
    size_t queued_programs() const;
    // The program `name`, built on the first call from `vertex` and the fragment program's
    // parts joined in order (defines, shared functions, the program): the parts are joined only
    // then, so the passes that ask every frame build no source text.
    const GlShader* program(const std::string& name, const char* vertex,
                            std::initializer_list<std::string_view> fragment);

    // Draws over the bound framebuffer's viewport each pixel's mean of the `samples` samples
    // of the multisampled colour texture `picture`, summed in order as a blit's resolve does.
    // False (nothing drawn) when its program does not build.
    bool draw_sample_mean(uint32_t picture, int samples);
    // Draws over the bound framebuffer's viewport the colour texture `picture` of the same
    // size, texel for pixel. The software rasteriser makes the program of a blit on the spot
    // at its first use (some 40 ms) where this one is built like the others. False (nothing
    // drawn) when its program does not build.
    bool draw_copy(uint32_t picture);

    RenderStats* stats = nullptr;
    // Filtered depth comparisons per pixel in the scene programs' shadow lookups (1 or 4).
    int shadow_taps = 4;
    // Whether the view's programs sample a shadow map (a sun of the view casts shadows, even
    // when it draws no map this frame: then with a neutral shadow); a material that receives
    // none never does.
    bool receive_shadows = true;
    // Whether the view draws a shadow map this frame: when not, the programs' lookups weigh
    // nothing, and an item may take a narrower program without them (narrow_program).
    bool shadow_map_drawn = true;
    // Whether the narrower programs without the map's lookups are wanted this frame.
    bool lookup_free_wanted() const { return receive_shadows && !shadow_map_drawn; }
    // Whether `slot` of `m` is one of the twins without the lookups (the material's last three).
    static constexpr int FIRST_LOOKUP_FREE_SLOT = 5;
    static bool lookup_free_slot(const Material& m, const Material::ProgramSlot* slot) {
        for (const auto& slots : m.program_slots)
            if (slot >= &slots[FIRST_LOOKUP_FREE_SLOT] && slot < std::end(slots)) return true;
        return false;
    }
    // Whether a directional light after the view's first has a specular share: without one,
    // the lit programs work out the highlight of the first alone.
    bool extra_dir_specular = true;

private:
    // One full-screen triangle drawn by `shader` reading the texture `picture` bound to
    // `target` as u_picture; false when the shader did not build.
    bool draw_picture(const GlShader* shader, uint32_t target, uint32_t picture);

    uint64_t id_ = 0; // the context's number in the GPU books; a material's cached program names it too
    uint32_t white_ = 0;
    uint32_t nearest_ = 0;
    uint32_t vertex_array_ = 0; // for fullscreen draws (no attributes)
    std::unordered_map<std::string, std::unique_ptr<GlShader>> programs_;

    // A scene program by its defines: its sources until it is built, then the program (null
    // when it did not build).
    struct SceneProgram {
        std::string label, vertex, fragment;
        std::unique_ptr<GlShader> shader;
        bool built = false, queued = false, needed = false;
    };
    SceneProgram* scene_entry(const Material& m, uint64_t variant);
    // The material's slot for a narrower program, made anew when a switch changed.
    // `lookups` false: the twin without the shadow map's lookups.
    Material::ProgramSlot& narrow_slot(const Material& m, bool instanced, bool instance_colors, bool point_lights,
                                       bool extra_dirs, bool lookups = true);
    void build(SceneProgram& p, bool ahead);
    // Into the queue of programs a draw asked for (`now`) or of those built ahead.
    void queue(SceneProgram& p, bool now);
    std::unordered_map<std::string, std::unique_ptr<SceneProgram>> scene_programs_;
    std::deque<SceneProgram*> needed_, ahead_;
};

} // namespace kv
