#pragma once
// A positional sound player: its level falls with the distance from the listener (an
// AudioListener3D): full within unit_size metres, inverse distance beyond, silent past
// max_distance (0: no limit). Without a listener it plays at full level. Pause and
// leaving the tree work as for AudioPlayer.

#include "engine/audio/audio_voice.h"
#include "engine/scene/node_3d.h"

namespace kv {

class AudioPlayer3D : public Node3D, public AudioVoice {
public:
    explicit AudioPlayer3D(std::string name = "AudioPlayer3D") : Node3D(std::move(name)) {}

    double unit_size = 1.0;
    double max_distance = 0.0;

    // Hands the current position and distance settings to the mixer (done each frame).
    void update_spatial();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    Lifetime frame_link_;
};

} // namespace kv
