#include "engine/render/glow_layout.h"

namespace kv {

int GlowLayout::origin_along(int texels) {
    // Beyond two tiles some tile is covered whole wherever the level begins.
    if (texels > 2 * TILE_PX) return 0;
    return TILE_PX - (texels + 1) / 2;
}

GlowLayout GlowLayout::for_view(glm::ivec2 view, int divisor) {
    GlowLayout out;
    out.extract = glm::max(view / glm::max(divisor, 1), glm::ivec2(1));
    glm::ivec2 size = out.extract;
    for (int k = 0; k < LEVELS; ++k) {
        Level& l = out.level[k];
        l.size = size;
        if (k > 0) l.origin = glm::ivec2(origin_along(size.x), origin_along(size.y));
        l.texture = l.origin + l.size;
        size = glm::max(size / 2, glm::ivec2(1));
    }
    return out;
}

} // namespace kv
