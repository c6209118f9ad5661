/*
 * Builds two looping backgrounds as mono buffers, each from a fixed seed so that the noise repeats
 * from run to run. Filtered noise makes the bed, short sounds are scattered over it, and a last
 * normalize sets the level. Filters on the bed must be circular and placements must wrap, or the
 * end of the loop would no longer meet its start.
 */
#include "tools/audiogen/ambient_sounds.h"

namespace korvane::audiogen {

Synth::Buffer AmbientSounds::ambience_city() {
    kv::Pcg32 rng(0xC171);
    const int64_t n = Synth::frames(CITY_LOOP_S);
    // Rumble: noise low-passed twice.
    Synth::Buffer out = Synth::noise(n, rng);
    Synth::lowpass(out, 180.0, true);
    Synth::lowpass(out, 180.0, true);
    // Both layers are brought to peak 1 before they meet, so the weights 0.8 and 0.35 below give
    // their true proportion.
    Synth::normalize(out, 1.f);
    // Swish of passing cars: band noise whose level follows slow swells (whole cycles per loop).
    Synth::Buffer swish = Synth::noise(n, rng);
    Synth::bandpass(swish, 900.0, 0.7, true);
    Synth::normalize(swish, 1.f);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / Synth::RATE;
        // The periods of 4 s and 3 s make 3 and 4 whole cycles in 12 s; a period that does not
        // divide the loop would jump at the seam. The weights keep the swell within 0 to 1.
        const double swell = 0.5 + 0.3 * Synth::sine(t / 4.0) + 0.2 * Synth::sine(t / 3.0 + 0.25);
        out[size_t(i)] = 0.8f * out[size_t(i)] + float(0.35 * swell) * swish[size_t(i)];
    }
    // Distant horns: short two-note beeps, muffled by the distance.
    const double horns[][3] = {{1.3, 440.0, 0.5}, {5.9, 370.0, 0.35}, {9.4, 494.0, 0.42}, {11.6, 415.0, 0.3}};
    for (const auto& h : horns) {
        Synth::Buffer beep = Synth::harmonic_tone(h[1], 0.22, 6, true);
        Synth::mix_into(beep, Synth::harmonic_tone(h[1], 0.16, 6, true), Synth::frames(0.3));
        Synth::lowpass(beep, 1200.0);
        Synth::attack_release(beep, 0.02, 0.05);
        Synth::mix_into(out, beep, Synth::frames(h[0]), float(h[2] * 0.25), true);
    }
    Synth::normalize(out, 0.5f);
    return out;
}

Synth::Buffer AmbientSounds::rain_loop() {
    kv::Pcg32 rng(0x4A1E);
    const int64_t n = Synth::frames(RAIN_LOOP_S);
    Synth::Buffer out = Synth::noise(n, rng);
    Synth::bandpass(out, 3500.0, 0.5, true);
    Synth::highpass(out, 800.0, true);
    // Fixes the level of the wash first, because the gains of the drops are chosen against it.
    Synth::normalize(out, 0.6f);
    // Single drops on the car and the street.
    for (int i = 0; i < 520; ++i) {
        const double hz = rng.randf_range(1800.0, 5200.0);
        Synth::Buffer drop = Synth::bell(hz, 0.02, {{1.0, 1.0, 0.003}}, 0.0002);
        // A drop that starts in the last 20 ms wraps its tail to the start of the loop.
        Synth::mix_into(out, drop, int64_t(rng.bounded(uint32_t(n))), float(rng.randf_range(0.1, 0.45)), true);
    }
    Synth::normalize(out, 0.5f);
    return out;
}

} // namespace korvane::audiogen
