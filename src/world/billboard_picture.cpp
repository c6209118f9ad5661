/*
 * Builds a display list and plays it back: the add_ methods append to one vector, and paint walks
 * it from the front, so the order of the calls is the stacking order. Rectangles and discs are
 * reduced to polygons, which leaves paint three kinds to handle. Nothing is drawn or measured
 * while items are added; text is shaped afresh on each paint.
 */
#include "src/world/billboard_picture.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"

namespace korvane {

namespace {

// Returns corner and size: points (10, 20) and (30, 5) give corner (10, 5) and size (20, 15). The
// early return also guards the read of points[0].
kv::Rect2 bounds_of(const std::vector<glm::vec2>& points) {
    if (points.empty()) return {};
    glm::vec2 lo = points[0], hi = points[0];
    for (const glm::vec2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

} // namespace

BillboardPicture::BillboardPicture(glm::vec2 size, std::shared_ptr<kv::Font> font)
    : kv::Node("Picture"), size_(size), font_(std::move(font)) {}

void BillboardPicture::add_rect(const kv::Rect2& rect, const glm::vec4& color) {
    const glm::vec2 a = rect.position, b = rect.end();
    // The corners run round the outline; swapping two neighbours would make the edges cross.
    add_polygon({a, {b.x, a.y}, b, {a.x, b.y}}, color);
}

void BillboardPicture::add_polygon(std::vector<glm::vec2> points, const glm::vec4& color) {
    Item item;
    item.kind = ItemKind::POLYGON;
    // Must come before the move below, which takes the points out of the parameter.
    item.rect = bounds_of(points);
    item.points = std::move(points);
    item.color = color;
    items_.push_back(std::move(item));
}

void BillboardPicture::add_disc(const glm::vec2& center, float radius, const glm::vec4& color) {
    std::vector<glm::vec2> points;
    points.reserve(DISC_POINTS);
    for (int i = 0; i < DISC_POINTS; ++i) {
        // Steps of 360 / 48 = 7.5 degrees. The last point stops one step short of the first, so no
        // point is doubled.
        const float a = glm::two_pi<float>() * static_cast<float>(i) / DISC_POINTS;
        points.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    add_polygon(std::move(points), color);
}

void BillboardPicture::add_texture(std::shared_ptr<kv::Texture> texture, const kv::Rect2& rect) {
    Item item;
    item.kind = ItemKind::TEXTURE;
    item.texture = std::move(texture);
    item.rect = rect;
    items_.push_back(std::move(item));
}

void BillboardPicture::add_label(std::string text, const kv::Rect2& rect, int font_size, const glm::vec4& color) {
    Item item;
    item.kind = ItemKind::LABEL;
    item.text = std::move(text);
    item.rect = rect;
    item.font_size = font_size;
    item.color = color;
    items_.push_back(std::move(item));
}

void BillboardPicture::paint(kv::Canvas& canvas) const {
    for (const Item& item : items_) {
        switch (item.kind) {
        case ItemKind::POLYGON:
            canvas.draw_polygon(item.points, item.color);
            break;
        case ItemKind::TEXTURE:
            if (item.texture) canvas.draw_texture_rect(item.texture, item.rect, item.color);
            break;
        case ItemKind::LABEL: {
            if (!font_ || item.text.empty()) break;
            const kv::ShapedText run = font_->shape(item.text, item.font_size);
            // A rect at x 100, 400 wide, with a run of 300 starts at 150; a wider run overhangs
            // equally on both sides.
            const float x = item.rect.position.x + (item.rect.size.x - static_cast<float>(run.width)) / 2.f;
            // With y 0, height 100, ascent 40 and descent 10, the text box starts at 25 and the
            // baseline lies at 65.
            const float baseline = item.rect.position.y +
                                   (item.rect.size.y - static_cast<float>(run.ascent + run.descent)) / 2.f +
                                   static_cast<float>(run.ascent);
            canvas.draw_shaped(*font_, run, {std::round(x), std::round(baseline)}, item.color, 0.f, item.text);
            break;
        }
        }
    }
}

} // namespace korvane
