#pragma once
// WorldSounds: puts the sound nodes into a world scene before it enters the tree: the
// world sound node "AudioManager" and the music "MusicDirector" under the world root,
// "EngineSound" under the player car, and, once the world is ready, the listener of
// positional sounds under the chase camera. The composition root installs it as a part of
// every world scene (WorldRoot::set_scene_parts); a node that is already there is left as
// it is.

namespace kv {
class Node;
}

namespace korvane {

class WorldSounds {
public:
    static constexpr const char* CAR_NAME = "PlayerCar";
    static constexpr const char* CAMERA_RIG_NAME = "CameraRig";
    static constexpr const char* LISTENER_NAME = "Listener";

    static void attach(kv::Node& world_root);
};

} // namespace korvane
