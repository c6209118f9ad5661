// The interface cues: pool, trims, focus ticks, the phone and the notification answers,
// heard on the mixer's output where a level or a pitch is the point.

#include "src/audio/ui_sound.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "src/audio/audio_manager.h"
#include "tests/audio/sound_folder.h"

namespace korvane::test {
namespace {

// Tests which cue each interface event plays, and how loud and at what pitch it is heard. A test
// may write special sound files first; add_cues then fills in the rest as constant levels and puts
// a UiSound in the tree. Events go in through its handlers or the static fire, and results are
// read from its counters, its last cue or the mixed output. Time comes from now_ms, which the
// tests advance by hand, so the quiet spell between focus ticks needs no waiting.
class Cues : public SoundTest {
protected:
    SoundFolder sounds;
    kv::SceneTree tree;
    UiSound* ui = nullptr;
    int64_t now_ms = 1000;

    // Every cue file as a constant level, unless a test wrote its own first, and the cue player.
    void add_cues(float level = 0.5f) {
        sounds.cues(level);
        ui = tree.root()->add_new_child<UiSound>();
        ui->clock_ms = [this] { return now_ms; };
    }
};

TEST_F(Cues, EachCueIsHeardAtItsTrimOnTheInterfaceBus) {
    add_cues();
    struct Case {
        const char* cue;
        double heard_db; // trim plus the Interface bus (-3 dB)
    };
    // The bus takes 3 dB off every cue, so the trims under test are -3 for offer, -6 for select
    // and 0 for notify and phone.
    for (const Case& c : {Case{"offer", -6.0}, Case{"select", -9.0}, Case{"notify", -3.0}, Case{"phone", -3.0}}) {
        kv::AudioPlayer* p = ui->play(c.cue);
        ASSERT_NE(p, nullptr) << c.cue;
        EXPECT_EQ(p->bus(), "Interface");
        EXPECT_NEAR(heard_db(0.5), c.heard_db, 0.01) << c.cue;
        // Constant levels add up in the mix, so a cue left playing would raise the level measured
        // for the next one.
        p->stop();
    }
    EXPECT_EQ(ui->play("fanfare"), nullptr);
    EXPECT_EQ(UiSound::cue_path("fanfare"), "");
    EXPECT_EQ(UiSound::cue_path("offer"), AudioManager::sound_path("chime_offer"));
    EXPECT_EQ(UiSound::cue_path("notify"), sounds.file("ui/ui_notify"));
}

TEST_F(Cues, TheNinthCueTakesOverTheFirstPlayer) {
    add_cues();
    const std::vector<kv::AudioPlayer*>& pool = ui->players();
    ASSERT_EQ(pool.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ui->play("notify"), pool[size_t(i)]);
    // Moves the players off their first frame, so that position 0 below can only come from a
    // restart. The sounds last 44100 frames, so the first player is taken over while still
    // playing.
    server().mix(500);
    EXPECT_EQ(ui->play("accept"), pool[0]);
    EXPECT_EQ(pool[0]->playback_position_frames(), 0);
    EXPECT_EQ(ui->play("accept"), pool[1]);
    EXPECT_EQ(ui->play_count("notify"), 8);
    EXPECT_EQ(ui->play_count("accept"), 2);
    EXPECT_EQ(ui->total_count(), 10);
}

TEST_F(Cues, FocusTicksCloserThanAQuietSpellPlayOnce) {
    add_cues();
    struct Case {
        int64_t gap_ms;
        int selects;
    };
    // The limit is inclusive: a tick 149 ms after the last play is swallowed, one at exactly 150
    // ms sounds.
    for (const Case& c : {Case{100, 1}, Case{200, 2}, Case{149, 1}, Case{150, 2}}) {
        ui->reset_counts();
        ui->focus_tick();
        now_ms += c.gap_ms;
        ui->focus_tick();
        EXPECT_EQ(ui->play_count("select"), c.selects) << c.gap_ms;
        // Keeps the last tick of one case from swallowing the first tick of the next.
        now_ms += 1000;
    }
    // Any cue counts as the last play.
    ui->reset_counts();
    ui->play("notify");
    now_ms += 50;
    ui->focus_tick();
    EXPECT_EQ(ui->play_count("select"), 0);
}

TEST_F(Cues, ThePhoneSoundsWhenItOpensAndAtALowerPitchWhenItCloses) {
    // Written before add_cues, which leaves existing files alone; a constant level would have no
    // frequency to measure.
    sounds.sine("ui/ui_phone", 441.0);
    add_cues();
    ui->on_phone_state(true);
    ui->on_phone_state(true); // open to keyboard focus: still open, silent
    EXPECT_EQ(ui->play_count("phone"), 1);
    EXPECT_EQ(ui->last_pitch(), 1.0);
    server().mix(256);
    EXPECT_NEAR(kv_test::frequency_hz(server().mix(11025)), 441.0, 3.0);
    ui->on_phone_state(false);
    EXPECT_EQ(ui->play_count("phone"), 2);
    EXPECT_EQ(ui->last_pitch(), UiSound::PHONE_CLOSE_PITCH);
    // The opening sound is still playing on the first player and would blur the measurement. The
    // closing one went to the second player, the next in the pool, so all but that one are
    // stopped.
    for (kv::AudioPlayer* p : ui->players())
        if (p != ui->players()[1]) p->stop();
    server().mix(256);
    EXPECT_NEAR(kv_test::frequency_hz(server().mix(11025)), 441.0 * 0.84, 3.0);
    ui->on_phone_state(false);
    EXPECT_EQ(ui->play_count("phone"), 2);
    ui->on_phone_refused();
    ui->on_phone_backed();
    EXPECT_EQ(ui->play_count("refuse"), 1);
    EXPECT_EQ(ui->last_cue(), "back");
}

TEST_F(Cues, NotificationsPlayTheirKindsCue) {
    add_cues();
    struct Posted {
        const char* kind;
        bool urgent;
        const char* cue;
    };
    // A message keeps its own cue whether urgent or not, an offer has its own only when urgent,
    // and a ride falls back to notify.
    for (const Posted& c :
         {Posted{"message", false, "message"}, Posted{"message", true, "message"}, Posted{"offer", true, "offer"},
          Posted{"offer", false, "notify"}, Posted{"ride", true, "notify"}}) {
        ui->on_notification_posted(c.kind, c.urgent);
        EXPECT_EQ(ui->last_cue(), c.cue) << c.kind << " " << c.urgent;
    }
    struct Answer {
        const char* action_id;
        const char* input_action;
        const char* cue; // "" for silence
    };
    // The input action outranks the id: accept answered through secondary is a decline, and an
    // unknown id with accept_ride is an accept. An id that matches nothing, such as later, plays
    // nothing.
    const Answer answers[] = {
        {"accept", "secondary", "decline"},
        {"decline", "", "decline"},
        {"cancel", "", "decline"},
        {"accept", "", "accept"},
        {"confirm_cash", "", "accept"},
        {"x", "accept_ride", "accept"},
        {"later", "", ""},
        {"", "", ""},
    };
    for (const Answer& a : answers) {
        // Clears the last cue as well as the counts; otherwise the silent rows would still see the
        // cue of the row before.
        ui->reset_counts();
        ui->on_notification_answered(a.action_id, a.input_action);
        EXPECT_EQ(ui->last_cue(), a.cue) << a.action_id << " / " << a.input_action;
        EXPECT_EQ(ui->total_count(), *a.cue ? 1 : 0);
    }
    ui->on_notification_expired();
    EXPECT_EQ(ui->last_cue(), "expire");
}

TEST_F(Cues, AMissingCueWarnsOnceAndStaysSilentWhileTheOthersPlay) {
    sounds.dc("ui/ui_notify", 0.5f);
    kv::LogCapture log;
    add_cues();
    // The file goes only after the player has entered the tree, so the failure has to show up when
    // the cue is played.
    std::filesystem::remove(sounds.file("ui/ui_expire"));
    EXPECT_EQ(ui->play("expire"), nullptr);
    EXPECT_EQ(ui->play("expire"), nullptr);
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 1);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "UiSound: could not load " + sounds.file("ui/ui_expire")));
    EXPECT_NE(ui->play("notify"), nullptr);
    EXPECT_EQ(ui->play_count("expire"), 0);
}

TEST_F(Cues, FireReachesTheCuePlayerInTheTreeOnly) {
    UiSound::fire("notify"); // none yet: nothing
    add_cues();
    UiSound::fire("notify");
    EXPECT_EQ(ui->play_count("notify"), 1);
    EXPECT_EQ(UiSound::current(), ui);
    // The returned pointer keeps the removed node alive, so its play count can still be read after
    // the last fire.
    std::unique_ptr<kv::Node> gone = tree.root()->remove_child(ui);
    EXPECT_EQ(UiSound::current(), nullptr);
    UiSound::fire("notify");
    EXPECT_EQ(ui->play_count("notify"), 1);
}

TEST_F(Cues, TheWorldClickIsTheSelectCue) {
    add_cues();
    sounds.dc("ambience_city", 0.f);
    sounds.dc("rain_loop", 0.f);
    // The manager is never handed the cue player; its click has to find the one already in the
    // tree.
    auto* world = tree.root()->add_new_child<AudioManager>();
    world->play_ui_click();
    EXPECT_EQ(ui->last_cue(), "select");
}

} // namespace
} // namespace korvane::test
