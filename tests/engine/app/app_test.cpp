#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/app/app.h"
#include "engine/app/os.h"
#include "engine/core/log.h"
#include "engine/platform/gl_window.h"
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

TEST(App, OsReportsTheRunningApp) {
    EXPECT_EQ(kv::Os::get().display_name(), "headless"); // no App: headless defaults
    EXPECT_TRUE(kv::Os::get().user_args().empty());
    {
        App app(EngineOptions::parse({"--headless", "--resolution=640x360", "--district=grid"}));
        kv::Os& os = kv::Os::get();
        EXPECT_EQ(&os, &app.os());
        EXPECT_EQ(os.display_name(), "headless");
        EXPECT_EQ(os.user_args(), std::vector<std::string>{"--district=grid"});
        EXPECT_EQ(os.window_size(), glm::ivec2(640, 360));
        EXPECT_FLOAT_EQ(os.content_scale(), 1.f);
        os.set_window_title("Titre");
        EXPECT_EQ(os.window_title(), "Titre");
        EXPECT_FALSE(os.is_mobile());
        EXPECT_TRUE(os.has_threads());
        ::setenv("KORVANE_APP_TEST_VAR", "valeur", 1);
        EXPECT_EQ(os.get_env("KORVANE_APP_TEST_VAR"), std::optional<std::string>("valeur"));
        ::unsetenv("KORVANE_APP_TEST_VAR");
        EXPECT_EQ(os.get_env("KORVANE_APP_TEST_VAR"), std::nullopt);
        os.quit(5);
        EXPECT_EQ(app.run(), 5);
        EXPECT_EQ(app.frames_run(), 0u);
    }
    EXPECT_EQ(kv::Os::get().display_name(), "headless");
}

// ctest runs this with SDL_VIDEODRIVER=offscreen.
TEST(App, WindowHasAGl33CoreContextAndClearsEachFrame) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    App app(EngineOptions::parse({"--resolution=320x200", "--quit-after=3"}));
    ASSERT_TRUE(app.open());
    ASSERT_NE(app.window(), nullptr);
    EXPECT_EQ(app.os().display_name(), "offscreen");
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
