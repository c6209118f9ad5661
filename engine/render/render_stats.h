#pragma once
// What the renderer did in its last frame.

#include <cstdint>

namespace kv {

struct RenderStats {
    int draw_calls = 0;        // every draw of the frame: shadows, scene, sky, post, 2D, viewports
    int scene_draw_calls = 0;  // draws of 3D objects in the main view
    int shadow_draw_calls = 0;
    int canvas_draw_calls = 0;
    int objects_drawn = 0;     // 3D nodes that passed culling
    int objects_culled = 0;
    int instances_drawn = 0;
    int64_t triangles = 0;
    int viewports_rendered = 0;
    double cpu_ms = 0.0;       // time spent issuing the frame
    uint64_t frame = 0;
    int64_t texture_bytes = 0; // uploaded texture memory (estimate)
    int64_t buffer_bytes = 0;  // uploaded vertex and index memory (estimate)
};

} // namespace kv
