/*
 * Plays one looping engine sound whose pitch follows speed and whose level follows throttle. The
 * eased level and the pause flag are kept apart and joined in apply_volume_, so either can change
 * without losing the other. The player is built on the first entry into the tree and reused, while
 * the session link is renewed on each entry.
 */
#include "src/audio/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player_3d.h"
#include "src/audio/audio_manager.h"
#include "src/core/game_state.h"

namespace korvane {

EngineSound::EngineSound() : kv::Node3D(NODE_NAME) {}

double EngineSound::pitch_for_speed(double speed) {
    if (!std::isfinite(speed)) speed = 0.0;
    // Half of MAX_SPEED_MPS, 13, gives 0.7 + 2.1 * 0.5 = 1.75; reversing stays at PITCH_MIN.
    return std::clamp(PITCH_MIN + (PITCH_MAX - PITCH_MIN) * speed / MAX_SPEED_MPS, PITCH_MIN, PITCH_MAX);
}

double EngineSound::volume_db_for_throttle(double throttle) {
    const double t = std::isfinite(throttle) ? std::clamp(throttle, 0.0, 1.0) : 0.0;
    return IDLE_DB + (FULL_DB - IDLE_DB) * t;
}

void EngineSound::_enter_tree() {
    AudioManager::ensure_buses();
    if (!player_) {
        player_ = add_new_child<kv::AudioPlayer3D>("Player");
        // The engine is silenced by level while paused, so its player never holds.
        player_->set_pause_mode(kv::PauseMode::ALWAYS);
        player_->set_stream(AudioManager::make_stream("engine_loop"));
        player_->set_bus(AudioManager::BUS_SFX);
        player_->unit_size = UNIT_SIZE_M;
        player_->max_distance = MAX_DISTANCE_M;
        player_->set_pitch_scale(PITCH_MIN);
        player_->set_volume_db(IDLE_DB);
    }
    if (!state) state = GameState::instance();
    session_link_.end();
    // The signal reports changes only, so a game already paused has to be read here.
    paused_ = state && state->paused();
    if (state) {
        state->paused_changed.connect(session_link_, [this](bool paused) {
            paused_ = paused;
            apply_volume_();
        });
    }
    apply_volume_();
    if (!player_->is_playing()) player_->play();
}

void EngineSound::_exit_tree() { session_link_.end(); }

void EngineSound::update_from_car(double speed, double throttle) {
    if (!player_) return;
    player_->set_pitch_scale(pitch_for_speed(speed));
    // The easing counts calls, not time. From idle at full throttle the first step goes from -14
    // to -14 + 0.12 * 11 = -12.68 dB.
    eased_db_ += VOLUME_SMOOTHING * (volume_db_for_throttle(throttle) - eased_db_);
    apply_volume_();
}

void EngineSound::apply_volume_() {
    if (player_) player_->set_volume_db(paused_ ? SILENT_DB : eased_db_);
}

} // namespace korvane
