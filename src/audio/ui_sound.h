#pragma once
// UiSound: the interface cues (notifications, offer answers, phone open and close,
// navigation, refusals), a node named "Sound" that the interface hub makes as its child
// right after it applied the sound levels. Eight players on the "Interface" bus: a cue
// takes the first idle player, else the players in turn. It runs while the tree is
// paused. Any screen plays a cue through the static fire().
//
// Cue files are assets/audio/ui/ui_<cue>.wav, except "offer" and "select", which reuse
// the world sounds "chime_offer" and "ui_click" (AudioManager's catalogue).
//
// What the notification centre and the phone report reaches the on_notification_* and
// on_phone_* handlers below; the interface's UiCuePlayer connects them (the centre and the
// phone live in the interface, above the sound).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace kv {
class AudioPlayer;
class AudioStream;
} // namespace kv

namespace korvane {

class UiSound : public kv::Node {
public:
    static constexpr const char* NODE_NAME = "Sound";
    static constexpr int POOL_SIZE = 8;
    static constexpr const char* BUS = "Interface";
    static constexpr double PHONE_CLOSE_PITCH = 0.84;
    static constexpr double FOCUS_QUIET_S = 0.15;
    static constexpr const char* CUE_FOLDER = "assets/audio/ui";

    struct Cue {
        const char* name;
        const char* reused; // a world sound, or null for the cue's own file
        double trim_db;
    };
    static constexpr std::array<Cue, 10> CUES = {{
        {"notify", nullptr, 0.0},
        {"offer", "chime_offer", -3.0},
        {"accept", nullptr, 0.0},
        {"decline", nullptr, 0.0},
        {"expire", nullptr, 0.0},
        {"message", nullptr, 0.0},
        {"select", "ui_click", -6.0},
        {"back", nullptr, 0.0},
        {"refuse", nullptr, 0.0},
        {"phone", nullptr, 0.0},
    }};

    UiSound();
    ~UiSound() override;

    // The file of a cue ("assets/audio/ui/ui_notify.wav" under the game folder, or the
    // reused world sound's file); empty for an unknown cue.
    static std::string cue_path(std::string_view cue);
    // Plays the cue on the live cue player (the one in the tree), if there is one.
    static void fire(std::string_view cue, double pitch = 1.0);
    // The cue player in the tree, or null.
    static UiSound* current();

    // Plays the cue and returns its player; null for an unknown cue or one that does not load.
    kv::AudioPlayer* play(std::string_view cue, double pitch = 1.0);
    // A focus change: "select", unless any cue played less than 0.15 s ago.
    void focus_tick();
    // The cached stream of a cue, loaded on first use (a failed load is not retried).
    std::shared_ptr<kv::AudioStream> stream_of(std::string_view cue);

    // --- what the notification centre and the phone report ---
    // kind "message" plays "message"; an urgent "offer" plays "offer"; any other "notify".
    void on_notification_posted(std::string_view kind, bool urgent);
    // The chosen action's id and its input action ("" when none).
    void on_notification_answered(std::string_view action_id, std::string_view input_action);
    void on_notification_expired();
    // Whether the phone is open after a state change (any state but closed).
    void on_phone_state(bool open);
    void on_phone_refused();
    void on_phone_backed();
    // Whether the phone counts as open, before any state change is reported.
    void set_phone_open(bool open) { phone_open_ = open; }

    // --- queries for checks ---
    const std::vector<kv::AudioPlayer*>& players() const { return players_; }
    int play_count(std::string_view cue) const;
    int total_count() const;
    void reset_counts();
    const std::string& last_cue() const { return last_cue_; }
    double last_pitch() const { return last_pitch_; }
    // The monotonic clock in milliseconds (tests replace it).
    std::function<int64_t()> clock_ms;

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    static const Cue* find_cue_(std::string_view cue);

    std::vector<kv::AudioPlayer*> players_;
    std::map<std::string, std::shared_ptr<kv::AudioStream>, std::less<>> streams_;
    std::map<std::string, int, std::less<>> counts_;
    std::string last_cue_;
    double last_pitch_ = 1.0;
    int64_t last_play_ms_ = -1000000;
    int next_takeover_ = 0;
    bool phone_open_ = false;
};

} // namespace korvane
