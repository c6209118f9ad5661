// DayCycle's pure rules: the look of a curve time, the curve time of a shift clock and
// the black-body colour of the sun.

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/glm.hpp>

#include "src/core/day_curve.h"
#include "src/world/day_cycle.h"

namespace korvane {

namespace {

// Turns a time on the evening curve into a complete DayLook without touching a scene or member
// state. look clamps the time, samples DayCurve and derives sun, fill and fog scatter from one
// fade weight; sky and ground colours come from key tables through keyed_color and are then greyed
// for rain by overcast. kelvin_to_color tints the sun, curve_time maps a shift clock onto the same
// 0 to 180 scale, and weather_moved filters out tiny weather changes. The key tables must be in
// rising time order, because keyed_color takes the first key at or after the time.
struct ColorKey {
    double time_s;
    glm::vec3 color;
};

// Ambient colour, sky top, sky horizon, ground horizon.
constexpr std::array<ColorKey, 5> AMBIENT_KEYS = {{{0, {0.86f, 0.73f, 0.64f}},
                                                   {80, {0.78f, 0.6f, 0.6f}},
                                                   {125, {0.54f, 0.48f, 0.64f}},
                                                   {150, {0.44f, 0.48f, 0.62f}},
                                                   {180, {0.4f, 0.47f, 0.64f}}}};
constexpr std::array<ColorKey, 5> SKY_TOP_KEYS = {{{0, {0.36f, 0.55f, 0.88f}},
                                                   {80, {0.22f, 0.33f, 0.66f}},
                                                   {125, {0.17f, 0.21f, 0.44f}},
                                                   {150, {0.09f, 0.13f, 0.32f}},
                                                   {180, {0.06f, 0.09f, 0.24f}}}};
constexpr std::array<ColorKey, 5> SKY_HORIZON_KEYS = {{{0, {1.0f, 0.68f, 0.42f}},
                                                       {80, {1.0f, 0.52f, 0.28f}},
                                                       {125, {0.85f, 0.36f, 0.26f}},
                                                       {150, {0.4f, 0.36f, 0.58f}},
                                                       {180, {0.3f, 0.38f, 0.62f}}}};
constexpr std::array<ColorKey, 5> GROUND_HORIZON_KEYS = {{{0, {0.52f, 0.4f, 0.32f}},
                                                          {80, {0.46f, 0.33f, 0.27f}},
                                                          {125, {0.33f, 0.24f, 0.24f}},
                                                          {150, {0.16f, 0.18f, 0.3f}},
                                                          {180, {0.11f, 0.15f, 0.27f}}}};
constexpr std::array<ColorKey, 3> GROUND_BOTTOM_KEYS = {
    {{0, {0.24f, 0.2f, 0.17f}}, {125, {0.15f, 0.12f, 0.14f}}, {180, {0.07f, 0.09f, 0.16f}}}};

// Cosine-eased colour between the keys around t; the end keys hold outside them.
template <size_t N> glm::vec3 keyed_color(const std::array<ColorKey, N>& keys, double t) {
    if (t <= keys.front().time_s) return keys.front().color;
    for (size_t i = 1; i < N; ++i) {
        if (t <= keys[i].time_s) {
            const ColorKey& a = keys[i - 1];
            const ColorKey& b = keys[i];
            // The easing is flat at both keys, so the colour changes without a kink there. Between
            // keys 80 and 125, t = 100 is 0.444 of the way and gives e of about 0.41.
            double e = 0.5 - 0.5 * std::cos(M_PI * (t - a.time_s) / (b.time_s - a.time_s));
            return glm::mix(a.color, b.color, float(e));
        }
    }
    return keys.back().color;
}

// Rain greys a colour toward its luminance and darkens it.
glm::vec3 overcast(const glm::vec3& c, double rain) {
    float grey = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    glm::vec3 out = glm::mix(c, glm::vec3(grey), float(DayCycle::RAIN_GREY * rain));
    return out * float(1.0 - DayCycle::RAIN_DARKEN * rain);
}

double unit_or(const std::optional<double>& v, double fallback) {
    // A missing or non-finite override falls back to the curve's value, which is passed on
    // unclamped.
    if (!v || !std::isfinite(*v)) return fallback;
    return std::clamp(*v, 0.0, 1.0);
}

} // namespace

DayLook DayCycle::look(double time_s, const DayWeather& weather) {
    const double t = std::isfinite(time_s) ? std::clamp(time_s, 0.0, CURVE_END_S) : 0.0;
    const EveningSample c = DayCurve::sample(t);
    const double f = t / CURVE_END_S;
    // One weight drives sun, fill and scatter, so the fill rises as the sun fades: w = 0.25 gives
    // sun energy 0.625 and fill energy 0.45. It uses the raw elevation, not the floored one below,
    // so the sun can still fade out.
    const double w = DayCurve::smoothstep(SUN_FADE_GONE_DEG, SUN_FADE_FULL_DEG, c.sun_elevation_deg);
    const double rain = unit_or(weather.rain, c.rain);

    DayLook l;
    l.sun_elevation_deg = std::max(c.sun_elevation_deg, SUN_MIN_ELEVATION_DEG);
    l.sun_azimuth_deg = SUN_AZIMUTH_START_DEG + (SUN_AZIMUTH_END_DEG - SUN_AZIMUTH_START_DEG) * f;
    l.sun_energy = SUN_ENERGY_MAX * w;
    l.sun_color = kelvin_to_color(SUN_TEMPERATURE_SCALE * c.sun_color_temp);
    l.fill_energy = FILL_ENERGY_MAX * (1.0 - w);
    l.fill_color = FILL_COLOR;
    l.sky_top = overcast(keyed_color(SKY_TOP_KEYS, t), rain);
    l.sky_horizon = overcast(keyed_color(SKY_HORIZON_KEYS, t), rain);
    l.ground_horizon = overcast(keyed_color(GROUND_HORIZON_KEYS, t), rain);
    l.ground_bottom = overcast(keyed_color(GROUND_BOTTOM_KEYS, t), rain);
    l.sky_energy = 1.0;
    l.ambient_color = keyed_color(AMBIENT_KEYS, t);
    l.ambient_energy = c.ambient_energy * (AMBIENT_GAIN_START + (AMBIENT_GAIN_END - AMBIENT_GAIN_START) * f);
    l.fog_density = c.fog_density * FOG_SCALE;
    // Taken from the finished horizon colour, so the fog already includes the rain's greying;
    // sky_horizon has to be set first.
    l.fog_color = l.sky_horizon * float(1.0 - FOG_DARKEN);
    l.fog_sun_scatter = FOG_SCATTER_MAX * w;
    l.lamp_energy = LAMP_ENERGY_MAX * c.street_light;
    l.rain = rain;
    l.wetness = unit_or(weather.wetness, c.wetness);
    return l;
}

double DayCycle::curve_time(double shift_duration_s, double time_left) {
    // The negated comparison also catches a NaN duration. With a duration of 600 and 150 left, the
    // result is 0.75 x 180 = 135.
    if (!(shift_duration_s > 0.0) || std::isnan(time_left)) return 0.0;
    return std::clamp((shift_duration_s - time_left) / shift_duration_s, 0.0, 1.0) * CURVE_END_S;
}

glm::vec3 DayCycle::kelvin_to_color(double kelvin) {
    // The fits below work in hundreds of kelvin. NaN becomes 6600, where all three channels reach
    // 255 and the colour is white.
    const double k = (std::isnan(kelvin) ? 6600.0 : std::clamp(kelvin, 1000.0, 40000.0)) / 100.0;
    double r, g, b;
    if (k <= 66.0) {
        r = 255.0;
        g = 99.4708025861 * std::log(k) - 161.1195681661;
    } else {
        r = 329.698727446 * std::pow(k - 60.0, -0.1332047592);
        g = 288.1221695283 * std::pow(k - 60.0, -0.0755148492);
    }
    if (k >= 66.0)
        b = 255.0;
    else if (k <= 19.0)
        b = 0.0;
    else
        b = 138.5177312231 * std::log(k - 10.0) - 305.0447927307;
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 255.0) / 255.0); };
    return {unit(r), unit(g), unit(b)};
}

bool DayCycle::weather_moved(double now, double applied) {
    const double d = std::abs(now - applied);
    if (d < WEATHER_EPSILON) return false;
    // Reaching either end counts even when the step is small: going from 0.004 to 0 is applied, so
    // a trace of rain does not linger.
    return d >= WEATHER_STEP || now <= 0.0 || now >= 1.0;
}

} // namespace korvane
