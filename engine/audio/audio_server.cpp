#include "engine/audio/audio_server.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_voice.h"
#include "engine/core/format.h"

namespace kv {

namespace {

constexpr int RAMP_FRAMES = 64; // a gain change glides over this many frames, without a click

float db_to_linear(double db) { return float(std::pow(10.0, db / 20.0)); }

} // namespace

AudioServer& AudioServer::instance() {
    static AudioServer server;
    return server;
}

AudioServer::AudioServer() { buses_.push_back(Bus{"Master", 0.0, ""}); }

AudioServer::~AudioServer() { close_device(); }

// --- buses ---

int AudioServer::bus_count() const {
    std::lock_guard lock(mutex_);
    return int(buses_.size());
}

void AudioServer::add_bus(int at) {
    std::lock_guard lock(mutex_);
    const int n = int(buses_.size());
    if (at < 0 || at > n) at = n;
    if (at == 0) at = 1;
    buses_.insert(buses_.begin() + at, Bus{str_format("Bus %d", n), 0.0, "Master"});
}

int AudioServer::bus_index_locked_(std::string_view name) const {
    for (size_t i = 0; i < buses_.size(); ++i)
        if (buses_[i].name == name) return int(i);
    return -1;
}

int AudioServer::bus_index(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return bus_index_locked_(name);
}

std::string AudioServer::bus_name(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < int(buses_.size()) ? buses_[size_t(index)].name : std::string();
}

void AudioServer::set_bus_name(int index, std::string name) {
    std::lock_guard lock(mutex_);
    if (index >= 0 && index < int(buses_.size())) buses_[size_t(index)].name = std::move(name);
}

double AudioServer::bus_volume_db(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < int(buses_.size()) ? buses_[size_t(index)].volume_db : 0.0;
}

void AudioServer::set_bus_volume_db(int index, double db) {
    if (!std::isfinite(db)) return;
    std::lock_guard lock(mutex_);
    if (index >= 0 && index < int(buses_.size())) buses_[size_t(index)].volume_db = db;
}

std::string AudioServer::bus_send(int index) const {
    std::lock_guard lock(mutex_);
    return index > 0 && index < int(buses_.size()) ? buses_[size_t(index)].send : std::string();
}

void AudioServer::set_bus_send(int index, std::string send) {
    std::lock_guard lock(mutex_);
    if (index > 0 && index < int(buses_.size())) buses_[size_t(index)].send = std::move(send);
}

void AudioServer::reset() {
    std::lock_guard lock(mutex_);
    buses_.clear();
    buses_.push_back(Bus{"Master", 0.0, ""});
    listener_set_ = false;
}

// --- listener ---

void AudioServer::set_listener(const glm::vec3& position, const glm::vec3& right) {
    std::lock_guard lock(mutex_);
    listener_set_ = true;
    listener_pos_ = position;
    const float len = glm::length(right);
    listener_right_ = len > 1e-6f ? right / len : glm::vec3(1.f, 0.f, 0.f);
}

void AudioServer::clear_listener() {
    std::lock_guard lock(mutex_);
    listener_set_ = false;
}

// --- mixing ---

float AudioServer::spatial_gain_(const AudioVoice& v, float* pan) const {
    *pan = 0.f;
    if (!v.positional_ || !listener_set_) return 1.f;
    const glm::vec3 to = v.position_ - listener_pos_;
    const double d = glm::length(to);
    if (v.max_distance_ > 0.0 && d > v.max_distance_) return 0.f;
    if (d > 1e-4) *pan = std::clamp(glm::dot(to, listener_right_) / float(d), -1.f, 1.f);
    return d <= v.unit_size_ ? 1.f : float(v.unit_size_ / d);
}

bool AudioServer::voice_gains_(AudioVoice& v, float* target_l, float* target_r) {
    if (!v.playing_ || v.held_ || v.stream_paused_ || !v.stream_) return false;
    if (v.stream_->frame_count() <= 0) {
        v.playing_ = false;
        return false;
    }
    int bus = bus_index_locked_(v.bus_);
    if (bus < 0) bus = 0;
    float pan = 0.f;
    const float g = chain_[size_t(bus)] * db_to_linear(v.volume_db_) * spatial_gain_(v, &pan);
    // A source on the right keeps the right channel and loses up to half of the left.
    *target_l = g * (1.f - 0.5f * std::max(pan, 0.f));
    *target_r = g * (1.f - 0.5f * std::max(-pan, 0.f));
    return true;
}

void AudioServer::mix_voice_(AudioVoice& v, float* out, int frames) {
    float target_l = 0.f, target_r = 0.f;
    if (!voice_gains_(v, &target_l, &target_r)) return;
    const AudioStream& s = *v.stream_;
    const int64_t n = s.frame_count();
    const float start_l = v.applied_l_ < 0.f ? target_l : v.applied_l_;
    const float start_r = v.applied_r_ < 0.f ? target_r : v.applied_r_;
    v.applied_l_ = target_l;
    v.applied_r_ = target_r;

    const bool loop = v.loop_;
    const int64_t end = loop && v.loop_end_ > 0 && v.loop_end_ <= n ? v.loop_end_ : n;
    const int64_t begin = std::clamp<int64_t>(v.loop_begin_, 0, end - 1);
    const double span = double(end - begin);
    const double step = v.pitch_ * double(s.mix_rate()) / double(MIX_RATE);
    const float* d = s.data();
    const int ch = s.channels();
    double pos = v.pos_;
    for (int i = 0; i < frames; ++i) {
        if (pos >= double(end)) {
            if (!loop) {
                v.playing_ = false;
                pos = 0.0;
                break;
            }
            pos = double(begin) + std::fmod(pos - double(end), span);
        }
        const int64_t i0 = int64_t(pos);
        const float f = float(pos - double(i0));
        int64_t i1 = i0 + 1;
        if (i1 >= end) i1 = loop ? begin : i0;
        const float* a = d + i0 * ch;
        const float* b = d + i1 * ch;
        const float l = a[0] + (b[0] - a[0]) * f;
        const float r = ch == 2 ? a[1] + (b[1] - a[1]) * f : l;
        float gl = target_l, gr = target_r;
        if (i < RAMP_FRAMES) {
            const float t = float(i) / float(RAMP_FRAMES);
            gl = start_l + (target_l - start_l) * t;
            gr = start_r + (target_r - start_r) * t;
        }
        out[2 * i] += l * gl;
        out[2 * i + 1] += r * gr;
        pos += step;
    }
    if (v.playing_ && pos >= double(end)) {
        if (loop) {
            pos = double(begin) + std::fmod(pos - double(end), span);
        } else {
            v.playing_ = false;
            pos = 0.0;
        }
    }
    v.pos_ = pos;
}

namespace {

// True when `pos` and `step` sit on a grid of 1/2^k with every sum of a walk of `frames` steps
// (up to `top`, the loop's end) held exactly by a double: then n steps at once land where n
// single steps would.
// Binary digits a finite double >= 0 has after the point (0 for a whole number).
int fraction_bits(double x) {
    if (x == 0.0) return 0;
    int e = 0;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &e), 53));
    return std::max(0, 53 - e - std::countr_zero(mantissa));
}

