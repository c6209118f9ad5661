/*
 * Snaps a world point to whole texels of the light's view to place a map, and turns a placement
 * into the matrix that draws it.
 */
#include "engine/render/shadow_placement.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kv {

ShadowPlacement ShadowPlacement::around(const glm::mat4& light_view, const glm::vec3& centre, float radius, int size,
                                        float depth_reach) {
    ShadowPlacement p;
    p.light_view = light_view;
    p.size = size;
    p.texel = 2.f * radius / float(size);
    const glm::vec3 c = glm::vec3(light_view * glm::vec4(centre, 1.f));
    // Floor keeps cells even across zero: -0.3 texels gives -1, where a bare int cast gives 0 and
    // would make the cell around zero twice as wide.
    p.centre = glm::ivec2(int(std::floor(c.x / p.texel)), int(std::floor(c.y / p.texel)));
    p.depth_centre = c.z;
    p.depth_reach = depth_reach;
    return p;
}

glm::mat4 ShadowPlacement::matrix() const {
    const glm::ivec2 first = corner();
    const float left = float(first.x) * texel, bottom = float(first.y) * texel;
    const float span = float(size) * texel;
    // The light looks down its -z: depth grows as z falls.
    const glm::mat4 proj =
        glm::ortho(left, left + span, bottom, bottom + span, -depth_centre - depth_reach, -depth_centre + depth_reach);
    return proj * light_view;
}

} // namespace kv
