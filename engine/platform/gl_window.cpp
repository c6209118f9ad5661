/*
 * Creates an SDL window with its GL context, hands both to one owning object, and presents frames
 * with an optional rate cap. Creation runs in a fixed order: video subsystem, GL attributes,
 * window, context, version check, and a failure at any step undoes the window and context made so
 * far. The cap works inside swap(), which measures from the end of the previous capped swap.
 */
#include "engine/platform/gl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

// Starts video only if nothing has yet. The window's destructor leaves the subsystem running, so a
// later window finds it ready.
bool ensure_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_error(str_format("GlWindow: SDL video init failed: %s", SDL_GetError()));
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<GlWindow> GlWindow::create(const std::string& title, int width, int height, bool hidden) {
    if (width <= 0 || height <= 0) {
        log_error(str_format("GlWindow: bad window size %dx%d", width, height));
        return nullptr;
    }
    if (!ensure_video()) return nullptr;

    // SDL reads these attributes while making the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        log_error(str_format("GlWindow: cannot create the window: %s", SDL_GetError()));
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        log_error(str_format("GlWindow: cannot create an OpenGL 3.3 core context: %s", SDL_GetError()));
        SDL_DestroyWindow(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    // Epoxy reports ten times the major version plus the minor, so 3.3 is 33 and 4.6 is 46. It
    // asks the driver, which needs the context to be current first.
    if (epoxy_gl_version() < 33) {
        log_error(str_format("GlWindow: OpenGL 3.3 needed, the driver gives %d.%d", epoxy_gl_version() / 10,
                             epoxy_gl_version() % 10));
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // Interval 0 asks for swaps that do not wait for the display's refresh, leaving the pacing to
    // the frame rate cap.
    SDL_GL_SetSwapInterval(0);

    // The constructor is private, so make_unique cannot reach it. From here the object's
    // destructor frees both handles.
    std::unique_ptr<GlWindow> w(new GlWindow());
    w->window_ = window;
    w->context_ = context;
    return w;
}

GlWindow::~GlWindow() {
    // The context goes before the window it was made for.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

void GlWindow::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

glm::ivec2 GlWindow::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 GlWindow::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Falls back to window units when SDL gives no usable pixel size, which makes content_scale()
    // 1.
    if (w <= 0 || h <= 0) return size();
    return {w, h};
}

float GlWindow::content_scale() const {
    glm::ivec2 s = size();
    if (s.x <= 0) return 1.f;
    return float(drawable_size().x) / float(s.x);
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(window_);
    last_wait_us_ = 0;
    if (fps_cap_ > 0) {
        uint64_t frame_us = 1000000ull / uint64_t(fps_cap_);
        uint64_t now = ticks_usec();
        // Zero means no earlier swap to measure from, so the first one never waits. At 60 fps
        // frame_us is 16666; a swap 10000 us after the last leaves a wait_us of 6666.
        if (last_swap_us_ != 0 && now - last_swap_us_ < frame_us) {
            uint64_t wait_us = frame_us - (now - last_swap_us_);
            SDL_Delay(Uint32(wait_us / 1000));
            // Measured rather than taken from wait_us, since a sleep can overrun. The clock is
            // read again so the next interval starts after the sleep.
            last_wait_us_ = ticks_usec() - now;
            now = ticks_usec();
        }
        last_swap_us_ = now;
    }
}

void GlWindow::make_current() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

std::string GlWindow::renderer_string() const {
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        // glGetString returns null on an error, and a std::string must not be built from null.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VENDOR) + " / " + text(GL_RENDERER) + " / " + text(GL_VERSION);
}

void GlWindow::set_frame_rate_cap(int fps) {
    fps_cap_ = fps > 0 ? fps : 0;
    // Forgets the last swap, so the first frame under a new cap is not held against an old time.
    last_swap_us_ = 0;
}

} // namespace kv
