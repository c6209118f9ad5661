// AudioManager, instance part: effect pool, ambience, rain, horn, session reactions and
// the pause duck of the music bus.

#include "src/audio/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/vehicle/car_controller.h"

namespace korvane {

AudioManager::AudioManager() : kv::Node(NODE_NAME) {
    // The duck fade starts when the game pauses, so _process has to keep running through the
    // pause.
    set_pause_mode(kv::PauseMode::ALWAYS);
    set_process(true);
}

AudioManager::~AudioManager() = default;

std::shared_ptr<kv::AudioStream> AudioManager::stream(const std::string& sound) {
    auto it = streams_.find(sound);
    if (it != streams_.end()) return it->second;
    std::shared_ptr<kv::AudioStream> s = make_stream(sound);
    streams_.emplace(sound, s);
    return s;
}

// --- start ---

void AudioManager::_enter_tree() {
    // The buses must exist before build_players_ assigns players to them by name.
    ensure_buses();
    build_players_();
    if (ambience_ && !ambience_->is_playing()) ambience_->play();
    if (!state) state = GameState::instance();
    connect_session_();
}

void AudioManager::_exit_tree() {
    session_link_.end();
    fade_active_ = false;
}

void AudioManager::build_players_() {
    // A filled pool means an earlier entry into the tree already built the players; they are kept
    // as children and reused.
    if (!sfx_.empty()) return;
    for (int i = 0; i < SFX_POOL_SIZE; ++i) {
        auto* p = add_new_child<kv::AudioPlayer>("Sfx" + std::to_string(i + 1));
        p->set_bus(BUS_SFX);
        sfx_.push_back(p);
        // sfx_names_ runs parallel to sfx_: slot i names the sound last started on player i.
        sfx_names_.emplace_back();
    }
    ambience_ = add_new_child<kv::AudioPlayer>("Ambience");
    ambience_->set_bus(BUS_AMBIENCE);
    ambience_->set_stream(stream("ambience_city"));
    ambience_->set_volume_db(AMBIENCE_DB);
    rain_ = add_new_child<kv::AudioPlayer>("Rain");
    rain_->set_bus(BUS_AMBIENCE);
    rain_->set_stream(stream("rain_loop"));
    // Rain has its stream but is not started here; set_rain starts it once the level is audible.
    rain_->set_volume_db(SILENT_DB);
}

void AudioManager::connect_session_() {
    // Ending the old link first keeps a second entry into the tree from connecting each handler
    // twice.
    session_link_.end();
    GameState* g = state;
    if (!g) return;
    g->ride_completed.connect(session_link_, [this](const std::shared_ptr<RideResult>&) { play_sfx("chime_success"); });
    g->collision.connect(session_link_, [this](double strength, bool heavy) {
        play_sfx(heavy ? "impact_heavy" : "impact_light", impact_volume_db(strength, heavy));
    });
    g->elapsed_changed.connect(session_link_, [this](double) {
        // The signal only marks the moment; the rain level is read from the session, whose pointer
        // is public and may have been cleared since.
        if (state) set_rain(state->evening_sample().rain);
    });
    g->shift_started.connect(session_link_, [this](int64_t) { set_rain(0.0); });
    g->paused_changed.connect(session_link_, [this](bool paused) { on_paused_(paused); });
}

// --- effects ---

kv::AudioPlayer* AudioManager::take_sfx_player_() {
    // An idle player is preferred. When all eight are busy, the takeover index picks the victim in
    // turn: Sfx1, then Sfx2, and after Sfx8 back to Sfx1. The index moves only on a takeover, so
    // the victim is not necessarily the oldest sound.
    for (kv::AudioPlayer* p : sfx_)
        if (!p->is_playing()) return p;
    kv::AudioPlayer* p = sfx_[size_t(next_takeover_)];
    next_takeover_ = (next_takeover_ + 1) % SFX_POOL_SIZE;
    return p;
}

kv::AudioPlayer* AudioManager::play_sfx(const std::string& sound, double volume_db) {
    if (sfx_.empty()) return nullptr;
    // The stream is resolved before a player is taken, so a sound that fails to load does not cut
    // off one that is playing.
    std::shared_ptr<kv::AudioStream> s = stream(sound);
    if (!s) return nullptr;
    kv::AudioPlayer* p = take_sfx_player_();
    p->set_stream(s);
    p->set_volume_db(volume_db + sfx_trim_db(sound));
    p->play();
    for (size_t i = 0; i < sfx_.size(); ++i)
        if (sfx_[i] == p) sfx_names_[i] = sound;
    last_sfx = sound;
    return p;
}

void AudioManager::play_horn() { play_sfx("horn"); }

void AudioManager::bind_car(kv::Node3D* car) {
    // The address alone does not prove it is the same car, since a new one may be allocated where
    // a freed one stood; the expired token tells them apart.
    if (car && car == horn_car_ && !horn_car_life_.expired()) return;
    auto* c = dynamic_cast<CarController*>(car);
    // Null or another kind of node leaves the present binding in place.
    if (!c) return;
    horn_link_.end();
    horn_car_ = car;
    horn_car_life_ = car->lifetime().token();
    c->horn_pressed.connect(horn_link_, [this] { play_horn(); });
}

void AudioManager::play_ui_click() { UiSound::fire("select"); }

// --- rain ---

void AudioManager::set_rain(double level) {
    if (!rain_) return;
    // Written as a negation so that NaN also counts as no rain.
    if (!(level > RAIN_AUDIBLE)) {
        if (rain_->is_playing()) rain_->stop();
        return;
    }
    rain_->set_volume_db(rain_volume_db(level));
    // The level changes often while it rains; starting only a stopped player keeps the loop from
    // jumping back to its beginning.
    if (!rain_->is_playing()) rain_->play(0.0);
}

// --- pause duck ---

void AudioManager::on_paused_(bool paused) {
    kv::AudioServer& server = kv::AudioServer::instance();
    const int bus = server.bus_index(BUS_MUSIC);
    if (bus < 0) return;
    const double now = server.bus_volume_db(bus);
    // Read before the flag is cleared, because both branches below need to know whether the level
    // was still moving.
    const bool fading = fade_active_;
    fade_active_ = false;
    if (paused) {
        if (!ducked_) {
            // In mid-fade the current level is only a point on the way, so the fade's goal is
            // taken as the base. With Music at -3 dB, a pause fades to -9; if the game resumes and
            // pauses again while the level is at -6, the base is still -3 and the goal -9, so
            // repeated pauses do not sink the music.
            duck_base_db_ = fading ? fade_to_db_ : now;
            ducked_ = true;
        }
        duck_goal_db_ = duck_base_db_ + PAUSE_DUCK_DB;
    } else {
        if (!ducked_) return;
        ducked_ = false;
        // Only a settled level can show a change by the player, as a running fade is away from its
        // goal anyway. If the duck settled at -9 dB and the music setting then went to 0.25, the
        // bus is at -15.04 dB and is left there.
        if (!fading && std::abs(now - duck_goal_db_) > DUCK_TOLERANCE_DB) {
            // The player set the music volume while paused: that level stays.
            duck_goal_db_ = now;
            return;
        }
        duck_goal_db_ = duck_base_db_;
    }
    // The new fade starts from the level heard now, so reversing halfway makes no jump.
    fade_from_db_ = now;
    fade_to_db_ = duck_goal_db_;
    fade_t_ = 0.0;
    fade_active_ = true;
}

void AudioManager::_process(double delta) {
    if (!fade_active_) return;
    kv::AudioServer& server = kv::AudioServer::instance();
    const int bus = server.bus_index(BUS_MUSIC);
    if (bus < 0) {
        fade_active_ = false;
        return;
    }
    // A negative delta must not run the fade backwards. The path is linear in dB: from -3 to -9,
    // 0.1 s of the 0.2 s gives -6.
    fade_t_ += std::max(0.0, delta);
    const double k = std::min(1.0, fade_t_ / DUCK_FADE_S);
    server.set_bus_volume_db(bus, fade_from_db_ + (fade_to_db_ - fade_from_db_) * k);
    if (k >= 1.0) fade_active_ = false;
}

// --- queries ---

bool AudioManager::is_ambience_playing() const { return ambience_ && ambience_->is_playing(); }

bool AudioManager::is_rain_playing() const { return rain_ && rain_->is_playing(); }

// The player's own volume says nothing about whether it is playing, so a stopped one is reported
// as silent.
double AudioManager::rain_volume_db_now() const { return is_rain_playing() ? rain_->volume_db() : SILENT_DB; }

bool AudioManager::is_sfx_playing(const std::string& sound) const {
    // Names stay in their slots after a sound ends, so the player must be playing too.
    for (size_t i = 0; i < sfx_.size(); ++i)
        if (sfx_names_[i] == sound && sfx_[i]->is_playing()) return true;
    return false;
}

} // namespace korvane
