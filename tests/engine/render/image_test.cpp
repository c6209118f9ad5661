#include <gtest/gtest.h>

#include <vector>

#include "engine/render/image.h"

namespace {

kv::Image grey_row(int width, int height, const std::vector<int>& values) {
    kv::Image img(width, height);
    for (int i = 0; i < width * height; ++i)
        img.set_pixel(i % width, i / width, {uint8_t(values[size_t(i)]), 0, 0, 255});
    return img;
}

} // namespace

// Each texel of the next level is the rounded mean of what it covers: 2x2, or 2x1 / 1x2 once a
// side is down to one texel; the chain ends at 1x1.
TEST(Image, HalfSizeAveragesTheTexelsEachCoversRoundedToNearest) {
    struct Case {
        int w, h;
        std::vector<int> in;
        int out_w, out_h;
        std::vector<int> out;
    };
    const Case cases[] = {
        {2, 2, {0, 0, 1, 1}, 1, 1, {1}},                    // 0.5 rounds up
        {2, 2, {0, 0, 0, 1}, 1, 1, {0}},                    // 0.25 rounds down
        {2, 2, {10, 20, 30, 43}, 1, 1, {26}},               // 25.75
        {4, 1, {0, 255, 100, 101}, 2, 1, {128, 101}},       // pairs along the row
        {1, 4, {0, 255, 7, 7}, 1, 2, {128, 7}},             // pairs down the column
        {4, 2, {0, 4, 8, 12, 4, 8, 12, 16}, 2, 1, {4, 12}}, // 2x2 blocks side by side
        {1, 1, {77}, 1, 1, {77}},
    };
    for (const Case& c : cases) {
        const kv::Image half = grey_row(c.w, c.h, c.in).half_size();
        ASSERT_EQ(half.width(), c.out_w) << c.w << "x" << c.h;
        ASSERT_EQ(half.height(), c.out_h) << c.w << "x" << c.h;
        for (int i = 0; i < c.out_w * c.out_h; ++i) {
            const glm::u8vec4 p = half.pixel(i % c.out_w, i / c.out_w);
            EXPECT_EQ(int(p.r), c.out[size_t(i)]) << c.w << "x" << c.h << " texel " << i;
            EXPECT_EQ(int(p.a), 255);
        }
    }
    EXPECT_TRUE(kv::Image().half_size().empty());
}
