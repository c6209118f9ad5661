/*
 * Turns bounds into a draw limit: a box 6 by 8 m in plan reaches 5 m, so a slack of 2 gives a
 * margin of 7.
 */
#include "src/world/draw_range.h"

#include "engine/render/visual_instance_3d.h"

namespace korvane {

float DrawRange::reach(const kv::Aabb& box) {
    const glm::vec3 size = box.size();
    return 0.5f * glm::length(glm::vec2(size.x, size.z));
}

void DrawRange::set(kv::VisualInstance3D& node, float range, float slack, const kv::VisualInstance3D* measured) {
    node.visibility_range_end_m = range;
    node.visibility_range_end_margin_m = reach((measured ? *measured : node).local_aabb()) + slack;
}

} // namespace korvane
