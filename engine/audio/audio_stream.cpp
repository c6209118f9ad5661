/*
 * Builds streams from WAV files or raw samples, both through from_samples(), which checks the
 * format and then shares the samples as const.
 */
#include "engine/audio/audio_stream.h"

#include "engine/audio/wav_file.h"

namespace kv {

std::shared_ptr<AudioStream> AudioStream::load_wav(const std::string& path) {
    std::optional<WavFile> wav = WavFile::load(path);
    if (!wav) return nullptr;
    return from_samples(std::move(wav->samples), wav->channels, wav->sample_rate);
}

std::shared_ptr<AudioStream> AudioStream::from_samples(std::vector<float> interleaved, int channels, int mix_rate) {
    if (channels < 1 || channels > 2 || mix_rate <= 0) return nullptr;
    auto s = std::make_shared<AudioStream>();
    s->channels_ = channels;
    s->mix_rate_ = mix_rate;
    s->frames_ = int64_t(interleaved.size()) / channels;
    // Drops a trailing partial frame: 5 stereo samples make 2 frames, so 4 samples are kept.
    interleaved.resize(size_t(s->frames_ * channels));
    s->samples_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
    return s;
}

// Copies the pointer to the samples, not the samples; the loop settings start out equal and then
// change independently.
std::shared_ptr<AudioStream> AudioStream::copy() const { return std::make_shared<AudioStream>(*this); }

} // namespace kv
