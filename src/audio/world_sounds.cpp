/*
 * Adds sound nodes below the given root, each only where find_child() finds none of that name. The
 * engine sound needs a car that is already there, while the listener waits for world_ready.
 */
#include "src/audio/world_sounds.h"

#include "engine/audio/audio_listener_3d.h"
#include "engine/render/camera_3d.h"
#include "src/audio/audio_manager.h"
#include "src/audio/engine_sound.h"
#include "src/audio/music_director.h"
#include "src/vehicle/camera_rig.h"
#include "src/world/world_root.h"

namespace korvane {

void WorldSounds::attach(kv::Node& root) {
    if (!root.find_child(AudioManager::NODE_NAME)) root.add_new_child<AudioManager>();
    if (!root.find_child(MusicDirector::NODE_NAME)) root.add_new_child<MusicDirector>();
    if (kv::Node* car = root.find_child(CAR_NAME); car && !car->find_child(EngineSound::NODE_NAME))
        car->add_new_child<EngineSound>();
    auto* world = dynamic_cast<WorldRoot*>(&root);
    // A root of another type gets its sound nodes but no listener.
    if (!world) return;
    // The camera is made when the rig enters the tree: the listener joins it afterwards.
    world->world_ready.connect(world->lifetime(), [world] {
        // Looked up when the signal fires, not in attach(); without a rig or camera no listener is
        // added.
        auto* rig = world->find_child_as<CameraRig>(CAMERA_RIG_NAME);
        kv::Camera3D* camera = rig ? rig->camera() : nullptr;
        if (camera && !camera->find_child(LISTENER_NAME)) camera->add_new_child<kv::AudioListener3D>(LISTENER_NAME);
    });
}

} // namespace korvane
