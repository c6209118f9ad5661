#include "engine/render/visual_instance_3d.h"

namespace kv {

Aabb VisualInstance3D::world_aabb() const {
    const glm::mat4 g = global_transform();
    const BoundsKey key = bounds_key();
    if (key.cacheable && world_key_ == key && world_serial_ == global_transform_serial()) return world_box_;
    world_box_ = local_aabb().transformed(g);
    world_key_ = key;
    world_serial_ = global_transform_serial();
    return world_box_;
}

bool VisualInstance3D::within_visibility_range(const glm::vec3& camera_position) const {
    if (visibility_range_end_m <= 0.f) return true;
    const Aabb box = world_aabb();
    glm::vec3 centre = box.valid ? box.center() : global_position();
    float limit = visibility_range_end_m + visibility_range_end_margin_m;
    glm::vec3 d = centre - camera_position;
    return glm::dot(d, d) <= limit * limit;
}

} // namespace kv
