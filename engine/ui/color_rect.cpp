/*
 * Fills its rect with one colour; a new colour needs a redraw but no layout, as sizes stay
 * unchanged.
 */
#include "engine/ui/color_rect.h"

namespace kv {

ColorRect::ColorRect(std::string name, glm::vec4 color) : Control(std::move(name)), color_(color) {
    mouse_filter = MouseFilter::IGNORE;
}

void ColorRect::set_color(const glm::vec4& c) {
    color_ = c;
    queue_redraw();
}

void ColorRect::_draw(Canvas& canvas) { canvas.draw_rect(Rect2(glm::vec2(0.f), size()), color_); }

} // namespace kv
