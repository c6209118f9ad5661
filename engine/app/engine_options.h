#pragma once
// The engine's own command-line options, taken off the command line before the game
// reads its switches:
//   --headless         no window, no GL, no audio device; the display name is "headless"
//   --fixed-fps=N      every frame advances exactly 1/N s, as fast as the CPU allows
//                      (1 to MAX_FIXED_FPS: beyond it a run would barely advance)
//   --resolution=WxH   window size (each side 1 to MAX_RESOLUTION)
//   --quit-after=N     stop after N frames (SceneTree::stop: exit code 0 unless the
//                      game answers the stop with a code of its own)
//   --launch-time      print "LAUNCH first_frame_ms=T main_cpu_ms=M cpu_ms=C" once the first
//                      frame is drawn: T the milliseconds since the program started, M and C
//                      the processor time of the calling thread and of all the process's
//                      threads (a headless run draws none)
// A malformed value is reported as a warning naming the option and keeps the default.
// Everything else, in order, is left for the game (user_args()).

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

class EngineOptions {
public:
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;
    static constexpr int MAX_FIXED_FPS = 1000;
    static constexpr int MAX_RESOLUTION = 16384;

    // argv[0] (the program) is skipped.
    static EngineOptions from_command_line(int argc, const char* const* argv);
    // `args` without the program name.
    static EngineOptions parse(const std::vector<std::string>& args);

    bool headless() const { return headless_; }
    // 0 when frames follow the real clock.
    int fixed_fps() const { return fixed_fps_; }
    glm::ivec2 resolution() const { return resolution_; }
    // 0 when the run does not stop by itself.
    int quit_after() const { return quit_after_; }
    bool launch_time() const { return launch_time_; }
    const std::vector<std::string>& user_args() const { return user_args_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    void set_headless(bool headless) { headless_ = headless; }

private:
    bool headless_ = false;
    int fixed_fps_ = 0;
    glm::ivec2 resolution_{DEFAULT_WIDTH, DEFAULT_HEIGHT};
    int quit_after_ = 0;
    bool launch_time_ = false;
    std::vector<std::string> user_args_;
    std::vector<std::string> warnings_;
};

} // namespace kv
