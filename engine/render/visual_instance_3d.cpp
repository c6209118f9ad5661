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

bool VisualInstance3D::stayed_still() const {
    // The transform itself is compared: a parent set again to where it was moves nothing.
    const glm::mat4 g = global_transform();
    const BoundsKey key = bounds_key();
    if (!key.cacheable || key != still_key_ || g != still_transform_) {
        still_key_ = key;
        still_transform_ = g;
        still_calls_ = 0;
    }
    if (still_calls_ < STILL_CALLS) ++still_calls_;
    return key.cacheable && still_calls_ >= STILL_CALLS;
}

} // namespace kv
