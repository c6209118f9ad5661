// The mixer, heard through its output: bus levels and sends, pitch by resampling,
// looping and one-shot streams, positional players, pause holds and the pull without a device.

#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_listener_3d.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/audio_probe.h"

namespace {

using kv_test::dc_stream;
using kv_test::level_db;

// The server is a single instance shared by all tests. Resetting it on both sides of each test
// leaves just the main bus, so bus counts and levels don't depend on which test ran before.
class AudioServerTest : public testing::Test {
protected:
    void SetUp() override { server().reset(); }
    void TearDown() override { server().reset(); }
    static kv::AudioServer& server() { return kv::AudioServer::instance(); }
    // Adds a bus at the end, named and sent as given.
    static int add_bus(const std::string& name, double db, const std::string& send = "Master") {
        // Without a position the new bus goes last, so its index is the count less one.
        server().add_bus();
        const int i = server().bus_count() - 1;
        server().set_bus_name(i, name);
        server().set_bus_volume_db(i, db);
        server().set_bus_send(i, send);
        return i;
    }
};

TEST_F(AudioServerTest, BusLevelsMultiplyDownTheChainOfSends) {
    add_bus("Music", -3.0);
    add_bus("Quiet", -10.0, "Music");
    add_bus("Loop", -1.0, "Loop"); // a bus sent to itself goes to the main bus
    server().set_bus_volume_db(0, -6.0);
    struct Case {
        const char* bus;
        double volume_db;
        double expect_db;
    };
    // Decibels add along the chain. Quiet gives -10 - 3 - 6 = -19, and Music with its player at -4
    // gives -4 - 3 - 6 = -13. An unknown bus name falls back to the main bus and its -6.
    const Case cases[] = {
        {"Master", 0.0, -6.0},  {"Music", 0.0, -9.0},     {"Quiet", 0.0, -19.0},
        {"Music", -4.0, -13.0}, {"NoSuchBus", 0.0, -6.0}, {"Loop", 0.0, -7.0},
    };
    for (const Case& c : cases) {
        kv::AudioPlayer p;
        p.set_stream(dc_stream(0.5f));
        p.set_bus(c.bus);
        p.set_volume_db(c.volume_db);
        p.play();
        std::vector<float> out = server().mix(256);
        // The level is measured against 0.5, the stream's own sample value, so the figure is the
        // gain of the whole chain. The last argument picks the left or right channel.
        EXPECT_NEAR(level_db(out, 0.5, 0), c.expect_db, 0.01) << c.bus;
        EXPECT_NEAR(level_db(out, 0.5, 1), c.expect_db, 0.01) << c.bus;
    }
}

TEST_F(AudioServerTest, MainBusStaysFirstAndNewBusesGoToTheEnd) {
    // Asking for place 0 cannot push the main bus aside: the new bus lands at index 1 and sends to
    // "Master".
    server().add_bus(0);
    server().add_bus();
    EXPECT_EQ(server().bus_count(), 3);
    EXPECT_EQ(server().bus_name(0), "Master");
    EXPECT_EQ(server().bus_send(1), "Master");
    // The main bus is the end of every chain, so it has no send.
    EXPECT_EQ(server().bus_send(0), "");
    EXPECT_EQ(server().bus_index("Master"), 0);
    EXPECT_EQ(server().bus_index("Music"), -1);
}

TEST_F(AudioServerTest, PitchResamplesTheStream) {
    for (double pitch : {0.5, 1.0, 1.75, 2.0}) {
        kv::AudioPlayer p;
        p.set_stream(kv_test::sine_stream(441.0));
        p.set_pitch_scale(pitch);
        p.play();
        std::vector<float> out = server().mix(22050);
        EXPECT_NEAR(kv_test::frequency_hz(out), 441.0 * pitch, 2.0) << pitch;
        // The position counts frames of the stream, not of the output, and wraps at 44100. Pitch
        // 1.75 gives 38587.5, cut to 38587, and pitch 2 gives exactly 44100, which wraps to 0.
        EXPECT_EQ(p.playback_position_frames(), int64_t(22050 * pitch) % 44100) << pitch;
    }
}

TEST_F(AudioServerTest, AStreamAtAnotherRatePlaysAtItsOwnSpeed) {
    kv::AudioPlayer p;
    p.set_stream(kv_test::sine_stream(441.0, 0.5f, 22050, 22050));
    p.play();
    // 8820 output frames are 0.2 s at 44100 Hz. The stream, at 22050 Hz, moves only 4410 of its
    // own frames in that time, which is 0.2 s as well, so neither tone nor position changes speed.
    std::vector<float> out = server().mix(8820);
    EXPECT_NEAR(kv_test::frequency_hz(out), 441.0, 2.0);
    EXPECT_NEAR(p.playback_position(), 0.2, 1e-6);
}

TEST_F(AudioServerTest, LoopingStreamWrapsAndOneShotStopsAtItsEnd) {
    kv::AudioPlayer loop, once;
    loop.set_stream(dc_stream(0.25f, 100, true));
    once.set_stream(dc_stream(0.25f, 100, false));
    loop.set_bus("Master");
    loop.play();
    once.play();
    // Both streams are 100 frames long. After 250 frames the loop has wrapped twice and stands at
    // 50, while the one-shot ended at frame 100 and went back to the start.
    std::vector<float> out = server().mix(250);
    EXPECT_TRUE(loop.is_playing());
    EXPECT_EQ(loop.playback_position_frames(), 50);
    EXPECT_FALSE(once.is_playing());
    EXPECT_EQ(once.playback_position(), 0.0);
    // The output interleaves left and right, so the left sample of frame n is at 2 * n. Frame 50
    // still has both voices, 0.25 + 0.25.
    EXPECT_NEAR(out[2 * 50], 0.5f, 1e-6);   // both
    EXPECT_NEAR(out[2 * 150], 0.25f, 1e-6); // the loop alone
}

TEST_F(AudioServerTest, StereoStreamsKeepTheirChannelsAndMonoGoesToBoth) {
    std::vector<float> frames;
    for (int i = 0; i < 1000; ++i) {
        frames.push_back(0.5f);
        frames.push_back(-0.25f);
    }
    kv::AudioPlayer stereo, mono;
    stereo.set_stream(kv::AudioStream::from_samples(frames, 2, 44100));
    stereo.play();
    std::vector<float> out = server().mix(100);
    // Samples 20 and 21 are the left and right of frame 10.
    EXPECT_FLOAT_EQ(out[20], 0.5f);
    EXPECT_FLOAT_EQ(out[21], -0.25f);
    // Stopped so that the mono stream is heard alone; otherwise the two would add up.
    stereo.stop();
    mono.set_stream(dc_stream(0.3f));
    mono.play();
    out = server().mix(100);
    EXPECT_FLOAT_EQ(out[20], 0.3f);
    EXPECT_FLOAT_EQ(out[21], 0.3f);
    // Only one or two channels are taken; three give an empty result instead of a stream.
    EXPECT_FALSE(kv::AudioStream::from_samples(frames, 3, 44100));
}

TEST_F(AudioServerTest, PlayFromAnOffsetAndStopReturnToTheStart) {
    kv::AudioPlayer p;
    p.set_stream(dc_stream(0.1f, 44100));
    p.play(0.5);
    server().mix(441);
    // Half a second is frame 22050, and 441 more frames are 0.01 s, hence 0.51 s below.
    EXPECT_EQ(p.playback_position_frames(), 22050 + 441);
    EXPECT_NEAR(p.playback_position(), 0.51, 1e-9);
    p.stop();
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.playback_position_frames(), 0);
}

