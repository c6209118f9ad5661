#pragma once
// AudioVoice: one sound playing in the mixer: its stream, volume in dB, pitch (by
// resampling), bus, playback position and whether it is held. The player nodes
// (AudioPlayer, AudioPlayer3D) are voices; every call may come while the mixer runs on
// the device thread, so each one takes the mixer's lock.
//
// An unknown bus name plays on the main bus. A held voice keeps its place and resumes
// where it stood; a stream that ends without looping stops the voice.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <glm/vec3.hpp>

namespace kv {

class AudioStream;

class AudioVoice {
public:
    static constexpr double MIN_PITCH = 0.01;
    static constexpr double MAX_PITCH = 16.0;

    AudioVoice();
    virtual ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Giving a stream stops what played; the stream's loop settings are read here and at play.
    void set_stream(std::shared_ptr<AudioStream> stream);
    std::shared_ptr<AudioStream> stream() const;
    void set_volume_db(double db);
    double volume_db() const;
    // Clamped to MIN_PITCH .. MAX_PITCH; 2 plays an octave up and twice as fast.
    void set_pitch_scale(double pitch);
    double pitch_scale() const;
    void set_bus(std::string bus);
    std::string bus() const;

    // Starts from `from_s` seconds into the stream (nothing without a stream).
    void play(double from_s = 0.0);
    void stop();
    // True from play until stop or the end of a stream that does not loop (also while held).
    bool is_playing() const;
    // Seconds into the stream; 0 when stopped.
    double playback_position() const;
    // Frames of the stream (samples per channel) played so far in this pass of the loop.
    int64_t playback_position_frames() const;
    // A paused stream keeps its place and stays "playing".
    void set_stream_paused(bool paused);
    bool stream_paused() const;

protected:
    // The node's side: held while the tree's pause stops the node.
    void set_held_(bool held);
    // Positional voices fade with distance from the listener (full within unit_size,
    // inverse distance beyond, silent past max_distance when that is above 0).
    void set_spatial_(bool positional, const glm::vec3& position, double unit_size, double max_distance);

private:
    friend class AudioServer;
    static std::mutex& server_lock();
    void read_loop_();

    std::shared_ptr<AudioStream> stream_;
    bool loop_ = false;
    int64_t loop_begin_ = 0;
    int64_t loop_end_ = 0;
    double volume_db_ = 0.0;
    double pitch_ = 1.0;
    std::string bus_ = "Master";
    bool playing_ = false;
    bool held_ = false;
    bool stream_paused_ = false;
    double pos_ = 0.0; // frames
    bool positional_ = false;
    glm::vec3 position_{0.f};
    double unit_size_ = 1.0;
    double max_distance_ = 0.0;
    float applied_l_ = -1.f; // gains of the last mix, -1 before the first
    float applied_r_ = -1.f;
};

} // namespace kv
