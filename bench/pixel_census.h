#pragma once
// A frame drawn once more with the renderer counting the pixels each material shades (the depth
// test passed), for the rendering benchmarks' --census: the materials of at least 1000 pixels,
// most first, each with its share of all the pixels shaded.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/render/gl_renderer.h"
#include "engine/scene/node.h"

namespace kv::bench {

struct PixelCensus {
    int64_t total = 0;                                 // every pixel shaded, the small materials' too
    std::vector<std::pair<int64_t, std::string>> rows; // pixels and material, most first
    // Pixels shaded for each pixel of a screen of `size`.
    double per_screen_pixel(glm::ivec2 size) const { return double(total) / (double(size.x) * double(size.y)); }
};

inline PixelCensus take_pixel_census(GlRenderer& renderer, Node& root, glm::ivec2 size) {
    renderer.set_pixel_census(true);
    renderer.render_frame(&root, size);
    glFinish();
    renderer.set_pixel_census(false);
    PixelCensus census;
    for (const auto& [name, pixels] : renderer.pixel_census()) {
        census.total += pixels;
        if (pixels >= 1000) census.rows.emplace_back(pixels, name.empty() ? std::string("(unnamed)") : name);
    }
    std::sort(census.rows.rbegin(), census.rows.rend());
    return census;
}

// One line a material, each begun with `indent`.
inline void print_pixel_census_rows(const PixelCensus& census, const char* indent) {
    for (const auto& [pixels, name] : census.rows)
        std::printf("%s%-22s %8lld  %5.1f %%\n", indent, name.c_str(), static_cast<long long>(pixels),
                    100.0 * double(pixels) / double(std::max<int64_t>(census.total, 1)));
}

} // namespace kv::bench
