#pragma once
// Turns the jam level at the player car into a cap on the car's top speed.

#include <glm/vec3.hpp>

namespace korvane {

class CongestionModel;

class JamDrag {
public:
    // clamp(1 - D_JAM_DRAG x max(level, 0), D_JAM_DRAG_FLOOR, 1).
    static double scale_for_level(double level);
    // The scale at a position and evening fraction; 1 without a model.
    static double scale_at(const CongestionModel* congestion, const glm::vec3& pos, double shift_fraction);
};

} // namespace korvane
