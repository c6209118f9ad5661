#pragma once
// A flat (non-positional) sound player in the scene tree. It follows the tree's pause
// through its pause mode: a player that the pause stops is held where it stands and
// resumes on unpause; one set to run while paused (PauseMode::ALWAYS) keeps playing.
// Leaving the tree stops it.

#include "engine/audio/audio_voice.h"
#include "engine/scene/node.h"

namespace kv {

class AudioPlayer : public Node, public AudioVoice {
public:
    explicit AudioPlayer(std::string name = "AudioPlayer") : Node(std::move(name)) {}

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    Lifetime frame_link_;
};

} // namespace kv
