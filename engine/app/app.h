#pragma once
// The main loop. Each frame:
//   1. SDL events become InputEvents: InputMap::parse_event, then the tree's input
//      phases; then the window notices (focus lost, go back, close) go to
//      SceneTree::window_notice; a window close request quits with code 0. Then the input
//      injected since the last frame (InputInjector, headless runs too) goes the same way.
//   2. Fixed physics steps of 1/60 s game time each (FixedStepper), at the tree's
//      physics_ticks_per_second(), i.e. round(60 x time scale) a real second.
//   3. One process frame: game delta = frame real delta x time scale, where the real
//      delta is the clamped clock delta, or exactly 1/N s under --fixed-fps=N.
//      Without an audio device the mixer is then pulled for the frame's real delta.
//   4. InputMap::end_frame().
//   5. Drawing (only with a window): clear, the draw callback, swap.
// The loop ends after the frame in which the tree asked to quit (or the --quit-after
// count was reached) and run() returns the tree's exit code.
//
//   kv::App app(argc, argv);
//   if (!app.open()) return 1;          // the window, unless --headless
//   app.tree().root()->add_child(...);  // the game
//   return app.run();

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/engine_options.h"
#include "engine/app/fixed_stepper.h"

namespace kv {

class GlWindow;
class Platform;
class SceneTree;
class SdlPlatform;
class SdlEvents;

class App {
public:
    App(int argc, const char* const* argv);
    explicit App(EngineOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The App being run (the latest one alive), or nullptr.
    static App* current();

    const EngineOptions& options() const { return options_; }
    SceneTree& tree() { return *tree_; }
    // The platform of this run (headless under --headless, else SDL's), installed as
    // Platform::current() while the App lives.
    Platform& platform() { return *platform_; }
    // nullptr when headless or not open yet.
    GlWindow* window() const { return window_.get(); }

    // Opens the window with its GL 3.3 core context, the input devices and the audio
    // device (nothing under --headless; no audio device means silence, not a failure). False, with a logged error, when
    // the window cannot open. Safe to call again.
    bool open();
    // Opens if needed and loops until the tree quits; returns the exit code (1 when the
    // window could not open).
    int run();
    // One frame (see above) after `real_delta_s` seconds of the real clock (ignored under
    // --fixed-fps). False once the loop should stop.
    bool iterate(double real_delta_s);

    // GL drawing after the clear, each frame that has a window.
    void set_draw_callback(std::function<void()> draw) { draw_ = std::move(draw); }
    // Work for after each drawn frame is on screen (the window's buffers swapped, the launch
    // line printed), each frame that has a window.
    void set_presented_callback(std::function<void()> presented) { presented_ = std::move(presented); }

    uint64_t frames_run() const { return frames_run_; }
    int last_physics_steps() const { return last_steps_; }
    // The real time the last whole frame took (events, passes, drawing), less what its swap
    // slept for a frame-rate cap, in ms; 0 before the first frame.
    double last_frame_ms() const { return last_frame_ms_; }

private:
    void draw();

    EngineOptions options_;
    std::unique_ptr<Platform> platform_;
    SdlPlatform* sdl_platform_ = nullptr; // platform_ when it is SDL's
    Platform* previous_platform_ = nullptr;
    App* previous_ = nullptr;
    int injector_token_ = 0;
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<SdlEvents> events_;
    std::unique_ptr<SceneTree> tree_;
    FixedStepper stepper_;
    std::function<void()> draw_;
    std::function<void()> presented_;
    bool opened_ = false;
    bool sdl_started_ = false;
    uint64_t frames_run_ = 0;
    int last_steps_ = 0;
    double last_frame_ms_ = 0.0;
};

} // namespace kv
