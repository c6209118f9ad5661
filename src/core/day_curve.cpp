/*
 * Turns a curve time into one evening sample without keeping state between calls. The time is
 * cleaned once in sample, then read through constant key tables eased by keyed and through 0..1
 * ramps made by smoothstep.
 */
#include "src/core/day_curve.h"

#include <algorithm>
#include <cmath>

namespace korvane {

const DayCurve::Keys& DayCurve::sun_color_temp_keys() {
    static const Keys keys = {{0.0, 4000.0}, {80.0, 3000.0}, {130.0, 2600.0}, {180.0, 6500.0}};
    return keys;
}

const DayCurve::Keys& DayCurve::ambient_energy_keys() {
    static const Keys keys = {{0.0, 1.0}, {80.0, 0.7}, {130.0, 0.48}, {180.0, 0.35}};
    return keys;
}

const DayCurve::Keys& DayCurve::fog_density_keys() {
    static const Keys keys = {{0.0, 0.002}, {120.0, 0.003}, {150.0, 0.005}, {180.0, 0.009}};
    return keys;
}

double DayCurve::smoothstep(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    double s = (x - a) / (b - a);
    return s * s * (3.0 - 2.0 * s);
}

// Key times must ascend, since the first key at or after t closes the segment; outside the table
// the end values hold. For sun colour at t = 105, f = 25 / 50 = 0.5, so 3000 - 400 * 0.5 = 2800.
double DayCurve::keyed(const Keys& keys, double t) {
    if (keys.empty()) return 0.0;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            double f = (t - t0) / (t1 - t0);
            return v0 + (v1 - v0) * (0.5 - 0.5 * std::cos(f * M_PI));
        }
    }
    return keys.back().second;
}

EveningSample DayCurve::sample(double t) {
    // A NaN would pass through clamp, so it is read as the start of the evening.
    double time = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, DURATION_S);
    EveningSample s;
    // Linear, reaching the horizon at 120 s: 12 - 18 * 120 / 180 = 0.
    s.sun_elevation_deg = SUN_START_DEG + (SUN_END_DEG - SUN_START_DEG) * time / DURATION_S;
    s.sun_color_temp = keyed(sun_color_temp_keys(), time);
    s.ambient_energy = keyed(ambient_energy_keys(), time);
    s.fog_density = keyed(fog_density_keys(), time);
    s.street_light = smoothstep(LIGHTS_START_S, LIGHTS_FULL_S, time);
    s.rain = smoothstep(RAIN_START_S, RAIN_FULL_S, time);
    // The shift makes wetness rise from 126 s to 141 s, behind the rain.
    s.wetness = smoothstep(RAIN_START_S, RAIN_FULL_S, time - WET_DELAY_S);
    return s;
}

} // namespace korvane
