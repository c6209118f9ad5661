#pragma once
// Rasterised glyphs packed on shelves into one texture (white, coverage in alpha).
// Glyphs are rasterised on the CPU when first asked for; the texture is uploaded when drawn.
// When the page is full it is cleared and filled again from the glyphs asked for next.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/render/font.h"
#include "engine/render/texture.h"

namespace kv {

struct AtlasGlyph {
    glm::vec2 uv0{0.f}, uv1{0.f};
    int width = 0, height = 0;
    int left = 0, top = 0;
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024);
    // The process-wide atlas that canvases draw text from.
    static GlyphAtlas& shared();

    const AtlasGlyph& glyph(const Font& font, uint32_t glyph, int size, float outline_px = 0.f);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Bumped whenever the page was cleared (glyph uvs taken before are stale).
    uint64_t generation() const { return generation_; }
    size_t glyph_count() const { return glyphs_.size(); }

private:
    void reset();
    std::shared_ptr<Texture> texture_;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
    int size_;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    uint64_t generation_ = 0;
};

} // namespace kv
