#include "engine/render/light_3d.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kv {

void DirectionalLight3D::aim(float elevation_deg, float azimuth_deg) {
    float el = glm::radians(elevation_deg), az = glm::radians(azimuth_deg);
    // Unit vector toward the light, then the light travels the opposite way.
    glm::vec3 to_light(std::sin(az) * std::cos(el), std::sin(el), -std::cos(az) * std::cos(el));
    glm::vec3 dir = -glm::normalize(to_light);
    glm::vec3 up = std::abs(dir.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 pos = position();
    glm::mat4 world = glm::inverse(glm::lookAt(glm::vec3(0), dir, up));
    world[3] = glm::vec4(pos, 1.f);
    set_transform(world);
}

} // namespace kv
