/*
 * Two players start together at position 0 and are mixed by volume alone, so the high layer can
 * fade in without a restart. A change of intensity takes effect at once on a bar line; otherwise
 * it waits in pending_ until tick() sees the playback position cross one. _process() feeds tick()
 * the base player's position, tick() moves the gains and apply_levels_() writes them to the
 * players. The session's signals call start(), stop() and request_intensity() for as long as
 * session_link_ lasts.
 */
#include "src/audio/music_director.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "src/audio/audio_manager.h"
#include "src/audio/bar_clock.h"
#include "src/core/game_state.h"

namespace korvane {

namespace {

// The cut-off keeps log10 away from zero. It leaves no step in the curve, as 20 * log10(0.0001) is
// -80, the value of SILENT_DB.
double gain_db(double gain) { return gain <= 0.0001 ? MusicDirector::SILENT_DB : 20.0 * std::log10(gain); }

double loop_mod(double t) {
    const double l = BarClock::loop_length();
    double m = std::fmod(t, l);
    // std::fmod keeps the sign of its first argument, so a negative time moves up by one loop: in
    // a 16 s loop, -1 becomes 15.
    if (m < 0.0) m += l;
    return m;
}

} // namespace

MusicDirector::MusicDirector() : kv::Node(NODE_NAME) {
    set_pause_mode(kv::PauseMode::ALWAYS);
    set_process(true);
}

double MusicDirector::seconds_until_bar_line(double position_s) {
    return BarClock::time_to_next_bar(loop_mod(position_s));
}

bool MusicDirector::is_on_bar_line(double position_s) { return seconds_until_bar_line(position_s) <= ON_BAR_S; }

bool MusicDirector::crossed_bar_line(double prev_pos_s, double pos_s) {
    // Taken modulo the loop, a wrap is a short forward move: in a 16 s loop, 15.9 to 0.1 gives
    // 0.2. A step back of 0.1 gives 15.9, over half the loop, and is rejected below.
    const double moved = loop_mod(pos_s - prev_pos_s);
    if (moved <= 0.0 || moved > BarClock::loop_length() / 2.0) return false;
    if (is_on_bar_line(pos_s)) return true;
    return BarClock::bar_in_loop(loop_mod(prev_pos_s)) != BarClock::bar_in_loop(loop_mod(pos_s));
}

// --- tree ---

void MusicDirector::_enter_tree() {
    AudioManager::ensure_buses();
    if (!base_) {
        base_ = add_new_child<kv::AudioPlayer>("MusicBase");
        high_ = add_new_child<kv::AudioPlayer>("MusicHigh");
        for (kv::AudioPlayer* p : {base_, high_}) {
            p->set_bus(AudioManager::BUS_MUSIC);
            p->set_volume_db(SILENT_DB);
        }
        base_->set_stream(AudioManager::make_stream("music_base"));
        high_->set_stream(AudioManager::make_stream("music_high"));
    }
    if (!state) state = GameState::instance();
    // Ends the connections of an earlier entry, so that entering the tree again does not connect
    // the handlers twice.
    session_link_.end();
    if (state) {
        state->music_intensity_changed.connect(session_link_, [this](bool high) {
            if (running_) request_intensity(high);
        });
        state->shift_started.connect(session_link_, [this](int64_t) { start(); });
        state->shift_ended.connect(session_link_, [this](const std::shared_ptr<ShiftSummary>&) { stop(true); });
    }
    if (autostart) start();
}

void MusicDirector::_exit_tree() {
    session_link_.end();
    halt_();
}

void MusicDirector::_process(double delta) {
    if (running_) tick(playback_position(), delta);
}

// --- control ---

void MusicDirector::start() {
    if (!base_ || !high_) return;
    pending_ = false;
    stopping_ = false;
    master_gain_ = 1.0;
    high_gain_ = 0.0;
    high_target_ = false;
    last_pos_ = 0.0;
    base_->play(0.0);
    high_->play(0.0);
    running_ = true;
    apply_levels_();
    if (state && state->music_high()) request_intensity(true, 0.0);
}

void MusicDirector::stop(bool fade) {
    pending_ = false;
    if (!running_) return;
    // The fade is carried out by tick(), which needs the node in the tree; outside it the music
    // halts at once. running_ stays true during the fade.
    if (fade && is_inside_tree()) {
        stopping_ = true;
        return;
    }
    halt_();
}

void MusicDirector::halt_() {
    running_ = false;
    stopping_ = false;
    pending_ = false;
    if (base_) base_->stop();
    if (high_) high_->stop();
}

void MusicDirector::request_intensity(bool high, double position_s) {
    const double pos = position_s < 0.0 ? playback_position() : position_s;
    // Asking for the intensity already in force withdraws a waiting change, so high followed by
    // low before the bar line alters nothing.
    if (high == high_target_) {
        pending_ = false;
        return;
    }
    if (is_on_bar_line(pos)) {
        high_target_ = high;
        pending_ = false;
        return;
    }
    pending_ = true;
    pending_value_ = high;
    last_pos_ = pos;
}

void MusicDirector::tick(double position_s, double delta) {
    if (pending_ && crossed_bar_line(last_pos_, position_s)) {
        high_target_ = pending_value_;
        pending_ = false;
    }
    // Stored after the crossing test above, which needs the previous position.
    last_pos_ = position_s;
    const double step = std::max(0.0, delta) / FADE_S;
    high_gain_ = high_target_ ? std::min(1.0, high_gain_ + step) : std::max(0.0, high_gain_ - step);
    if (stopping_) {
        master_gain_ = std::max(0.0, master_gain_ - std::max(0.0, delta) / STOP_FADE_S);
        if (master_gain_ <= 0.0) {
            halt_();
            return;
        }
    }
    apply_levels_();
}

void MusicDirector::apply_levels_() {
    if (base_) base_->set_volume_db(gain_db(master_gain_) + BASE_DB);
    // The product of both gains lets the stop fade take the high layer down too.
    if (high_) high_->set_volume_db(gain_db(high_gain_ * master_gain_) + BASE_DB);
}

double MusicDirector::playback_position() const {
    if (!base_ || !base_->is_playing()) return 0.0;
    return base_->playback_position();
}

} // namespace korvane
