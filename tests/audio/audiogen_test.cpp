// The generated sound files (korvane_audiogen, built beside the tests): all nineteen are
// written and load where the game looks for them, the music layers are one loop of
// 784000 frames whose bars fall on the bar clock, loops have no seam, nothing clips and
// every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/audio/audio_stream.h"
#include "engine/audio/wav_file.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "src/audio/audio_manager.h"
#include "src/audio/bar_clock.h"
#include "src/audio/ui_sound.h"
#include "tests/engine/io/temp_dir.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// The path is taken from the running test binary through Linux's /proc/self/exe, so the tool is
// found whatever the working directory is.
std::string tool_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : (exe.parent_path() / "korvane_audiogen").string();
}

// Success is the tool's exit status of 0. Its normal output is dropped, while anything it writes
// to stderr still shows in the test log.
bool generate(const std::string& out) {
    const std::string cmd = tool_path() + " --out=" + out + " > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

// The files are generated once for the whole suite and shared by its tests, which only read them;
// a test that needs to write must use its own directory, as EveryRunWritesTheSameBytes does.
class Generated : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new kv_test::TempDir();
        // The tool is started only if it exists, and the result is kept for SetUp, which skips the
        // test when the tool is absent but fails it when the tool ran and failed.
        ok_ = fs::exists(tool_path()) && generate(dir_->file("assets/audio"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(tool_path())) GTEST_SKIP() << "korvane_audiogen is not built beside the tests";
        ASSERT_TRUE(ok_);
    }
    static std::string file(const std::string& name) { return dir_->file("assets/audio/" + name + ".wav"); }
    // A file that does not load is recorded as a failure and replaced by an empty WavFile, so a
    // loop over many names goes on to check the rest.
    static kv::WavFile load(const std::string& name) {
        std::optional<kv::WavFile> w = kv::WavFile::load(file(name));
        EXPECT_TRUE(w) << name;
        return w ? *w : kv::WavFile{};
    }
    static inline kv_test::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
};

// The list is the world sounds plus the interface cues that have a file of their own; a reused cue
// has none, so listing it would make the load checks fail.
const std::vector<std::string>& all_files() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(AudioManager::SOUND_NAMES.begin(), AudioManager::SOUND_NAMES.end());
        for (const UiSound::Cue& c : UiSound::CUES)
            if (!c.reused) n.push_back("ui/ui_" + std::string(c.name));
        return n;
    }();
    return names;
}

float peak(const std::vector<float>& s) {
    float p = 0.f;
    for (float x : s)
        p = std::max(p, std::abs(x));
    return p;
}

// The range is [from, to), with "to" cut to the sample count, so the default runs to the end:
// rms(s, s.size() - 2000) measures the last 2000 samples. An empty range gives 0 instead of
// dividing by zero.
double rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

TEST_F(Generated, EveryFileLoadsWhereTheGameLooksForItWithoutAWarning) {
    ASSERT_EQ(all_files().size(), 19u);
    // The resource root is global and is set back on the last line, so use only EXPECT in between:
    // a failing ASSERT would return early and leave later tests with this temporary directory.
    kv::set_resource_root(dir_->path());
    kv::LogCapture log;
    for (const char* name : AudioManager::SOUND_NAMES)
        EXPECT_NE(AudioManager::make_stream(name), nullptr) << name;
    {
        // The inner scope destroys the tree before the warnings are counted.
        kv::SceneTree tree;
        auto* ui = tree.root()->add_new_child<UiSound>();
        for (const UiSound::Cue& c : UiSound::CUES)
            EXPECT_NE(ui->stream_of(c.name), nullptr) << c.name;
    }
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0);
    kv::set_resource_root("");
}

TEST_F(Generated, LevelsAreAudibleAndNothingClips) {
    for (const std::string& name : all_files()) {
        kv::WavFile w = load(name);
        EXPECT_EQ(w.sample_rate, 44100) << name;
        EXPECT_EQ(w.channels, 1) << name;
        EXPECT_LT(peak(w.samples), 0.95f) << name;
        EXPECT_GT(rms(w.samples), 0.03) << name;
        EXPECT_GT(w.frame_count(), 1000) << name;
    }
    // The two layers together stay below full scale.
    kv::WavFile base = load("music_base"), high = load("music_high");
    // This must be an ASSERT, because the loop indexes both layers by the length of the first.
    ASSERT_EQ(base.samples.size(), high.samples.size());
    // Despite its name this holds the largest absolute value of the mixed samples, not a running
    // total. The check is needed because two layers that each pass the 0.95 limit could still
    // reach almost 1.9 together.
    float sum = 0.f;
    for (size_t i = 0; i < base.samples.size(); ++i)
        sum = std::max(sum, std::abs(base.samples[i] + high.samples[i]));
    EXPECT_LT(sum, 1.f);
}

TEST_F(Generated, TheMusicLayersAreOneLoopWhoseBarsFallOnTheBarClock) {
    for (const char* name : {"music_base", "music_high"}) {
        kv::WavFile w = load(name);
        EXPECT_EQ(w.frame_count(), BarClock::LOOP_SAMPLES) << name;
        EXPECT_EQ(w.sample_rate, BarClock::SAMPLE_RATE) << name;
    }
    // Each bar of the base layer opens on a beat louder than the bar as a whole.
    kv::WavFile base = load("music_base");
    // The first sixteenth of each bar is compared with the whole bar. An even level would give a
    // ratio of 1, so the factor of 1.3, about 2.3 dB, is met only if the energy gathers at the
    // bar's start.
    const size_t bar = size_t(BarClock::LOOP_SAMPLES / BarClock::LOOP_BARS);
    for (size_t b = 0; b < size_t(BarClock::LOOP_BARS); ++b)
        EXPECT_GT(rms(base.samples, b * bar, b * bar + bar / 16), 1.3 * rms(base.samples, b * bar, (b + 1) * bar))
            << "bar " << b;
}

TEST_F(Generated, LoopsRunIntoTheirStartWithoutASeam) {
    for (const char* name : AudioManager::LOOPING_SOUNDS) {
        kv::WavFile w = load(name);
        // Calling front() and back() on an empty vector is undefined, so a file that failed to
        // load has to stop the test here.
        ASSERT_GT(w.samples.size(), 2u);
        // The sound sets its own limit: the jump from the last sample back to the first may be no
        // larger than the largest jump between neighbours inside it. With a largest step of 0.2, a
        // wrap of 0.15 passes and one of 0.3 fails.
        float largest_step = 0.f;
        for (size_t i = 1; i < w.samples.size(); ++i)
            largest_step = std::max(largest_step, std::abs(w.samples[i] - w.samples[i - 1]));
        EXPECT_LE(std::abs(w.samples.front() - w.samples.back()), largest_step) << name;
        // The edges are not faded to silence either: the loop goes on through them.
        EXPECT_GT(rms(w.samples, 0, 2000) + rms(w.samples, w.samples.size() - 2000), 0.01) << name;
    }
}

TEST_F(Generated, EveryRunWritesTheSameBytes) {
    kv_test::TempDir again;
    // The second run writes straight into its own directory, so its paths lack the "assets/audio/"
    // prefix that file() adds for the first.
    ASSERT_TRUE(generate(again.path()));
    for (const std::string& name : all_files())
        EXPECT_EQ(kv::read_file(again.file(name + ".wav")), kv::read_file(file(name))) << name;
}

} // namespace
} // namespace korvane::test
