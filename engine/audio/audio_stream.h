#pragma once
// A sample sound ready to play: float frames (mono or stereo) at their own rate, shared
// read-only between copies, and this copy's loop settings. Players read the loop
// settings when they are given the stream or start playing it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class AudioStream {
public:
    enum class LoopMode { NONE, FORWARD };

    // Null when the file is missing or is not a WAV file that can be read.
    static std::shared_ptr<AudioStream> load_wav(const std::string& path);
    // `interleaved` holds `channels` (1 or 2) samples per frame; null for other channel counts
    // or a rate that is not positive.
    static std::shared_ptr<AudioStream> from_samples(std::vector<float> interleaved, int channels, int mix_rate);
    // A copy sharing the samples, with its own loop settings.
    std::shared_ptr<AudioStream> copy() const;

    int channels() const { return channels_; }
    int mix_rate() const { return mix_rate_; }
    int64_t frame_count() const { return frames_; }
    double length_s() const { return double(frames_) / double(mix_rate_); }
    const float* data() const { return samples_->data(); }

    LoopMode loop_mode = LoopMode::NONE;
    int64_t loop_begin = 0; // frames
    int64_t loop_end = 0;   // frames; 0 or past the end means the end

    // Loops forward over the whole sample.
    void loop_whole() {
        loop_mode = LoopMode::FORWARD;
        loop_begin = 0;
        loop_end = frames_;
    }

private:
    std::shared_ptr<const std::vector<float>> samples_;
    int channels_ = 1;
    int mix_rate_ = 44100;
    int64_t frames_ = 0;
};

} // namespace kv