TEST_F(AudioServerTest, SumIsClampedToFullScale) {
    kv::AudioPlayer a, b, c;
    for (kv::AudioPlayer* p : {&a, &b, &c}) {
        p->set_stream(dc_stream(0.5f));
        p->play();
    }
    // Three voices at 0.5 add up to 1.5, beyond full scale, and must come out as exactly 1.
    std::vector<float> out = server().mix(64);
    EXPECT_FLOAT_EQ(out[10], 1.f);
}

TEST_F(AudioServerTest, PositionalPlayerFadesWithDistanceFromTheListener) {
    kv::SceneTree tree;
    auto* listener = tree.root()->add_new_child<kv::AudioListener3D>();
    auto* p = tree.root()->add_new_child<kv::AudioPlayer3D>();
    p->unit_size = 10.0;
    p->max_distance = 120.0;
    p->set_stream(dc_stream(0.5f));
    p->play();
    struct Case {
        glm::vec3 at;
        double left_db;
        double right_db;
    };
    // About -6.02 dB. The level falls as unit size over distance: 40 units away gives 10 / 40, a
    // quarter, or two of these. A source fully to one side costs the far ear one more.
    const double six = kv_test::to_db(0.5);
    const Case cases[] = {
        {{0.f, 0.f, -5.f}, 0.0, 0.0},               // within the unit size, straight ahead
        {{0.f, 0.f, -20.f}, six, six},              // twice the unit size: half the level
        {{20.f, 0.f, 0.f}, six + six, six},         // on the right: the left loses half more
        {{-40.f, 0.f, 0.f}, 2 * six, 3 * six},      // on the left, four unit sizes away
        {{0.f, 0.f, -130.f}, -INFINITY, -INFINITY}, // past the maximum distance
    };
    for (const Case& c : cases) {
        p->set_position(c.at);
        // The order matters in each case: move the player, run a tree frame, throw away one buffer
        // while the gain glides, then measure.
        tree.process_frame(1.0 / 60, 1.0 / 60);
        server().mix(128); // the gain glides to the new level within the first buffer
        std::vector<float> out = server().mix(256);
        // Silence is minus infinity in decibels, which cannot be compared within a tolerance, so
        // the plain level is checked to be exactly 0.
        if (std::isinf(c.left_db)) {
            EXPECT_EQ(kv_test::mean_level(out), 0.0) << c.at.z;
            continue;
        }
        EXPECT_NEAR(level_db(out, 0.5, 0), c.left_db, 0.01) << c.at.x << "," << c.at.z;
        EXPECT_NEAR(level_db(out, 0.5, 1), c.right_db, 0.01) << c.at.x << "," << c.at.z;
    }
    // Without a listener a positional player is heard at full level.
    tree.root()->remove_child(listener).reset();
    // This buffer is thrown away too, for the glide back up from silence.
    server().mix(128);
    EXPECT_NEAR(level_db(server().mix(256), 0.5), 0.0, 0.01);
}

