#pragma once
// Test helpers that listen to the mixer's output: test streams of a known level or
// pitch, and measurements of a stereo buffer (level in dB, frequency by zero crossings).

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"

namespace kv_test {

// A constant (DC) mono stream: the mix of it is exactly its level times the gains.
inline std::shared_ptr<kv::AudioStream> dc_stream(float level, int frames = 44100, bool loop = true) {
    auto s = kv::AudioStream::from_samples(std::vector<float>(static_cast<size_t>(frames), level), 1, 44100);
    if (loop) s->loop_whole();
    return s;
}

// A looping mono sine of whole periods.
inline std::shared_ptr<kv::AudioStream> sine_stream(double hz, float amplitude = 0.5f, int frames = 44100,
                                                    int rate = 44100) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[size_t(i)] = amplitude * float(std::sin(2.0 * std::numbers::pi * hz * i / rate));
    auto s = kv::AudioStream::from_samples(std::move(v), 1, rate);
    s->loop_whole();
    return s;
}

// Mean absolute level of one channel (0 left, 1 right) over frames [from, end).
inline double mean_level(const std::vector<float>& stereo, int channel = 0, size_t from = 0) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from * 2 + size_t(channel); i < stereo.size(); i += 2, ++n)
        sum += std::abs(stereo[i]);
    return n ? sum / double(n) : 0.0;
}

inline double to_db(double linear) { return 20.0 * std::log10(linear); }

// The output level of a channel relative to `reference`, in dB (-inf for silence).
inline double level_db(const std::vector<float>& stereo, double reference, int channel = 0, size_t from = 0) {
    return to_db(mean_level(stereo, channel, from) / reference);
}

// Frequency of the left channel from its upward zero crossings.
inline double frequency_hz(const std::vector<float>& stereo, int rate = kv::AudioServer::MIX_RATE) {
    int first = -1, last = -1, count = 0;
    const int frames = int(stereo.size() / 2);
    for (int i = 1; i < frames; ++i) {
        if (stereo[size_t(2 * (i - 1))] < 0.f && stereo[size_t(2 * i)] >= 0.f) {
            if (first < 0) first = i;
            last = i;
            ++count;
        }
    }
    if (count < 2) return 0.0;
    return double(count - 1) * rate / double(last - first);
}

} // namespace kv_test
