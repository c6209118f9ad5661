#pragma once
// Seeded 2D gradient noise that repeats with a whole period, for tileable textures.

#include <cstdint>
#include <vector>

namespace kv {

class GradientNoise {
public:
    static constexpr int DEFAULT_OCTAVES = 4;
    static constexpr double DEFAULT_GAIN = 0.5;
    static constexpr int MAX_OCTAVES = 16;
    static constexpr int MAX_PERIOD = 1 << 20;

    // The noise repeats every period_x lattice cells along x and period_y along y
    // (each clamped to 1 ... MAX_PERIOD).
    explicit GradientNoise(uint64_t seed, int period_x = 256, int period_y = 256);

    // Smooth noise at (x, y) in lattice units: within [-1, 1], 0 on every lattice point.
    double sample(double x, double y) const;

    // Fractal sum: octave k samples at 2^k times the frequency with amplitude gain^k
    // (its period grows by 2^k too, so the sum keeps the base period), divided by the
    // sum of the amplitudes: within [-1, 1]. Octaves are clamped to 1 ... MAX_OCTAVES.
    double fbm(double x, double y, int octaves = DEFAULT_OCTAVES, double gain = DEFAULT_GAIN) const;

    int period_x() const { return period_x_; }
    int period_y() const { return period_y_; }

private:
    double octave(double x, double y, int64_t period_x, int64_t period_y, uint64_t salt) const;

    uint64_t seed_;
    int period_x_;
    int period_y_;
};

inline constexpr int NOISE_IMAGE_MAX_SIZE = 8192;

// A size x size greyscale image of fractal gradient noise, row by row, that tiles
// seamlessly: the lattice is made to fit the image a whole number of times, the nearest
// whole number of cells to frequency_per_px x size (at least one). Values are normalised
// so that the darkest pixel is 0 and the brightest 1 (a flat image is all 0.5). Empty
// when size is not within 1 ... NOISE_IMAGE_MAX_SIZE.
std::vector<float> tileable_noise_image(int size, uint64_t seed, double frequency_per_px,
                                        int octaves = GradientNoise::DEFAULT_OCTAVES,
                                        double gain = GradientNoise::DEFAULT_GAIN);

} // namespace kv
