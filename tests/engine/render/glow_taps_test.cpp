#include "engine/render/glow_taps.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace {

// What linear filtering makes of taps: the weight each source texel ends up with, texels
// keyed by their centre's position from the pixel's centre in half texels.
std::map<int, double> texel_weights(const kv::GlowTaps& t, bool on_corner) {
    const double shift = on_corner ? 0.5 : 0.0;
    std::map<int, double> out;
    for (int i = 0; i < t.count; ++i) {
        const double p = double(t.offset[i]) - shift;
        const double left = std::floor(p), f = p - left;
        out[int(std::lround(2.0 * (left + shift)))] += t.weight[i] * (1.0 - f);
        out[int(std::lround(2.0 * (left + 1.0 + shift)))] += t.weight[i] * f;
    }
    return out;
}

TEST(GlowTaps, MergedTapsWeighTheSourceTexelsAsTheFullKernelDoes) {
    struct Case {
        float step;
        bool on_corner;
        int taps;
    };
    // The steps of the chain starting at a quarter (0.5, then 1 at half size), at an eighth
    // (0.25, 0.5) and at half size (1, 2: the latter merges to no fewer taps).
    for (const Case c : {Case{0.5f, false, 3}, Case{1.f, true, 4}, Case{0.25f, false, 3}, Case{0.5f, true, 4},
                         Case{1.f, false, 5}, Case{2.f, true, 5}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " corner " << c.on_corner);
        const kv::GlowTaps merged = kv::GlowTaps::for_level(c.step, c.on_corner);
        EXPECT_EQ(merged.count, c.taps);
        double sum = 0.0;
        for (int i = 0; i < merged.count; ++i)
            sum += merged.weight[i];
        EXPECT_NEAR(sum, 1.0, 1e-5);
        const auto want = texel_weights(kv::GlowTaps::kernel(c.step), c.on_corner);
        const auto got = texel_weights(merged, c.on_corner);
        for (const auto& [texel, w] : want)
            EXPECT_NEAR(got.count(texel) ? got.at(texel) : 0.0, w, 1e-5) << "texel " << texel;
        for (const auto& [texel, w] : got) {
            if (!want.count(texel)) {
                EXPECT_NEAR(w, 0.0, 1e-5) << "texel " << texel;
            }
        }
    }
}

TEST(GlowTaps, TheComposedTapsWeighTheSourceAsBothKernelsInTurnDo) {
    struct Case {
        float first_step;
        int taps; // 0: the two kernels need more taps than a blur takes
    };
    // The chain starting at a quarter, at an eighth and at half size.
    for (const Case c : {Case{0.5f, 6}, Case{0.25f, 4}, Case{1.f, 0}}) {
        SCOPED_TRACE(testing::Message() << "first step " << c.first_step);
        const kv::GlowTaps composed = kv::GlowTaps::composed(c.first_step, 2.f * c.first_step);
        ASSERT_EQ(composed.count, c.taps);
        if (c.taps == 0) continue;
        // The second kernel's texels (around a corner) each hold the first kernel's (around
        // their centres): positions in half texels add.
        std::map<int, double> want;
        for (const auto& [second, w2] : texel_weights(kv::GlowTaps::kernel(2.f * c.first_step), true))
            for (const auto& [first, w1] : texel_weights(kv::GlowTaps::kernel(c.first_step), false))
                want[second + first] += w2 * w1;
        const auto got = texel_weights(composed, true);
        for (const auto& [texel, w] : want)
            EXPECT_NEAR(got.count(texel) ? got.at(texel) : 0.0, w, 1e-5) << "texel " << texel;
        for (const auto& [texel, w] : got) {
            if (!want.count(texel)) {
                EXPECT_NEAR(w, 0.0, 1e-5) << "texel " << texel;
            }
        }
    }
}

} // namespace
