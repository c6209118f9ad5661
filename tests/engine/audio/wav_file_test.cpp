/*
 * Checks WavFile by writing wave bytes in memory and parsing them back, then through a file on
 * disk loaded as an AudioStream. Most inputs come from header(), which lets encode() produce a
 * valid 16-bit PCM header and overwrites a few fields, so a test can describe formats that it does
 * not get from encode() itself. Tests that need samples append raw bytes after those 44. parse()
 * yields an empty optional for input it refuses, and so the tests assert on the result before
 * reading its samples.
 */
#include "engine/audio/wav_file.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_stream.h"
#include "tests/engine/io/temp_dir.h"

namespace {

// Only the format tag, the bit depth and the data size are patched. The remaining fields keep what
// encode() wrote for 16-bit samples, so the 8-bit and float cases also need parse() to accept a
// header whose derived fields were not adjusted.
std::string header(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data_bytes) {
    kv::WavFile w;
    w.channels = channels;
    w.sample_rate = int(rate);
    std::string b = w.encode(); // 44-byte header of 16-bit PCM, then patched
    b.resize(44);
    // Wave header fields are little-endian, so the low byte goes first whatever the host's byte
    // order.
    auto put16 = [&](size_t at, uint16_t v) {
        b[at] = char(v & 0xff);
        b[at + 1] = char(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
    };
    put16(20, format);
    put16(34, bits);
    put32(40, data_bytes);
    return b;
}

} // namespace

TEST(WavFile, SixteenBitRoundTripKeepsLayoutRateAndSamples) {
    for (int channels : {1, 2}) {
        kv::WavFile w;
        w.channels = channels;
        w.sample_rate = 22050;
        w.samples = {0.f, 0.5f, -0.5f, 1.f, -1.f, 0.25f};
        std::optional<kv::WavFile> back = kv::WavFile::parse(w.encode());
        ASSERT_TRUE(back) << channels;
        EXPECT_EQ(back->channels, channels);
        EXPECT_EQ(back->sample_rate, 22050);
        // Six interleaved samples make 6 frames in mono and 3 in stereo.
        EXPECT_EQ(back->frame_count(), 6 / channels);
        ASSERT_EQ(back->samples.size(), w.samples.size());
        // One 16-bit step is about 1/32768, so the tolerance of 1/32000 allows just over one step
        // of rounding.
        for (size_t i = 0; i < w.samples.size(); ++i)
            EXPECT_NEAR(back->samples[i], w.samples[i], 1.0 / 32000) << i;
    }
}

TEST(WavFile, ReadsEightBitAndFloatSamples) {
    std::string u8 = header(1, 1, 44100, 8, 2);
    // 8-bit wave samples are unsigned with silence at 128: 0x80 gives 0, and 0xC0 gives (192 -
    // 128) / 128 = 0.5.
    u8 += char(0x80);
    u8 += char(0xC0);
    std::optional<kv::WavFile> a = kv::WavFile::parse(u8);
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->samples[0], 0.f);
    EXPECT_FLOAT_EQ(a->samples[1], 0.5f);

    std::string f32 = header(3, 1, 44100, 32, 4);
    const float v = -0.75f;
    f32.append(reinterpret_cast<const char*>(&v), 4);
    std::optional<kv::WavFile> b = kv::WavFile::parse(f32);
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->samples[0], -0.75f);
}

TEST(WavFile, RefusesWhatIsNotAReadableWave) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A complete header with no sample data. The cases below each spoil one property of such a
    // header; cutting it at byte 36 removes exactly the 8-byte data chunk header.
    const std::string good = header(1, 1, 44100, 16, 0);
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no data chunk", good.substr(0, 36)},
        {"three channels", header(1, 3, 44100, 16, 0)},
        {"12-bit samples", header(1, 1, 44100, 12, 0)},
        {"compressed format", header(2, 1, 44100, 16, 0)},
        {"rate of zero", header(1, 1, 0, 16, 0)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(kv::WavFile::parse(c.bytes)) << c.what;
}

TEST(WavFile, ATruncatedDataChunkKeepsTheWholeFramesThatArrived) {
    std::string b = header(1, 2, 44100, 16, 400); // claims 100 frames
    b.append(10, '\0');                           // 2.5 frames arrived
    std::optional<kv::WavFile> w = kv::WavFile::parse(b);
    ASSERT_TRUE(w);
    // A stereo 16-bit frame takes 4 bytes, so 10 bytes hold two frames and the 2 left over are
    // dropped.
    EXPECT_EQ(w->frame_count(), 2);
}

TEST(WavFile, SavedFileLoadsAsAStream) {
    kv_test::TempDir dir;
    kv::WavFile w;
    w.samples.assign(441, 0.25f);
    ASSERT_TRUE(w.save(dir.file("a.wav")));
    std::shared_ptr<kv::AudioStream> s = kv::AudioStream::load_wav(dir.file("a.wav"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frame_count(), 441);
    // 441 frames last 0.01 s only at 44100 Hz in mono, so this also pins the defaults of a WavFile
    // whose layout and rate were not set.
    EXPECT_DOUBLE_EQ(s->length_s(), 0.01);
    EXPECT_EQ(s->loop_mode, kv::AudioStream::LoopMode::NONE);
    EXPECT_FALSE(kv::AudioStream::load_wav(dir.file("missing.wav")));
}
