#pragma once
// The evening as a fixed curve over 180 curve seconds: the sun sinks, the light warms
// then turns blue, ambient light fades, fog thickens, street lights come on and a rain
// shower sets in and wets the roads.

#include <utility>
#include <vector>

namespace korvane {

struct EveningSample {
    double sun_elevation_deg = 0.0;
    double sun_color_temp = 0.0; // kelvin
    double ambient_energy = 0.0;
    double fog_density = 0.0;
    double street_light = 0.0; // 0..1
    double rain = 0.0;         // 0..1
    double wetness = 0.0;      // 0..1
};

class DayCurve {
public:
    using Keys = std::vector<std::pair<double, double>>;

    static constexpr double DURATION_S = 180.0;
    static constexpr double SUN_START_DEG = 12.0;
    static constexpr double SUN_END_DEG = -6.0;
    static constexpr double LIGHTS_START_S = 80.0;
    static constexpr double LIGHTS_FULL_S = 130.0;
    static constexpr double RAIN_START_S = 120.0;
    static constexpr double RAIN_FULL_S = 135.0;
    static constexpr double WET_DELAY_S = 6.0;

    // The sample at curve time t (clamped to 0..180).
    static EveningSample sample(double t);

    // 0 at or below a, 1 at or above b, s^2 (3 - 2s) between.
    static double smoothstep(double a, double b, double x);
    // Cosine-eased value of a key table at time t.
    static double keyed(const Keys& keys, double t);

    static const Keys& sun_color_temp_keys();
    static const Keys& ambient_energy_keys();
    static const Keys& fog_density_keys();
};

} // namespace korvane
