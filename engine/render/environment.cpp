/*
 * Blends from the horizon colour to the top or bottom colour by the direction's elevation angle,
 * then scales by that half's energy.
 */
#include "engine/render/environment.h"

#include <algorithm>
#include <cmath>

namespace kv {

glm::vec3 Environment::sky_color(const glm::vec3& d) const {
    glm::vec3 dir = glm::normalize(d);
    float el = std::asin(std::clamp(dir.y, -1.f, 1.f)) / 1.5707963f; // -1 .. 1
    if (el >= 0.f) {
        // With sky_curve 0.15 the exponent is about 6.7, so at el 0.1 (9 degrees up) k is already
        // about 0.5.
        float k = 1.f - std::pow(1.f - el, 1.f / std::max(sky_curve, 1e-3f));
        return glm::mix(sky_horizon_color, sky_top_color, std::clamp(k, 0.f, 1.f)) * sky_energy;
    }
    float k = 1.f - std::pow(1.f + el, 1.f / std::max(ground_curve, 1e-3f));
    return glm::mix(ground_horizon_color, ground_bottom_color, std::clamp(k, 0.f, 1.f)) * ground_energy;
}

} // namespace kv
