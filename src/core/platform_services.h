#pragma once
// The few window and device services the game's start-up and world scenes ask of the
// platform: the display's name, environment variables, the window title and size and the
// frame-rate cap. main.cpp installs an adapter over the engine's Os; without one (unit
// tests) a headless stand-in answers, which remembers what it was told so tests can read it.

#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace korvane {

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // "headless" for a display-less run.
    virtual std::string display_name() const = 0;
    // nullopt when the variable is not set.
    virtual std::optional<std::string> get_env(const std::string& name) const = 0;
    virtual void set_window_title(const std::string& title) = 0;
    virtual std::string window_title() const = 0;
    // Window size in window units.
    virtual glm::ivec2 window_size() const = 0;
    // 0: no cap.
    virtual void set_frame_rate_cap(int fps) = 0;
    virtual int frame_rate_cap() const = 0;

    // Device facts the interface lays itself out by; the defaults are a desktop without a
    // touch screen.
    static constexpr int ORIENTATION_LANDSCAPE = 0;
    static constexpr int ORIENTATION_PORTRAIT = 1;
    static constexpr int ORIENTATION_REVERSE_LANDSCAPE = 2;
    static constexpr int ORIENTATION_REVERSE_PORTRAIT = 3;
    // Pixels per window unit.
    virtual float content_scale() const { return 1.f; }
    virtual bool is_mobile() const { return false; }
    virtual bool has_touch_screen() const { return false; }
    // Dots per inch of the screen, 0 when not known.
    virtual float screen_dpi() const { return 0.f; }
    // The screen's size in pixels, (0, 0) when not known.
    virtual glm::ivec2 screen_size() const { return {0, 0}; }
    // The display's safe rectangle (x, y, width, height) in window units; empty off mobile.
    virtual glm::ivec4 display_safe_rect() const { return {0, 0, 0, 0}; }
    virtual int screen_orientation() const { return ORIENTATION_LANDSCAPE; }

    // The installed services, or the headless stand-in. Main thread only.
    static PlatformServices& current();
    // Installs `services` (not owned; null restores the stand-in).
    static void install(PlatformServices* services);
};

// What answers when nothing was installed: display "headless", the process environment,
// a remembered title and cap, a 1280 x 720 window.
class HeadlessPlatform : public PlatformServices {
public:
    std::string display_name() const override { return "headless"; }
    std::optional<std::string> get_env(const std::string& name) const override;
    void set_window_title(const std::string& title) override { title_ = title; }
    std::string window_title() const override { return title_; }
    glm::ivec2 window_size() const override { return {1280, 720}; }
    void set_frame_rate_cap(int fps) override { fps_cap_ = fps < 0 ? 0 : fps; }
    int frame_rate_cap() const override { return fps_cap_; }

private:
    std::string title_;
    int fps_cap_ = 0;
};

} // namespace korvane
