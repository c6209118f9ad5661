/*
 * Adds up the time spent slow inside the circle; one update that is too fast or outside starts
 * again from zero.
 */
#include "src/core/stop_detector.h"

#include <algorithm>

#include "src/core/tunables.h"

namespace korvane {

bool StopDetector::update(double dist_to_center_m, double speed_mps, double delta) {
    if (dist_to_center_m <= Tunables::BEACON_RADIUS_M && speed_mps < Tunables::STOP_SPEED_MPS)
        _held_s += std::max(delta, 0.0);
    else
        _held_s = 0.0;
    return _held_s >= Tunables::STOP_HOLD_S - TIME_EPS;
}

} // namespace korvane
