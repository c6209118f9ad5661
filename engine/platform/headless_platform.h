#pragma once
// HeadlessPlatform: a display-less desktop. Display "headless", the process environment, a
// remembered title, frame-rate cap and pointer mode, a window of the size it was given
// (1280 x 720 by default) at one pixel per unit, no touch screen, nothing known of a screen.

#include "engine/platform/platform.h"

namespace kv {

class HeadlessPlatform : public Platform {
public:
    static constexpr glm::ivec2 DEFAULT_WINDOW_SIZE{1280, 720};

    explicit HeadlessPlatform(glm::ivec2 window_size = DEFAULT_WINDOW_SIZE) : window_size_(window_size) {}

    std::string display_name() const override { return "headless"; }
    void set_window_title(const std::string& title) override { title_ = title; }
    std::string window_title() const override { return title_; }
    glm::ivec2 window_size() const override { return window_size_; }
    float content_scale() const override { return 1.f; }
    void set_frame_rate_cap(int fps) override { fps_cap_ = fps > 0 ? fps : 0; }
    int frame_rate_cap() const override { return fps_cap_; }
    bool is_mobile() const override { return false; }
    bool has_touch_screen() const override { return false; }
    float screen_dpi() const override { return 0.f; }
    glm::ivec2 screen_size() const override { return {0, 0}; }
    glm::ivec4 display_safe_rect() const override { return {0, 0, 0, 0}; }
    int screen_orientation() const override { return ORIENTATION_LANDSCAPE; }
    void set_mouse_mode(MouseMode mode) override { mouse_mode_ = mode; }
    MouseMode mouse_mode() const override { return mouse_mode_; }

private:
    glm::ivec2 window_size_;
    std::string title_;
    int fps_cap_ = 0;
    MouseMode mouse_mode_ = MouseMode::VISIBLE;
};

} // namespace kv
