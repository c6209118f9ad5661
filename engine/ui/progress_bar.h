#pragma once
// ProgressBar: a filled share of a track, value between min and max (clamped), snapped to
// `step` when step > 0. Theme style boxes "background" and "fill" (the fill is the
// background's rect cut to the share, left to right); with show_percentage the rounded
// percent is drawn centred ("font_color").

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace kv {

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = "ProgressBar");

    void set_range(double min, double max);
    double min_value() const { return min_; }
    double max_value() const { return max_; }
    void set_step(double step);
    void set_value(double v);
    double value() const { return value_; }
    // (value - min) / (max - min), 0 when the range is empty.
    double ratio() const;
    void set_show_percentage(bool on);

    Signal<double> value_changed;
    std::string_view theme_type() const override { return "ProgressBar"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    double min_ = 0.0, max_ = 100.0, step_ = 1.0, value_ = 0.0;
    bool show_percentage_ = true;
};

} // namespace kv
