#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context loaded through libepoxy.
// Works with SDL_VIDEODRIVER=offscreen (EGL and the software rasteriser).

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace kv {

class GlWindow {
public:
    // nullptr with a logged error when SDL, the window or the context cannot be made.
    static std::unique_ptr<GlWindow> create(const std::string& title, int width, int height, bool hidden = false);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    void set_title(const std::string& title);
    // Size in window coordinates.
    glm::ivec2 size() const;
    // Size in pixels of the default framebuffer.
    glm::ivec2 drawable_size() const;
    // Pixels per window unit (1 on ordinary screens, 2 on doubled ones).
    float content_scale() const;
    // Presents the frame; with a frame rate cap, sleeps so frames are at least 1/fps apart.
    void swap();
    void make_current();
    SDL_Window* sdl_window() const { return window_; }
    // "vendor / renderer / version" of the GL driver.
    std::string renderer_string() const;
    // 0 removes the cap.
    void set_frame_rate_cap(int fps);
    int frame_rate_cap() const { return fps_cap_; }
    // How long the last swap slept for the cap, in microseconds.
    uint64_t last_cap_wait_us() const { return last_wait_us_; }

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int fps_cap_ = 0;
    uint64_t last_swap_us_ = 0;
    uint64_t last_wait_us_ = 0;
};

} // namespace kv
