/*
 * Answers the platform queries from SDL and from an attached window. The setters store their value
 * before they forward it, so a title or cap set early reaches the window in attach_window().
 * Display queries go through display_index_(), whose -1 makes them return their default instead of
 * asking SDL about a display.
 */
#include "engine/platform/sdl_platform.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "engine/platform/gl_window.h"

namespace kv {

void SdlPlatform::attach_window(GlWindow* window) {
    window_ = window;
    // Detaching keeps the stored title and cap for the next window.
    if (!window_) return;
    window_->set_title(title_);
    window_->set_frame_rate_cap(fps_cap_);
}

std::string SdlPlatform::display_name() const {
    // SDL returns null while no video driver runs; the driver requested through the environment is
    // reported then, or an empty name.
    if (const char* driver = SDL_GetCurrentVideoDriver()) return driver;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted ? wanted : "";
}

void SdlPlatform::set_window_title(const std::string& title) {
    title_ = title;
    if (window_) window_->set_title(title);
}

glm::ivec2 SdlPlatform::window_size() const { return window_ ? window_->size() : window_size_; }

float SdlPlatform::content_scale() const { return window_ ? window_->content_scale() : 1.f; }

void SdlPlatform::set_frame_rate_cap(int fps) {
    // Negative caps are stored as 0, so frame_rate_cap() has one value for no cap.
    fps_cap_ = fps > 0 ? fps : 0;
    if (window_) window_->set_frame_rate_cap(fps_cap_);
}

void SdlPlatform::set_mouse_mode(MouseMode mode) {
    mouse_mode_ = mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(mode == MouseMode::HIDDEN ? SDL_DISABLE : SDL_ENABLE);
}

bool SdlPlatform::is_mobile() const {
    const std::string_view name = SDL_GetPlatform();
    return name == "Android" || name == "iOS";
}

bool SdlPlatform::has_touch_screen() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const int n = SDL_GetNumTouchDevices();
    for (int i = 0; i < n; ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    return false;
}

int SdlPlatform::display_index_() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return -1;
    if (!window_ || !window_->sdl_window()) return 0;
    const int index = SDL_GetWindowDisplayIndex(window_->sdl_window());
    // A negative index is SDL's error result; display 0 stands in for it.
    return index < 0 ? 0 : index;
}

float SdlPlatform::screen_dpi() const {
    const int display = display_index_();
    float ddpi = 0.f;
    // Only the diagonal density is wanted; the null pointers skip the horizontal and vertical
    // ones.
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0) return 0.f;
    return ddpi > 0.f ? ddpi : 0.f;
}

glm::ivec2 SdlPlatform::screen_size() const {
    const int display = display_index_();
    SDL_DisplayMode mode{};
    // The desktop mode stays the same when a fullscreen window switches the display's resolution,
    // unlike the current mode.
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return {0, 0};
    return {mode.w, mode.h};
}

int SdlPlatform::screen_orientation() const {
    const int display = display_index_();
    if (display < 0) return ORIENTATION_LANDSCAPE;
    switch (SDL_GetDisplayOrientation(display)) {
    case SDL_ORIENTATION_PORTRAIT:
        return ORIENTATION_PORTRAIT;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        return ORIENTATION_REVERSE_LANDSCAPE;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return ORIENTATION_REVERSE_PORTRAIT;
    // SDL's unknown orientation ends up here together with plain landscape.
    default:
        return ORIENTATION_LANDSCAPE;
    }
}

} // namespace kv
