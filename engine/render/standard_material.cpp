/*
 * Turns sRGB colours, as floats or as hex text, into linear ones.
 */
#include "engine/render/standard_material.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/hex_color.h"
#include "engine/core/log.h"

namespace kv {

glm::vec3 StandardMaterial::from_srgb(glm::vec3 c) {
    // Takes channels from 0 to 1: 0.5 becomes about 0.214.
    auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return {f(c.r), f(c.g), f(c.b)};
}

glm::vec4 StandardMaterial::from_hex(std::string_view hex, glm::vec4 fallback) {
    const std::optional<HexColor> c = HexColor::parse(hex);
    if (!c) {
        log_warning(str_format("StandardMaterial: '%.*s' is not a colour #RRGGBB or #RRGGBBAA, keeping the default",
                               int(hex.size()), hex.data()));
        return fallback;
    }
    // Scaled to 0 to 1 before the curve; alpha is only scaled, so 128 gives about 0.502.
    return from_srgb(glm::vec4(c->r, c->g, c->b, c->a) / 255.f);
}

} // namespace kv
