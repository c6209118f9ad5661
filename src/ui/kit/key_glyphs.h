#pragma once
// What the interface prints for a physical key and a pad button.

#include <functional>
#include <string>

namespace korvane {

class KeyGlyphs {
public:
    // The printable name of a physical key (an SDL scancode): the key the player's
    // keyboard layout prints there when the platform knows it (never on a headless run),
    // else the platform's name of the key position; "" for no key.
    static std::string physical_key_label(int code);
    // "A", "B", "X", "Y", "LB", "RB", "L3", "R3", "Start", "Back", the four d-pad arrows,
    // else the button's index in digits.
    static std::string pad_button_glyph(int button);

    // Replaces the key labels (a test's fixed layout); null restores the platform's.
    static void set_key_labeler(std::function<std::string(int code)> labeler);
};

} // namespace korvane
