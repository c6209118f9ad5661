#include "engine/render/standard_material.h"

#include <cmath>
#include <cstring>

namespace kv {

glm::vec3 StandardMaterial::from_srgb(glm::vec3 c) {
    auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return {f(c.r), f(c.g), f(c.b)};
}

glm::vec4 StandardMaterial::from_hex(const char* hex) {
    if (!hex) return glm::vec4(1.f);
    if (*hex == '#') ++hex;
    size_t n = std::strlen(hex);
    if (n != 6 && n != 8) return glm::vec4(1.f);
    auto nib = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = nib(hex[2 * i]), lo = nib(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return glm::vec4(1.f);
        v[i] = float(hi * 16 + lo) / 255.f;
    }
    return from_srgb(glm::vec4(v[0], v[1], v[2], v[3]));
}

} // namespace kv
