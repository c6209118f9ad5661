/*
 * Answers platform questions from the running App, its options and its window, falling back to
 * fixed values where one of these is absent. The title and frame-rate cap are also stored here, so
 * they read back the same without a window.
 */
#include "engine/app/os.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/app/app.h"
#include "engine/platform/gl_window.h"
#include "engine/scene/scene_tree.h"

namespace kv {

Os& Os::get() {
    if (App* app = App::current()) return app->os();
    // Holds a null App, which the methods that use app_ check for before reaching through it.
    static Os fallback(nullptr);
    return fallback;
}

std::string Os::display_name() const {
    if (!app_ || app_->options().headless()) return "headless";
    // SDL returns null until its video subsystem is initialised; the driver requested through the
    // environment then stands in, or an empty string if none was.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver) return driver;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted ? wanted : "";
}

const std::vector<std::string>& Os::user_args() const {
    static const std::vector<std::string> none;
    return app_ ? app_->options().user_args() : none;
}

std::optional<std::string> Os::get_env(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void Os::quit(int exit_code) {
    if (app_) app_->tree().quit(exit_code);
}

void Os::set_window_title(const std::string& title) {
    title_ = title;
    if (app_ && app_->window()) app_->window()->set_title(title);
}

std::string Os::window_title() const { return title_; }

glm::ivec2 Os::window_size() const {
    if (app_ && app_->window()) return app_->window()->size();
    return app_ ? app_->options().resolution() : glm::ivec2(1280, 720);
}

float Os::content_scale() const {
    if (app_ && app_->window()) return app_->window()->content_scale();
    return 1.f;
}

void Os::set_frame_rate_cap(int fps) {
    // Negative caps are stored as 0, so -5 reads back as 0.
    fps_cap_ = fps > 0 ? fps : 0;
    if (app_ && app_->window()) app_->window()->set_frame_rate_cap(fps_cap_);
}

int Os::frame_rate_cap() const { return fps_cap_; }

} // namespace kv
