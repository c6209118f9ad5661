#include "engine/render/glow_taps.h"

#include <cmath>
#include <map>

namespace kv {

namespace {

constexpr float KERNEL_OFFSET[GlowTaps::KERNEL_TAPS] = {-3.2307692f, -1.3846153f, 0.f, 1.3846153f, 3.2307692f};
constexpr float KERNEL_WEIGHT[GlowTaps::KERNEL_TAPS] = {0.0702703f, 0.3162162f, 0.2270270f, 0.3162162f, 0.0702703f};

// The weight linear filtering gives each source texel n (centre at n + 0.5 from the pixel's
// centre on a corner, at n on a centre) under the kernel spread by `step`.
std::map<int, float> texel_weights(float step, bool on_corner) {
    const float shift = on_corner ? 0.5f : 0.f;
    std::map<int, float> texels;
    for (int i = 0; i < GlowTaps::KERNEL_TAPS; ++i) {
        const float p = KERNEL_OFFSET[i] * step - shift;
        const float left = std::floor(p);
        const float f = p - left;
        texels[int(left)] += KERNEL_WEIGHT[i] * (1.f - f);
        if (f > 0.f) texels[int(left) + 1] += KERNEL_WEIGHT[i] * f;
    }
    return texels;
}

// Texel weights as taps: pairs outward from the middle, the texel on the centre alone, then
// (1, 2), (3, 4) ... on each side; on a corner (0, 1), (2, 3) ... to the right and (-1, -2) ...
// to the left. No taps when more than `most` pairs are weighed.
GlowTaps paired(const std::map<int, float>& texels, bool on_corner, int most) {
    const float shift = on_corner ? 0.5f : 0.f;
    std::map<int, float> pair_weight, pair_moment; // pair key -> sum of w, sum of w * position
    for (const auto& [n, w] : texels) {
        if (w <= 0.f) continue;
        int key = 0;
        if (on_corner)
            key = n >= 0 ? n / 2 + 1 : -((-n - 1) / 2 + 1);
        else
            key = n == 0 ? 0 : n > 0 ? (n + 1) / 2 : -((-n + 1) / 2);
        pair_weight[key] += w;
        pair_moment[key] += w * (float(n) + shift);
    }
    GlowTaps t;
    if (int(pair_weight.size()) > most) return t;
    for (const auto& [key, w] : pair_weight) {
        t.offset[t.count] = pair_moment[key] / w;
        t.weight[t.count] = w;
        ++t.count;
    }
    return t;
}

} // namespace

GlowTaps GlowTaps::kernel(float step) {
    GlowTaps t;
    t.count = KERNEL_TAPS;
    for (int i = 0; i < KERNEL_TAPS; ++i) {
        t.offset[i] = KERNEL_OFFSET[i] * step;
        t.weight[i] = KERNEL_WEIGHT[i];
    }
    return t;
}

GlowTaps GlowTaps::for_level(float step, bool on_corner) {
    // Merged into no fewer taps than the kernel's own, its own are read.
    const GlowTaps t = paired(texel_weights(step, on_corner), on_corner, KERNEL_TAPS);
    return t.count > 0 ? t : kernel(step);
}

GlowTaps GlowTaps::composed(float first_step, float second_step) {
    // The second level's texel m of the first (centre at m + 0.5) holds the source's texels
    // m + j under the first kernel; the source's texel k takes the sum of both weights over
    // every such path.
    const std::map<int, float> first = texel_weights(first_step, false);
    const std::map<int, float> second = texel_weights(second_step, true);
    std::map<int, float> texels;
    for (const auto& [m, w2] : second)
        for (const auto& [j, w1] : first)
            texels[m + j] += w2 * w1;
    return paired(texels, true, MAX_TAPS);
}

} // namespace kv
