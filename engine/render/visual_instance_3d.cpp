#include "engine/render/visual_instance_3d.h"

namespace kv {

bool VisualInstance3D::within_visibility_range(const glm::vec3& camera_position) const {
    if (visibility_range_end_m <= 0.f) return true;
    Aabb box = local_aabb().transformed(global_transform());
    glm::vec3 centre = box.valid ? box.center() : global_position();
    float limit = visibility_range_end_m + visibility_range_end_margin_m;
    glm::vec3 d = centre - camera_position;
    return glm::dot(d, d) <= limit * limit;
}

} // namespace kv
