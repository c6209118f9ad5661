/*
 * Turns pointer drags, clicks and ui_left / ui_right presses into the value held by the Range
 * base, and draws track, filled part and grabber from that value. Input and drawing share one
 * geometry: the grabber's centre travels from one radius inside the left edge to one radius inside
 * the right. A press of button 1 begins a drag, and motion changes the value only until its
 * release.
 */
#include "engine/ui/h_slider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_actions.h"

namespace kv {

HSlider::HSlider(std::string name) : Range(std::move(name), 0.0, 1.0, 0.0) {
    focus_mode = FocusMode::ALL;
    mouse_filter = MouseFilter::STOP;
}

float HSlider::radius() const {
    int r = theme_constant("grabber_radius");
    return float(r > 0 ? r : 8);
}

glm::vec2 HSlider::_minimum_size() const { return {4.f * radius(), 2.f * radius()}; }

void HSlider::set_from_x(float x) {
    // The floor of 1 px keeps the division valid when the control is no wider than its grabber.
    // With r = 8 and a width of 116 the span is 100, so x = 58 gives t = 0.5.
    float r = radius(), span = std::max(1.f, size().x - 2.f * r);
    double t = std::clamp(double((x - r) / span), 0.0, 1.0);
    set_value(min_ + t * (max_ - min_));
}

void HSlider::_gui_input(const InputEvent& e) {
    using T = InputEvent::Type;
    if (e.type == T::MOUSE_BUTTON && e.code == 1) {
        e.consumed = true;
        if (e.pressed) {
            dragging_ = true;
            // Stored before set_from_x, so the jump made by the first click counts as a change
            // when the drag ends.
            drag_start_value_ = value_;
            drag_started.emit();
            set_from_x(to_local({e.x, e.y}).x);
        } else if (dragging_) {
            dragging_ = false;
            drag_ended.emit(value_ != drag_start_value_);
        }
        return;
    }
    if (e.type == T::MOUSE_MOTION && dragging_) {
        e.consumed = true;
        set_from_x(to_local({e.x, e.y}).x);
        return;
    }
    Gui* g = gui();
    InputMap* map = g ? g->input_map() : nullptr;
    if (!map || !has_focus()) return;
    double delta = step_ > 0.0 ? step_ : (max_ - min_) / 20.0;
    if (map->event_is_action_pressed(e, UiActions::LEFT, true)) {
        set_value(value_ - delta);
        e.consumed = true;
    } else if (map->event_is_action_pressed(e, UiActions::RIGHT, true)) {
        set_value(value_ + delta);
        e.consumed = true;
    }
}

void HSlider::_draw(Canvas& canvas) {
    float r = radius(), cy = std::floor(size().y * 0.5f);
    // Keeps x1 from falling left of x0 in a narrow control, which would give the track a negative
    // width.
    float x0 = r, x1 = std::max(r, size().x - r);
    float gx = x0 + (x1 - x0) * float(ratio());
    float th = std::max(2.f, r * 0.5f);
    std::array<float, 4> round{th * 0.5f, th * 0.5f, th * 0.5f, th * 0.5f};
    canvas.draw_rounded_rect(Rect2(x0, cy - th * 0.5f, x1 - x0, th), theme_color("track_color"), round);
    if (gx > x0) canvas.draw_rounded_rect(Rect2(x0, cy - th * 0.5f, gx - x0, th), theme_color("fill_color"), round);
    canvas.draw_disc({gx, cy}, r, theme_color(has_focus() ? "grabber_focus_color" : "grabber_color"));
}

} // namespace kv
