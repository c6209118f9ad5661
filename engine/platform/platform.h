#pragma once
// Platform: the one seam between the game and the system it runs on. The display's name,
// environment variables, the window's title, size, content scale and frame-rate cap, and
// the device facts an interface lays itself out by (mobile system, touch screen, screen
// size and density, safe rectangle, orientation), and whether the mouse pointer shows.
//
// Two implementations: SdlPlatform (a window and its display) and HeadlessPlatform
// (--headless and unit tests: answers of a display-less desktop, remembering what it was
// told). The running App installs one; with nothing installed `current()` is a headless one.

#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace kv {

enum class MouseMode { VISIBLE, HIDDEN };

class Platform {
public:
    static constexpr int ORIENTATION_LANDSCAPE = 0;
    static constexpr int ORIENTATION_PORTRAIT = 1;
    static constexpr int ORIENTATION_REVERSE_LANDSCAPE = 2;
    static constexpr int ORIENTATION_REVERSE_PORTRAIT = 3;

    virtual ~Platform() = default;

    // "headless" for a display-less run, else the video driver ("x11", "offscreen").
    virtual std::string display_name() const = 0;
    // nullopt when the variable is not set (or the name is empty).
    virtual std::optional<std::string> get_env(const std::string& name) const;

    virtual void set_window_title(const std::string& title) = 0;
    virtual std::string window_title() const = 0;
    // Window size in window units.
    virtual glm::ivec2 window_size() const = 0;
    // Pixels per window unit.
    virtual float content_scale() const = 0;
    // At most `fps` frames a second (0 or less: no cap).
    virtual void set_frame_rate_cap(int fps) = 0;
    virtual int frame_rate_cap() const = 0;

    virtual bool is_mobile() const = 0;
    virtual bool has_touch_screen() const = 0;
    // Dots per inch of the screen, 0 when not known.
    virtual float screen_dpi() const = 0;
    // The screen's size in pixels, (0, 0) when not known.
    virtual glm::ivec2 screen_size() const = 0;
    // The display's safe rectangle (x, y, width, height) in window units; empty when the
    // system reports none.
    virtual glm::ivec4 display_safe_rect() const = 0;
    virtual int screen_orientation() const = 0;
    // The system pointer over the window: shown (the start) or hidden.
    virtual void set_mouse_mode(MouseMode mode) = 0;
    virtual MouseMode mouse_mode() const = 0;

    // The installed platform, or a headless one. Main thread only.
    static Platform& current();
    // Installs `platform` (not owned; null restores the headless one). Returns the one
    // installed before.
    static Platform* install(Platform* platform);
};

} // namespace kv
