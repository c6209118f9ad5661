#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/app/app.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/gl_window.h"
#include "engine/platform/platform.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

using kv::App;
using kv::EngineOptions;

namespace {

struct Counter : kv::Node {
    int physics = 0, process = 0;
    double game_time = 0.0;
    int quit_at = 0, quit_code = 0;
    Counter() : Node("Counter") {
        set_process(true);
        set_physics_process(true);
    }
    void _physics_process(double) override { ++physics; }
    void _process(double delta) override {
        ++process;
        game_time += delta;
        if (quit_at && process == quit_at) tree()->quit(quit_code);
    }
};

} // namespace

TEST(App, QuitAfterStopsWithCodeZeroAfterThatManyFrames) {
    App app(EngineOptions::parse({"--headless", "--quit-after=120"}));
    auto* c = app.tree().root()->add_new_child<Counter>();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames_run(), 120u);
    EXPECT_EQ(c->process, 120);
}

TEST(App, QuitAfterLetsTheGameAnswerTheStopWithItsOwnCode) {
    App app(EngineOptions::parse({"--headless", "--fixed-fps=60", "--quit-after=5"}));
    std::vector<std::string> reasons;
    app.tree().stop_requested.connect(app.tree().root()->lifetime(), [&](std::string why) {
        reasons.push_back(why);
        app.tree().quit(3);
    });
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(app.frames_run(), 5u);
    EXPECT_EQ(reasons, std::vector<std::string>{"--quit-after=5 ended the run"});
}

TEST(App, RunReturnsTheExitCodeTheTreeQuitWith) {
    App app(EngineOptions::parse({"--headless", "--fixed-fps=60", "--quit-after=50"}));
    auto* c = app.tree().root()->add_new_child<Counter>();
    c->quit_at = 7;
    c->quit_code = 3;
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(app.frames_run(), 7u); // the frame that asked to quit is finished, no more
}

TEST(App, FixedFpsStepCountsFollowTheTimeScale) {
    struct Case {
        int fps;
        double scale;
        int frames;
        int physics;
    };
    const Case cases[] = {
        {60, 1.0, 60, 60}, {30, 1.0, 30, 60}, {60, 0.5, 60, 30}, {60, 2.0, 60, 120}, {60, 3.0, 60, 180}};
    for (const Case& k : cases) {
        App app(EngineOptions::parse(
            {"--headless", "--fixed-fps=" + std::to_string(k.fps), "--quit-after=" + std::to_string(k.frames)}));
        app.tree().set_time_scale(k.scale);
        auto* c = app.tree().root()->add_new_child<Counter>();
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(c->physics, k.physics) << k.fps << " fps, scale " << k.scale;
        EXPECT_EQ(app.tree().physics_frame_count(), uint64_t(k.physics));
        // One second of real time: game time is the scale.
        EXPECT_NEAR(c->game_time, k.scale, 1e-9);
    }
}

TEST(App, InstallsItsPlatformWhileItLives) {
    EXPECT_EQ(kv::Platform::current().display_name(), "headless"); // no App: a headless one
    {
        App app(EngineOptions::parse({"--headless", "--resolution=640x360", "--district=grid"}));
        kv::Platform& platform = kv::Platform::current();
        EXPECT_EQ(&platform, &app.platform());
        EXPECT_EQ(platform.display_name(), "headless");
        EXPECT_EQ(app.options().user_args(), std::vector<std::string>{"--district=grid"});
        EXPECT_EQ(platform.window_size(), glm::ivec2(640, 360));
        platform.set_window_title("Titre");
        EXPECT_EQ(platform.window_title(), "Titre");
        EXPECT_EQ(platform.mouse_mode(), kv::MouseMode::VISIBLE);
        platform.set_mouse_mode(kv::MouseMode::HIDDEN);
        EXPECT_EQ(platform.mouse_mode(), kv::MouseMode::HIDDEN);
        ::setenv("KORVANE_APP_TEST_VAR", "valeur", 1);
        EXPECT_EQ(platform.get_env("KORVANE_APP_TEST_VAR"), std::optional<std::string>("valeur"));
        ::unsetenv("KORVANE_APP_TEST_VAR");
        EXPECT_EQ(platform.get_env("KORVANE_APP_TEST_VAR"), std::nullopt);
        app.tree().quit(5);
        EXPECT_EQ(app.run(), 5);
        EXPECT_EQ(app.frames_run(), 0u);
    }
    EXPECT_NE(kv::Platform::current().window_size(), glm::ivec2(640, 360)); // the App's is gone
}

