/*
 * Verifies that the gradient noise repeats, stays bounded and depends only on its seed and
 * arguments, first on single samples and then on whole images. The image test compares steps
 * across the wrapped edges with steps inside, which is what makes a tile look seamless.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/geom/gradient_noise.h"

TEST(GradientNoise, RepeatsWithItsPeriodOnBothAxes) {
    // The periods differ between the axes, 8 in x and 5 in y, so mixing them up would show.
    const kv::GradientNoise noise(7101, 8, 5);
    for (double x : {0.3, 2.71, -4.4, 1000.5})
        for (double y : {0.9, -0.25, 3.5}) {
            EXPECT_NEAR(noise.sample(x, y), noise.sample(x + 8, y), 1e-9) << x << "," << y;
            EXPECT_NEAR(noise.sample(x, y), noise.sample(x, y + 5), 1e-9) << x << "," << y;
            // Two whole periods back on both axes at once; for most of the inputs this lands on
            // negative coordinates.
            EXPECT_NEAR(noise.sample(x, y), noise.sample(x - 16, y - 10), 1e-9) << x << "," << y;
            EXPECT_NEAR(noise.fbm(x, y, 5), noise.fbm(x + 8, y - 5, 5), 1e-9) << x << "," << y;
        }
}

TEST(GradientNoise, IsDeterministicSmoothAndBounded) {
    const kv::GradientNoise a(42, 16, 16), b(42, 16, 16), other(43, 16, 16);
    // The extremes start at the opposite ends of the range, so the first sample replaces both.
    double differ = 0.0, lo = 1.0, hi = -1.0;
    for (int i = 0; i < 400; ++i) {
        // The steps walk through many cells at changing offsets and pass the period of 16 several
        // times.
        const double x = i * 0.173, y = i * 0.091;
        const double v = a.sample(x, y);
        EXPECT_EQ(v, b.sample(x, y));
        EXPECT_EQ(a.fbm(x, y), b.fbm(x, y));
        differ = std::max(differ, std::abs(v - other.sample(x, y)));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // A small step moves the value a little: no jumps between cells.
        EXPECT_LT(std::abs(a.sample(x + 1e-4, y) - v), 1e-3);
        const double f = a.fbm(x, y, 6, 0.6);
        EXPECT_TRUE(f >= -1.0 && f <= 1.0);
    }
    EXPECT_GT(differ, 0.1) << "seeds should change the pattern";
    EXPECT_GT(hi - lo, 0.5) << "the noise should vary";
    EXPECT_LE(hi, 1.0);
    EXPECT_GE(lo, -1.0);
    // Gradient noise is zero where both coordinates are whole, because the offset to the nearest
    // lattice point vanishes.
    EXPECT_EQ(a.sample(3.0, 7.0), 0.0);
}

TEST(GradientNoise, ImageIsNormalisedAndSeamless) {
    const int size = 64;
    // Neither frequency fits a whole number of cells into 64 pixels (17.92 and 1.92), yet the
    // image must still close on itself.
    for (double freq : {0.28, 0.03}) {
        const std::vector<float> img = kv::tileable_noise_image(size, 7102, freq, 3);
        ASSERT_EQ(img.size(), size_t(size * size));
        EXPECT_FLOAT_EQ(*std::min_element(img.begin(), img.end()), 0.0f);
        EXPECT_FLOAT_EQ(*std::max_element(img.begin(), img.end()), 1.0f);
        EXPECT_EQ(img, kv::tileable_noise_image(size, 7102, freq, 3));
        // Across the wrap the image steps no more than between its own neighbours.
        auto at = [&](int x, int y) { return img[size_t((y % size) * size + (x % size))]; };
        float inner = 0.f, seam = 0.f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = std::abs(at(x + 1, y) - at(x, y)), dy = std::abs(at(x, y + 1) - at(x, y));
                // At the last column, at(x + 1, y) wraps to column 0, so this step crosses the
                // seam.
                if (x == size - 1)
                    seam = std::max(seam, dx);
                else
                    inner = std::max(inner, dx);
                if (y == size - 1)
                    seam = std::max(seam, dy);
                else
                    inner = std::max(inner, dy);
            }
        EXPECT_LE(seam, inner) << freq;
    }
    // Sizes outside the range give an empty image, whereas a frequency that is not a number still
    // gives the full 4 x 4 pixels.
    EXPECT_TRUE(kv::tileable_noise_image(0, 1, 0.1).empty());
    EXPECT_TRUE(kv::tileable_noise_image(kv::NOISE_IMAGE_MAX_SIZE + 1, 1, 0.1).empty());
    EXPECT_EQ(kv::tileable_noise_image(4, 1, NAN).size(), 16u);
}
