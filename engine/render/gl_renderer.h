#pragma once
// The OpenGL 3.3 backend: draws the scene description of a tree. Every frame it renders
// the offscreen views that ask for it, then the main world (the 3D nodes of the tree that
// are not under a view) from its first current camera, then the 2D overlays.
//
// Per view: a shadow map for the sun (when it casts shadows and shadows are allowed),
// opaque geometry, the gradient sky, transparent and additive geometry back to front,
// particles, then glow, tone mapping and colour adjustment into the target.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/render/collected_tree.h"
#include "engine/render/environment.h"
#include "engine/render/first_draw_estimate.h"
#include "engine/render/gl_frame.h"
#include "engine/render/gl_render_target.h"
#include "engine/render/image.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_stats.h"
#include "engine/render/shadow_cache.h"
#include "engine/render/surface_runs.h"

namespace kv {

class Node;
class Camera3D;
class DirectionalLight3D;
class Viewport;
class GlResources;
class GlCanvasRenderer;
class GlPassTimer;
struct GlFrame;
namespace detail {
struct Frustum;
}

class GlRenderer {
public:
    // Needs the window's GL 3.3 context to be current; nullptr with a logged error otherwise.
    // A renderer draws only in that context: make it current before each frame and before
    // freeing the renderer. Each context (a second window, a window made anew) gets its own.
    static std::unique_ptr<GlRenderer> create();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The global shader time (u_time), in seconds. Without a call it follows the real clock.
    void set_shader_time(double seconds);
    double shader_time() const;
    // Quality switches: shortcuts that change the process's RenderQuality record, which
    // every frame reads (render_quality.h).
    void set_shadows_enabled(bool enabled);
    bool shadows_enabled() const;
    void set_shadow_map_size(int pixels);
    void set_glow_enabled(bool enabled);
    // GPU time per pass in stats().pass_ms (gl_pass_timer.h). Each frame then waits for the
    // GPU at its end: for benchmarks.
    void set_pass_timing(PassTiming mode);
    // At most this many omni and spot lights light a view (nearest the camera first, at most 8).
    void set_max_lights(int count);
    // On a software rasteriser, large surfaces are drawn only in the runs whose boxes meet the
    // view, and multimeshes only in their instances that do (surface_runs.h); off: all of them
    // are drawn. On by default; for comparing pictures.
    void set_run_culling(bool enabled) { run_culling_ = enabled; }
    // On a software rasteriser, the main view leaves out the nodes, runs and instances that the
    // occluder boxes of the meshes it draws hide (MeshInstance3D::occluders, occlusion_buffer.h).
    // On by default; for comparing pictures.
    void set_occlusion_culling(bool enabled) { occlusion_culling_ = enabled; }
    // The main view keeps the still casters' part of its shadow map from frame to frame
    // (shadow_cache.h); off: every frame draws all its casters. On by default; for comparing.
    void set_keep_shadows(bool enabled) { keep_shadows_ = enabled; }
    // The time a frame may take, in ms (a 60 Hz frame by default). The scene programs' work on
    // this thread (building the queued programs, and the narrower programs' first draws, where
    // the software rasteriser makes its code for a program: tens of ms) is done only in a frame
    // that follows one well under it (at most half of it, measured between the starts of the
    // two frames): in what that one left of the budget, at least one build, and the first draws
    // whose expected cost fits (first_draw_estimate.h; with a budget over a 60 Hz frame's, at
    // least one). In any other frame none is done, and an item keeps drawing with its general
    // program. 0: never.
    void set_frame_budget_ms(double ms) { frame_budget_ms_ = ms; }
    static constexpr double DEFAULT_FRAME_BUDGET_MS = 1000.0 / 60.0;
    // The time the last frame took, as its caller measured it (without what it slept for a
    // frame-rate cap), for the next frame drawn; without it, the time between the two frames' starts.
    void set_last_frame_ms(double ms) { told_last_frame_ms_ = ms; }

