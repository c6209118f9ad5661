#pragma once
// GPU time per pass of a frame, in one of two ways:
// - QUERIES: GL timer queries (GL_TIME_ELAPSED), right for a GPU that runs the commands in
//   order. A software rasteriser that bins a pass and draws it only when the next one
//   switches target reports that drawing under the wrong pass.
// - FINISH: the wall time from a glFinish before the pass to one after it; right for any
//   driver, at the cost of emptying the pipeline between passes. The processor time of the
//   whole process over the same span is kept too: on a software rasteriser it is the pass's
//   work, calling thread and rasteriser threads together, whatever else loads the machine.
// Timings cannot nest: a pass begun while another is timed counts in the outer one. Reading
// the results waits for the GPU, so timing is for benchmarks and is off unless asked for.
// GL backend only.

#include <cstdint>
#include <vector>

#include "engine/render/render_stats.h"

namespace kv {

class GlPassTimer {
public:
    GlPassTimer() = default;
    ~GlPassTimer();
    GlPassTimer(const GlPassTimer&) = delete;
    GlPassTimer& operator=(const GlPassTimer&) = delete;

    void set_mode(PassTiming mode) { mode_ = mode; }
    PassTiming mode() const { return mode_; }
    // Starts timing `pass` unless timing is off or another pass is being timed; true when
    // this call started a query (the caller then ends it).
    bool begin(RenderPass pass);
    void end();
    // Waits for the queries of the frame and adds their times to `stats`; then forgets them.
    void collect(RenderStats& stats);

private:
    struct Pending {
        RenderPass pass;
        uint32_t query;
    };
    PassTiming mode_ = PassTiming::OFF;
    RenderPass finish_pass_ = RenderPass::VIEWS;
    uint64_t finish_start_us_ = 0;
    double finish_ms_[RenderStats::PASS_COUNT] = {};
    double finish_start_cpu_ms_ = 0.0;
    double finish_cpu_ms_[RenderStats::PASS_COUNT] = {};
    bool active_ = false;
    std::vector<Pending> pending_;
    std::vector<uint32_t> free_;
};

// Times one pass for as long as it lives.
class GlPassScope {
public:
    GlPassScope(GlPassTimer& timer, RenderPass pass) : timer_(timer), started_(timer.begin(pass)) {}
    ~GlPassScope() {
        if (started_) timer_.end();
    }
    GlPassScope(const GlPassScope&) = delete;
    GlPassScope& operator=(const GlPassScope&) = delete;

private:
    GlPassTimer& timer_;
    bool started_;
};

} // namespace kv
