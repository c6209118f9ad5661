#pragma once
// Synth: the sound-making helpers of the audio generator: mono float buffers at 44100 Hz,
// oscillators, noise, envelopes, filters (optionally circular, so that a loop stays
// seamless: the filter runs over the buffer twice and keeps the second pass), placement
// of one sound inside another (optionally wrapping round the end of a loop) and levels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/pcg32.h"

namespace korvane::audiogen {

class Synth {
public:
    static constexpr int RATE = 44100;
    using Buffer = std::vector<float>;

    static int64_t frames(double seconds);
    static double midi_hz(double note);
    static double sine(double cycles);

    // Adds `src` x gain into `dst` from frame `at`; with `wrap`, what passes the end
    // continues at the start (loops), else it is cut.
    static void mix_into(Buffer& dst, const Buffer& src, int64_t at, float gain = 1.f, bool wrap = false);

    // A bell or mallet: partials (frequency ratio, amplitude, decay time in s).
    struct Partial {
        double ratio;
        double amplitude;
        double decay_s;
    };
    static Buffer bell(double hz, double seconds, const std::vector<Partial>& partials, double attack_s = 0.002);
    // A plucked string (Karplus-Strong), `brightness` 0 .. 1.
    static Buffer pluck(double hz, double seconds, double brightness, kv::Pcg32& rng);
    // Sine sweeping exponentially from hz0 to hz1 over the buffer, with an exponential decay.
    static Buffer sweep(double hz0, double hz1, double seconds, double decay_s);
    // Sum of the first `harmonics` harmonics with amplitude 1/n (odd only for a square-ish tone).
    static Buffer harmonic_tone(double hz, double seconds, int harmonics, bool odd_only);
    static Buffer noise(int64_t n, kv::Pcg32& rng);

    // Envelopes (in place).
    static void decay(Buffer& b, double attack_s, double decay_s);
    static void attack_release(Buffer& b, double attack_s, double release_s);

    // Filters (in place).
    static void lowpass(Buffer& b, double hz, bool circular = false);
    static void highpass(Buffer& b, double hz, bool circular = false);
    static void bandpass(Buffer& b, double hz, double q, bool circular = false);

    static float peak(const Buffer& b);
    static double rms(const Buffer& b);
    static void normalize(Buffer& b, float target_peak);
};

} // namespace korvane::audiogen
