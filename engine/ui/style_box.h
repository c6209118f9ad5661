#pragma once
// A flat style box: background colour, per-corner radius, border widths and colour,
// content margins, a soft shadow, anti-aliased edges. Panels and buttons draw with it;
// its content margins (plus nothing else) are the room it keeps around the content.

#include <array>

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/render/rect2.h"
#include "engine/ui/ui_types.h"

namespace kv {

class StyleBox {
public:
    glm::vec4 bg_color{0.2f, 0.2f, 0.22f, 1.f};
    bool draw_center = true;
    std::array<float, 4> corner_radius{0.f, 0.f, 0.f, 0.f}; // top-left, top-right, bottom-right, bottom-left
    std::array<float, 4> border_width{0.f, 0.f, 0.f, 0.f};  // by Side: left, top, right, bottom
    glm::vec4 border_color{0.8f, 0.8f, 0.8f, 1.f};
    std::array<float, 4> content_margin{0.f, 0.f, 0.f, 0.f}; // by Side
    glm::vec4 shadow_color{0.f, 0.f, 0.f, 0.5f};
    float shadow_size = 0.f; // px of soft shadow around the box (0: none)
    glm::vec2 shadow_offset{0.f};
    bool anti_aliased = true;
    // Drawn this much outside the rect on each side (by Side), as focus rings are.
    std::array<float, 4> expand_margin{0.f, 0.f, 0.f, 0.f};
    void set_expand_margin_all(float m) { expand_margin = {m, m, m, m}; }

    void set_corner_radius_all(float r) { corner_radius = {r, r, r, r}; }
    void set_border_width_all(float w) { border_width = {w, w, w, w}; }
    void set_content_margin_all(float m) { content_margin = {m, m, m, m}; }
    void set_content_margin(float horizontal, float vertical) {
        content_margin = {horizontal, vertical, horizontal, vertical};
    }

    float margin(Side side) const { return content_margin[int(side)]; }
    // The room the margins take: (left + right, top + bottom).
    glm::vec2 minimum_size() const;
    // `r` less the content margins.
    Rect2 content_rect(const Rect2& r) const;
    void draw(Canvas& canvas, const Rect2& r) const;
};

} // namespace kv
