#pragma once
// What the chase camera reads of the node it follows, beyond its position. A followed node
// that does not implement this is still followed: speed and steering 0, heading from its
// orientation (its -z axis).

#include <optional>

#include <glm/glm.hpp>

namespace korvane {

class ChaseTarget {
public:
    virtual ~ChaseTarget() = default;
    // Speed in m/s.
    virtual double chase_speed() const { return 0.0; }
    // Steering, -1 full left .. 1 full right.
    virtual double chase_steer() const { return 0.0; }
    // The flat forward direction; none: the node's -z axis is used.
    virtual std::optional<glm::vec3> chase_heading() const { return std::nullopt; }
};

} // namespace korvane
