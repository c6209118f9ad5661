#pragma once
// HSlider: a value between min and max (snapped to step) chosen by dragging a grabber
// along a track, clicking the track, or ui_left / ui_right while focused (one step, or a
// twentieth of the range when step is 0). drag_started / drag_ended frame a pointer drag;
// value_changed fires for every change. Theme: colours "track_color", "fill_color",
// "grabber_color", "grabber_focus_color"; constant "grabber_radius".

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace kv {

class HSlider : public Control {
public:
    explicit HSlider(std::string name = "HSlider");

    void set_range(double min, double max);
    void set_step(double step);
    double step() const { return step_; }
    // Clamped and snapped; emits value_changed when it changes.
    void set_value(double v);
    double value() const { return value_; }
    double ratio() const;
    bool is_dragging() const { return dragging_; }

    Signal<double> value_changed;
    Signal<> drag_started;
    Signal<bool> drag_ended; // true when the value changed during the drag

    std::string_view theme_type() const override { return "HSlider"; }

protected:
    glm::vec2 _minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _gui_input(const InputEvent& e) override;

private:
    float radius() const;
    void set_from_x(float local_x);

    double min_ = 0.0, max_ = 1.0, step_ = 0.0, value_ = 0.0, drag_start_value_ = 0.0;
    bool dragging_ = false;
};

} // namespace kv