bool exact_walk(double pos, double step, int64_t frames, double top) {
    if (!(step > 0.0) || !(pos >= 0.0) || !std::isfinite(pos) || !std::isfinite(step)) return false;
    const int k = std::max(fraction_bits(pos), fraction_bits(step));
    if (k > 24) return false;
    const double reach = std::max(pos, top) + double(frames + 1) * step;
    return std::ldexp(reach, k) < 0x1p52;
}

// Within one binade of doubles [2^e, 2^(e+1)) every sum pos + step rounds to pos plus the same
// multiple of the binade's spacing (unless step falls halfway between two multiples). How many
// steps from `pos` (at most `limit`) give the same positions as single steps: every sum stays
// in the binade and every position but the last below `top`. 0 or 1: take a single step.
int64_t steps_in_binade(double pos, double step, double top, int64_t limit) {
    if (!(pos >= 1.0) || !(step > 0.0) || limit < 2 || !(pos < 0x1p50)) return 0;
    const int e = std::ilogb(pos);
    const double units = std::ldexp(step, 52 - e); // step in units of the spacing, exactly
    const double whole = std::floor(units);
    if (units - whole == 0.5) return 0;
    const int64_t su = int64_t(std::nearbyint(units));
    if (su < 1) return 0;
    const int64_t p = int64_t(std::ldexp(pos, 52 - e)); // pos in units: 2^52 .. 2^53 - 1
    constexpr int64_t BINADE_END = int64_t(1) << 53;
    int64_t n = (BINADE_END - 1 - p) / su; // sums p + k su below the binade's end
    if (top < std::ldexp(1.0, e + 1)) {
        const int64_t t = int64_t(std::ldexp(top, 52 - e)); // exact: top is a whole frame count
        if (t <= p) return 0;
        n = std::min(n, (t - p - 1) / su + 1); // positions before the last below top
    }
    return std::min(n, limit);
}

