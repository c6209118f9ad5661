#include "engine/render/glow_taps.h"

#include <cmath>
#include <map>

namespace kv {

namespace {

constexpr float KERNEL_OFFSET[GlowTaps::MAX_TAPS] = {-3.2307692f, -1.3846153f, 0.f, 1.3846153f, 3.2307692f};
constexpr float KERNEL_WEIGHT[GlowTaps::MAX_TAPS] = {0.0702703f, 0.3162162f, 0.2270270f, 0.3162162f, 0.0702703f};

} // namespace

GlowTaps GlowTaps::kernel(float step) {
    GlowTaps t;
    t.count = MAX_TAPS;
    for (int i = 0; i < MAX_TAPS; ++i) {
        t.offset[i] = KERNEL_OFFSET[i] * step;
        t.weight[i] = KERNEL_WEIGHT[i];
    }
    return t;
}

GlowTaps GlowTaps::for_level(float step, bool on_corner) {
    // Texel centres sit at n + shift from the pixel's centre; each tap splits its weight
    // between the two centres around it, as linear filtering does.
    const float shift = on_corner ? 0.5f : 0.f;
    std::map<int, float> texels; // texel n (centre at n + shift) -> weight
    for (int i = 0; i < MAX_TAPS; ++i) {
        const float p = KERNEL_OFFSET[i] * step - shift;
        const float left = std::floor(p);
        const float f = p - left;
        texels[int(left)] += KERNEL_WEIGHT[i] * (1.f - f);
        if (f > 0.f) texels[int(left) + 1] += KERNEL_WEIGHT[i] * f;
    }
    // Pairs outward from the middle: the texel on the centre alone, then (1, 2), (3, 4) ...
    // on each side; on a corner (0, 1), (2, 3) ... to the right and (-1, -2) ... to the left.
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
    if (int(pair_weight.size()) > MAX_TAPS) return kernel(step);
    GlowTaps t;
    for (const auto& [key, w] : pair_weight) {
        t.offset[t.count] = pair_moment[key] / w;
        t.weight[t.count] = w;
        ++t.count;
    }
    return t;
}

} // namespace kv
