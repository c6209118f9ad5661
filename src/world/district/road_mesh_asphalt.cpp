// RoadMesh: the asphalt image (two layers of tileable gradient noise with dark speckles)
// and the texture the road material takes it as, made once per process.

#include <algorithm>
#include <cmath>

#include "engine/geom/gradient_noise.h"
#include "engine/render/texture.h"
#include "src/world/district/road_mesh.h"

namespace korvane {

kv::Image RoadMesh::asphalt_image(int size) {
    const std::vector<float> grain = kv::tileable_noise_image(size, 7101, 0.28);
    const std::vector<float> blot = kv::tileable_noise_image(size, 7102, 0.03, 3);
    if (grain.empty() || blot.empty()) return {};
    kv::Image img(size, size, {0, 0, 0, 255});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t i = size_t(y) * size_t(size) + size_t(x);
            double v = ASPHALT_TEX_MEAN + (blot[i] - 0.5) * 0.26 + (grain[i] - 0.5) * 0.2;
            if (hash01(x, y, 9) < 0.08) v -= 0.12;
            v = std::clamp(v, 0.7, 1.0);
            // The grey level nearest v that still lies within 0.7 ... 1.0.
            const int g = std::clamp(int(std::lround(v * 255.0)), int(std::ceil(0.7 * 255.0)), 255);
            img.set_pixel(x, y, {uint8_t(g), uint8_t(g), uint8_t(g), 255});
        }
    return img;
}

std::shared_ptr<kv::Texture> RoadMesh::asphalt_texture() {
    static std::shared_ptr<kv::Texture> texture = [] {
        auto t = kv::Texture::from_image(asphalt_image(), kv::TextureFilter::MIPMAPS, true);
        t->name = "asphalt";
        // Plain values: the texture darkens the vertex colours by at most 30 %.
        t->srgb = false;
        return t;
    }();
    return texture;
}

} // namespace korvane
