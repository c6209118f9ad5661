#pragma once
// CarModelSource: where a car gets its model. The model library lives with the 3D worlds
// (src/world); the scene that makes a car gives it a source before the car enters the tree.
// A car without one gets an empty "Model" node.

#include <memory>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

namespace kv {
class Node3D;
}

namespace korvane {

class CarModelSource {
public:
    virtual ~CarModelSource() = default;
    // A new tree for the named model with its shared materials and, when `body` is given,
    // its body in that display colour.
    virtual std::unique_ptr<kv::Node3D> make_car_model(const std::string& name,
                                                       const std::optional<glm::vec4>& body) const = 0;
};

} // namespace korvane
