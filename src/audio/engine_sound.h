#pragma once
// EngineSound: the player car's engine, a positional node named "EngineSound" under the
// car. It loops "engine_loop" on the SFX bus with a pitch that follows the speed and a
// volume that eases toward the throttle's level, 12 % of the way at each physics step
// (the car calls update_from_car after it has driven and reported). While the game is
// paused the engine is silent; on resume it comes back at the eased level.

#include "engine/scene/node_3d.h"
#include "src/vehicle/engine_sound_feed.h"

namespace kv {
class AudioPlayer3D;
}

namespace korvane {

class GameState;

class EngineSound : public kv::Node3D, public EngineSoundFeed {
public:
    static constexpr const char* NODE_NAME = "EngineSound";
    static constexpr double MAX_SPEED_MPS = 26.0;
    static constexpr double PITCH_MIN = 0.7;
    static constexpr double PITCH_MAX = 2.8;
    static constexpr double IDLE_DB = -14.0;
    static constexpr double FULL_DB = -3.0;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double VOLUME_SMOOTHING = 0.12;
    static constexpr double UNIT_SIZE_M = 10.0;
    static constexpr double MAX_DISTANCE_M = 120.0;

    EngineSound();

    GameState* state = nullptr;

    static double pitch_for_speed(double speed);
    static double volume_db_for_throttle(double throttle);

    void update_from_car(double speed, double throttle) override;

    kv::AudioPlayer3D* player() const { return player_; }
    double eased_volume_db() const { return eased_db_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void apply_volume_();

    kv::AudioPlayer3D* player_ = nullptr;
    double eased_db_ = IDLE_DB;
    bool paused_ = false;
    kv::Lifetime session_link_;
};

} // namespace korvane
