/*
 * Checks how a list of command line words is split into engine settings and leftover user
 * arguments. Each test hands a literal list to EngineOptions::parse, or an argv array to
 * from_command_line, and reads the result back through getters. A refused value is observed twice,
 * in warnings() and in the log, where a LogCapture created before the parse collects it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/engine_options.h"
#include "engine/core/log.h"

using kv::EngineOptions;

TEST(EngineOptions, TakesItsOwnOptionsOffAndKeepsTheRestInOrder) {
    kv::LogCapture log;
    EngineOptions o =
        EngineOptions::parse({"--autopilot", "--headless", "--fixed-fps=30", "--seed=7", "--resolution=800x600",
                              "--quit-after=120", "--time-scale=4", "--launch-time"});
    EXPECT_TRUE(o.headless());
    EXPECT_TRUE(o.launch_time());
    EXPECT_EQ(o.fixed_fps(), 30);
    EXPECT_EQ(o.resolution(), glm::ivec2(800, 600));
    EXPECT_EQ(o.quit_after(), 120);
    EXPECT_EQ(o.user_args(), (std::vector<std::string>{"--autopilot", "--seed=7", "--time-scale=4"}));
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0);

    // The upper bounds themselves are accepted: 1000 passes here without a warning, while 1001 is
    // among the refused values below.
    EngineOptions most = EngineOptions::parse({"--fixed-fps=1000", "--resolution=16384x1"});
    EXPECT_EQ(most.fixed_fps(), EngineOptions::MAX_FIXED_FPS);
    EXPECT_EQ(most.resolution(), glm::ivec2(EngineOptions::MAX_RESOLUTION, 1));
    EXPECT_TRUE(most.warnings().empty());

    // Zero means "not set" for both fixed_fps and quit_after, so the test below can use 0 to show
    // that a bad value left no trace.
    EngineOptions d = EngineOptions::parse({});
    EXPECT_FALSE(d.headless());
    EXPECT_EQ(d.fixed_fps(), 0);
    EXPECT_EQ(d.quit_after(), 0);
    EXPECT_FALSE(d.launch_time());
    EXPECT_EQ(d.resolution(), glm::ivec2(EngineOptions::DEFAULT_WIDTH, EngineOptions::DEFAULT_HEIGHT));
}

TEST(EngineOptions, MalformedValuesWarnNamingTheOptionAndKeepTheDefault) {
    // The long numbers fail at different widths: 2147483647 still fits an int but is over the
    // maximum, 99999999999 needs more than 32 bits, and the 30-digit ones overflow 64 bits too.
    const char* cases[] = {
        "--fixed-fps=abc",
        "--fixed-fps=0",
        "--fixed-fps=-5",
        "--fixed-fps=",
        "--fixed-fps",
        "--fixed-fps=2.5",
        "--fixed-fps= 30",
        "--fixed-fps=123456789012345678901234567890",
        "--fixed-fps=99999999999",
        "--fixed-fps=2147483647",
        "--fixed-fps=1001",
        "--resolution=100000x100000",
        "--resolution=12",
        "--resolution=x600",
        "--resolution=800x",
        "--resolution=800x600x2",
        "--resolution=0x600",
        "--resolution=800X600",
        "--quit-after=-3",
        "--quit-after=0",
        "--quit-after=ten",
        "--quit-after=123456789012345678901234567890",
    };
    for (const char* arg : cases) {
        kv::LogCapture log;
        EngineOptions o = EngineOptions::parse({arg, "--game-switch"});
        // For the bare "--fixed-fps" find returns npos, and substr then keeps the whole word, so
        // no special case is needed.
        std::string option = std::string(arg).substr(0, std::string(arg).find('='));
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, option)) << arg;
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, arg)) << arg;
        EXPECT_EQ(o.warnings().size(), 1u) << arg;
        EXPECT_EQ(o.fixed_fps(), 0) << arg;
        EXPECT_EQ(o.quit_after(), 0) << arg;
        EXPECT_EQ(o.resolution(), glm::ivec2(1280, 720)) << arg;
        // The refused word is consumed, not passed on to the game, and parsing goes on to the word
        // after it.
        EXPECT_EQ(o.user_args(), std::vector<std::string>{"--game-switch"}) << arg;
    }
}

TEST(EngineOptions, FromCommandLineSkipsTheProgramName) {
    // The count of 3 includes argv[0], which must not turn up as a user argument.
    const char* argv[] = {"korvane", "--headless", "--mode=free"};
    EngineOptions o = EngineOptions::from_command_line(3, argv);
    EXPECT_TRUE(o.headless());
    EXPECT_EQ(o.user_args(), std::vector<std::string>{"--mode=free"});
}