// The step as one sum from `pos` rounds it (see steps_in_binade).
double rounded_step(double pos, double step) {
    const int e = std::ilogb(pos);
    return std::ldexp(std::nearbyint(std::ldexp(step, 52 - e)), e - 52);
}

} // namespace

void AudioServer::skip_voice_(AudioVoice& v, int64_t frames) {
    float target_l = 0.f, target_r = 0.f;
    if (!voice_gains_(v, &target_l, &target_r)) return;
    v.applied_l_ = target_l;
    v.applied_r_ = target_r;
    const AudioStream& s = *v.stream_;
    const int64_t n = s.frame_count();
    const bool loop = v.loop_;
    const int64_t end = loop && v.loop_end_ > 0 && v.loop_end_ <= n ? v.loop_end_ : n;
    const int64_t begin = std::clamp<int64_t>(v.loop_begin_, 0, end - 1);
    const double top = double(end);
    const double span = double(end - begin);
    const double step = v.pitch_ * double(s.mix_rate()) / double(MIX_RATE);
    double pos = v.pos_;
    if (exact_walk(pos, step, frames, top)) {
        // On that grid the loop wraps of a walk add up to one: the whole walk, then one wrap.
        pos += double(frames) * step;
    } else {
        // The mixing loop's walk: a wrap (or the end) where a frame would be read past the
        // end, then steps, many at once while they stay in one binade.
        for (int64_t i = 0; i < frames;) {
            if (pos >= top) {
                if (!loop) {
                    v.playing_ = false;
                    pos = 0.0;
                    break;
                }
                pos = double(begin) + std::fmod(pos - top, span);
            }
            const int64_t run = steps_in_binade(pos, step, top, frames - i);
            pos = run > 1 ? pos + double(run) * rounded_step(pos, step) : pos + step;
            i += std::max<int64_t>(run, 1);
        }
    }
    if (v.playing_ && pos >= top) {
        if (loop) {
            pos = double(begin) + std::fmod(pos - top, span);
        } else {
            v.playing_ = false;
            pos = 0.0;
        }
    }
    v.pos_ = pos;
}

void AudioServer::chain_gains_locked_() {
    // Each bus's gain down its chain of sends to the main bus (a send loop is cut off).
    std::vector<float>& chain = chain_;
    chain.assign(buses_.size(), 0.f);
    for (size_t b = 0; b < buses_.size(); ++b) {
        float g = 1.f;
        int at = int(b);
        bool reached = false;
        for (size_t depth = 0; depth <= buses_.size(); ++depth) {
            g *= db_to_linear(buses_[size_t(at)].volume_db);
            if (at == 0) {
                reached = true;
                break;
            }
            int next = bus_index_locked_(buses_[size_t(at)].send);
            if (next < 0 || next == at) next = 0;
            at = next;
        }
        chain[b] = reached ? g : 0.f;
    }
}

void AudioServer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * size_t(frames), 0.f);
    std::lock_guard lock(mutex_);
    chain_gains_locked_();
    for (AudioVoice* v : voices_)
        mix_voice_(*v, out, frames);
    for (size_t i = 0; i < 2 * size_t(frames); ++i)
        out[i] = std::clamp(out[i], -1.f, 1.f);
}

void AudioServer::skip(int64_t frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    chain_gains_locked_();
    for (AudioVoice* v : voices_)
        skip_voice_(*v, frames);
}

std::vector<float> AudioServer::mix(int frames) {
    std::vector<float> out(2 * size_t(std::max(frames, 0)));
    mix(out.data(), frames);
    return out;
}

void AudioServer::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return;
    advance_carry_ += seconds * MIX_RATE;
    const int64_t frames = int64_t(advance_carry_);
    advance_carry_ -= double(frames);
    skip(frames);
}

int AudioServer::playing_voice_count() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const AudioVoice* v : voices_)
        if (v->playing_ && !v->held_ && !v->stream_paused_) ++n;
    return n;
}

// --- device ---

void AudioServer::device_callback_(void* userdata, unsigned char* stream, int len) {
    static_cast<AudioServer*>(userdata)->mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

bool AudioServer::open_device() {
    if (device_ != 0) return true;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            device_error_ = SDL_GetError();
            return false;
        }
        started_audio_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = &AudioServer::device_callback_;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        device_error_ = SDL_GetError();
        if (started_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_audio_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioServer::close_device() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (started_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_audio_ = false;
}

} // namespace kv
