#pragma once
// Whether the interface is laid out for a computer (PC) or for a phone or small tablet
// (PHONE), decided once per run: a forced name from "--profile=" first, then a mobile
// system, then a touch screen smaller than 9 inches of diagonal.

#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace korvane {

class UiProfile {
public:
    enum class Kind { PC, PHONE };

    static constexpr double PHONE_MAX_DIAGONAL_IN = 9.0;

    // What detection asks of the device.
    struct Device {
        bool mobile = false;
        bool touch_screen = false;
        float dpi = 0.f;            // 0: not known
        glm::ivec2 screen_px{0, 0}; // the screen's size in pixels
    };

    Kind kind = Kind::PC;
    std::string name = "pc";

    // A new profile for this device ("pc" or "phone" forces the kind).
    static UiProfile detect(std::string_view forced, const Device& device);
    // The same for the platform the game runs on.
    static UiProfile detect(std::string_view forced = "");
    // The platform's answers.
    static Device current_device();

    static UiProfile of(Kind kind);
    static const char* name_of(Kind kind) { return kind == Kind::PHONE ? "phone" : "pc"; }
    bool is_phone() const { return kind == Kind::PHONE; }
};

} // namespace korvane