    // Draws a whole frame into the default framebuffer of `size` pixels.
    void render_frame(Node* root, glm::ivec2 size, const std::vector<const Canvas*>& overlays = {});
    // Draws one offscreen view now, whatever its update mode.
    void render_viewport(Viewport& viewport);
    // On: a frame leaves out the views drawn when seen (Viewport::render_when_seen) that none
    // of its items samples; they wait for a frame that shows them or draw_waiting_views. Off
    // (the default): every view due is drawn. The launch's first frame shows sooner with it.
    void leave_unseen_views(bool on) { leave_unseen_views_ = on; }
    // Draws the views the last frame left waiting, outside a frame (after it is presented).
    void draw_waiting_views();
    // The default framebuffer's pixels, rows from the top.
    Image read_screen(glm::ivec2 size) const;
    // For benchmarks: on, every scene draw of a frame counts the pixels it shades (those that
    // pass the depth test), summed by material name ("" unnamed) in pixel_census(), the last
    // frame's. Each draw then waits for the rasteriser: such a frame is much slower.
    void set_pixel_census(bool on) { pixel_census_on_ = on; }
    const std::map<std::string, int64_t>& pixel_census() const { return pixel_census_; }

    const RenderStats& stats() const { return stats_; }
    std::string renderer_string() const;

private:
    GlRenderer() = default;
    struct ViewTarget;
    void begin_stats();
    void render_viewport_now(Viewport& viewport);
    // Draws the views (Viewport::render_when_seen) that the gathered items of `frame` sample
    // and that have not drawn their picture yet.
    void render_seen_views(const GlFrame& frame);
    // `main_view`: the window's own view (it keeps its still casters' shadow map).
    void draw_view(GlFrame& frame, glm::ivec2 size, uint32_t dest_fbo, bool flip, int msaa, bool main_view);
    // The frame's 2D layers (its view's canvas, then the overlays) over what `dest_fbo` holds.
    void draw_2d(GlFrame& frame, glm::ivec2 size, uint32_t dest_fbo, bool flip);
    // The main view under a camera with a picture period: its 3D picture drawn into the kept
    // target when due (`now_s` on its tree's real clock), copied to the window, the 2D over it.
    void draw_kept_main_view(GlFrame& frame, glm::ivec2 size, double now_s);
    void gather_items(GlFrame& frame);
    // The directional lights that light the view's programs (at most two, the shadowed first).
    static std::vector<DirectionalLight3D*> view_dir_lights(const GlFrame& frame);
    // The sun that casts the view's shadows (null: no shadow map this frame).
    DirectionalLight3D* shadow_sun(const GlFrame& frame) const;
    // Sets the frame's shadow matrix for that sun: the light's view the casters are culled by.
    // With a kept map (GlFrame::keeps_shadows), also starts its frame (ShadowCache).
    void place_shadow_map(GlFrame& frame, const DirectionalLight3D& sun);
    void draw_shadows(GlFrame& frame);
    // This frame's share of the next kept map (ShadowCache::next_share), into the second map; the
    // two swapped once it is whole.
    void draw_next_share(GlFrame& frame);
    // Draws `items` into the bound depth map seen through `light`; with `view_frustum`, only
    // what can cast into that view.
    // With `warm_up`, draws one primitive of each item that the scissor throws away instead.
    void draw_casters(const GlFrame& frame, const std::vector<DrawItem>& items, const glm::mat4& light,
                      const detail::Frustum* view_frustum, bool warm_up = false);
    // In a frame whose view samples a shadow map but draws none (the sun has set) and that can
    // afford program work: the shadow pass's programs of the view's casters built and drawn
    // once into the map, and the maps made, so that the frame the sun next casts in (a shift's
    // first, after the menu) finds them ready.
    void warm_up_shadows(GlFrame& frame);
    void draw_items(GlFrame& frame, bool transparent);
    // Counts a draw's triangles and, on a software rasteriser, hands the pass's work so far
    // to its threads once enough is waiting (see the .cpp).
    void hand_over_binned(int64_t triangles);
    // The sky's program (null when it does not build) and its drawing over what the opaque
    // pass left at the far plane.
    const GlShader* sky_program() const;
    void draw_sky(GlFrame& frame, glm::ivec2 size);
    void apply_glow_and_post(GlFrame& frame, glm::ivec2 size, uint32_t dest_fbo);
    ViewTarget& target_for(const Viewport* vp);
    static uint32_t hdr_format();
    Image read_viewport(const Viewport& vp);

