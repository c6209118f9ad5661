#pragma once
// Colour arithmetic of the design tokens: relative luminance and contrast ratio (WCAG 2.0,
// on the gamma-encoded sRGB values with the 0.03928 threshold), compositing a translucent
// colour over a background, and moving a colour toward white or black until it reaches a
// contrast target. Colours are r, g, b, a in 0..1. No state.

#include <glm/vec4.hpp>

#include "src/core/brand_config.h"

namespace korvane {

class ColorRules {
public:
    ColorRules() = delete;

    static constexpr float STEP = 0.04f; // share of the way to white or black per step
    static constexpr int MAX_STEPS = 25; // the last step reaches white or black exactly

    // Relative luminance 0..1 (alpha ignored).
    static double luminance(const glm::vec4& c);
    // Contrast ratio 1..21, symmetric.
    static double contrast(const glm::vec4& a, const glm::vec4& b);
    // The opaque colour seen when fg is drawn over bg.
    static glm::vec4 over(const glm::vec4& fg, const glm::vec4& bg);
    // contrast(over(fg, bg), bg): the contrast of a possibly translucent colour.
    static double contrast_over(const glm::vec4& fg, const glm::vec4& bg);
    // fg when it reaches `ratio` over bg, else fg moved step by step toward white (or toward
    // black when black gives strictly more contrast) until it does; the pure target when no
    // step reaches it.
    static glm::vec4 ensure(const glm::vec4& fg, const glm::vec4& bg, double ratio);

    // r, g, b toward white by f (alpha kept).
    static glm::vec4 lightened(const glm::vec4& c, float f);
    // r, g, b toward black by f (alpha kept).
    static glm::vec4 darkened(const glm::vec4& c, float f);
    // All four channels from a toward b by t.
    static glm::vec4 lerp(const glm::vec4& a, const glm::vec4& b, float t);
    static glm::vec4 with_alpha(const glm::vec4& c, float a) { return {c.r, c.g, c.b, a}; }
    // A brand colour, opaque.
    static glm::vec4 from_brand(const BrandColor& c);
};

} // namespace korvane
