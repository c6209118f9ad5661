#pragma once
// Platform services the game asks for: the display's name, the command line's user
// arguments, environment variables, device features, the window's title, size, content
// scale and frame-rate cap, and quitting with an exit code.
//
// Os::get() is the running App's; with no App (unit tests) it is a headless desktop with
// no user arguments, whose quit() does nothing.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

class App;

class Os {
public:
    static Os& get();

    // "headless" under --headless (or with no App), else SDL's video driver ("x11", "offscreen").
    std::string display_name() const;
    const std::vector<std::string>& user_args() const;
    // nullopt when the variable is not set.
    std::optional<std::string> get_env(const std::string& name) const;

    bool is_mobile() const { return false; }
    bool is_web() const { return false; }
    bool has_touch() const { return false; }
    bool has_threads() const { return true; }

    // Stops the main loop after this frame with `exit_code`.
    void quit(int exit_code);

    void set_window_title(const std::string& title);
    std::string window_title() const;
    // Window size in window units (the --resolution size when there is no window).
    glm::ivec2 window_size() const;
    // Pixels per window unit (1 without a window).
    float content_scale() const;
    // At most `fps` frames a second when there is a window; 0 removes the cap.
    void set_frame_rate_cap(int fps);
    int frame_rate_cap() const;

private:
    friend class App;
    explicit Os(App* app) : app_(app) {}
    App* app_ = nullptr;
    std::string title_;
    int fps_cap_ = 0;
};

} // namespace kv
