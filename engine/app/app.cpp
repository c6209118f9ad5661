/*
 * Owns one run of the engine and drives it frame by frame. The constructor installs the platform
 * and wires injected input to the scene tree, open() adds the window and devices, and run() hands
 * measured clock deltas to iterate(), which steps the tree and finishes in draw(). The tree's quit
 * request is the common stop signal: a closed window and the frame limit both raise it, and
 * iterate() turns it into the false that ends run().
 */
#include "engine/app/app.h"

#include <algorithm>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/app/frame_monitor.h"
#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/platform/gl_window.h"
#include "engine/platform/headless_platform.h"
#include "engine/platform/input_injector.h"
#include "engine/platform/sdl_events.h"
#include "engine/platform/sdl_platform.h"
#include "engine/scene/scene_tree.h"

namespace kv {

namespace {
App* g_current = nullptr;
} // namespace

App::App(int argc, const char* const* argv) : App(EngineOptions::from_command_line(argc, argv)) {}

App::App(EngineOptions options) : options_(std::move(options)) {
    if (options_.headless()) {
        platform_ = std::make_unique<HeadlessPlatform>(options_.resolution());
    } else {
        auto sdl = std::make_unique<SdlPlatform>(options_.resolution());
        sdl_platform_ = sdl.get();
        platform_ = std::move(sdl);
    }
    // Both previous values are kept so that Apps destroyed in reverse order of creation each put
    // back the one before. The platform is installed before the tree is built, so code run by the
    // tree's constructor already finds it as the current one.
    previous_platform_ = Platform::install(platform_.get());
    previous_ = g_current;
    g_current = this;
    tree_ = std::make_unique<SceneTree>();
    SceneTree* tree = tree_.get();
    // The handlers hold a bare pointer to the tree, so they must be disconnected before the tree
    // is destroyed.
    injector_token_ = InputInjector::instance().connect([tree](const InputEvent& e) { tree->dispatch_input(e); },
                                                        [tree](WindowNotice n) { tree->window_notice.emit(n); });
}

App::~App() {
    InputInjector::instance().disconnect(injector_token_);
    InputInjector::instance().clear();
    // Nodes may still hold GPU objects: the tree goes first, while the context lives.
    tree_.reset();
    AudioServer::instance().close_device();
    events_.reset();
    // The platform only borrows the window, so it lets go before the window is destroyed; SDL_Quit
    // follows once nothing here uses SDL's video any more.
    if (sdl_platform_) sdl_platform_->attach_window(nullptr);
    window_.reset();
    if (sdl_started_) SDL_Quit();
    if (g_current == this) g_current = previous_;
    if (&Platform::current() == platform_.get()) Platform::install(previous_platform_);
}

App* App::current() { return g_current; }

bool App::open() {
    // A repeated call reports how the first attempt ended and never retries: after a failed window
    // it returns false again.
    if (opened_) return window_ || options_.headless();
    opened_ = true;
    if (options_.headless()) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_error(str_format("App: cannot start the video system: %s (run with --headless to go without a window)",
                             SDL_GetError()));
        return false;
    }
    // Set before the window is created, so the destructor shuts SDL down even when that creation
    // fails.
    sdl_started_ = true;
    glm::ivec2 size = options_.resolution();
    window_ = GlWindow::create(platform_->window_title(), size.x, size.y);
    if (!window_) {
        log_error("App: cannot open the window (run with --headless to go without one)");
        return false;
    }
    if (sdl_platform_) sdl_platform_->attach_window(window_.get());
    // Only video and the window are required; without controllers open() logs a warning and
    // carries on.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log_warning(str_format("App: game controllers unavailable: %s", SDL_GetError()));
    events_ = std::make_unique<SdlEvents>();
    events_->set_window_size(window_->size());
    if (!AudioServer::instance().open_device())
        log_info(str_format("App: no audio device (%s), the game runs silent",
                            AudioServer::instance().last_device_error().c_str()));
    return true;
}

