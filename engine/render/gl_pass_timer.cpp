/*
 * Times one pass at a time and adds its milliseconds to the frame's stats. begin opens a span, end
 * closes it, and collect closes one still open, then empties what has gathered. In FINISH mode
 * spans sum into per-pass arrays; otherwise each leaves a query in pending_, whose name moves to
 * free_ once read, for a later begin.
 */
#include "engine/render/gl_pass_timer.h"

#include <epoxy/gl.h>

#include "engine/core/clock.h"

namespace kv {

GlPassTimer::~GlPassTimer() {
    for (const Pending& p : pending_)
        free_.push_back(p.query);
    if (!free_.empty()) glDeleteQueries(GLsizei(free_.size()), free_.data());
}

bool GlPassTimer::begin(RenderPass pass) {
    // GL lets one GL_TIME_ELAPSED query run at a time; false also keeps GlPassScope from ending
    // the outer span early.
    if (mode_ == PassTiming::OFF || active_) return false;
    active_ = true;
    if (mode_ == PassTiming::FINISH) {
        glFinish();
        finish_pass_ = pass;
        finish_start_us_ = ticks_usec();
        finish_start_cpu_ms_ = process_cpu_msec();
        return true;
    }
    uint32_t q = 0;
    if (!free_.empty()) {
        q = free_.back();
        free_.pop_back();
    } else {
        glGenQueries(1, &q);
    }
    glBeginQuery(GL_TIME_ELAPSED, q);
    pending_.push_back({pass, q});
    return true;
}

void GlPassTimer::end() {
    if (!active_) return;
    active_ = false;
    if (mode_ == PassTiming::FINISH) {
        glFinish();
        finish_ms_[int(finish_pass_)] += double(ticks_usec() - finish_start_us_) / 1000.0;
        finish_cpu_ms_[int(finish_pass_)] += process_cpu_msec() - finish_start_cpu_ms_;
        return;
    }
    glEndQuery(GL_TIME_ELAPSED);
}

void GlPassTimer::collect(RenderStats& stats) {
    end();
    for (int p = 0; p < RenderStats::PASS_COUNT; ++p) {
        stats.pass_ms[p] += finish_ms_[p];
        stats.pass_cpu_ms[p] += finish_cpu_ms_[p];
        finish_ms_[p] = 0.0;
        finish_cpu_ms_[p] = 0.0;
    }
    for (const Pending& p : pending_) {
        GLuint64 ns = 0;
        // Nanoseconds: 2500000 adds 2.5 ms.
        glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &ns);
        stats.pass_ms[int(p.pass)] += double(ns) / 1e6;
        free_.push_back(p.query);
    }
    pending_.clear();
}

} // namespace kv
