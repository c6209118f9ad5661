// Cost of the mixer: one second of sound (44100 stereo frames, in device buffers of 1024
// frames) with 24 players active on the game's five buses: looping mono and stereo
// streams at pitches from 0.7 to 2.8, eight of them positional around a listener. The
// "share_of_real_time" counter is the time taken over the second of sound it makes.

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "src/audio/audio_manager.h"

namespace {

// Builds an interleaved sine at 44100 Hz. The second channel runs 17 frames ahead of the first, so
// stereo sides differ.
std::shared_ptr<kv::AudioStream> tone(double hz, int channels, int frames) {
    std::vector<float> v(size_t(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = 0.1f * float(std::sin(6.283185307 * hz * (i + 17 * c) / 44100.0));
    auto s = kv::AudioStream::from_samples(std::move(v), channels, 44100);
    s->loop_whole();
    return s;
}

void BM_MixOneSecondWith24Players(benchmark::State& state) {
    kv::AudioServer& server = kv::AudioServer::instance();
    // The server is a shared instance, so earlier state is cleared before the buses are ensured
    // and the players assigned to them.
    server.reset();
    korvane::AudioManager::ensure_buses();
    server.set_listener({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    const char* buses[] = {"Music", "SFX", "Ambience", "Interface"};
    // These vectors own the players, keeping them alive through the timed loop and the final
    // reset.
    std::vector<std::unique_ptr<kv::AudioPlayer>> flat;
    std::vector<std::unique_ptr<kv::AudioPlayer3D>> positional;
    for (int i = 0; i < 16; ++i) {
        auto p = std::make_unique<kv::AudioPlayer>();
        // Odd i gives stereo, even i mono. Lengths grow by 977 frames a player, from 44100 to
        // 58755, so the loops wrap at different moments.
        p->set_stream(tone(110.0 * (1 + i % 5), 1 + i % 2, 44100 + 977 * i));
        p->set_bus(buses[i % 4]);
        p->set_pitch_scale(0.7 + 0.13 * i);
        p->play();
        flat.push_back(std::move(p));
    }
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<kv::AudioPlayer3D>();
        p->set_stream(tone(80.0 + 20 * i, 1, 88200));
        p->set_bus("SFX");
        p->set_pitch_scale(1.0 + 0.2 * i);
        p->unit_size = 10.0;
        p->max_distance = 120.0;
        // Positions run from (-30, 0, 0) to (26, 0, -35), at most about 44 from the listener and
        // so well inside max_distance.
        p->set_position({float(8 * i - 30), 0.f, -float(5 * i)});
        // Called by hand once position and ranges are set, since no scene is stepped here.
        p->update_spatial();
        p->play();
        positional.push_back(std::move(p));
    }
    std::vector<float> buffer(2 * kv::AudioServer::DEVICE_BUFFER_FRAMES);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // 44100 is not a multiple of 1024: 43 full buffers make 44032 frames, and the std::min
        // cuts the 44th call to the last 68.
        for (int done = 0; done < kv::AudioServer::MIX_RATE; done += kv::AudioServer::DEVICE_BUFFER_FRAMES)
            server.mix(buffer.data(),
                       std::min(kv::AudioServer::DEVICE_BUFFER_FRAMES, kv::AudioServer::MIX_RATE - done));
        benchmark::DoNotOptimize(buffer.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Read before the reset below, while the players are still active.
    state.counters["players"] = double(server.playing_voice_count());
    // Each iteration makes one second of sound, so mean seconds per iteration is already the
    // share: 0.02 means 2 %.
    state.counters["share_of_real_time"] = seconds / double(state.iterations());
    server.reset();
}
BENCHMARK(BM_MixOneSecondWith24Players)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
