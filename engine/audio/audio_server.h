#pragma once
// AudioServer: the mixer. Named buses with a level in dB, each sent to another bus
// (bus 0, "Master", is always the main bus and goes to the output); voices mixed onto
// their bus at their own pitch by linear resampling; one listener for positional voices.
// The output is stereo float at MIX_RATE.
//
// Device: open_device() plays the mix through SDL's audio callback. Without a device
// (--headless, no sound card) nothing is heard, and mix() or advance() pull the mix
// directly: tests read the output of mix(); the main loop calls advance() each frame
// so that playback positions move as they would with a device.
//
// Threads: the device callback runs on SDL's audio thread; every bus, voice and
// listener change takes one lock, held by the mixer while it mixes a buffer.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace kv {

class AudioVoice;

class AudioServer {
public:
    static constexpr int MIX_RATE = 44100;
    static constexpr int DEVICE_BUFFER_FRAMES = 1024;

    static AudioServer& instance();

    // --- buses ---
    int bus_count() const;
    // Inserts a bus named "Bus N" at `at` (-1: at the end) at 0 dB, sent to "Master".
    // The main bus stays first: an insert at 0 goes after it.
    void add_bus(int at = -1);
    // -1 when there is no bus of that name.
    int bus_index(std::string_view name) const;
    std::string bus_name(int index) const;
    void set_bus_name(int index, std::string name);
    double bus_volume_db(int index) const;
    void set_bus_volume_db(int index, double db);
    // The bus a bus is sent to; an unknown name sends to "Master". The main bus sends nowhere.
    std::string bus_send(int index) const;
    void set_bus_send(int index, std::string send);
    // Back to the main bus alone at 0 dB, with no listener (voices are left as they are).
    void reset();

    // --- listener of positional voices (none: every positional voice plays at full level) ---
    void set_listener(const glm::vec3& position, const glm::vec3& right);
    void clear_listener();

    // --- mixing ---
    // Writes `frames` stereo frames (2 x frames floats) of the mix, clamped to -1 .. 1.
    void mix(float* out, int frames);
    std::vector<float> mix(int frames);
    // Moves playback on by `seconds` as mixing them would (whole frames; the rest carries to
    // the next call), without making the sound nobody hears.
    void advance(double seconds);
    // Moves every voice on by `frames` exactly as mix() of that many frames would (positions,
    // loops, ends, gain glides), without mixing.
    void skip(int64_t frames);
    int playing_voice_count() const;

    // --- device ---
    // Opens the default output device through SDL (starting its audio subsystem when
    // needed). False, with the reason in last_device_error(), when there is none.
    bool open_device();
    void close_device();
    bool device_open() const { return device_ != 0; }
    const std::string& last_device_error() const { return device_error_; }

private:
    friend class AudioVoice;
    struct Bus {
        std::string name;
        double volume_db = 0.0;
        std::string send;
    };

    AudioServer();
    ~AudioServer();
    int bus_index_locked_(std::string_view name) const;
    void chain_gains_locked_();
    // The gains of a voice's mix from now on; false (and the voice stopped) when it has
    // nothing to play.
    bool voice_gains_(AudioVoice& v, float* target_l, float* target_r);
    void mix_voice_(AudioVoice& v, float* out, int frames);
    void skip_voice_(AudioVoice& v, int64_t frames);
    float spatial_gain_(const AudioVoice& v, float* pan) const;
    static void device_callback_(void* userdata, unsigned char* stream, int len);

    mutable std::mutex mutex_;
    std::vector<Bus> buses_;
    std::vector<AudioVoice*> voices_;
    bool listener_set_ = false;
    glm::vec3 listener_pos_{0.f};
    glm::vec3 listener_right_{1.f, 0.f, 0.f};
    std::vector<float> chain_; // per bus, its gain down to the main bus (mix only)
    double advance_carry_ = 0.0;
    uint32_t device_ = 0;
    bool started_audio_ = false;
    std::string device_error_;
};

} // namespace kv
