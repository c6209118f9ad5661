#pragma once
// Maps the session clock onto the evening curve: a timed shift runs through the whole
// curve over its duration, an open-ended session over 1200 s, after which the night
// holds and, in open sessions, the rain stops.

#include "src/core/day_curve.h"

namespace korvane {

class EveningTimeline {
public:
    static constexpr double EVENING_S = 1200.0;
    static constexpr double RAIN_STOP_S = 1500.0;
    static constexpr double RAIN_FADE_S = 60.0;

    // Curve time 0..180 of a session.
    static double curve_time(double elapsed_s, bool open, double duration_s);
    // Progress 0..1 of the evening.
    static double fraction(double elapsed_s, bool open, double duration_s);
    // Factor applied to the rain, 0..1.
    static double rain_scale(double elapsed_s, bool open);
    // The evening of a session, rain and wetness scaled.
    static EveningSample sample(double elapsed_s, bool open, double duration_s);
};

} // namespace korvane
