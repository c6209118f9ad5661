#pragma once
// The box-and-cylinder stand-ins ModelLibrary gives for names without a model file. They
// carry the node names the game looks up (Body, Wheel_*, Taillight_*, RoofSign, Lamp, Pole,
// Face), are sized from the nominal sizes and drawn in the shared palette materials.

#include <memory>
#include <string_view>

#include "src/world/model_root.h"

namespace korvane {

class FallbackModelBuilder {
public:
    FallbackModelBuilder() = delete;

    static constexpr float CAR_WHEEL_RADIUS_M = 0.34f;
    static constexpr float CAR_WHEEL_WIDTH_M = 0.24f;
    static constexpr float MOTO_WHEEL_RADIUS_M = 0.32f;
    static constexpr float MOTO_WHEEL_WIDTH_M = 0.12f;
    static constexpr int WHEEL_SIDES = 12;

    // A new stand-in for `name`, flagged as fallback and named after the model.
    static std::unique_ptr<ModelRoot> build(std::string_view name);

    static bool is_car(std::string_view name);
    static bool is_motorcycle(std::string_view name);
};

} // namespace korvane
