#pragma once
// SunHaloBox: the part of a view a sun's halo can reach, as a scissor box. The halo lies
// within a cone of directions around the sun; its box holds every pixel whose view ray is
// inside that cone, so a halo drawn only within the box draws the same pixels as one drawn
// over the whole view. GL-free.

#include <glm/glm.hpp>

namespace kv {

struct SunHaloBox {
    // x and y of the lower left corner (pixels counted from the bottom left), width, height.
    glm::ivec4 box{0};

    bool empty() const { return box.z <= 0 || box.w <= 0; }

    // The box for directions within `edge_rad` of `toward_sun` (of unit length) through
    // `view_projection` (a view without translation: directions are points at infinity) in a
    // view of `size` pixels. A cone too wide to bound (an edge of a right angle or more)
    // takes the whole view; one wholly behind the camera, or beside the view, none of it.
    static SunHaloBox find(const glm::mat4& view_projection, const glm::vec3& toward_sun, float edge_rad,
                           glm::ivec2 size);
};

} // namespace kv
