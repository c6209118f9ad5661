#pragma once
// Range: the value between min and max, snapped to `step` when step > 0 and clamped, that
// sliders and progress bars share. value_changed fires for every change of the value.

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace kv {

class Range : public Control {
public:
    Range(std::string name, double min, double max, double step);

    void set_range(double min, double max);
    double min_value() const { return min_; }
    double max_value() const { return max_; }
    void set_step(double step);
    double step() const { return step_; }
    // Clamped and snapped; emits value_changed when it changes.
    void set_value(double v);
    double value() const { return value_; }
    // (value - min) / (max - min), 0 when the range is empty.
    double ratio() const;

    Signal<double> value_changed;

protected:
    double min_, max_, step_, value_ = 0.0;
};

} // namespace kv