int App::run() {
    if (!open()) return 1;
    // The clock is read after open(), so the time spent creating the window is not part of the
    // first delta.
    uint64_t last = ticks_usec();
    for (;;) {
        uint64_t now = ticks_usec();
        double delta = double(now - last) / 1e6;
        last = now;
        if (!iterate(delta)) break;
    }
    return tree_->exit_code();
}

bool App::iterate(double real_delta_s) {
    SceneTree& tree = *tree_;
    const uint64_t began = ticks_usec();
    if (events_) {
        bool close = events_->poll([&](const InputEvent& e) { tree.dispatch_input(e); });
        for (WindowNotice notice : events_->take_notices())
            tree.window_notice.emit(notice);
        // Stopping comes after the notices are emitted, so their listeners run while the tree has
        // not yet been told to quit for this close.
        if (close) tree.stop("the window was closed");
    }
    // Injected input (the harness) comes after the devices', through the same entry.
    InputInjector::instance().deliver();
    // A quit asked for by input or a closed window ends here, with no physics, drawing or frame
    // count for this pass.
    if (tree.quit_requested()) return false;

    int rate = tree.physics_ticks_per_second();
    double real = 0.0;
    // With --fixed-fps=30 at 60 ticks a second, real is 1/30 and two steps run each frame,
    // whatever the clock says. Otherwise real and the step count come from the same clamped delta:
    // a 0.5 s stall counts as 0.2 s.
    if (options_.fixed_fps() > 0) {
        real = 1.0 / double(options_.fixed_fps());
        last_steps_ = stepper_.advance_fixed(options_.fixed_fps(), rate);
    } else {
        real = FixedStepper::frame_delta(real_delta_s);
        last_steps_ = stepper_.advance(real_delta_s, rate, tree.max_physics_steps_per_frame());
    }
    // The step length ignores the time scale, which changes how many steps run instead; the
    // process pass below scales its delta.
    const double step = 1.0 / double(SceneTree::PHYSICS_TICKS_PER_SECOND);
    const uint64_t passes_began = ticks_usec();
    for (int i = 0; i < last_steps_; ++i)
        tree.physics_step(step);
    tree.process_frame(real * tree.time_scale(), real);
    FrameMonitor::frame_processed(double(ticks_usec() - passes_began) / 1000.0);
    // Without a device the mix is pulled here, so playback moves on as it would be heard.
    if (!AudioServer::instance().device_open()) AudioServer::instance().advance(real);
    InputMap::instance().end_frame();
    draw();
    // The subtraction is unsigned, so the sleep is limited to the time spent to keep it from
    // wrapping. For example, 16600 us spent with 12000 us slept gives 4.6 ms.
    const uint64_t spent = ticks_usec() - began, slept = window_ ? window_->last_cap_wait_us() : 0;
    last_frame_ms_ = double(spent - std::min(slept, spent)) / 1000.0;
    // The engine's clock starts with the program (engine/core/clock.cpp); the processor times
    // (this thread's, and all threads' of the process) with the process.
    if (options_.launch_time() && frames_run_ == 0 && window_)
        print_line(str_format("LAUNCH first_frame_ms=%.1f main_cpu_ms=%.1f cpu_ms=%.1f", double(ticks_usec()) / 1000.0,
                              thread_cpu_msec(), process_cpu_msec()));
    if (window_ && presented_) presented_();

    ++frames_run_;
    // Tested after the increment, so --quit-after=3 still completes its third frame.
    if (options_.quit_after() > 0 && frames_run_ >= uint64_t(options_.quit_after()))
        tree.stop(str_format("--quit-after=%d ended the run", options_.quit_after()));
    return !tree.quit_requested();
}

void App::draw() {
    if (!window_) return;
    window_->make_current();
    // The viewport is in drawable pixels, which can outnumber the window's own units on a
    // high-density display.
    glm::ivec2 px = window_->drawable_size();
    glViewport(0, 0, px.x, px.y);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw_) draw_();
    window_->swap();
}

} // namespace kv
