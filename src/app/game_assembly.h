#pragma once
// GameAssembly: what the composition root puts together before the loop runs, in one place so
// that the program and the whole-game tests build the same game: the scenes the tree makes
// by path (the grid town and the district world, the HUD, the main menu, the pause overlay,
// the summary), the sound nodes that every world scene gets as it is made, the interface
// hub's parts, and the tree's standing nodes in their order: GameState, Ui, the entry node
// "Main" and the window's Gui.

#include <glm/vec2.hpp>

#include "src/ui/hub/ui_parts.h"

namespace kv {
class Gui;
class SceneRegistry;
class SceneTree;
} // namespace kv

namespace korvane {

class GameAssembly {
public:
    GameAssembly() = delete;

    // The scenes, and the sound nodes as a part of every world scene made from then on.
    static void register_scenes(kv::SceneRegistry& registry);
    static UiParts ui_parts();
    // Registers the scenes, adds the two singletons, the entry node and the window's Gui (at
    // `size`, in the brand's look) under the tree's root; returns the Gui.
    static kv::Gui* assemble(kv::SceneTree& tree, glm::ivec2 size);
};

} // namespace korvane
