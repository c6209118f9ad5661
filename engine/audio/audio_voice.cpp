/*
 * Keeps the state of one playing sound, which is in the audio server's voice list from
 * construction to destruction. Each public or protected call takes the server's mutex before it
 * touches a field. Loop settings are copied from the stream by set_stream and play, and play turns
 * a start time into a frame position. Holding, pausing and playing are separate flags, so changing
 * one leaves the others as they were.
 */
#include "engine/audio/audio_voice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"

namespace kv {

std::mutex& AudioVoice::server_lock() { return AudioServer::instance().mutex_; }

AudioVoice::AudioVoice() {
    AudioServer& s = AudioServer::instance();
    std::lock_guard lock(s.mutex_);
    // The server keeps this raw pointer, so the voice must stay at one address and be erased in
    // the destructor.
    s.voices_.push_back(this);
}

AudioVoice::~AudioVoice() {
    AudioServer& s = AudioServer::instance();
    std::lock_guard lock(s.mutex_);
    std::erase(s.voices_, this);
}

// The caller must already hold the server lock; taking it here would deadlock, as std::mutex is
// not recursive.
void AudioVoice::read_loop_() {
    loop_ = stream_ && stream_->loop_mode == AudioStream::LoopMode::FORWARD;
    loop_begin_ = stream_ ? stream_->loop_begin : 0;
    loop_end_ = stream_ ? stream_->loop_end : 0;
}

void AudioVoice::set_stream(std::shared_ptr<AudioStream> stream) {
    std::lock_guard lock(server_lock());
    stream_ = std::move(stream);
    playing_ = false;
    pos_ = 0.0;
    read_loop_();
}

std::shared_ptr<AudioStream> AudioVoice::stream() const {
    std::lock_guard lock(server_lock());
    return stream_;
}

void AudioVoice::set_volume_db(double db) {
    if (!std::isfinite(db)) return;
    std::lock_guard lock(server_lock());
    volume_db_ = db;
}

double AudioVoice::volume_db() const {
    std::lock_guard lock(server_lock());
    return volume_db_;
}

void AudioVoice::set_pitch_scale(double pitch) {
    // NaN would pass through std::clamp, so it is refused first; a pitch of 20 becomes 16.
    if (!std::isfinite(pitch)) return;
    std::lock_guard lock(server_lock());
    pitch_ = std::clamp(pitch, MIN_PITCH, MAX_PITCH);
}

double AudioVoice::pitch_scale() const {
    std::lock_guard lock(server_lock());
    return pitch_;
}

void AudioVoice::set_bus(std::string bus) {
    std::lock_guard lock(server_lock());
    bus_ = std::move(bus);
}

std::string AudioVoice::bus() const {
    std::lock_guard lock(server_lock());
    return bus_;
}

void AudioVoice::play(double from_s) {
    std::lock_guard lock(server_lock());
    if (!stream_) return;
    read_loop_();
    const double from = std::isfinite(from_s) ? std::max(0.0, from_s) : 0.0;
    // 2.5 s at a mix rate of 44100 gives frame 110250; a start past the end lands on the frame
    // count.
    pos_ = std::min(from * stream_->mix_rate(), double(stream_->frame_count()));
    playing_ = true;
    applied_l_ = applied_r_ = -1.f;
}

void AudioVoice::stop() {
    std::lock_guard lock(server_lock());
    playing_ = false;
    pos_ = 0.0;
}

bool AudioVoice::is_playing() const {
    std::lock_guard lock(server_lock());
    return playing_;
}

double AudioVoice::playback_position() const {
    std::lock_guard lock(server_lock());
    if (!playing_ || !stream_) return 0.0;
    return pos_ / double(stream_->mix_rate());
}

int64_t AudioVoice::playback_position_frames() const {
    std::lock_guard lock(server_lock());
    if (!playing_ || !stream_) return 0;
    return int64_t(std::floor(pos_));
}

void AudioVoice::set_stream_paused(bool paused) {
    std::lock_guard lock(server_lock());
    stream_paused_ = paused;
}

bool AudioVoice::stream_paused() const {
    std::lock_guard lock(server_lock());
    return stream_paused_;
}

void AudioVoice::set_held_(bool held) {
    std::lock_guard lock(server_lock());
    held_ = held;
}

void AudioVoice::set_spatial_(bool positional, const glm::vec3& position, double unit_size, double max_distance) {
    std::lock_guard lock(server_lock());
    positional_ = positional;
    position_ = position;
    // The floor also catches NaN, since std::max returns its first argument when the comparison
    // fails.
    unit_size_ = std::max(0.001, unit_size);
    max_distance_ = std::max(0.0, max_distance);
}

} // namespace kv
