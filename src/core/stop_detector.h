#pragma once
// Decides when the car has stopped at a beacon: slow enough, inside the circle, for
// long enough.

namespace korvane {

class StopDetector {
public:
    static constexpr double TIME_EPS = 0.000001;

    // True once the car has stayed slow inside the circle for the hold time, and on every
    // further update while it stays so.
    bool update(double dist_to_center_m, double speed_mps, double delta);
    void reset() { _held_s = 0.0; }
    double held_s() const { return _held_s; }

private:
    double _held_s = 0.0;
};

} // namespace korvane
