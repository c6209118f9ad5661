/*
 * Sizes a chain of levels, each half the last, and places every level after the first so that it
 * straddles tile edges. for_view takes each offset from origin_along and derives the texture sizes
 * from origin plus size.
 */
#include "engine/render/glow_layout.h"

#include <algorithm>

namespace kv {

int GlowLayout::origin_along(int texels) {
    // Beyond two tiles some tile is covered whole wherever the level begins.
    if (texels > 2 * TILE_PX) return 0;
    // 45 texels begin at 64 - 23 = 41, leaving 23 before the edge at 64 and 22 after it.
    return TILE_PX - (texels + 1) / 2;
}

GlowLayout GlowLayout::for_view(glm::ivec2 view, int divisor, bool first_two_shared) {
    GlowLayout out;
    out.extract = glm::max(view / glm::max(divisor, 1), glm::ivec2(1));
    glm::ivec2 size = out.extract;
    for (int k = 0; k < LEVELS; ++k) {
        Level& l = out.level[k];
        l.size = size;
        l.target = k;
        if (k > 0) l.origin = glm::ivec2(origin_along(size.x), origin_along(size.y));
        l.texture = l.origin + l.size;
        size = glm::max(size / 2, glm::ivec2(1));
    }
    if (first_two_shared) {
        Level& first = out.level[0];
        Level& second = out.level[1];
        // Rounds the first width up to whole tiles: 160 gives 192, so an 80-wide second level
        // begins at 192 + 24 = 216.
        second.origin.x += (first.size.x + TILE_PX - 1) / TILE_PX * TILE_PX;
        second.target = 0;
        first.texture = glm::ivec2(second.origin.x + second.size.x, std::max(first.size.y, second.texture.y));
        second.texture = first.texture;
    }
    return out;
}

} // namespace kv
