/*
 * Steps a 64-bit linear congruential state and scrambles the old state into 32 output bits; the
 * other draws build on next_u32, so equal seeds and calls give equal results.
 */
#include "engine/core/pcg32.h"

namespace kv {

void Pcg32::seed(uint64_t seed_value, uint64_t stream) {
    state_ = 0;
    // The increment must be odd for the state to run through its full period.
    inc_ = (stream << 1u) | 1u;
    next_u32();
    state_ += seed_value;
    next_u32();
}

uint32_t Pcg32::next_u32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    // The mask keeps a rotation of 0 from shifting by 32, which is undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Pcg32::randf() { return double(next_u32()) * (1.0 / 4294967296.0); }

uint32_t Pcg32::bounded(uint32_t bound) {
    if (bound <= 1) return 0;
    // This is 2^32 mod bound: for 6 it is 4, so draws 0 to 3 are retried and each remainder stays
    // equally likely.
    uint32_t threshold = uint32_t(-bound) % bound;
    while (true) {
        uint32_t r = next_u32();
        if (r >= threshold) return r % bound;
    }
}

int64_t Pcg32::randi_range(int64_t lo, int64_t hi) {
    if (lo > hi) {
        int64_t t = lo;
        lo = hi;
        hi = t;
    }
    uint64_t span = uint64_t(hi) - uint64_t(lo);
    if (span < 0xffffffffULL) return lo + int64_t(bounded(uint32_t(span + 1)));
    uint64_t r = (uint64_t(next_u32()) << 32) | next_u32();
    // Here span + 1 would wrap to 0 and the modulo would divide by zero.
    if (span == ~0ULL) return int64_t(uint64_t(lo) + r);
    return int64_t(uint64_t(lo) + r % (span + 1));
}

uint64_t mix_seed(uint64_t seed, uint64_t salt) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace kv
