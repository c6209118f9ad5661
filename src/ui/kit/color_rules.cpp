/*
 * Measures how well one colour reads on another and adjusts it until it does. ensure drives the
 * rest: it composites through contrast_over, compares luminances and moves the colour with lerp.
 */
#include "src/ui/kit/color_rules.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

double ColorRules::luminance(const glm::vec4& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double ColorRules::contrast(const glm::vec4& a, const glm::vec4& b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 terms keep the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background's own alpha is ignored; it counts as opaque.
glm::vec4 ColorRules::over(const glm::vec4& fg, const glm::vec4& bg) { return with_alpha(lerp(bg, fg, fg.a), 1.f); }

double ColorRules::contrast_over(const glm::vec4& fg, const glm::vec4& bg) { return contrast(over(fg, bg), bg); }

glm::vec4 ColorRules::ensure(const glm::vec4& fg, const glm::vec4& bg, double ratio) {
    if (contrast_over(fg, bg) >= ratio) return fg;
    const glm::vec4 white = lightened(fg, 1.f);
    // Both targets keep the alpha of fg, so a strongly translucent colour may miss the ratio even
    // at the target.
    const glm::vec4 black = darkened(fg, 1.f);
    const glm::vec4 target = contrast_over(black, bg) > contrast_over(white, bg) ? black : white;
    glm::vec4 candidate = fg;
    for (int step = 1; step <= MAX_STEPS; ++step) {
        // Black on black with ratio 4.5 heads for white and stops at step 12, grey 0.48, contrast
        // about 4.9.
        candidate = step == MAX_STEPS ? target : lerp(fg, target, STEP * static_cast<float>(step));
        if (contrast_over(candidate, bg) >= ratio) return candidate;
    }
    return candidate;
}

glm::vec4 ColorRules::lightened(const glm::vec4& c, float f) {
    return {c.r + (1.f - c.r) * f, c.g + (1.f - c.g) * f, c.b + (1.f - c.b) * f, c.a};
}

glm::vec4 ColorRules::darkened(const glm::vec4& c, float f) {
    return {c.r * (1.f - f), c.g * (1.f - f), c.b * (1.f - f), c.a};
}

glm::vec4 ColorRules::lerp(const glm::vec4& a, const glm::vec4& b, float t) { return a + (b - a) * t; }

glm::vec4 ColorRules::from_brand(const BrandColor& c) {
    return {static_cast<float>(c.r) / 255.f, static_cast<float>(c.g) / 255.f, static_cast<float>(c.b) / 255.f, 1.f};
}

} // namespace korvane
