/*
 * Turns the ratio kept by Range into a fill width and a percent text. Both are recomputed at each
 * draw, so only the flag for the text is stored here.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/font.h"
#include "engine/ui/style_box.h"

namespace kv {

ProgressBar::ProgressBar(std::string name) : Range(std::move(name), 0.0, 100.0, 1.0) {
    mouse_filter = MouseFilter::IGNORE;
}

void ProgressBar::set_show_percentage(bool on) {
    show_percentage_ = on;
    update_minimum_size();
    queue_redraw();
}

glm::vec2 ProgressBar::_minimum_size() const {
    glm::vec2 m(0.f);
    if (auto bg = theme_stylebox("background")) m = bg->minimum_size();
    if (auto fill = theme_stylebox("fill")) m = glm::max(m, fill->minimum_size());
    // The text can raise the height only; its width is not counted.
    if (show_percentage_)
        if (auto f = theme_font()) m.y = std::max(m.y, float(f->metrics(theme_font_size()).line_height));
    return m;
}

void ProgressBar::_draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.f), size());
    if (auto bg = theme_stylebox("background")) bg->draw(canvas, r);
    // Whole pixels keep the fill's edge sharp: 33% of 120 px is 39.6, drawn as 40.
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
    // draw_text gets the baseline, so the ascent is added to the centred top; flooring keeps
    // glyphs on whole pixels.
    glm::vec2 base(std::floor((r.size.x - float(tw)) * 0.5f),
                   std::floor((r.size.y - float(m.ascent + m.descent)) * 0.5f) + float(m.ascent));
    canvas.draw_text(*f, text, size, base, theme_color("font_color"));
}

} // namespace kv
