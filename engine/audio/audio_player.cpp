/*
 * Sets the pause hold on entry and again at each frame start; leaving the tree stops playback and
 * releases the hold.
 */
#include "engine/audio/audio_player.h"

#include "engine/scene/scene_tree.h"

namespace kv {

void AudioPlayer::_enter_tree() {
    frame_link_.end();
    set_held_(!can_process());
    tree()->process_frame_started.connect(frame_link_, [this] { set_held_(!can_process()); });
}

void AudioPlayer::_exit_tree() {
    frame_link_.end();
    stop();
    set_held_(false);
}

} // namespace kv
