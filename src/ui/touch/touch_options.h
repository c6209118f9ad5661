#pragma once
// TouchOptions: the player's touch settings as the touch layout reads them.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

struct TouchOptions {
    static constexpr const char* STEERING_BUTTONS = "buttons";
    static constexpr const char* STEERING_STRIP = "strip";

    bool mirror = false;  // pedals on the left, steering on the right
    double size = 1.0;    // requested size factor, 0.8 to 1.3
    double opacity = 0.7; // opacity of the whole control layer, 0.3 to 1.0
    std::string steering = STEERING_BUTTONS;

    bool strip() const { return steering == STEERING_STRIP; }

    // From the settings "touch/mirror", "touch/size" (percent), "touch/opacity" (percent)
    // and "touch/steering"; the steering style must be exactly "strip" to pick the strip.
    static TouchOptions from_settings(bool mirror_on, int64_t size_percent, int64_t opacity_percent,
                                      std::string_view steering_style);
};

} // namespace korvane
