/*
 * Plays short interface cues by name through a fixed pool of players. play() looks the cue up in
 * CUES, gets its stream from the cache in stream_of(), picks a player and records the count, pitch
 * and time that the queries and focus_tick() read. The handlers for the notifications and the
 * phone only choose a cue and a pitch. g_current points at the node that entered the tree last,
 * and fire() does nothing while it is null.
 */
#include "src/audio/ui_sound.h"

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "src/audio/audio_manager.h"

namespace korvane {

namespace {
UiSound* g_current = nullptr;
} // namespace

UiSound::UiSound() : kv::Node(NODE_NAME) {
    set_pause_mode(kv::PauseMode::ALWAYS);
    clock_ms = [] { return int64_t(kv::ticks_msec()); };
}

UiSound::~UiSound() {
    // Cleared only when it still points here, so a newer node that has taken over stays current.
    if (g_current == this) g_current = nullptr;
}

const UiSound::Cue* UiSound::find_cue_(std::string_view cue) {
    for (const Cue& c : CUES)
        if (cue == c.name) return &c;
    return nullptr;
}

std::string UiSound::cue_path(std::string_view cue) {
    const Cue* c = find_cue_(cue);
    if (!c) return "";
    if (c->reused) return AudioManager::sound_path(c->reused);
    return kv::resource_path(std::string(CUE_FOLDER) + "/ui_" + c->name + ".wav");
}

UiSound* UiSound::current() { return g_current; }

void UiSound::fire(std::string_view cue, double pitch) {
    if (g_current) g_current->play(cue, pitch);
}

void UiSound::_enter_tree() {
    AudioManager::ensure_buses();
    // The pool is made on the first entry only; play() returns null until then.
    if (players_.empty()) {
        for (int i = 0; i < POOL_SIZE; ++i) {
            auto* p = add_new_child<kv::AudioPlayer>("Cue" + std::to_string(i + 1));
            p->set_bus(BUS);
            players_.push_back(p);
        }
    }
    g_current = this;
}

void UiSound::_exit_tree() {
    if (g_current == this) g_current = nullptr;
}

std::shared_ptr<kv::AudioStream> UiSound::stream_of(std::string_view cue) {
    auto it = streams_.find(cue);
    if (it != streams_.end()) return it->second;
    const Cue* c = find_cue_(cue);
    if (!c) return nullptr;
    std::shared_ptr<kv::AudioStream> s;
    if (c->reused) {
        s = AudioManager::make_stream(c->reused);
    } else {
        const std::string path = cue_path(cue);
        s = kv::AudioStream::load_wav(path);
        if (!s) kv::log_warning(kv::str_format("UiSound: could not load %s", path.c_str()));
    }
    // A cue must end by itself, or its player would never become idle again.
    if (s) s->loop_mode = kv::AudioStream::LoopMode::NONE;
    // A null stream is stored as well, so a cue that failed to load is neither tried nor logged
    // again.
    streams_.emplace(std::string(cue), s);
    return s;
}

kv::AudioPlayer* UiSound::play(std::string_view cue, double pitch) {
    const Cue* c = find_cue_(cue);
    if (!c || players_.empty()) return nullptr;
    std::shared_ptr<kv::AudioStream> s = stream_of(cue);
    if (!s) return nullptr;
    kv::AudioPlayer* p = nullptr;
    for (kv::AudioPlayer* q : players_)
        if (!q->is_playing()) {
            p = q;
            break;
        }
    if (!p) {
        // With all players busy, one is cut off. The index moves on only here, so takeovers go
        // round the pool from 0 to 7 and back to 0.
        p = players_[size_t(next_takeover_)];
        next_takeover_ = (next_takeover_ + 1) % POOL_SIZE;
    }
    p->set_stream(s);
    p->set_pitch_scale(pitch);
    p->set_volume_db(c->trim_db);
    p->play();
    ++counts_[c->name];
    last_cue_ = c->name;
    last_pitch_ = pitch;
    last_play_ms_ = clock_ms();
    return p;
}

void UiSound::focus_tick() {
    // Any cue that played holds back the focus sound: 100 ms after an "accept", nothing is heard.
    // "select" sets the time too, so quick focus moves give at most one sound per 150 ms.
    if (double(clock_ms() - last_play_ms_) < FOCUS_QUIET_S * 1000.0) return;
    play("select");
}

// --- notifications and phone ---

void UiSound::on_notification_posted(std::string_view kind, bool urgent) {
    if (kind == "message")
        play("message");
    else if (kind == "offer" && urgent)
        play("offer");
    else
        play("notify");
}

void UiSound::on_notification_answered(std::string_view action_id, std::string_view input_action) {
    // Refusal is tested first, so it wins when both groups match. An answer in neither group is
    // silent.
    if (input_action == "secondary" || action_id == "decline" || action_id == "cancel")
        play("decline");
    else if (input_action == "accept_ride" || action_id == "accept" || action_id == "confirm_cash")
        play("accept");
}

void UiSound::on_notification_expired() { play("expire"); }

void UiSound::on_phone_state(bool open) {
    // Only a change between open and closed sounds; moving from one open state to another reports
    // the same value and stays silent.
    if (open == phone_open_) return;
    phone_open_ = open;
    play("phone", open ? 1.0 : PHONE_CLOSE_PITCH);
}

void UiSound::on_phone_refused() { play("refuse"); }

void UiSound::on_phone_backed() { play("back"); }

// --- counts ---

int UiSound::play_count(std::string_view cue) const {
    auto it = counts_.find(cue);
    return it == counts_.end() ? 0 : it->second;
}

int UiSound::total_count() const {
    int n = 0;
    for (const auto& [cue, count] : counts_)
        n += count;
    return n;
}

void UiSound::reset_counts() {
    counts_.clear();
    last_cue_.clear();
    last_pitch_ = 1.0;
    // Far enough in the past that the next focus change is not held back, even with a clock that
    // starts at 0.
    last_play_ms_ = -1000000;
}

} // namespace korvane
