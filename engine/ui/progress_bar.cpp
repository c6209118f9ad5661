#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/font.h"
#include "engine/ui/style_box.h"

namespace kv {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::IGNORE; }

void ProgressBar::set_range(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    min_ = min;
    max_ = std::max(min, max);
    set_value(value_);
    queue_redraw();
}

void ProgressBar::set_step(double step) {
    step_ = std::isfinite(step) ? std::max(step, 0.0) : 0.0;
    set_value(value_);
}

void ProgressBar::set_value(double v) {
    if (!std::isfinite(v)) return;
    if (step_ > 0.0) v = min_ + std::round((v - min_) / step_) * step_;
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    queue_redraw();
    value_changed.emit(value_);
}

double ProgressBar::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

void ProgressBar::set_show_percentage(bool on) {
    show_percentage_ = on;
    update_minimum_size();
    queue_redraw();
}

glm::vec2 ProgressBar::_minimum_size() const {
    glm::vec2 m(0.f);
    if (auto bg = theme_stylebox("background")) m = bg->minimum_size();
    if (auto fill = theme_stylebox("fill")) m = glm::max(m, fill->minimum_size());
    if (show_percentage_)
        if (auto f = theme_font()) m.y = std::max(m.y, float(f->metrics(theme_font_size()).line_height));
    return m;
}

void ProgressBar::_draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.f), size());
    if (auto bg = theme_stylebox("background")) bg->draw(canvas, r);
    float w = std::round(r.size.x * float(ratio()));
    if (w > 0.f)
        if (auto fill = theme_stylebox("fill")) fill->draw(canvas, Rect2(r.position, glm::vec2(w, r.size.y)));
    if (!show_percentage_) return;
    auto f = theme_font();
    if (!f) return;
    int size = theme_font_size();
    std::string text = std::to_string(int(std::round(ratio() * 100.0))) + "\u00a0%";
    int tw = f->measure(text, size);
    FontMetrics m = f->metrics(size);
    glm::vec2 base(std::floor((r.size.x - float(tw)) * 0.5f),
                   std::floor((r.size.y - float(m.ascent + m.descent)) * 0.5f) + float(m.ascent));
    canvas.draw_text(*f, text, size, base, theme_color("font_color"));
}

} // namespace kv
