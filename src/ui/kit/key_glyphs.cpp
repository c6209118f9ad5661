/*
 * Turns key codes and pad buttons into short text for prompts. Key labels come from a replacement
 * function while one is set, otherwise from SDL, with the layout's key name tried before the name
 * of the key position. Pad labels are a fixed switch that the replacement does not affect.
 */
#include "src/ui/kit/key_glyphs.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>

#include "engine/platform/platform.h"

namespace korvane {

namespace {

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds a constructed function.
std::function<std::string(int)>& labeler() {
    static std::function<std::string(int)> fn;
    return fn;
}

} // namespace

std::string KeyGlyphs::physical_key_label(int code) {
    // The range check comes before the replacement, so a set labeler is not called for 0, negative
    // codes or codes from SDL_NUM_SCANCODES up.
    if (code <= 0 || code >= SDL_NUM_SCANCODES) return "";
    if (labeler()) return labeler()(code);
    const auto scancode = static_cast<SDL_Scancode>(code);
    if (kv::Platform::current().display_name() != "headless") {
        // This lookup follows the active layout: on a French AZERTY keyboard the position SDL
        // calls Q gives the keycode for A.
        const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
        if (key != SDLK_UNKNOWN) {
            const char* name = SDL_GetKeyName(key);
            // An empty name falls through to the position name below.
            if (name && *name) return name;
        }
    }
    const char* name = SDL_GetScancodeName(scancode);
    return name ? name : "";
}

std::string KeyGlyphs::pad_button_glyph(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return "A";
    case SDL_CONTROLLER_BUTTON_B:
        return "B";
    case SDL_CONTROLLER_BUTTON_X:
        return "X";
    case SDL_CONTROLLER_BUTTON_Y:
        return "Y";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "LB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "RB";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return "L3";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return "R3";
    case SDL_CONTROLLER_BUTTON_START:
        return "Start";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "Back";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "\u2191";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "\u2193";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "\u2190";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "\u2192";
    default:
        // Buttons with no case land here; SDL's guide button, for example, gives "5".
        return std::to_string(button);
    }
}

void KeyGlyphs::set_key_labeler(std::function<std::string(int)> fn) { labeler() = std::move(fn); }

} // namespace korvane
