// The bar clock and the two-layer music: layer changes wait for the next bar line of the
// base layer's playback, heard on the mixer's output.

#include "src/audio/music_director.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "src/audio/audio_manager.h"
#include "src/audio/bar_clock.h"
#include "tests/audio/sound_folder.h"
#include "tests/fixtures/session_harness.h"

namespace korvane::test {
namespace {

constexpr double BAR = 4 * 60.0 / 108.0;

TEST(BarClock, BarsOfTheLoop) {
    EXPECT_NEAR(BarClock::beat_length(), 0.5556, 1e-4);
    EXPECT_NEAR(BarClock::bar_length(), 2.2222, 1e-4);
    EXPECT_NEAR(BarClock::loop_length(), 8 * BarClock::bar_length(), 1e-12);
    struct Case {
        double t;
        int64_t bar;
        int in_loop;
        double to_next;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0.0},
        {1.0, 0, 0, BAR - 1.0},
        {BAR, 1, 1, 0.0},
        {std::nextafter(BAR, 0.0), 1, 1, 0.0}, // within the tolerance of the bar line
        {BAR * 0.999, 0, 0, BAR * 0.001},
        {BAR * 9.5, 9, 1, BAR * 0.5},
        {-0.5, -1, 7, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarClock::bar_index(c.t), c.bar) << c.t;
        EXPECT_EQ(BarClock::bar_in_loop(c.t), c.in_loop) << c.t;
        EXPECT_NEAR(BarClock::time_to_next_bar(c.t), c.to_next, 1e-9) << c.t;
        EXPECT_NEAR(BarClock::quantize_to_next_bar(c.t), c.t + c.to_next, 1e-9) << c.t;
    }
}

TEST(BarClock, CrossingABarLine) {
    struct Case {
        double prev;
        double pos;
        bool crossed;
    };
    const double loop = BarClock::loop_length();
    const Case cases[] = {
        {1.0, 2.0, false},
        {1.0, 2.3, true},
        {1.0, BAR, true}, // arriving on the line counts
        {BAR, BAR + 0.1, false},
        {2.0, 2.0, false},
        {17.7, 0.1, true}, // the wrap at the loop's end
        {1.0, 1.0 + 8.9, false},
        {1.0, 1.0 + loop / 2, true},
        {5.0, 4.0, false}, // a long move is no crossing
        {loop + 1.0, loop + 2.3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MusicDirector::crossed_bar_line(c.prev, c.pos), c.crossed) << c.prev << " -> " << c.pos;
    EXPECT_TRUE(MusicDirector::is_on_bar_line(loop));
    EXPECT_NEAR(MusicDirector::seconds_until_bar_line(loop + 1.0), BAR - 1.0, 1e-9);
}

// The music with its own layer files: a silent base layer (its position is the clock)
// and a constant high layer, so that the output is the high layer's level alone.
class Music : public SoundTest {
protected:
    SessionHarness h;
    SoundFolder sounds;
    MusicDirector* music = nullptr;

    void add_music() {
        sounds.dc("music_base", 0.f, int(BarClock::LOOP_SAMPLES));
        sounds.dc("music_high", 0.5f, int(BarClock::LOOP_SAMPLES));
        music = h.tree().root()->add_new_child<MusicDirector>();
    }
    // One frame of 1/60 s: the mixer plays it, then the tree processes it.
    void frame() {
        server().advance(1.0 / 60.0);
        h.tree().process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    void run_until(double position_s) {
        while (music->playback_position() < position_s)
            frame();
    }
    void run(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60.0)); ++i)
            frame();
    }
    // The high layer's level as heard on the Music bus (-3 dB).
    double high_heard_db() {
        const double db = heard_db(0.5);
        return db + 3.0;
    }
};

TEST_F(Music, ARequestOneSecondAfterABarWaitsForTheNextBarLine) {
    add_music();
    ASSERT_TRUE(music->is_running());
    EXPECT_LT(high_heard_db(), -79.0);
    run_until(BAR + 1.0);
    const double asked_at = music->playback_position();
    music->request_intensity(true);
    EXPECT_TRUE(music->has_pending());
    EXPECT_NEAR(MusicDirector::seconds_until_bar_line(asked_at), 1.22, 0.02);
    run_until(2 * BAR - 0.02);
    EXPECT_TRUE(music->has_pending());
    EXPECT_LT(high_heard_db(), -79.0);
    run_until(2 * BAR + 0.02);
    EXPECT_FALSE(music->has_pending());
    EXPECT_TRUE(music->high_target());
    run(0.25);
    EXPECT_NEAR(high_heard_db(), 20 * std::log10(music->high_gain()), 0.05);
    EXPECT_GT(music->high_gain(), 0.4);
    EXPECT_LT(music->high_gain(), 0.6);
    run(0.3);
    EXPECT_EQ(music->high_gain(), 1.0);
    EXPECT_NEAR(high_heard_db(), 0.0, 0.01);
}

