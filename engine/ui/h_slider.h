#pragma once
// HSlider: a value between min and max (snapped to step) chosen by dragging a grabber
// along a track, clicking the track, or ui_left / ui_right while focused (one step, or a
// twentieth of the range when step is 0). drag_started / drag_ended frame a pointer drag;
// value_changed fires for every change. Theme: colours "track_color", "fill_color",
// "grabber_color", "grabber_focus_color"; constant "grabber_radius".

#include "engine/core/signal.h"
#include "engine/ui/range.h"

namespace kv {

class HSlider : public Range {
public:
    explicit HSlider(std::string name = "HSlider");

    bool is_dragging() const { return dragging_; }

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

    double drag_start_value_ = 0.0;
    bool dragging_ = false;
};

} // namespace kv
