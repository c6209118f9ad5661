#pragma once
// What the entry script needs of a world scene root (the grid town or a district), so that
// the game's start-up does not depend on the world's own library: whether it was built, its
// player car, and the menu showcase. WorldRoot implements it.

#include <string>

namespace kv {
class Node3D;
}

namespace korvane {

class WorldScene {
public:
    virtual ~WorldScene() = default;

    // True once assembly has finished; a district whose bundle failed stays false.
    virtual bool is_built() const = 0;
    // Why an unbuilt world could not be built ("" when built or still assembling).
    virtual std::string build_failure() const { return {}; }
    // The player car ("PlayerCar"), or null.
    virtual kv::Node3D* player_car() const = 0;
    virtual bool is_showcase() const = 0;
    virtual void enter_showcase() = 0;
    virtual void leave_showcase() = 0;
};

} // namespace korvane
