#pragma once
// Fixtures of the sound tests: a game folder of test sounds (constant levels and sines,
// so that what the mixer puts out can be measured exactly) made the resource root while
// it lives, and a test base that starts every test on a mixer with its main bus alone.

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_server.h"
#include "engine/audio/wav_file.h"
#include "engine/io/paths.h"
#include "src/audio/audio_bus_registry.h"
#include "src/audio/ui_sound.h"
#include "tests/engine/io/temp_dir.h"
#include "tests/support/audio_probe.h"

namespace korvane::test {

class SoundFolder {
public:
    SoundFolder() {
        std::filesystem::create_directories(std::filesystem::path(dir_.path()) / "assets/audio/ui");
        kv::set_resource_root(dir_.path());
    }
    ~SoundFolder() { kv::set_resource_root(""); }
    SoundFolder(const SoundFolder&) = delete;
    SoundFolder& operator=(const SoundFolder&) = delete;

    // `name` is a world sound ("horn") or a cue file under ui/ ("ui/ui_phone").
    void dc(const std::string& name, float level, int frames = 44100) {
        write(name, std::vector<float>(static_cast<size_t>(frames), level));
    }
    void sine(const std::string& name, double hz, int frames = 44100, float amplitude = 0.5f) {
        std::vector<float> v(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            v[size_t(i)] = amplitude * float(std::sin(2.0 * std::numbers::pi * hz * i / 44100.0));
        write(name, std::move(v));
    }
    void write(const std::string& name, std::vector<float> samples) {
        kv::WavFile w;
        w.samples = std::move(samples);
        ASSERT_TRUE(w.save(file(name)));
    }
    std::string file(const std::string& name) const { return dir_.file("assets/audio/" + name + ".wav"); }
    // The game folder these sounds stand in.
    std::string root() const { return dir_.path(); }
    // Every interface cue's file as a constant level, but those a test has written already.
    void cues(float level) {
        for (const UiSound::Cue& c : UiSound::CUES) {
            const std::string name = cue_sound(c);
            if (!std::filesystem::exists(file(name))) dc(name, level);
        }
    }
    // The sound a cue plays: the world sound it reuses, else its own file under ui/.
    static std::string cue_sound(const UiSound::Cue& c) {
        return c.reused ? std::string(c.reused) : "ui/ui_" + std::string(c.name);
    }

private:
    kv_test::TempDir dir_;
};

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        kv::AudioServer::instance().reset();
        AudioBusRegistry::reset();
    }
    void TearDown() override {
        kv::AudioServer::instance().reset();
        AudioBusRegistry::reset();
    }
    static kv::AudioServer& server() { return kv::AudioServer::instance(); }
    // The output level in dB relative to `reference`, after a short buffer that lets
    // gain changes glide to their new level.
    static double heard_db(double reference, int frames = 512) {
        server().mix(128);
        return kv_test::level_db(server().mix(frames), reference);
    }
    static double bus_db(const char* bus) { return server().bus_volume_db(server().bus_index(bus)); }
};

} // namespace korvane::test