// ctest runs this with SDL_VIDEODRIVER=offscreen.
TEST(App, WindowHasAGl33CoreContextAndClearsEachFrame) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    App app(EngineOptions::parse({"--resolution=320x200", "--quit-after=3"}));
    app.platform().set_window_title("Titre");
    app.platform().set_frame_rate_cap(500);
    ASSERT_TRUE(app.open());
    ASSERT_NE(app.window(), nullptr);
    EXPECT_EQ(app.platform().display_name(), "offscreen");
    // What was told before the window opened reaches it.
    EXPECT_STREQ(SDL_GetWindowTitle(app.window()->sdl_window()), "Titre");
    EXPECT_EQ(app.window()->frame_rate_cap(), 500);
    EXPECT_EQ(app.platform().window_size(), glm::ivec2(320, 200));
    // The pointer hides over the window and shows again.
    app.platform().set_mouse_mode(kv::MouseMode::HIDDEN);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    app.platform().set_mouse_mode(kv::MouseMode::VISIBLE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    int draws = 0;
    app.set_draw_callback([&] { ++draws; });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// --launch-time prints one line after the first drawn frame, with the time since the start and
// the processor times of the calling thread and of the whole process;
// a headless run, which draws nothing, prints none. The work for after a frame is presented
// follows each drawn frame.
TEST(App, LaunchTimeIsPrintedOnceAfterTheFirstDrawnFrame) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    for (bool headless : {false, true}) {
        std::vector<std::string> args = {"--resolution=320x200", "--quit-after=3", "--launch-time"};
        if (headless) args.push_back("--headless");
        App app(EngineOptions::parse(args));
        ASSERT_TRUE(app.open());
        int draws = 0;
        std::vector<int> presented; // the frames drawn by each call
        app.set_draw_callback([&] { ++draws; });
        app.set_presented_callback([&] { presented.push_back(draws); });
        const double before_ms = double(kv::ticks_usec()) / 1000.0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(app.run(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        if (headless) {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(presented.empty());
            continue;
        }
        EXPECT_EQ(presented, (std::vector<int>{1, 2, 3}));
        double ms = -1.0, main_cpu = -1.0, cpu = -1.0;
        ASSERT_EQ(
            std::sscanf(out.c_str(), "LAUNCH first_frame_ms=%lf main_cpu_ms=%lf cpu_ms=%lf\n", &ms, &main_cpu, &cpu), 3)
            << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out; // one line only
        EXPECT_GE(ms, before_ms);
        EXPECT_GT(main_cpu, 0.0);
        EXPECT_GE(cpu, main_cpu); // the process's threads, this one among them
    }
}

// Headless runs open no audio device; the loop pulls the mixer by each frame's real delta,
// so playback positions move as they would be heard. With a window the device opens (the
// dummy driver here) or, when none opens, the game runs silent all the same.
TEST(App, HeadlessOpensNoAudioDeviceAndPullsTheMixerEachFrame) {
    App app(EngineOptions::parse({"--headless", "--fixed-fps=60", "--quit-after=30"}));
    ASSERT_TRUE(app.open());
    EXPECT_FALSE(kv::AudioServer::instance().device_open());
    auto* player = app.tree().root()->add_new_child<kv::AudioPlayer>();
    player->set_stream(kv::AudioStream::from_samples(std::vector<float>(44100 * 4, 0.1f), 1, 44100));
    player->play();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(player->playback_position_frames(), 30 * 735);
}

TEST(App, AWindowedRunPlaysThroughTheAudioDeviceAndClosesItAtTheEnd) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "the check needs the dummy audio driver";
    {
        App app(EngineOptions::parse({"--quit-after=2"}));
        if (!app.open()) GTEST_SKIP() << "no offscreen window here";
        EXPECT_TRUE(kv::AudioServer::instance().device_open()) << kv::AudioServer::instance().last_device_error();
        EXPECT_EQ(app.run(), 0);
    }
    EXPECT_FALSE(kv::AudioServer::instance().device_open());
}
