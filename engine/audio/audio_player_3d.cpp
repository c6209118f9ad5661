/*
 * Refreshes the pause hold and the spatial settings on entry and at each frame start, so a changed
 * unit_size or max_distance needs no explicit update_spatial() call.
 */
#include "engine/audio/audio_player_3d.h"

#include "engine/scene/scene_tree.h"

namespace kv {

void AudioPlayer3D::update_spatial() { set_spatial_(true, global_position(), unit_size, max_distance); }

void AudioPlayer3D::_enter_tree() {
    frame_link_.end();
    set_held_(!can_process());
    update_spatial();
    tree()->process_frame_started.connect(frame_link_, [this] {
        set_held_(!can_process());
        update_spatial();
    });
}

void AudioPlayer3D::_exit_tree() {
    frame_link_.end();
    stop();
    set_held_(false);
}

} // namespace kv
