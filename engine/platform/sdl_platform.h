#pragma once
// SdlPlatform: the platform of a windowed run, answered by SDL and the game window. Until a
// window is attached it remembers the title and the frame-rate cap (and hands them to the
// window when it comes) and reports the size it was made with; the device queries answer
// once SDL's video system runs.

#include "engine/platform/platform.h"

namespace kv {

class GlWindow;

class SdlPlatform : public Platform {
public:
    explicit SdlPlatform(glm::ivec2 window_size) : window_size_(window_size) {}

    // The window the answers come from (not owned; null detaches it).
    void attach_window(GlWindow* window);

    std::string display_name() const override;
    void set_window_title(const std::string& title) override;
    std::string window_title() const override { return title_; }
    glm::ivec2 window_size() const override;
    float content_scale() const override;
    void set_frame_rate_cap(int fps) override;
    int frame_rate_cap() const override { return fps_cap_; }
    // Android and iOS.
    bool is_mobile() const override;
    // A touch device that touches the screen itself (a touchpad does not count).
    bool has_touch_screen() const override;
    float screen_dpi() const override;
    glm::ivec2 screen_size() const override;
    // SDL 2 reports no safe rectangle: always empty.
    glm::ivec4 display_safe_rect() const override { return {0, 0, 0, 0}; }
    int screen_orientation() const override;
    void set_mouse_mode(MouseMode mode) override;
    MouseMode mouse_mode() const override { return mouse_mode_; }

private:
    // The display the window is on (0 without a window); -1 when SDL's video is not running.
    int display_index_() const;

    GlWindow* window_ = nullptr;
    glm::ivec2 window_size_;
    std::string title_;
    int fps_cap_ = 0;
    MouseMode mouse_mode_ = MouseMode::VISIBLE;
};

} // namespace kv
