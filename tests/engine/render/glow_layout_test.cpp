/*
 * Checks how the glow chain's levels are sized and placed against a grid of square tiles. A
 * brute-force count of texels per tile is the yardstick for origins along one axis. Whole layouts
 * are then checked for a range of view sizes, first with a texture per level, then with the second
 * level sharing the first one's. The shared checks take the separate layout as their reference.
 */
#include "engine/render/glow_layout.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

constexpr int TILE = kv::GlowLayout::TILE_PX;

// The most texels of a run of `texels` from `origin` that one tile holds.
int fullest_tile(int origin, int texels) {
    int most = 0;
    // Starts at the edge of the tile holding the origin, so a partly covered first tile counts
    // too. With 64-texel tiles, 90 texels from 19 give 64 - 19 = 45, then 109 - 64 = 45.
    for (int t = origin / TILE * TILE; t < origin + texels; t += TILE)
        most = std::max(most, std::min(t + TILE, origin + texels) - std::max(t, origin));
    return most;
}

TEST(GlowLayout, APlacedLevelLoadsNoTileMoreThanTheBestOriginWould) {
    for (int texels = 1; texels <= 5 * TILE; ++texels) {
        SCOPED_TRACE(texels);
        // No tile can hold more than the whole run, so this is a safe upper bound to start from.
        int best = texels;
        // Shifting by a whole tile repeats the same split, so these origins cover every case.
        for (int origin = 0; origin < TILE; ++origin)
            best = std::min(best, fullest_tile(origin, texels));
        const int origin = kv::GlowLayout::origin_along(texels);
        EXPECT_GE(origin, 0);
        EXPECT_LT(origin, TILE);
        // Compares the loads, not the origins, as several origins can tie for the best.
        EXPECT_EQ(fullest_tile(origin, texels), best);
    }
}

TEST(GlowLayout, LevelsHalveFromTheExtractAndFitTheirTextures) {
    // The normal preset at 1280x720: a 160x90 level split 45 + 45 rows, an 80x45 one in four
    // quarters of 40 by 23 or 22.
    const kv::GlowLayout hd = kv::GlowLayout::for_view({1280, 720}, 4);
    EXPECT_EQ(hd.extract, glm::ivec2(320, 180));
    EXPECT_EQ(hd.level[0].origin, glm::ivec2(0, 0));
    EXPECT_EQ(hd.level[0].size, glm::ivec2(320, 180));
    EXPECT_EQ(hd.level[1].origin, glm::ivec2(0, 19));
    EXPECT_EQ(hd.level[1].size, glm::ivec2(160, 90));
    EXPECT_EQ(hd.level[2].origin, glm::ivec2(24, 41));
    EXPECT_EQ(hd.level[2].size, glm::ivec2(80, 45));
    for (const glm::ivec2 view : {glm::ivec2(1, 1), glm::ivec2(7, 3), glm::ivec2(1920, 1080), glm::ivec2(150, 94)}) {
        for (int divisor : {2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << view.x << "x" << view.y << " / " << divisor);
            const kv::GlowLayout l = kv::GlowLayout::for_view(view, divisor);
            // The clamp matters for the tiny views: 7x3 over 4 divides to 1x0 and must become 1x1.
            EXPECT_EQ(l.extract, glm::max(view / divisor, glm::ivec2(1)));
            glm::ivec2 size = l.extract;
            for (const kv::GlowLayout::Level& level : l.level) {
                EXPECT_EQ(level.size, size);
                // The texture ends exactly at the level's last texel, with no slack after it.
                EXPECT_EQ(level.texture, level.origin + level.size);
                size = glm::max(size / 2, glm::ivec2(1));
            }
        }
    }
}

TEST(GlowLayout, ASharedSecondLevelLiesInTheFirstLevelsTextureInTilesOfItsOwn) {
    // At the normal preset's 1280x720: beyond the first level's 320 texels, 45 + 45 rows as
    // in a texture of its own.
    const kv::GlowLayout hd = kv::GlowLayout::for_view({1280, 720}, 4, true);
    EXPECT_EQ(hd.level[1].origin, glm::ivec2(320, 19));
    // Width is 320 + 160; height is the larger of 180 and 19 + 90 = 109.
    EXPECT_EQ(hd.level[0].texture, glm::ivec2(480, 180));
    for (const glm::ivec2 view : {glm::ivec2(1, 1), glm::ivec2(7, 3), glm::ivec2(1920, 1080), glm::ivec2(150, 94)}) {
        for (int divisor : {4, 8}) {
            SCOPED_TRACE(testing::Message() << view.x << "x" << view.y << " / " << divisor);
            const kv::GlowLayout own = kv::GlowLayout::for_view(view, divisor);
            const kv::GlowLayout l = kv::GlowLayout::for_view(view, divisor, true);
            const kv::GlowLayout::Level &first = l.level[0], &second = l.level[1];
            EXPECT_EQ(second.target, first.target);
            EXPECT_NE(l.level[2].target, first.target);
            EXPECT_EQ(second.texture, first.texture);
            EXPECT_EQ(first.origin, glm::ivec2(0));
            EXPECT_EQ(second.size, own.level[1].size);
            // No tile holds texels of both; the second is placed from its first tile's edge.
            const int edge = second.origin.x / TILE * TILE;
            // As the edge is a multiple of the tile size, lying at or past the first level's width
            // puts it beyond that level's last, perhaps partly filled, tile.
            EXPECT_GE(edge, first.size.x);
            EXPECT_EQ(second.origin - glm::ivec2(edge, 0), own.level[1].origin);
            EXPECT_TRUE(glm::all(glm::lessThanEqual(second.origin + second.size, first.texture)));
            EXPECT_TRUE(glm::all(glm::lessThanEqual(first.size, first.texture)));
            EXPECT_EQ(l.level[2].origin, own.level[2].origin);
        }
    }
}

} // namespace
