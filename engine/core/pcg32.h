#pragma once
// Seeded PCG32 generator (XSH RR). Each random purpose owns one, seeded from the
// session or world seed mixed with its own salt.

#include <cstdint>

namespace kv {

class Pcg32 {
public:
    static constexpr uint64_t DEFAULT_STREAM = 1442695040888963407ULL;

    Pcg32() { seed(0); }
    explicit Pcg32(uint64_t seed_value, uint64_t stream = DEFAULT_STREAM) { seed(seed_value, stream); }

    void seed(uint64_t seed_value, uint64_t stream = DEFAULT_STREAM);
    uint32_t next_u32();
    // Uniform in [0, 1).
    double randf();
    // Uniform in [lo, hi).
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    // Uniform integer in [lo, hi], both ends included; lo > hi swaps them.
    int64_t randi_range(int64_t lo, int64_t hi);
    // Unbiased integer in [0, bound).
    uint32_t bounded(uint32_t bound);

    uint64_t state() const { return state_; }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// Mixes a seed with a salt (splitmix64 finaliser), for per-purpose generators.
uint64_t mix_seed(uint64_t seed, uint64_t salt);

} // namespace kv
