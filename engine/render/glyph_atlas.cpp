/*
 * Caches rasterised glyphs in one square texture, filled left to right along shelves that stack
 * downwards. A lookup that misses rasterises the glyph, finds it a place, writes its coverage as
 * alpha and stores its uvs. When no shelf fits, texture, map and shelf position are reset
 * together, so uvs and entry references taken earlier no longer hold.
 */
#include "engine/render/glyph_atlas.h"

#include <algorithm>

#include "engine/core/log.h"

namespace kv {

GlyphAtlas::GlyphAtlas(int size) : size_(std::clamp(size, 64, 8192)) {
    texture_ = Texture::from_fill(size_, size_, {255, 255, 255, 0}, TextureFilter::LINEAR, false);
    texture_->srgb = false;
    texture_->white_alpha = true;
    texture_->name = "glyph_atlas";
}

GlyphAtlas& GlyphAtlas::shared() {
    static GlyphAtlas atlas(2048);
    return atlas;
}

void GlyphAtlas::reset() {
    glyphs_.clear();
    texture_->fill_image({255, 255, 255, 0});
    shelf_x_ = shelf_y_ = 1;
    shelf_h_ = 0;
    ++generation_;
}

const AtlasGlyph& GlyphAtlas::glyph(const Font& font, uint32_t glyph_index, int size, float outline_px) {
    int outline_q = int(outline_px * 4.f + 0.5f);
    // The outline counts in quarter pixels: 1.5 becomes 6 in the low 8 bits. Size takes the next
    // 12, the glyph index starts at bit 20 and the font id at bit 44.
    uint64_t key = (uint64_t(font.id()) << 44) ^ (uint64_t(glyph_index) << 20) ^ (uint64_t(size & 0xfff) << 8) ^
                   uint64_t(outline_q & 0xff);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;

    GlyphBitmap bm = font.rasterize(glyph_index, size, outline_q / 4.f);
    AtlasGlyph g;
    g.width = bm.width;
    g.height = bm.height;
    g.left = bm.left;
    g.top = bm.top;
    if (bm.width > 0 && bm.height > 0) {
        if (bm.width + 2 > size_ || bm.height + 2 > size_) {
            log_warning("GlyphAtlas: glyph too large for the atlas, not drawn");
            g.width = g.height = 0;
            // The entry is kept with no size, so the warning is not repeated at each lookup.
            return glyphs_[key] = g;
        }
        if (shelf_x_ + bm.width + 1 > size_) {
            shelf_x_ = 1;
            shelf_y_ += shelf_h_ + 1;
            shelf_h_ = 0;
        }
        if (shelf_y_ + bm.height + 1 > size_) {
            // The glyph now fits at (1, 1), as its size plus 2 was checked above.
            reset();
        }
        Image& img = texture_->edit_rows(shelf_y_, bm.height);
        for (int y = 0; y < bm.height; ++y)
            for (int x = 0; x < bm.width; ++x)
                img.set_pixel(shelf_x_ + x, shelf_y_ + y, {255, 255, 255, bm.coverage[size_t(y) * bm.width + x]});
        float inv = 1.f / float(size_);
        g.uv0 = glm::vec2(float(shelf_x_), float(shelf_y_)) * inv;
        g.uv1 = glm::vec2(float(shelf_x_ + bm.width), float(shelf_y_ + bm.height)) * inv;
        // The one-texel gap keeps linear filtering from picking up a neighbour's coverage.
        shelf_x_ += bm.width + 1;
        shelf_h_ = std::max(shelf_h_, bm.height);
    }
    return glyphs_[key] = g;
}

} // namespace kv
