/*
 * Provides the oscillators, noise, envelopes, filters and level tools from which sounds are put
 * together. Generators return a new buffer sized by frames(), and the other tools change a buffer
 * in place, so a sound is made, shaped, mixed and finally normalized. Times are in seconds and
 * phases in cycles. Nothing is kept between calls; randomness comes from the generator the caller
 * passes in, which moves on with each draw.
 */
#include "tools/audiogen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane::audiogen {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// Runs `step` over the buffer once, or twice keeping the second pass when circular.
template <class Step> void run_filter(Synth::Buffer& b, bool circular, Step step) {
    if (b.empty()) return;
    if (circular) {
        for (float x : b)
            step(x);
    }
    for (float& x : b)
        x = step(x);
}

// Second-order filter with coefficients already divided by a0; the defaults pass the input through
// unchanged. The state is kept in double because rounding errors feed back through y1 and y2.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float operator()(float xf) {
        const double x = xf;
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must be shifted first, or x2 would receive the new input.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return float(y);
    }
};

} // namespace

// Rounds to the nearest frame: 0.004 s is 176.4, so 176. Negative times give negative counts,
// which buffer sizes cannot take.
int64_t Synth::frames(double seconds) { return int64_t(std::llround(seconds * RATE)); }

// Equal temperament around note 69 = 440 Hz: note 81 is 12 higher and gives 880 Hz.
double Synth::midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

double Synth::sine(double cycles) { return std::sin(TAU * cycles); }

void Synth::mix_into(Buffer& dst, const Buffer& src, int64_t at, float gain, bool wrap) {
    const int64_t n = int64_t(dst.size());
    if (n == 0) return;
    for (size_t i = 0; i < src.size(); ++i) {
        int64_t j = at + int64_t(i);
        if (wrap) {
            j %= n;
            // % keeps the sign in C++: with n = 10, frame -3 stays -3 and becomes 7 here.
            if (j < 0) j += n;
        } else if (j < 0 || j >= n) {
            continue;
        }
        dst[size_t(j)] += src[i] * gain;
    }
}

Synth::Buffer Synth::bell(double hz, double seconds, const std::vector<Partial>& partials, double attack_s) {
    Buffer b(size_t(frames(seconds)), 0.f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / RATE;
        double v = 0.0;
        // `decay_s` is the time in which a partial falls to 1/e, about 37 %, and must not be zero.
        for (const Partial& p : partials)
            v += p.amplitude * std::exp(-t / p.decay_s) * sine(hz * p.ratio * t);
        const double a = attack_s > 0.0 ? std::min(1.0, t / attack_s) : 1.0;
        b[i] = float(v * a);
    }
    return b;
}

Synth::Buffer Synth::pluck(double hz, double seconds, double brightness, kv::Pcg32& rng) {
    Buffer b(size_t(frames(seconds)), 0.f);
    const double period = double(RATE) / hz;
    // The delay line holds whole frames and the all-pass adds the fraction: 440 Hz has a period of
    // 100.23 frames, so len is 100, frac 0.23 and c about 0.63.
    const size_t len = std::max<size_t>(2, size_t(period));
    const double frac = period - double(len); // fractional delay by a first-order all-pass
    const double c = (1.0 - frac) / (1.0 + frac);
    std::vector<double> line(len);
    double lp = 0.0;
    for (double& x : line) {
        const double r = rng.randf_range(-1.0, 1.0);
        // Smooths the initial noise: brightness 1 leaves it raw, 0.75 moves 80 % of the way to
        // each new value.
        lp += (r - lp) * (0.2 + 0.8 * brightness);
        x = lp;
    }
    size_t at = 0;
    double ap_x1 = 0.0, ap_y1 = 0.0;
    // At 0.5 the two neighbours are simply averaged; a little less, such as 0.499 for brightness
    // 0.75, also makes the whole string fade.
    const double damp = 0.5 - 0.004 * (1.0 - brightness);
    for (float& out : b) {
        const size_t next = (at + 1) % len;
        const double avg = damp * (line[at] + line[next]) * 2.0 * 0.5;
        // all-pass for the fractional part of the period
        const double y = c * avg + ap_x1 - c * ap_y1;
        ap_x1 = avg;
        ap_y1 = y;
        // The old value is output before its slot takes the filtered one, which is heard one round
        // later.
        out = float(line[at]);
        line[at] = y;
        at = next;
    }
    return b;
}

