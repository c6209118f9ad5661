/*
 * Works out, for a drawable 3D node, its box in the world, whether it lies within its draw
 * distance, and whether it has stopped moving. The box and the stillness count are kept between
 * calls in mutable members, checked against the bounds key and the transform. They are written in
 * const methods without a lock, so calls on one node must not overlap.
 */
#include "engine/render/visual_instance_3d.h"

namespace kv {

Aabb VisualInstance3D::world_aabb() const {
    const glm::mat4 g = global_transform();
    const BoundsKey key = bounds_key();
    // The stored key starts as not cacheable, so the first call cannot match and always works the
    // box out.
    if (key.cacheable && world_key_ == key && world_serial_ == global_transform_serial()) return world_box_;
    world_box_ = local_aabb().transformed(g);
    world_key_ = key;
    world_serial_ = global_transform_serial();
    return world_box_;
}

bool VisualInstance3D::within_visibility_range(const glm::vec3& camera_position) const {
    if (visibility_range_end_m <= 0.f && visibility_range_begin_m <= 0.f) return true;
    // With a reference node the box would go unused, so it is not worked out. An invalid box falls
    // back to the node's origin.
    const Aabb box = visibility_range_from ? Aabb() : world_aabb();
    return within_visibility_range(camera_position, box.valid ? box.center() : global_position());
}

bool VisualInstance3D::within_visibility_range(const glm::vec3& camera_position, const glm::vec3& centre) const {
    if (visibility_range_end_m <= 0.f && visibility_range_begin_m <= 0.f) return true;
    const glm::vec3 from = visibility_range_from ? visibility_range_from->global_position() : centre;
    const glm::vec3 d = from - camera_position;
    const float d2 = glm::dot(d, d);
    if (d2 < visibility_range_begin_m * visibility_range_begin_m) return false;
    if (visibility_range_end_m <= 0.f) return true;
    // Distances are compared squared, to spare the root. With begin 10, end 50 and margin 5 the
    // node is drawn from 10 to 55, both included; the margin widens the far limit only.
    const float limit = visibility_range_end_m + visibility_range_end_margin_m;
    return d2 <= limit * limit;
}

bool VisualInstance3D::stayed_still() const {
    // The transform itself is compared: a parent set again to where it was moves nothing.
    const glm::mat4 g = global_transform();
    const BoundsKey key = bounds_key();
    if (!key.cacheable || key != still_key_ || g != still_transform_) {
        still_key_ = key;
        still_transform_ = g;
        // The call that sees a change counts as the first still one, as the count goes up just
        // below: the eighth call with the same key and transform is the first to return true.
        still_calls_ = 0;
    }
    if (still_calls_ < STILL_CALLS) ++still_calls_;
    return key.cacheable && still_calls_ >= STILL_CALLS;
}

} // namespace kv
