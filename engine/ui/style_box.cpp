/*
 * Margins act in two separate ways: content margins shape minimum_size and content_rect, which
 * layout uses, while expand margins only enlarge what draw paints and so never move content. draw
 * paints from back to front: shadow, centre, border.
 */
#include "engine/ui/style_box.h"

#include <algorithm>

namespace kv {

glm::vec2 StyleBox::minimum_size() const {
    return {content_margin[0] + content_margin[2], content_margin[1] + content_margin[3]};
}

Rect2 StyleBox::content_rect(const Rect2& r) const {
    glm::vec2 p = r.position + glm::vec2(content_margin[0], content_margin[1]);
    // A rect smaller than its margins gives an empty content size, not a negative one.
    glm::vec2 s = glm::max(r.size - minimum_size(), glm::vec2(0.f));
    return Rect2(p, s);
}

void StyleBox::draw(Canvas& canvas, const Rect2& rect) const {
    Rect2 r(rect.position - glm::vec2(expand_margin[0], expand_margin[1]),
            rect.size + glm::vec2(expand_margin[0] + expand_margin[2], expand_margin[1] + expand_margin[3]));
    if (!r.has_area()) return;
    if (shadow_size > 0.f && shadow_color.a > 0.f) {
        // A soft edge from a few widening layers, each a share of the shadow's alpha.
        constexpr int LAYERS = 4;
        // The layers overlap, so the shadow is densest near the box: size 8 draws growths of 8, 6,
        // 4 and 2 px, each at a quarter of the alpha. Radii grow with them to keep the corners
        // concentric.
        for (int i = LAYERS; i >= 1; --i) {
            float grow = shadow_size * float(i) / float(LAYERS);
            glm::vec4 c = shadow_color;
            c.a = shadow_color.a / float(LAYERS);
            std::array<float, 4> radii = corner_radius;
            for (float& rad : radii)
                rad += grow;
            Rect2 s(r.position + shadow_offset - glm::vec2(grow), r.size + glm::vec2(2.f * grow));
            canvas.draw_rounded_rect(s, c, radii, true);
        }
    }
    bool rounded = corner_radius[0] > 0.f || corner_radius[1] > 0.f || corner_radius[2] > 0.f || corner_radius[3] > 0.f;
    if (draw_center && bg_color.a > 0.f) {
        if (rounded)
            canvas.draw_rounded_rect(r, bg_color, corner_radius, anti_aliased);
        else
            canvas.draw_rect(r, bg_color);
    }
    float bl = border_width[0], bt = border_width[1], br = border_width[2], bb = border_width[3];
    if (border_color.a <= 0.f || (bl <= 0.f && bt <= 0.f && br <= 0.f && bb <= 0.f)) return;
    // Only equal widths follow the corner radius; the bars below have square ends.
    if (bl == bt && bt == br && br == bb) {
        canvas.draw_rounded_border(r, border_color, corner_radius, bl);
        return;
    }
    // Uneven borders: straight bars.
    glm::vec2 p = r.position, e = r.end();
    if (bt > 0.f) canvas.draw_rect(Rect2(p.x, p.y, r.size.x, std::min(bt, r.size.y)), border_color);
    if (bb > 0.f)
        canvas.draw_rect(Rect2(p.x, e.y - std::min(bb, r.size.y), r.size.x, std::min(bb, r.size.y)), border_color);
    // Side bars fit between the top and bottom ones, so a translucent colour is not painted twice
    // at the corners. Height 100 with borders 2 and 4 leaves 94.
    float inner_h = std::max(0.f, r.size.y - bt - bb);
    if (bl > 0.f) canvas.draw_rect(Rect2(p.x, p.y + bt, std::min(bl, r.size.x), inner_h), border_color);
    if (br > 0.f)
        canvas.draw_rect(Rect2(e.x - std::min(br, r.size.x), p.y + bt, std::min(br, r.size.x), inner_h), border_color);
}

} // namespace kv
