/*
 * Drawing is reduced to two rects worked out by placement: where on the control to paint, and
 * which part of the texture, in 0 to 1 units, to show there. The stretch mode affects only these,
 * not the minimum size, so changing it needs just a redraw.
 */
#include "engine/ui/texture_rect.h"

#include <algorithm>
#include <cmath>

namespace kv {

TextureRect::TextureRect(std::string name, std::shared_ptr<Texture> texture)
    : Control(std::move(name)), texture_(std::move(texture)) {
    mouse_filter = MouseFilter::IGNORE;
}

void TextureRect::set_texture(std::shared_ptr<Texture> t) {
    texture_ = std::move(t);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_stretch(Stretch s) {
    stretch_ = s;
    queue_redraw();
}

void TextureRect::set_ignore_texture_size(bool on) {
    ignore_size_ = on;
    update_minimum_size();
}

void TextureRect::set_tint(const glm::vec4& c) {
    tint_ = c;
    queue_redraw();
}

glm::vec2 TextureRect::_minimum_size() const {
    if (!texture_ || ignore_size_) return glm::vec2(0.f);
    return {float(texture_->width()), float(texture_->height())};
}

void TextureRect::placement(Rect2& where, Rect2& uv) const {
    glm::vec2 box = size();
    glm::vec2 tex = texture_ ? glm::vec2(float(texture_->width()), float(texture_->height())) : box;
    where = Rect2(glm::vec2(0.f), box);
    uv = Rect2(0, 0, 1, 1);
    // An empty texture would divide by zero in the modes below.
    if (tex.x <= 0.f || tex.y <= 0.f) return;
    switch (stretch_) {
    case Stretch::SCALE:
        break;
    case Stretch::TILE:
        // The uv size is the number of repeats: a 200x100 box with a 50x50 texture gives 4x2.
        uv = Rect2(glm::vec2(0.f), box / tex);
        break;
    case Stretch::KEEP:
        where = Rect2(glm::vec2(0.f), tex);
        break;
    // A texture larger than the box gets a negative origin and overhangs on both sides; flooring
    // keeps it on whole pixels.
    case Stretch::KEEP_CENTERED:
        where = Rect2(glm::floor((box - tex) * 0.5f), tex);
        break;
    case Stretch::KEEP_ASPECT:
    case Stretch::KEEP_ASPECT_CENTERED: {
        // The smaller scale fits both axes: a 100x100 texture in a 200x100 box keeps k = 1 and,
        // centred, starts at x 50.
        float k = std::min(box.x / tex.x, box.y / tex.y);
        glm::vec2 s = tex * k;
        glm::vec2 p = stretch_ == Stretch::KEEP_ASPECT ? glm::vec2(0.f) : (box - s) * 0.5f;
        where = Rect2(p, s);
        break;
    }
    case Stretch::KEEP_ASPECT_COVERED: {
        // The larger scale fills both axes and the excess is cut through uv, not by drawing
        // outside the box. For the same sizes k is 2, shown is (1, 0.5) and uv starts at (0,
        // 0.25), the middle half.
        float k = std::max(box.x / tex.x, box.y / tex.y);
        glm::vec2 shown = box / (tex * k); // share of the texture that fits
        uv = Rect2((glm::vec2(1.f) - shown) * 0.5f, shown);
        break;
    }
    }
}

void TextureRect::_draw(Canvas& canvas) {
    if (!texture_) return;
    Rect2 where, uv;
    placement(where, uv);
    canvas.draw_texture_rect(texture_, where, tint_, uv);
}

} // namespace kv