TEST_F(Music, ARequestForTheLayerAlreadyWantedCancelsAWaitingChange) {
    add_music();
    run(0.5);
    music->request_intensity(true);
    ASSERT_TRUE(music->has_pending());
    music->request_intensity(false);
    EXPECT_FALSE(music->has_pending());
    run_until(BAR + 0.1);
    EXPECT_FALSE(music->high_target());
    EXPECT_LT(high_heard_db(), -79.0);
}

TEST_F(Music, WaitingChangesApplyAtTheLoopsEndAndAfterALongGapAtTheNextBar) {
    add_music();
    music->request_intensity(true, 17.7);
    music->tick(0.1, 1.0 / 60); // the playback wrapped round the end of the loop
    EXPECT_FALSE(music->has_pending());
    EXPECT_TRUE(music->high_target());

    music->request_intensity(false, 1.0);
    music->tick(10.0, 1.0 / 60); // a gap longer than half the loop: no crossing seen
    EXPECT_TRUE(music->has_pending());
    music->tick(10.5, 1.0 / 60);
    EXPECT_TRUE(music->has_pending());
    music->tick(5 * BAR + 0.01, 1.0 / 60); // the first bar line afterwards
    EXPECT_FALSE(music->has_pending());
    EXPECT_FALSE(music->high_target());
}

TEST_F(Music, StopFadesBothLayersOutOverASecondThenHalts) {
    add_music();
    music->request_intensity(true, 0.0);
    run(1.0);
    ASSERT_NEAR(high_heard_db(), 0.0, 0.01);
    music->stop(true);
    EXPECT_TRUE(music->is_stopping());
    run(0.5);
    EXPECT_NEAR(high_heard_db(), 20 * std::log10(0.5), 0.2);
    music->stop(true); // changes nothing
    EXPECT_TRUE(music->is_stopping());
    run(0.55);
    EXPECT_FALSE(music->is_running());
    EXPECT_FALSE(music->base_player()->is_playing());
    EXPECT_FALSE(music->high_player()->is_playing());
    EXPECT_EQ(kv_test::mean_level(server().mix(256)), 0.0);
}

TEST_F(Music, TheSessionRestartsStopsAndRaisesTheMusic) {
    add_music();
    run(1.0);
    h.game().start_shift(); // restarts from the top of the loop
    EXPECT_LT(music->playback_position(), 0.01);
    h.game().music_intensity_changed.emit(true); // on a bar line (0): at once
    EXPECT_TRUE(music->high_target());
    h.game().debug_force_time_left(0.0); // the shift ends: the music fades out
    ASSERT_TRUE(music->is_stopping() || !music->is_running());
    run(1.1);
    EXPECT_FALSE(music->is_running());
    h.game().music_intensity_changed.emit(false); // ignored while stopped
    EXPECT_FALSE(music->has_pending());
}

TEST_F(Music, EnteringWithTheHighIntensityAlreadyWantedBringsTheHighLayerFromTheFirstFrame) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    h.game().accept_offer();
    ASSERT_TRUE(h.board_next_ride());
    const glm::vec3 dest = h.node_pos(h.game().ride()->offer->dest_node);
    h.report_at(dest + glm::vec3(20.f, 0.f, 0.f), 5.0);
    ASSERT_TRUE(h.game().music_high());
    add_music();
    EXPECT_TRUE(music->high_target());
    EXPECT_FALSE(music->has_pending());
    run(0.5);
    EXPECT_NEAR(high_heard_db(), 0.0, 0.01);
}

TEST_F(Music, LeavingTheTreeHaltsAtOnce) {
    add_music();
    std::unique_ptr<kv::Node> gone = h.tree().root()->remove_child(music);
    EXPECT_FALSE(music->is_running());
    EXPECT_EQ(music->playback_position(), 0.0);
}

} // namespace
} // namespace korvane::test
