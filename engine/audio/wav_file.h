#pragma once
// WAV files: RIFF "WAVE" with a "fmt " and a "data" chunk. Reads PCM of 8, 16, 24 or 32
// bits and 32-bit float, mono or stereo; writes 16-bit PCM. Samples are kept as floats
// in -1 .. 1, interleaved by channel. Failures are values: load and parse give nullopt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class WavFile {
public:
    int channels = 1;
    int sample_rate = 44100;
    std::vector<float> samples; // interleaved

    int64_t frame_count() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }

    static std::optional<WavFile> load(const std::string& path);
    static std::optional<WavFile> parse(std::string_view bytes);
    // 16-bit PCM (samples clamped to -1 .. 1), written atomically. False when it cannot be written.
    bool save(const std::string& path) const;
    std::string encode() const;
};

} // namespace kv
