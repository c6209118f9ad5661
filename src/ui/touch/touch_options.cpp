/*
 * Turns stored percentages and a style name into bounded options: 250 percent becomes a size of
 * 1.3, 10 percent an opacity of 0.3, an unknown style the buttons.
 */
#include "src/ui/touch/touch_options.h"

#include <algorithm>

namespace korvane {

TouchOptions TouchOptions::from_settings(bool mirror_on, int64_t size_percent, int64_t opacity_percent,
                                         std::string_view steering_style) {
    TouchOptions o;
    o.mirror = mirror_on;
    o.size = std::clamp(static_cast<double>(size_percent) / 100.0, 0.8, 1.3);
    o.opacity = std::clamp(static_cast<double>(opacity_percent) / 100.0, 0.3, 1.0);
    o.steering = steering_style == STEERING_STRIP ? STEERING_STRIP : STEERING_BUTTONS;
    return o;
}

} // namespace korvane
