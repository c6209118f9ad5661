/*
 * Builds tileable noise from a lattice of pseudo-random unit gradients. A sample blends the
 * contributions of the four lattice corners around a point; the fractal sum adds octaves whose
 * frequency and period double together, and the image function lays a whole number of cells across
 * the picture and stretches the result to 0 ... 1. The object stores just the seed and the
 * periods, as gradients are hashed from the lattice position on demand.
 */
#include "engine/geom/gradient_noise.h"

#include <algorithm>
#include <cmath>

#include "engine/core/pcg32.h"

namespace kv {

namespace {

// Has zero first and second derivatives at 0 and 1, so neighbouring cells join without creases;
// fade(0.5) is 0.5.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

int64_t wrap(int64_t i, int64_t period) {
    // C++ remainders take the sign of the dividend: with period 4, -1 gives -1 here and 3 after
    // the correction.
    const int64_t m = i % period;
    return m < 0 ? m + period : m;
}

} // namespace

GradientNoise::GradientNoise(uint64_t seed, int period_x, int period_y)
    : seed_(seed), period_x_(std::clamp(period_x, 1, MAX_PERIOD)), period_y_(std::clamp(period_y, 1, MAX_PERIOD)) {}

double GradientNoise::octave(double x, double y, int64_t period_x, int64_t period_y, uint64_t salt) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
    const double fx = std::floor(x), fy = std::floor(y);
    const double tx = x - fx, ty = y - fy;
    // Lattice coordinates are wrapped first, so far-off inputs still repeat exactly.
    const int64_t ix = wrap(static_cast<int64_t>(std::fmod(fx, static_cast<double>(period_x))), period_x);
    const int64_t iy = wrap(static_cast<int64_t>(std::fmod(fy, static_cast<double>(period_y))), period_y);
    const uint64_t base = mix_seed(seed_, salt);
    // Corners are wrapped again because ix + 1 can equal the period and must then share the
    // gradient of column 0.
    auto dot_grad = [&](int64_t cx, int64_t cy, double dx, double dy) {
        const uint64_t key =
            (static_cast<uint64_t>(wrap(cx, period_x)) << 32) ^ static_cast<uint64_t>(wrap(cy, period_y));
        // The top 53 bits of the hash become a fraction of a full turn.
        const double angle = static_cast<double>(mix_seed(base, key) >> 11) * (6.283185307179586 / 9007199254740992.0);
        return std::cos(angle) * dx + std::sin(angle) * dy;
    };
    const double n00 = dot_grad(ix, iy, tx, ty);
    const double n10 = dot_grad(ix + 1, iy, tx - 1.0, ty);
    const double n01 = dot_grad(ix, iy + 1, tx, ty - 1.0);
    const double n11 = dot_grad(ix + 1, iy + 1, tx - 1.0, ty - 1.0);
    const double u = fade(tx), v = fade(ty);
    const double nx0 = n00 + (n10 - n00) * u;
    const double nx1 = n01 + (n11 - n01) * u;
    // Unit gradients keep the sum within +-sqrt(1/2); scale it to +-1.
    return std::clamp((nx0 + (nx1 - nx0) * v) * 1.4142135623730951, -1.0, 1.0);
}

double GradientNoise::sample(double x, double y) const { return octave(x, y, period_x_, period_y_, 0); }

double GradientNoise::fbm(double x, double y, int octaves, double gain) const {
    octaves = std::clamp(octaves, 1, MAX_OCTAVES);
    if (!std::isfinite(gain)) gain = DEFAULT_GAIN;
    double sum = 0.0, amplitude = 1.0, total = 0.0, scale = 1.0;
    for (int k = 0; k < octaves; ++k) {
        const int64_t mult = int64_t{1} << k;
        sum += amplitude * octave(x * scale, y * scale, period_x_ * mult, period_y_ * mult, static_cast<uint64_t>(k));
        // Absolute amplitudes keep the quotient bounded when a negative gain alternates the signs.
        total += std::abs(amplitude);
        amplitude *= gain;
        scale *= 2.0;
    }
    return total > 0.0 ? std::clamp(sum / total, -1.0, 1.0) : 0.0;
}

std::vector<float> tileable_noise_image(int size, uint64_t seed, double frequency_per_px, int octaves, double gain) {
    if (size < 1 || size > NOISE_IMAGE_MAX_SIZE) return {};
    // For 256 pixels at 0.03 cells per pixel, 7.68 rounds to 8 cells and the step becomes 0.03125.
    double cells_f = std::isfinite(frequency_per_px) ? std::round(std::abs(frequency_per_px) * size) : 1.0;
    const int cells = static_cast<int>(std::clamp(cells_f, 1.0, static_cast<double>(GradientNoise::MAX_PERIOD)));
    const GradientNoise noise(seed, cells, cells);
    const double step = static_cast<double>(cells) / size;
    std::vector<float> image(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image[static_cast<size_t>(y) * size + x] = static_cast<float>(noise.fbm(x * step, y * step, octaves, gain));
    const auto [lo, hi] = std::minmax_element(image.begin(), image.end());
    // Copies the extremes before the loop overwrites the pixels that lo and hi point to.
    const float min_v = *lo, range = *hi - *lo;
    for (float& v : image)
        v = range > 1e-9f ? (v - min_v) / range : 0.5f;
    return image;
}

} // namespace kv
