#pragma once
// A moving body the car can bump into and that wants to know (traffic agents).
//
// Moving colliders set their physics user pointer to their scene node (kv::Node*). After
// each move the car calls on_hit on every touched moving body whose node implements this
// interface, once per contact, on every step of contact.

namespace kv {
class Node;
}

namespace korvane {

class CarHitTarget {
public:
    virtual ~CarHitTarget() = default;
    // by: the car; impact_speed: its horizontal speed in m/s just before the move.
    virtual void on_hit(const kv::Node* by, double impact_speed) = 0;
};

} // namespace korvane