Synth::Buffer Synth::sweep(double hz0, double hz1, double seconds, double decay_s) {
    Buffer b(size_t(frames(seconds)), 0.f);
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double k = b.size() > 1 ? double(i) / double(b.size() - 1) : 0.0;
        // Equal times give equal ratios: halfway from 120 to 42 Hz the pitch is about 71 Hz, not
        // 81. Both frequencies must be above zero.
        const double hz = hz0 * std::pow(hz1 / hz0, k);
        // Summing the phase keeps the wave continuous while the frequency changes.
        phase += hz / RATE;
        b[i] = float(std::sin(TAU * phase) * std::exp(-double(i) / RATE / decay_s));
    }
    return b;
}

Synth::Buffer Synth::harmonic_tone(double hz, double seconds, int harmonics, bool odd_only) {
    Buffer b(size_t(frames(seconds)), 0.f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / RATE;
        double v = 0.0;
        for (int n = 1, k = 0; k < harmonics; n += odd_only ? 2 : 1, ++k) {
            // Stops at 19845 Hz, below half the sample rate, since higher harmonics would fold
            // back as false tones.
            if (hz * n > RATE * 0.45) break;
            v += sine(hz * n * t) / n;
        }
        b[i] = float(v);
    }
    return b;
}

Synth::Buffer Synth::noise(int64_t n, kv::Pcg32& rng) {
    Buffer b(size_t(std::max<int64_t>(n, 0)));
    for (float& x : b)
        x = float(rng.randf_range(-1.0, 1.0));
    return b;
}

void Synth::decay(Buffer& b, double attack_s, double decay_s) {
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / RATE;
        // An attack of 0 means no ramp, and the test also avoids dividing by zero.
        const double a = attack_s > 0.0 ? std::min(1.0, t / attack_s) : 1.0;
        b[i] *= float(a * std::exp(-t / decay_s));
    }
}

void Synth::attack_release(Buffer& b, double attack_s, double release_s) {
    const double len = double(b.size()) / RATE;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / RATE;
        double g = 1.0;
        if (attack_s > 0.0) g = std::min(g, t / attack_s);
        // The lower of both ramps wins. If they overlap, full level is never reached: 0.25 s and
        // 0.35 s on a 0.5 s buffer peak at about 0.83.
        if (release_s > 0.0) g = std::min(g, (len - t) / release_s);
        b[i] *= float(std::clamp(g, 0.0, 1.0));
    }
}

void Synth::lowpass(Buffer& b, double hz, bool circular) {
    // Share of the remaining distance covered in each frame: about 0.025 for 180 Hz.
    const double a = 1.0 - std::exp(-TAU * hz / RATE);
    double y = 0.0;
    run_filter(b, circular, [&](float x) {
        y += a * (double(x) - y);
        return float(y);
    });
}

void Synth::highpass(Buffer& b, double hz, bool circular) {
    const double a = 1.0 - std::exp(-TAU * hz / RATE);
    double low = 0.0;
    run_filter(b, circular, [&](float x) {
        low += a * (double(x) - low);
        // What the low-pass has followed is taken away, so a steady level sinks to zero.
        return float(double(x) - low);
    });
}

void Synth::bandpass(Buffer& b, double hz, double q, bool circular) {
    const double w = TAU * hz / RATE;
    // A larger q narrows the band; the gain at the centre stays 1. q must not be zero.
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0.0;
    f.b2 = -alpha / a0;
    f.a1 = -2.0 * std::cos(w) / a0;
    f.a2 = (1.0 - alpha) / a0;
    run_filter(b, circular, [&](float x) { return f(x); });
}

float Synth::peak(const Buffer& b) {
    float p = 0.f;
    for (float x : b)
        p = std::max(p, std::abs(x));
    return p;
}

double Synth::rms(const Buffer& b) {
    double s = 0.0;
    for (float x : b)
        s += double(x) * x;
    return b.empty() ? 0.0 : std::sqrt(s / double(b.size()));
}

void Synth::normalize(Buffer& b, float target_peak) {
    const float p = peak(b);
    // Silent and empty buffers stay as they are, since there is no peak to scale from.
    if (p <= 0.f) return;
    const float g = target_peak / p;
    for (float& x : b)
        x *= g;
}

} // namespace korvane::audiogen
