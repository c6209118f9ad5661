/*
 * Turns the traffic model's speed factor at a position into a clamped scale for the car's top
 * speed.
 */
#include "src/district/jam_drag.h"

#include <algorithm>

#include "src/core/tunables.h"
#include "src/district/congestion_model.h"

namespace korvane {

double JamDrag::scale_for_level(double level) {
    return std::clamp(1.0 - Tunables::D_JAM_DRAG * std::max(level, 0.0), Tunables::D_JAM_DRAG_FLOOR, 1.0);
}

double JamDrag::scale_at(const CongestionModel* congestion, const glm::vec3& pos, double shift_fraction) {
    if (!congestion) return 1.0;
    // A speed factor of 0.7 gives a jam level of 0.3.
    return scale_for_level(1.0 - congestion->speed_factor(pos, shift_fraction));
}

} // namespace korvane
