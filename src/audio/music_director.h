#pragma once
// MusicDirector: the two-layer music, a child named "MusicDirector" of the world root.
// A base layer always plays; a high layer fades in when the session asks for the high
// intensity (the passenger near the destination) and out again. A change of layer waits
// for the next bar line of the loop, read from the base layer's playback position, so the
// high layer enters and leaves on a bar. Runs while the tree is paused (the pause duck of
// the music bus lowers it then).
//
// States: stopped, running, stopping (running while the master gain fades out over 1 s).
// Session: music_intensity_changed requests the intensity, shift_started restarts the
// music, shift_ended stops it with the fade. Leaving the tree halts it at once.

#include "engine/scene/node.h"

namespace kv {
class AudioPlayer;
}

namespace korvane {

class GameState;

class MusicDirector : public kv::Node {
public:
    static constexpr const char* NODE_NAME = "MusicDirector";
    static constexpr double FADE_S = 0.5;
    static constexpr double STOP_FADE_S = 1.0;
    static constexpr double BASE_DB = 0.0;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double ON_BAR_S = 0.000001;

    MusicDirector();

    GameState* state = nullptr;
    bool autostart = true;

    static double seconds_until_bar_line(double position_s);
    static bool is_on_bar_line(double position_s);
    // Whether playback moving from prev_pos_s to pos_s passed a bar line (a wrap at the
    // end of the loop is a short forward move; a move of more than half the loop is not).
    static bool crossed_bar_line(double prev_pos_s, double pos_s);

    void start();
    void stop(bool fade = true);
    // A negative position means the current playback position.
    void request_intensity(bool high, double position_s = -1.0);
    void tick(double position_s, double delta);
    // The base layer's position in seconds; 0 when it is not playing.
    double playback_position() const;

    // --- queries for checks ---
    bool is_running() const { return running_; }
    bool is_stopping() const { return stopping_; }
    bool has_pending() const { return pending_; }
    double high_gain() const { return high_gain_; }
    bool high_target() const { return high_target_; }
    kv::AudioPlayer* base_player() const { return base_; }
    kv::AudioPlayer* high_player() const { return high_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void halt_();
    void apply_levels_();

    kv::AudioPlayer* base_ = nullptr;
    kv::AudioPlayer* high_ = nullptr;
    double high_gain_ = 0.0;
    bool high_target_ = false;
    bool pending_ = false;
    bool pending_value_ = false;
    double last_pos_ = 0.0;
    bool running_ = false;
    bool stopping_ = false;
    double master_gain_ = 1.0;
    kv::Lifetime session_link_;
};

} // namespace korvane
