/*
 * One shared pointer names the latest listener to enter the tree; listeners run their update each
 * frame, but only that one reaches the mixer.
 */
#include "engine/audio/audio_listener_3d.h"

#include "engine/audio/audio_server.h"
#include "engine/scene/scene_tree.h"

namespace kv {

namespace {
const AudioListener3D* g_current = nullptr;
} // namespace

void AudioListener3D::update_listener() {
    if (g_current != this) return;
    const glm::mat4 t = global_transform();
    AudioServer::instance().set_listener(glm::vec3(t[3]), glm::vec3(t[0]));
}

void AudioListener3D::_enter_tree() {
    g_current = this;
    frame_link_.end();
    update_listener();
    tree()->process_frame_started.connect(frame_link_, [this] { update_listener(); });
}

void AudioListener3D::_exit_tree() {
    frame_link_.end();
    // An older listener that leaves must not silence the newer one that replaced it.
    if (g_current == this) {
        g_current = nullptr;
        AudioServer::instance().clear_listener();
    }
}

} // namespace kv
