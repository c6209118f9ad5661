/*
 * Every later change of bounds or step goes back through set_value, which alone changes the value,
 * redraws and emits.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace kv {

Range::Range(std::string name, double min, double max, double step)
    : Control(std::move(name)), min_(min), max_(max), step_(step) {}

void Range::set_range(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    min_ = min;
    // A max below min is raised to min, since std::clamp needs ordered bounds.
    max_ = std::max(min, max);
    set_value(value_);
    queue_redraw();
}

void Range::set_step(double step) {
    step_ = std::isfinite(step) ? std::max(step, 0.0) : 0.0;
    set_value(value_);
}

void Range::set_value(double v) {
    if (!std::isfinite(v)) return;
    // Snapping counts from min and precedes the clamp: with 0 to 10 and step 4, 10 snaps to 12,
    // then clamps to 10.
    if (step_ > 0.0) v = min_ + std::round((v - min_) / step_) * step_;
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    queue_redraw();
    value_changed.emit(value_);
}

double Range::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

} // namespace kv
