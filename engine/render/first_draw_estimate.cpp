/*
 * Keeps a cost guess seeded by program builds, then driven by measured draws, and tests a given
 * estimate against a frame's allowance.
 */
#include "engine/render/first_draw_estimate.h"

#include <algorithm>

namespace kv {

void FirstDrawEstimate::program_built(double ms) {
    if (!measured_) estimate_ms_ = std::max(estimate_ms_, BUILDS_PER_FIRST_DRAW * std::max(ms, 0.0));
}

void FirstDrawEstimate::first_drawn(double ms) {
    ms = std::max(ms, 0.0);
    // The first measurement replaces the build-based guess even when lower; after that, 10 ms
    // against an estimate of 60 gives 35.
    if (!measured_ || ms >= estimate_ms_)
        estimate_ms_ = ms;
    else
        estimate_ms_ += (ms - estimate_ms_) * EASING;
    measured_ = true;
}

void FirstDrawEstimate::put_off() { estimate_ms_ *= PUT_OFF_FACTOR; }

bool FirstDrawEstimate::fits(double allowance_ms, double spent_ms, int pieces_done, bool long_frame,
                             double estimate_ms) {
    if (allowance_ms <= 0.0) return false;
    // Tested after the allowance, so a long frame with none still takes nothing.
    if (long_frame && pieces_done == 0) return true;
    return spent_ms + estimate_ms <= allowance_ms;
}

} // namespace kv
