#pragma once
// FrameMonitor: what the last drawn frame cost, for scripted performance checks: the
// renderer's draw calls, primitives and objects (handed over by whoever draws), the time the
// frame's physics and process passes took, the drawn frames so far and the drawn frames per
// second over the last second. Headless runs draw nothing, so their count stays 0. Main
// thread only.

#include <cstdint>

#include "engine/render/render_stats.h"

namespace kv {

class FrameMonitor {
public:
    FrameMonitor() = delete;

    struct Figures {
        int draw_calls = 0;
        int64_t primitives = 0;
        int objects = 0;
        double process_ms = 0.0;
        double fps = 0.0;
        uint64_t frames_drawn = 0;
    };

    // After a frame was drawn, with the renderer's figures of it.
    static void frame_drawn(const RenderStats& stats);
    // The physics and process passes of the frame took this long.
    static void frame_processed(double process_ms);
    static const Figures& figures();
    static uint64_t frames_drawn() { return figures().frames_drawn; }
    // Back to nothing drawn (tests).
    static void reset();
};

} // namespace kv
