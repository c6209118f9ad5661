#pragma once
// What the renderer's walk of a tree takes a node for, without a dynamic_cast per kind:
// each class below sets its kind in its constructor (Node::render_kind), a subclass
// taking its base's unless it is a kind of its own.

#include <cstdint>

namespace kv {

namespace render_kind {
constexpr uint8_t NONE = 0;
constexpr uint8_t MESH = 1;      // MeshInstance3D
constexpr uint8_t MULTIMESH = 2; // MultiMeshInstance3D
constexpr uint8_t PARTICLES = 3; // Particles3D
constexpr uint8_t SUN = 4;       // DirectionalLight3D
constexpr uint8_t LIGHT = 5;     // any other Light3D
constexpr uint8_t CAMERA = 6;    // Camera3D
constexpr uint8_t VIEWPORT = 7;  // Viewport
constexpr uint8_t WORLD_ENV = 8; // WorldEnvironment
} // namespace render_kind

} // namespace kv