TEST_F(AudioServerTest, PausedTreeHoldsPausablePlayersAndKeepsAlwaysPlayersRunning) {
    kv::SceneTree tree;
    auto* held = tree.root()->add_new_child<kv::AudioPlayer>("Held");
    auto* always = tree.root()->add_new_child<kv::AudioPlayer>("Always");
    always->set_pause_mode(kv::PauseMode::ALWAYS);
    for (kv::AudioPlayer* p : {held, always}) {
        p->set_stream(dc_stream(0.25f));
        p->play();
    }
    // Both players move to frame 100 before the pause, so their positions afterwards show which of
    // them went on.
    server().mix(100);
    tree.set_paused(true);
    // A tree frame runs between each change of the pause and the mix that checks it. Game time is
    // 0 here because the tree is paused, while real time goes on.
    tree.process_frame(0.0, 1.0 / 60);
    std::vector<float> out = server().mix(100);
    // Sample 100 is the left of frame 50. With both players heard it would be 0.5.
    EXPECT_NEAR(out[100], 0.25f, 1e-6); // only one is heard
    EXPECT_EQ(held->playback_position_frames(), 100);
    EXPECT_EQ(always->playback_position_frames(), 200);
    // A held player still counts as playing. It keeps its place at frame 100 and goes on from
    // there once the pause ends, without another play().
    EXPECT_TRUE(held->is_playing());
    tree.set_paused(false);
    tree.process_frame(1.0 / 60, 1.0 / 60);
    server().mix(100);
    EXPECT_EQ(held->playback_position_frames(), 200);
}

TEST_F(AudioServerTest, LeavingTheTreeStopsAPlayer) {
    kv::SceneTree tree;
    auto* p = tree.root()->add_new_child<kv::AudioPlayer>();
    p->set_stream(dc_stream(0.25f));
    p->play();
    // remove_child hands over ownership, and keeping the result alive is what makes it valid to
    // ask p afterwards.
    std::unique_ptr<kv::Node> out = tree.root()->remove_child(p);
    EXPECT_FALSE(p->is_playing());
}

TEST_F(AudioServerTest, AdvanceMovesPlaybackByWholeFramesAndCarriesTheRest) {
    kv::AudioPlayer p;
    p.set_stream(dc_stream(0.1f, 441000));
    p.play();
    // Each call is worth 735 frames, so sixty give one second. The stream is ten seconds long, so
    // its end stays out of the way.
    for (int i = 0; i < 60; ++i)
        server().advance(1.0 / 60.0);
    EXPECT_EQ(p.playback_position_frames(), 44100);
    // Half a frame moves nothing by itself. It has to be carried, so that the second half
    // completes a frame.
    server().advance(0.5 / 44100);
    server().advance(0.5 / 44100);
    EXPECT_EQ(p.playback_position_frames(), 44101);
}

