/*
 * Converts frame time into a whole number of physics steps and carries the remainder forward.
 * Real-clock and fixed frames keep separate carries.
 */
#include "engine/app/fixed_stepper.h"

#include <algorithm>
#include <cmath>

namespace kv {

double FixedStepper::frame_delta(double real_delta_s) {
    if (!std::isfinite(real_delta_s) || real_delta_s < 0.0) return 0.0;
    return std::min(real_delta_s, MAX_FRAME_DELTA_S);
}

int FixedStepper::advance(double real_delta_s, int tick_rate, int max_steps) {
    if (tick_rate <= 0) {
        // A stopped tick rate also drops the carried fraction, so nothing is owed on resuming.
        fraction_ = 0.0;
        return 0;
    }
    fraction_ += frame_delta(real_delta_s) * double(tick_rate);
    // A hair of tolerance so 1/60 s at 60 steps a second is one step, not 0.9999.
    int steps = int(std::floor(fraction_ + 1e-9));
    // The tolerance can round up past the true sum, which would leave a tiny negative carry.
    fraction_ = std::max(0.0, fraction_ - double(steps));
    int cap = std::max(max_steps, int(std::ceil(double(tick_rate) / 60.0)));
    if (steps > cap) {
        steps = cap;
        fraction_ = 0.0;
    }
    return steps;
}

int FixedStepper::advance_fixed(int fps, int tick_rate) {
    if (fps <= 0 || tick_rate <= 0) return 0;
    if (fps != fixed_fps_) {
        fixed_carry_ = 0;
        fixed_fps_ = fps;
    }
    // At 144 fps and rate 60 the carry goes 60, 120, 180: the third frame runs one step and keeps
    // 36.
    fixed_carry_ += tick_rate;
    int64_t steps = fixed_carry_ / fps;
    fixed_carry_ %= fps;
    return int(steps);
}

void FixedStepper::reset() {
    fraction_ = 0.0;
    fixed_carry_ = 0;
    fixed_fps_ = 0;
}

} // namespace kv
