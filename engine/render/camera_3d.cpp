/*
 * Derives the view and projection matrices from the node's transform and the lens fields, and aims
 * the camera by writing its global transform.
 */
#include "engine/render/camera_3d.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kv {

glm::mat4 Camera3D::view_matrix() const { return glm::inverse(global_transform()); }

glm::mat4 Camera3D::projection_matrix(float aspect) const {
    float fov = glm::radians(glm::clamp(fov_deg, 1.f, 179.f));
    // A far plane too close is pushed out: near_m 0.05 gives at least 0.1.
    return glm::perspective(fov, aspect > 0.f ? aspect : 1.f, std::max(near_m, 1e-4f), std::max(far_m, near_m * 2.f));
}

void Camera3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 eye = global_position();
    if (glm::length(target - eye) < 1e-6f) return;
    glm::vec3 u = up;
    // Looking along the default up leaves no sideways direction for lookAt, so z replaces it.
    if (std::abs(glm::dot(glm::normalize(target - eye), glm::normalize(up))) > 0.999f) u = {0, 0, 1};
    set_global_transform(glm::inverse(glm::lookAt(eye, target, u)));
}

} // namespace kv
