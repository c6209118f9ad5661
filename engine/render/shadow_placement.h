#pragma once
// Where a shadow map lies in the light's view: a square of whole texels of the light's texel
// grid, and a depth range about a centre. Maps placed on the same grid share their texels, so
// a part of one can be copied into another texel for texel.

#include <glm/glm.hpp>

namespace kv {

struct ShadowPlacement {
    glm::mat4 light_view{1.f};
    glm::ivec2 centre{0};     // in whole texels of the light's view (its x and y)
    float depth_centre = 0.f; // the light view's z about which the depth range lies
    float depth_reach = 0.f;  // metres either side of it
    float texel = 0.f;        // metres
    int size = 0;             // texels on a side

    // A map of `size` texels on a side and `radius` metres either side of `centre` (a point of
    // the world), in the view `light_view`, its centre snapped to the texel grid so that it does
    // not shimmer as the centre moves.
    static ShadowPlacement around(const glm::mat4& light_view, const glm::vec3& centre, float radius, int size,
                                  float depth_reach);

    // The light's view and projection of the map.
    glm::mat4 matrix() const;
    // The map's first texel in the light's texel grid.
    glm::ivec2 corner() const { return centre - glm::ivec2(size / 2); }
    // On the same grid as `o`: the same light's view and texel.
    bool same_grid(const ShadowPlacement& o) const { return light_view == o.light_view && texel == o.texel; }
};

} // namespace kv