    std::unique_ptr<GlResources> resources_;
    std::unique_ptr<GlCanvasRenderer> canvas_;
    std::unique_ptr<GlPassTimer> pass_timer_;
    GlRenderTarget hdr_;
    GlRenderTarget glow_extract_;
    GlRenderTarget glow_final_[3]; // by GlowLayout::Level::target
    GlRenderTarget glow_sum_;      // the levels summed (eight bits once tone mapped)
    uint32_t shadow_fbo_ = 0, shadow_tex_ = 0;
    int shadow_size_ = 2048, shadow_allocated_ = 0, shadow_taps_ = 4;
    // The main view's still casters, kept from frame to frame.
    ShadowCache shadow_cache_;
    uint32_t kept_fbo_ = 0, kept_tex_ = 0;
    int kept_allocated_ = 0;
    uint32_t next_fbo_ = 0, next_tex_ = 0;
    int next_allocated_ = 0;
    uint32_t empty_vao_ = 0;
    // The main view's kept 3D picture (Camera3D::picture_period_s): whose camera, and when.
    GlRenderTarget kept_picture_;
    const Camera3D* kept_camera_ = nullptr;
    std::weak_ptr<void> kept_camera_life_;
    double kept_at_s_ = 0.0;
    std::unordered_map<const Viewport*, std::unique_ptr<ViewTarget>> targets_;
    // The multisampled pictures of 2D views, one per size and sample count, shared by the views
    // that draw at that size (each resolves into its own target): a view drawn once, as a
    // billboard's face is, does not keep a multisampled copy of its own.
    struct SampleTarget {
        GlRenderTarget target;
        uint64_t last_frame = 0;
    };
    std::map<std::tuple<int, int, int>, SampleTarget> samples_2d_;
    bool leave_unseen_views_ = false;
    // The views drawn when seen that the last frame left waiting, with their lifetimes.
    struct WaitingView {
        Viewport* view;
        std::weak_ptr<void> alive;
    };
    std::vector<WaitingView> views_waiting_;
    // The node lists of each tree drawn (the main root, each view), kept while the trees stay.
    std::unordered_map<const Node*, detail::CollectedTree> collected_;
    RenderStats stats_;
    // The quality record in force for the frame being drawn.
    RenderQuality quality_;
    int max_lights_ = 8;
    // The scene programs' work this frame may take (set_frame_budget_ms; 0: none), what it has
    // taken, and how many pieces of work it has done.
    double frame_budget_ms_ = DEFAULT_FRAME_BUDGET_MS;
    uint64_t frame_began_us_ = 0;
    double told_last_frame_ms_ = -1.0;
    double program_allowance_ms_ = 0.0;
    double program_work_ms_ = 0.0;
    int program_work_done_ = 0;
    // What the next first draw of a program may cost, and whether it fits in this frame (noted
    // when it could have spent time on one but the cost did not fit).
    FirstDrawEstimate first_draw_estimate_;
    bool first_draw_put_off_ = false;
    // Books `drawn` first draws of programs (warm-ups, drawn for no picture, when `warm_up`) that
    // took `ms` of the frame's program work.
    void count_first_draws(int drawn, double ms, bool warm_up) {
        program_work_done_ += drawn;
        program_work_ms_ += ms;
        stats_.programs_first_drawn += drawn;
        if (warm_up) stats_.programs_warmed_up += drawn;
        stats_.program_first_draw_ms += ms;
    }
    bool first_draw_fits() {
        const bool fits =
            FirstDrawEstimate::fits(program_allowance_ms_, program_work_ms_, program_work_done_,
                                    frame_budget_ms_ > DEFAULT_FRAME_BUDGET_MS + 1e-6, first_draw_estimate_.ms());
        if (!fits && program_allowance_ms_ > 0.0 && program_work_ms_ < program_allowance_ms_)
            first_draw_put_off_ = true;
        return fits;
    }
    // The kind of target the view draws into (its samples + 1): a program's first draw into
    // another builds the rasteriser's code again.
    uint32_t target_kind_ = 0;
    bool software_raster_ = false;
    bool run_culling_ = true;
    bool occlusion_culling_ = true;
    bool keep_shadows_ = true;
    std::vector<DrawRange> ranges_; // the ranges of the surface being drawn
    bool pixel_census_on_ = false;
    std::map<std::string, int64_t> pixel_census_;
    int64_t binned_triangles_ = 0;
    bool in_frame_ = false;
    bool time_set_ = false;
    double time_s_ = 0.0;
    uint64_t start_us_ = 0;
    uint64_t reader_ = 0; // how views it drew are read back (Viewport::add_reader)
    Environment default_environment_;
};

} // namespace kv
