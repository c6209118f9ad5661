/*
 * Converts between percentages, window pixels and view pixels to find how far content must stay
 * from each edge. Real and simulated insets meet in insets(), and frame() turns the result into a
 * usable rectangle.
 */
#include "src/ui/kit/safe_area.h"

#include <algorithm>

namespace korvane {

Insets SafeArea::simulated(float w, float h) { return simulated_from_pct(NOTCH_INSETS_PCT, w, h); }

Insets SafeArea::simulated_from_pct(const std::array<float, 4>& pct, float w, float h) {
    // For a 1000 x 500 view the test notch gives left 80, top 15, right 30 and bottom 15.
    return {pct[0] * w / 100.f, pct[1] * h / 100.f, pct[2] * w / 100.f, pct[3] * h / 100.f};
}

Insets SafeArea::mirror(const Insets& insets) { return {insets.right, insets.top, insets.left, insets.bottom}; }

Insets SafeArea::insets(glm::ivec2 window_size, glm::vec2 view_size, const kv::Rect2& safe_rect,
                        const Insets& simulated) {
    Insets real;
    if (window_size.x > 0 && window_size.y > 0 && safe_rect.size.x > 0.f && safe_rect.size.y > 0.f) {
        // Window pixels become view pixels: a 2000 px wide window shown as a 1000 px view halves a
        // 100 px inset to 50.
        const float sx = view_size.x / static_cast<float>(window_size.x);
        const float sy = view_size.y / static_cast<float>(window_size.y);
        const glm::vec2 end = safe_rect.end();
        real.left = std::max(0.f, safe_rect.position.x) * sx;
        real.top = std::max(0.f, safe_rect.position.y) * sy;
        // A safe rectangle reaching past the window edge would give a negative inset; the clamp
        // makes it 0.
        real.right = std::max(0.f, static_cast<float>(window_size.x) - end.x) * sx;
        real.bottom = std::max(0.f, static_cast<float>(window_size.y) - end.y) * sy;
    }
    return {std::max(real.left, simulated.left), std::max(real.top, simulated.top),
            std::max(real.right, simulated.right), std::max(real.bottom, simulated.bottom)};
}

kv::Rect2 SafeArea::frame(glm::vec2 screen_size, const Insets& insets) {
    // Insets larger than the screen give a size of 0, while the position stays at left, top.
    return kv::Rect2(insets.left, insets.top, std::max(0.f, screen_size.x - insets.left - insets.right),
                     std::max(0.f, screen_size.y - insets.top - insets.bottom));
}

} // namespace korvane
