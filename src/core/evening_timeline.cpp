/*
 * Turns the session clock into a progress of 0..1, scales it to curve time for DayCurve, then
 * fades rain and wetness late in an open session.
 */
#include "src/core/evening_timeline.h"

#include <algorithm>
#include <cmath>

namespace korvane {

double EveningTimeline::fraction(double elapsed_s, bool open, double duration_s) {
    double progress;
    if (open) {
        progress = elapsed_s / EVENING_S;
    } else {
        // Written as a negation so that a NaN duration also gives 0.
        if (!(duration_s > 0.0)) return 0.0;
        progress = elapsed_s / duration_s;
    }
    if (std::isnan(progress)) return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

double EveningTimeline::curve_time(double elapsed_s, bool open, double duration_s) {
    return fraction(elapsed_s, open, duration_s) * DayCurve::DURATION_S;
}

double EveningTimeline::rain_scale(double elapsed_s, bool open) {
    if (!open) return 1.0;
    return 1.0 - DayCurve::smoothstep(RAIN_STOP_S, RAIN_STOP_S + RAIN_FADE_S, elapsed_s);
}

EveningSample EveningTimeline::sample(double elapsed_s, bool open, double duration_s) {
    EveningSample s = DayCurve::sample(curve_time(elapsed_s, open, duration_s));
    // The curve's wet delay in session seconds: 6 * 1200 / 180 = 40, so wetness starts to fade at
    // 1540 s.
    double wet_delay_s = open ? DayCurve::WET_DELAY_S * EVENING_S / DayCurve::DURATION_S : 0.0;
    s.rain *= rain_scale(elapsed_s, open);
    s.wetness *= rain_scale(elapsed_s - wet_delay_s, open);
    return s;
}

} // namespace korvane
