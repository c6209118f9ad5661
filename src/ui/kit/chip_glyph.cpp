/*
 * Draws a small status glyph as coloured triangles. setup picks the glyph and its colours and
 * reserves the space; build_mesh then lays the shapes out as shares of the control's current size,
 * so the glyph follows the layout and not the stored glyph_size. Cutouts are painted over the ink
 * in the cutout colour, not left open, so that colour should match what lies behind.
 */
#include "src/ui/kit/chip_glyph.h"

#include <algorithm>

#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

ChipGlyph::ChipGlyph(std::string name) : kv::Control(std::move(name)) {
    mouse_filter = kv::MouseFilter::IGNORE;
    const Tokens tokens = UiKit::tokens_of(nullptr);
    ink = tokens.color("text");
    cutout = tokens.color("surface_solid");
}

void ChipGlyph::setup(Kind k, const glm::vec4& ink_color, const glm::vec4& cutout_color, float size) {
    kind = k;
    ink = ink_color;
    cutout = cutout_color;
    glyph_size = size;
    // Wider than high: size 20 reserves 26 by 20.
    set_custom_minimum_size({size * WIDTH_RATIO, size});
    mouse_filter = kv::MouseFilter::IGNORE;
    set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    queue_redraw();
}

ShapeMesh ChipGlyph::build_mesh() const {
    ShapeMesh m;
    const float w = size().x, h = size().y;
    const float r = std::min(w, h) / 2.f;
    const glm::vec2 c(w / 2.f, h / 2.f);
    switch (kind) {
    case Kind::CASH: {
        // The shares leave equal gaps above and below: at height 20 the note runs from 3.6 to
        // 16.4.
        const kv::Rect2 note({0.f, 0.18f * h}, {w, 0.64f * h});
        m.add_rect(note, ink);
        m.add_disc(note.position + note.size / 2.f, 0.17f * h, cutout);
        const glm::vec2 inset(0.16f * h, 0.16f * h);
        m.add_disc(note.position + inset, 0.07f * h, cutout);
        m.add_disc(note.position + note.size - inset, 0.07f * h, cutout);
        break;
    }
    case Kind::CARD: {
        const kv::Rect2 card({0.f, 0.14f * h}, {w, 0.72f * h});
        const float ch = card.size.y;
        m.add_rect(card, ink);
        m.add_rect(kv::Rect2({0.f, card.position.y + 0.22f * ch}, {w, 0.2f * ch}), cutout);
        m.add_rect(kv::Rect2({0.1f * w, card.position.y + 0.64f * ch}, {0.3f * w, 0.14f * ch}), cutout);
        break;
    }
    case Kind::BADGE:
        m.add_disc(c, r, ink);
        // The check mark's stroke never gets thinner than 2 px, a floor that applies below a
        // radius of about 8.3.
        m.add_polyline({c + glm::vec2(-0.45f * r, 0.02f * r), c + glm::vec2(-0.12f * r, 0.36f * r),
                        c + glm::vec2(0.48f * r, -0.34f * r)},
                       cutout, std::max(0.24f * r, 2.f));
        break;
    case Kind::NO_BADGE:
        // The ring is pulled in by 1.5 px, more than half its 2.5 px width, to keep the stroke
        // inside the control.
        m.add_ring(c, r - 1.5f, NO_BADGE_RING_PX, ink, NO_BADGE_POINTS);
        m.add_polyline({c - glm::vec2(0.4f * r, 0.f), c + glm::vec2(0.4f * r, 0.f)}, ink, std::max(0.22f * r, 2.f));
        break;
    case Kind::BACK: {
        m.add_disc(c, r, ink);
        const float side = 0.62f * r;
        const float line = std::max(0.15f * r, 1.5f);
        // Two square outlines, shifted up-left and down-right by a fifth of their side.
        for (float sign : {-1.f, 1.f}) {
            const glm::vec2 mid = c + glm::vec2(sign * 0.2f * side);
            const glm::vec2 half(side / 2.f);
            m.add_polyline({mid - half, {mid.x + half.x, mid.y - half.y}, mid + half, {mid.x - half.x, mid.y + half.y}},
                           cutout, line, true);
        }
        break;
    }
    }
    return m;
}

void ChipGlyph::_draw(kv::Canvas& canvas) {
    const ShapeMesh m = build_mesh();
    if (!m.is_empty()) canvas.draw_triangles(m.vertices(), m.indices(), ink, &m.colors());
}

} // namespace korvane
