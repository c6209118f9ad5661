#pragma once
// What the renderer did in its last frame.

#include <cstdint>

namespace kv {

// The passes of a frame, as timed on the GPU (GlRenderer::set_pass_timing).
enum class RenderPass { VIEWS, SHADOW, OPAQUE, SKY, TRANSPARENT, GLOW, POST, CANVAS };
// How passes are timed (see gl_pass_timer.h): not at all, by GL timer queries, or by the
// wall time between glFinish calls around each pass.
enum class PassTiming { OFF, QUERIES, FINISH };

struct RenderStats {
    static constexpr int PASS_COUNT = 8;
    static constexpr const char* pass_name(int pass) {
        constexpr const char* NAMES[PASS_COUNT] = {"views",       "shadow", "opaque", "sky",
                                                   "transparent", "glow",   "post",   "canvas"};
        return pass >= 0 && pass < PASS_COUNT ? NAMES[pass] : "?";
    }

    int draw_calls = 0;       // every draw of the frame: shadows, scene, sky, post, 2D, viewports
    int scene_draw_calls = 0; // draws of 3D objects in the main view
    int shadow_draw_calls = 0;
    int canvas_draw_calls = 0;
    int objects_drawn = 0; // 3D nodes that passed culling
    int objects_culled = 0;
    int objects_occluded = 0; // of those culled, hidden behind occluder boxes (OcclusionBuffer)
    int occluders_drawn = 0;  // occluder boxes drawn into the view's occlusion buffer
    // Runs of large surfaces and instances of multimeshes left out because occluders hide them.
    int runs_occluded = 0;
    int shadow_casters_culled = 0; // shadow-map items outside the light's view
    int shadow_kept_redraws = 0;   // times the kept map of the still casters was drawn (or finished)
    int shadow_kept_shares = 0;    // shares of the next kept map drawn ahead (ShadowCache::SHARES)
    // Runs of large surfaces left out on a software rasteriser, in the view and in the shadow map.
    int runs_culled = 0;
    int shadow_runs_culled = 0;
    // Instances of multimeshes left out the same way.
    int instances_culled = 0;
    int shadow_instances_culled = 0;
    int64_t nodes_walked = 0; // nodes visited one by one by the walks of changed trees
    int instances_drawn = 0;
    int64_t triangles = 0;        // of the scene's draws
    int64_t shadow_triangles = 0; // of the shadow map's
    int viewports_rendered = 0;
    // Times the main view's kept 3D picture was drawn anew (Camera3D::picture_period_s).
    int main_pictures_drawn = 0;
    // Scene programs built on the spot for a draw that needed them, and by the queue ahead of
    // need, with the time both took; narrower programs first drawn into a target (their
    // first draw there builds the rasteriser's own code for that state), of which by a
    // warm-up draw before an item needed them, and the time those draws took; items drawn
    // with a narrower program (GlResources::narrow_program).
    int programs_built_now = 0;
    int programs_built_ahead = 0;
    double programs_built_now_ms = 0.0;
    double programs_built_ahead_ms = 0.0;
    int programs_first_drawn = 0;
    int programs_warmed_up = 0;
    double program_first_draw_ms = 0.0;
    int narrow_draws = 0;
    int lookup_free_draws = 0; // of those, without the shadow map's lookups (the view draws no map)
    // The program work this frame could not afford (GlRenderer::set_frame_budget_ms): programs
    // still queued to be built, and narrower programs built but not yet drawn into the targets
    // of the items that would take them (those items drew with their general programs).
    int programs_queued = 0;
    int first_draws_waiting = 0;
    double cpu_ms = 0.0;    // time spent issuing the frame
    double gather_ms = 0.0; // of which walking the trees and gathering, culling and sorting the views' items
    // GPU milliseconds per pass (RenderPass order), with pass timing on; 0 otherwise. The
    // offscreen views drawn in the frame count whole under "views".
    double pass_ms[PASS_COUNT] = {};
    // With pass timing by glFinish, the processor time of every thread of the process per pass.
    double pass_cpu_ms[PASS_COUNT] = {};
    uint64_t frame = 0;
    int64_t texture_bytes = 0; // uploaded texture memory (estimate)
    int64_t buffer_bytes = 0;  // uploaded vertex and index memory (estimate)
};

} // namespace kv
