#pragma once
// GlowLayout: the sizes of the glow chain's levels for a view, and where the smaller ones lie
// in their textures. A software rasteriser shades a target in square tiles of TILE_PX pixels,
// one thread a tile at a time, so a level laid from its texture's corner fills whole tiles
// while the other threads wait: a 160x90 level keeps two threads on 64x64 tiles, an 80x45 one
// a single thread on 64x45. Levels 1 and 2 are therefore placed across tile edges, along each
// axis of at most twice TILE_PX texels in two even halves, so that no tile holds more of them
// than it must. The rest of their textures is never drawn nor read: their readers keep every
// tap within the level's own texels, as edge clamping does for a texture of the level's size.
// The first level stays at its texture's corner (the sum reads it texel for pixel). When the
// second level is blurred straight from the extract too (GlowTaps::composed), it shares the
// first level's texture, beyond the first tile edge past the first level and placed from there
// as it would be from its own texture's corner: both are drawn in one pass.

#include <glm/glm.hpp>

namespace kv {

struct GlowLayout {
    static constexpr int LEVELS = 3;
    static constexpr int TILE_PX = 64;

    struct Level {
        glm::ivec2 origin{0};  // the level's first texel in its texture
        glm::ivec2 size{1};    // the level's texels
        glm::ivec2 texture{1}; // its texture's size
        int target = 0;        // which of the chain's textures holds it
    };

    // The chain of a view of `view` pixels: the extract and the first level at 1/divisor of
    // it, each further level at half its larger neighbour (at least one texel). With
    // `first_two_shared`, the second level lies in the first level's texture.
    static GlowLayout for_view(glm::ivec2 view, int divisor, bool first_two_shared = false);
    // Where a level of `texels` begins along one axis.
    static int origin_along(int texels);

    glm::ivec2 extract{1};
    Level level[LEVELS];
};

} // namespace kv
