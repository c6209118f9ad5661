/*
 * Draws the box and the switch as toggle buttons with an indicator before the text. The virtual
 * indicator_size() feeds the leading room, the minimum height and the rect handed to
 * draw_indicator(), so Switch changes just those two methods and the rest follows.
 */
#include "engine/ui/check_box.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/ui/style_box.h"
#include "engine/ui/switch.h"

namespace kv {

CheckBox::CheckBox(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
    set_toggle_mode(true);
    set_alignment(HAlign::LEFT);
}

// The first positive value wins: constant, icon height, line height. The result is at least 8, so
// a constant of 5 still gives 8.
glm::vec2 CheckBox::indicator_size() const {
    int s = theme_constant("indicator_size");
    if (s <= 0)
        if (auto icon = theme_icon("unchecked")) s = icon->height();
    if (s <= 0)
        if (auto f = theme_font()) s = f->metrics(theme_font_size()).line_height;
    return glm::vec2(float(std::max(s, 8)));
}

float CheckBox::_leading_room() const {
    return indicator_size().x + (text().empty() ? 0.f : float(theme_constant("h_separation")));
}

glm::vec2 CheckBox::_minimum_size() const {
    glm::vec2 m = Button::_minimum_size();
    auto box = theme_stylebox("normal");
    float pad = box ? box->minimum_size().y : 0.f;
    m.y = std::max(m.y, indicator_size().y + pad);
    return m;
}

void CheckBox::draw_indicator(Canvas& canvas, const Rect2& r) {
    const char* name = is_pressed() ? (disabled() ? "checked_disabled" : "checked")
                                    : (disabled() ? "unchecked_disabled" : "unchecked");
    // Looked up for the current state, so a theme lacking just this icon gets the drawn box here.
    if (auto icon = theme_icon(name)) {
        canvas.draw_texture_rect(icon, r);
        return;
    }
    canvas.draw_rounded_rect(r, theme_color("box_color"), {3.f, 3.f, 3.f, 3.f});
    if (!is_pressed()) return;
    // A tick from three points, in the box's proportions.
    glm::vec2 p = r.position, s = r.size;
    canvas.draw_polyline(
        {p + s * glm::vec2(0.22f, 0.52f), p + s * glm::vec2(0.42f, 0.72f), p + s * glm::vec2(0.78f, 0.3f)},
        theme_color("check_color"), std::max(2.f, s.x * 0.12f));
}

void CheckBox::_draw(Canvas& canvas) {
    Button::_draw(canvas);
    glm::vec2 ind = indicator_size();
    auto box = theme_stylebox("normal");
    // The margin comes from "normal" in every state, so the indicator doesn't shift on hover or
    // press.
    float left = box ? box->margin(Side::LEFT) : 0.f;
    draw_indicator(canvas, Rect2(glm::vec2(left, std::floor((size().y - ind.y) * 0.5f)), ind));
}

glm::vec2 Switch::indicator_size() const {
    glm::vec2 s = CheckBox::indicator_size();
    return {std::round(s.y * 1.8f), s.y};
}

void Switch::draw_indicator(Canvas& canvas, const Rect2& r) {
    // For a 36 by 20 track, rad is 10 and the knob's radius 8; its centre sits 10 from the left
    // when off and 26 when on.
    float rad = r.size.y * 0.5f;
    canvas.draw_rounded_rect(r, theme_color(is_pressed() ? "track_on_color" : "track_color"), {rad, rad, rad, rad});
    float knob = rad - 2.f;
    float cx = is_pressed() ? r.end().x - rad : r.position.x + rad;
    canvas.draw_disc(glm::vec2(cx, r.center().y), knob, theme_color("knob_color"));
}

} // namespace kv