// advance() walks the voices on without mixing: each voice must stand where mixing the same
// frames leaves it (position, loop wraps, end of a one-shot, the gain it glides from).
TEST_F(AudioServerTest, SkippingFramesLeavesVoicesWhereMixingThemDoes) {
    struct Case {
        const char* name;
        double pitch;
        int rate;
        int frames;
        bool loop;
        int64_t loop_begin, loop_end;
        double from_s;
        // 735 frames are one sixtieth of a second at 44100 Hz. The larger counts cross loop ends
        // or the end of the stream within a single call.
        std::vector<int> walk; // frames per call
    };
    const Case cases[] = {
        {"unit pitch, looping", 1.0, 44100, 44100, true, 0, 0, 0.0, {735, 735, 1024, 50000, 1}},
        {"loop points", 1.0, 44100, 44100, true, 1000, 3000, 0.01, {735, 4000, 2999, 7}},
        {"half rate stream", 1.0, 22050, 22050, true, 0, 0, 0.25, {735, 30000, 733}},
        {"octave up, small loop", 2.0, 44100, 8000, true, 100, 301, 0.0, {735, 735, 999}},
        {"odd pitch, looping", 1.0372, 44100, 44100, true, 0, 0, 0.5, {735, 735, 20000, 735}},
        {"one-shot ends mid call", 1.0, 44100, 2000, false, 0, 0, 0.0, {735, 735, 735, 735}},
        {"odd pitch one-shot", 0.77, 44100, 2000, false, 0, 0, 0.0, {735, 735, 735, 735}},
        // From 0 through every power of two up to 2^18 frames, and a start off the grid.
        {"odd pitch, long stream", 1.61803, 44100, 300000, false, 0, 0, 0.0, {1, 2, 5, 60000, 735, 120000}},
        {"engine pitch from a place", 0.9137, 44100, 200000, true, 0, 0, 1.2345678, {735, 735, 90000, 735}},
    };
    for (const Case& c : cases) {
        auto stream = kv::AudioStream::from_samples(std::vector<float>(size_t(c.frames), 0.5f), 1, c.rate);
        // loop_whole sets the loop over the full stream first, and a case with a loop_end above 0
        // then narrows it. The loop of 100 to 301 is 201 frames, an odd length that a step of two
        // frames cannot land on evenly.
        if (c.loop) {
            stream->loop_whole();
            if (c.loop_end > 0) {
                stream->loop_begin = c.loop_begin;
                stream->loop_end = c.loop_end;
            }
        }
        struct Seen {
            double position = 0.0;
            bool playing = false;
            std::vector<float> after;
        };
        // Plays the same walk with a new player on the same stream, so mixing or skipping is the
        // only difference between the two runs.
        auto run = [&](bool mix) {
            kv::AudioPlayer p;
            p.set_stream(stream);
            p.set_pitch_scale(c.pitch);
            p.play(c.from_s);
            for (int frames : c.walk) {
                if (mix)
                    server().mix(frames);
                else
                    server().skip(frames);
            }
            // Position and state are read before the last mix, which would move them on.
            Seen seen{p.playback_position(), p.is_playing(), {}};
            // The volume change makes the stored gain audible: had skipping left another starting
            // gain, the glide in these 128 frames would differ.
            p.set_volume_db(-6.0); // the next mix glides from the gain the walk left
            seen.after = server().mix(128);
            return seen;
        };
        const Seen mixed = run(true), skipped = run(false);
        // Compared exactly, not within a tolerance, since even a tiny rounding difference in the
        // position would grow over a long stream and shift the resampled samples.
        EXPECT_EQ(skipped.position, mixed.position) << c.name;
        EXPECT_EQ(skipped.playing, mixed.playing) << c.name;
        EXPECT_EQ(skipped.after, mixed.after) << c.name;
    }
}

TEST_F(AudioServerTest, PlayWithoutAStreamDoesNothingAndAStreamChangeStops) {
    kv::AudioPlayer p;
    p.play();
    EXPECT_FALSE(p.is_playing());
    p.set_stream(dc_stream(0.1f));
    p.play();
    // Setting a new stream ends the playback of the old one and does not start the new one, so the
    // mix below is silent until play() is called again.
    p.set_stream(dc_stream(0.2f));
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(server().mix(8)[0], 0.f);
}

} // namespace
