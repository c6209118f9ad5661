#pragma once
// AudioManager: the world scene's sound node, a child named "AudioManager" of the world
// root. It plays the effects of the world (impacts, horn, the success chime) on a pool of
// eight players, the city ambience and the rain, and lowers the music while the game is
// paused; it runs while the tree is paused. It also owns the catalogue of the world's
// sound files (assets/audio/<name>.wav), which the music, the engine and the interface
// cues load through make_stream.
//
// The bus set-up is static and holds no instance: ensure_buses, design_db and
// reset_bus_levels (audio_manager_buses.cpp), used by every sound node before it makes
// its players.
//
// Session: `state` is GameState unless another session was set before entry into the
// tree. Without one no signal is connected and the ambience still plays.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/node.h"
#include "src/world/world_links.h"

namespace kv {
class AudioPlayer;
class AudioStream;
} // namespace kv

namespace korvane {

class GameState;

class AudioManager : public kv::Node, public WorldSoundLink {
public:
    static constexpr const char* NODE_NAME = "AudioManager";

    // --- buses ---
    static constexpr const char* BUS_MASTER = "Master";
    static constexpr const char* BUS_MUSIC = "Music";
    static constexpr const char* BUS_SFX = "SFX";
    static constexpr const char* BUS_AMBIENCE = "Ambience";
    static constexpr const char* BUS_INTERFACE = "Interface";
    static constexpr double MUSIC_BUS_DB = -3.0;
    static constexpr double SFX_BUS_DB = 0.0;
    static constexpr double AMBIENCE_BUS_DB = -3.0;
    static constexpr double INTERFACE_BUS_DB = -3.0;

    // --- sounds ---
    static constexpr const char* SOUND_FOLDER = "assets/audio";
    static constexpr std::array<const char*, 11> SOUND_NAMES = {
        "engine_loop", "horn",          "impact_light", "impact_heavy", "chime_offer", "chime_success",
        "ui_click",    "ambience_city", "rain_loop",    "music_base",   "music_high"};
    static constexpr std::array<const char*, 5> LOOPING_SOUNDS = {"engine_loop", "ambience_city", "rain_loop",
                                                                  "music_base", "music_high"};

    static constexpr int SFX_POOL_SIZE = 8;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double AMBIENCE_DB = -7.0;
    static constexpr double RAIN_FULL_DB = -6.0;
    static constexpr double RAIN_AUDIBLE = 0.002;
    static constexpr double PAUSE_DUCK_DB = -6.0;
    static constexpr double DUCK_FADE_S = 0.2;
    static constexpr double DUCK_TOLERANCE_DB = 0.05;

    AudioManager();
    ~AudioManager() override;

    // --- buses (static) ---
    // Appends each of Music, SFX, Ambience and Interface that the mixer lacks, sent to
    // Master at its design level; a bus that exists is left as it is.
    static void ensure_buses();
    // The design level of one of the four buses; 0 dB for any other name.
    static double design_db(std::string_view bus);
    // ensure_buses, then Master to 0 dB and the four buses to their design levels.
    static void reset_bus_levels();

    // --- catalogue (static) ---
    // "assets/audio/<sound>.wav" under the game folder.
    static std::string sound_path(std::string_view sound);
    // A private copy of the named sound ready to play: null for a name outside
    // SOUND_NAMES (silently) or, with the warning "AudioManager: could not load %s", for
    // a file that does not load. Looping sounds loop over the whole sample.
    static std::shared_ptr<kv::AudioStream> make_stream(std::string_view sound);
    // The sample's length in seconds times its mix rate, rounded.
    static int64_t frame_count(const kv::AudioStream& stream);
    // Trim of a sound played through the effect pool (0 for the others).
    static double sfx_trim_db(std::string_view sound);
    static double impact_volume_db(double strength, bool heavy);
    static double rain_volume_db(double rain);

    // --- instance ---
    GameState* state = nullptr;
    std::string last_sfx;

    // The cached stream of a name, loaded on first use (a failed load is not retried).
    std::shared_ptr<kv::AudioStream> stream(const std::string& sound);
    // Plays on the effect pool at volume_db plus the sound's trim; null when the sound
    // cannot be loaded (or before the node entered the tree).
    kv::AudioPlayer* play_sfx(const std::string& sound, double volume_db = 0.0);
    void play_horn();
    void bind_car(kv::Node3D* car) override;
    void set_rain(double level) override;
    // Plays the interface cue "select".
    void play_ui_click();

    // --- queries for checks ---
    bool is_ambience_playing() const;
    bool is_rain_playing() const;
    double rain_volume_db_now() const;
    bool is_sfx_playing(const std::string& sound) const;
    const std::vector<kv::AudioPlayer*>& sfx_players() const { return sfx_; }
    bool music_ducked() const { return ducked_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void build_players_();
    void connect_session_();
    void on_paused_(bool paused);
    kv::AudioPlayer* take_sfx_player_();

    std::unordered_map<std::string, std::shared_ptr<kv::AudioStream>> streams_;
    std::vector<kv::AudioPlayer*> sfx_;
    std::vector<std::string> sfx_names_;
    int next_takeover_ = 0;
    kv::AudioPlayer* ambience_ = nullptr;
    kv::AudioPlayer* rain_ = nullptr;
    kv::Lifetime session_link_;
    kv::Lifetime horn_link_;
    const kv::Node3D* horn_car_ = nullptr; // the car whose horn is bound, while it lives
    std::weak_ptr<void> horn_car_life_;
    bool fade_active_ = false;
    double fade_from_db_ = 0.0;
    double fade_to_db_ = 0.0;
    double fade_t_ = 0.0;
    double duck_base_db_ = 0.0;
    double duck_goal_db_ = 0.0;
    bool ducked_ = false;
};

} // namespace korvane
