#pragma once
// Where positional sounds are heard from: while in the tree, each frame hands its global
// position and right-hand direction to the mixer. The latest listener to enter is the one
// heard; when it leaves, positional sounds play at full level again.

#include "engine/scene/node_3d.h"

namespace kv {

class AudioListener3D : public Node3D {
public:
    explicit AudioListener3D(std::string name = "AudioListener3D") : Node3D(std::move(name)) {}

    void update_listener();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    Lifetime frame_link_;
};

} // namespace kv
