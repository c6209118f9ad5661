/*
 * Keeps one process-wide set of figures, overwritten as frames are drawn and processed, and
 * derives the frame rate from a sliding window of draw times.
 */
#include "engine/app/frame_monitor.h"

#include <deque>

#include "engine/core/clock.h"

namespace kv {

namespace {

FrameMonitor::Figures figures_;
std::deque<uint64_t> drawn_at_usec_; // the drawn frames of the last second

} // namespace

void FrameMonitor::frame_drawn(const RenderStats& stats) {
    figures_.draw_calls = stats.draw_calls;
    figures_.primitives = stats.triangles + stats.shadow_triangles;
    figures_.objects = stats.objects_drawn;
    ++figures_.frames_drawn;
    const uint64_t now = ticks_usec();
    drawn_at_usec_.push_back(now);
    while (drawn_at_usec_.size() > 1 && now - drawn_at_usec_.front() > 1000000)
        drawn_at_usec_.pop_front();
    const double span_s = double(now - drawn_at_usec_.front()) / 1e6;
    // N draw times enclose N - 1 intervals: draws at 0, 20000 and 40000 us give 2 / 0.04 s = 50
    // fps. A lone draw spans no time and gives 0.
    figures_.fps = span_s > 0.0 ? double(drawn_at_usec_.size() - 1) / span_s : 0.0;
}

void FrameMonitor::frame_processed(double process_ms) { figures_.process_ms = process_ms; }

const FrameMonitor::Figures& FrameMonitor::figures() { return figures_; }

void FrameMonitor::reset() {
    figures_ = {};
    drawn_at_usec_.clear();
}

} // namespace kv
