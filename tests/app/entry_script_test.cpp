// The entry script: the choice of run, the brand override's failure, and the seed restart.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/app/autopilot_check.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_links.h"
#include "src/app/entry_script.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/game_state.h"
#include "src/core/world_scene.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"

namespace korvane {
namespace {

struct FakeMenu : kv::Node, MenuLink {
    FakeMenu() : kv::Node("MainMenu") {}
    void set_backdrop_needed(bool needed) override { backdrop = needed ? 1 : 0; }
    kv::Signal<>& start_requested() override { return start_; }
    // -1 until set_backdrop_needed is called, so a call with false can be told from no call at
    // all.
    int backdrop = -1;
    kv::Signal<> start_;
};

struct FakeComponent : kv::Node, HarnessComponent {
    void setup(HarnessEntry& e) override { entry = &e; }
    HarnessEntry* entry = nullptr;
};

// A process's start: the session singleton, the registered scenes, then the entry node.
struct Boot {
    kv::SceneTree tree;
    kv::HeadlessPlatform platform;
    GameState* game = nullptr;
    EntryScript* entry = nullptr;
    std::vector<int64_t> started;

    // `prepare` runs on the entry node before it enters the tree (and starts up).
    explicit Boot(std::vector<std::string> args, bool with_menu = false, bool with_capture = false,
                  const std::function<void(EntryScript&)>& prepare = {}, bool with_worlds = true) {
        // An empty list becomes --district=grid, so that at least one test argument is set; the
        // empty list is what the destructor uses to clear them.
        CliFlags::set_test_args(args.empty() ? std::vector<std::string>{"--district=grid"} : std::move(args));
        // The platform is a member, so the installed pointer is good for as long as this Boot
        // lives; the destructor takes it out again before the members go.
        kv::Platform::install(&platform);
        if (with_worlds) WorldRoot::register_scenes(tree.registry());
        if (with_menu)
            tree.registry().register_scene(EntryScript::MENU_PATH, [] { return std::make_unique<FakeMenu>(); });
        if (with_capture)
            tree.registry().register_scene(EntryScript::CAPTURE_PATH, [] { return std::make_unique<FakeComponent>(); });
        game = static_cast<GameState*>(tree.root()->add_child(std::make_unique<GameState>()));
        // Connected before the entry node is added, because start-up runs as the node enters the
        // tree and may already start a shift that has to be recorded.
        game->shift_started.connect([this](int64_t seed) { started.push_back(seed); });
        auto node = std::make_unique<EntryScript>();
        if (prepare) prepare(*node);
        entry = static_cast<EntryScript*>(tree.root()->add_child(std::move(node)));
    }
    ~Boot() {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    void frame() { tree.process_frame(1.0 / 60.0, 1.0 / 60.0); }
};

TEST(EntryScript, ChoosesExactlyOneRunFirstMatchFirst) {
    // SESSION has a world and a running shift, WORLD_ONLY a world without a shift. UNBUILT_WORLD
    // differs in its log: the world node is there, but its bundle could not be loaded.
    enum class Run { MENU, SESSION, WORLD_ONLY, UNBUILT_WORLD, NOTHING };
    struct Case {
        std::vector<std::string> args;
        bool menu_registered;
        Run run;
        const char* log; // a message the run must log ("" for none)
    };
    // The order of precedence shows in the rows: the screen switches win over the autopilot and
    // --mode=shift, and those win over the menu. On the grid --mode=service still leads to the
    // menu. With no menu scene registered and nothing else asked for, the run ends up with
    // nothing.
    const std::vector<Case> cases = {
        {{"--district=grid"}, false, Run::NOTHING, "boot: could not load scenes/menu"},
        {{"--district=grid"}, true, Run::MENU, ""},
        {{"--district=grid", "--mode=shift"}, true, Run::SESSION, ""},
        {{"--district=grid", "--mode=service"}, true, Run::MENU, ""},
        {{"--district=grid", "--mode=free", "--autopilot"}, true, Run::SESSION, ""},
        {{"--district=grid", "--autopilot"}, true, Run::SESSION, ""},
        {{"--district=grid", "--autopilot", "--capture"},
         true,
         Run::SESSION,
         "boot: --capture: scripts/core/capture_director does not exist yet, showing a plain shift"},
        {{"--district=grid", "--mode=shift", "--ui-screens"},
         true,
         Run::WORLD_ONLY,
         "boot: --ui-screens: scripts/core/ui_screen_set does not exist, showing the world only"},
        {{"--district=grid", "--ui-sweep", "--autopilot"}, true, Run::WORLD_ONLY, "boot: --ui-sweep:"},
        {{"--mode=shift", "--district-path=no/such/bundle"},
         true,
         Run::UNBUILT_WORLD,
         "DistrictData: cannot load 'no/such/bundle': manifest.json is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        kv::LogCapture log;
        Boot b(c.args, c.menu_registered);
        const bool session = b.game->shift() != nullptr;
        EXPECT_EQ(session, c.run == Run::SESSION);
        EXPECT_EQ(b.entry->menu() != nullptr, c.run == Run::MENU);
        EXPECT_EQ(b.entry->world() != nullptr,
                  c.run == Run::SESSION || c.run == Run::WORLD_ONLY || c.run == Run::UNBUILT_WORLD);
        if (session) {
            EXPECT_EQ(b.game->mode(), GameState::Mode::SHIFT);
            EXPECT_EQ(b.started, (std::vector<int64_t>{20261106}));
            EXPECT_TRUE(b.entry->shift_running());
        }
        // An expected message may be a warning or an error. Where none is expected, the run must
        // log no error, while warnings pass unchecked.
        if (*c.log)
            EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, c.log) || log.contains(kv::LogLevel::ERROR, c.log));
        else
            EXPECT_EQ(log.count(kv::LogLevel::ERROR), 0);
        EXPECT_EQ(b.platform.window_title(), "Korvane");
    }
}

TEST(EntryScript, AnAutopilotRunNamesWhyItsDistrictWorldIsMissing) {
    struct Case {
        std::vector<std::string> args;
        bool worlds_registered;
        const char* line;
    };
    const Case cases[] = {
        // No world scene at all: never reported as a bad bundle.
        {{"--autopilot", "--mode=shift"},
         false,
         "SMOKE_FAIL the world scene scenes/world_district could not be loaded"},
        // A bad bundle: the loader's own reason.
        {{"--autopilot", "--mode=shift", "--district-path=no/such/bundle"},
         true,
         "SMOKE_FAIL the district bundle 'no/such/bundle' could not be loaded: manifest.json is missing"},
    };
    for (const Case& c : cases) {
        kv::LogCapture log;
        // Capturing has to begin before Boot is built, since start-up prints its failure from
        // inside the constructor.
        testing::internal::CaptureStdout();
        Boot b(c.args, true, false, {}, c.worlds_registered);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        // Looks for a second occurrence, starting one character after the first, so the reason is
        // given once and not repeated by another line. If there were no first one, npos + 1 wraps
        // to 0 and this search finds nothing; the check before it catches that case.
        EXPECT_EQ(out.find("could not be loaded", out.find("could not be loaded") + 1), std::string::npos) << out;
    }
}

TEST(EntryScript, AServiceAskedForOnTheGridIsIgnoredAloudButAShiftIsKept) {
    struct Case {
        std::vector<std::string> args;
        bool printed;
        const char* requested;
    };
    // The notice concerns service and free; a shift is kept without a word. Once ignored, the mode
    // becomes empty, or shift when the autopilot is on: --mode=service with --autopilot prints the
    // notice and still runs as a shift.
    const std::vector<Case> cases = {
        {{"--district=grid", "--mode=service"}, true, ""},
        {{"--district=grid", "--mode=free"}, true, ""},
        {{"--district=grid", "--mode=shift"}, false, "shift"},
        {{"--district=grid", "--mode=service", "--autopilot"}, true, "shift"},
        {{"--district=grid"}, false, ""},
        {{"--district=grid", "--autopilot"}, false, "shift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        testing::internal::CaptureStdout();
        Boot b(c.args, true);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("MODE ignored on grid\n") != std::string::npos, c.printed);
        EXPECT_EQ(b.entry->requested_mode(), c.requested);
    }
}

TEST(EntryScript, APresentHarnessComponentTakesTheRunWithTheEntryNode) {
    Boot b({"--district=grid", "--capture"}, false, true);
    auto* c = b.entry->find_child_as<FakeComponent>("CaptureDirector");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->entry, static_cast<HarnessEntry*>(b.entry));
    EXPECT_NE(b.entry->world(), nullptr);
    EXPECT_EQ(b.game->shift(), nullptr); // the component runs the capture itself
}

TEST(EntryScript, ABadBrandRecordEndsTheRunWithCodeFiveAndTheEscapedPath) {
    struct Case {
        std::string path;
        std::string line;
    };
    // The second path holds a newline and a control character. Both must be written as escapes, or
    // the path could break the failure line in two.
    const std::vector<Case> cases = {
        {"no/such/brand.json", "SMOKE_FAIL could not load no/such/brand.json as a BrandConfig\n"},
        {"bad\nname\x01.json", "SMOKE_FAIL could not load bad\\nname\\x01.json as a BrandConfig\n"},
    };
    for (const Case& c : cases) {
        kv::LogCapture log;
        testing::internal::CaptureStdout();
        Boot b({"--district=grid", "--autopilot", "--brand=" + c.path}, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_TRUE(b.entry->brand_failed());
        EXPECT_TRUE(b.tree.quit_requested());
        EXPECT_EQ(b.tree.exit_code(), 5);
        EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, "boot: --brand: could not load "));
        // Start-up stopped: no interface layer, world, menu or session.
        EXPECT_EQ(b.entry->ui_layer(), nullptr);
        EXPECT_EQ(b.entry->world(), nullptr);
        EXPECT_EQ(b.game->shift(), nullptr);
        // Still empty, so the brand is loaded before the window gets its title.
        EXPECT_EQ(b.platform.window_title(), "");
    }
}

TEST(EntryScript, AGoodBrandRecordReplacesTheSessionBrandAndTitlesTheWindow) {
    const char* dir = std::getenv("KORVANE_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    Boot b({"--district=grid", std::string("--brand=") + dir + "/resources/brand.json"});
    EXPECT_FALSE(b.entry->brand_failed());
    EXPECT_EQ(b.platform.window_title(), b.game->brand.brand_name);
}

TEST(EntryScript, RelativeBrandPathsAreTakenFromTheWorkingFolderWhenKnown) {
    // The folder is joined with exactly one slash, whether or not it ends in one. An unknown
    // folder leaves the path relative, and an absolute path ignores the folder.
    EXPECT_EQ(EntryScript::resolve_brand_path("b.json", "/home/p"), "/home/p/b.json");
    EXPECT_EQ(EntryScript::resolve_brand_path("b.json", "/home/p/"), "/home/p/b.json");
    EXPECT_EQ(EntryScript::resolve_brand_path("b.json", ""), "b.json");
    EXPECT_EQ(EntryScript::resolve_brand_path("/etc/b.json", "/home/p"), "/etc/b.json");
}

TEST(EntryScript, ASessionOnAnotherSeedIsRestartedOnceWithTheCommandLineSeed) {
    Boot b({"--district=grid", "--seed=42"}, true);
    ASSERT_TRUE(b.entry->ensure_world());
    // Seed 0 stands for the default, so the shift begins on 20261106 although the command line
    // asks for 42. The restart comes with the next frame, and the second frame shows that a shift
    // on the right seed is left alone.
    b.game->start_shift(0);
    EXPECT_EQ(b.started, (std::vector<int64_t>{20261106}));
    b.frame();
    EXPECT_EQ(b.started, (std::vector<int64_t>{20261106, 42}));
    b.frame();
    EXPECT_EQ(b.started.size(), 2u);
}

// A screen run or a sweep stages its own sessions with their own seed: "--seed=" must not
// restart them under the staging's feet.
TEST(EntryScript, AScreenRunOrASweepKeepsTheSeedItsStagingChose) {
    for (const char* run : {"--ui-screens", "--ui-sweep"}) {
        Boot b({"--district=grid", "--seed=42", run});
        ASSERT_TRUE(b.entry->ensure_world());
        b.game->start_shift(20261106);
        // One frame is enough for the restart in the test above, so two without a second start
        // show that it does not happen here.
        b.frame();
        b.frame();
        EXPECT_EQ(b.started, (std::vector<int64_t>{20261106})) << run;
    }
}

TEST(EntryScript, StartDelayCountsRealSecondsNotFrameTime) {
    double clock_s = 100.0;
    // The clock is put in place before the node enters the tree, so that the delay is measured on
    // it from the start.
    Boot b({"--district=grid", "--autopilot", "--start-delay=2"}, true, false,
           [&clock_s](EntryScript& e) { e.real_clock_s = [&clock_s] { return clock_s; }; });
    ASSERT_NE(b.entry->menu(), nullptr);
    // Ten seconds of frames (a fixed-rate run) in no time at all: the menu stays.
    for (int i = 0; i < 600; ++i)
        b.frame();
    EXPECT_NE(b.entry->menu(), nullptr);
    EXPECT_EQ(b.game->shift(), nullptr);
    // 1.9 of the 2 seconds: still waiting. The 0.1 added next completes them, and the frame after
    // it swaps the menu for the shift.
    clock_s += 1.9;
    b.frame();
    EXPECT_EQ(b.game->shift(), nullptr);
    clock_s += 0.1;
    b.frame();
    EXPECT_EQ(b.entry->menu(), nullptr);
    ASSERT_NE(b.game->shift(), nullptr);
    EXPECT_EQ(b.started, (std::vector<int64_t>{20261106}));
}

TEST(EntryScript, AnAutopilotRunStoppedDuringItsStartDelayFails) {
    // With the clock held at 0 the delay cannot run out, so the stop finds the run still waiting.
    Boot b({"--district=grid", "--autopilot", "--start-delay=2"}, true, false,
           [](EntryScript& e) { e.real_clock_s = [] { return 0.0; }; });
    // Started after Boot, so the captured text comes from the stop alone.
    testing::internal::CaptureStdout();
    b.tree.stop("--quit-after=5 ended the run");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.tree.exit_code(), AutopilotCheck::EXIT_NO_END);
    EXPECT_NE(out.find("SMOKE_FAIL the run was stopped before its verdict: --quit-after=5 ended the run"),
              std::string::npos)
        << out;
}

TEST(EntryScript, ADroppedSessionBringsTheMenuBack) {
    Boot b({"--district=grid"}, true);
    auto* menu = dynamic_cast<FakeMenu*>(b.entry->menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->backdrop, 1); // headless: no world behind the menu
    menu->start_requested().emit();
    b.game->start_shift(0);
    EXPECT_NE(b.entry->world(), nullptr);
    ASSERT_NE(b.game->shift(), nullptr);
    b.frame();
    EXPECT_EQ(b.entry->menu(), nullptr);
    b.game->return_to_menu();
    // The entry script has caught up with the dropped session after this frame: the menu is back,
    // the world is gone and shift_seen is reset.
    b.frame();
    EXPECT_NE(b.entry->menu(), nullptr);
    EXPECT_FALSE(b.entry->shift_seen());
    EXPECT_EQ(b.entry->world(), nullptr);
}

struct FakeSummary : kv::Node, SummaryLink {
    FakeSummary() : kv::Node("SummaryScreen") {}
    void show_summary(const std::shared_ptr<ShiftSummary>& s,
                      const std::vector<std::shared_ptr<RideResult>>& r) override {
        summary = s;
        rides = r;
    }
    kv::Signal<>& replay_requested() override { return replay_; }
    kv::Signal<>& menu_requested() override { return menu_; }
    std::shared_ptr<ShiftSummary> summary;
    std::vector<std::shared_ptr<RideResult>> rides;
    kv::Signal<> replay_, menu_;
};

TEST(EntryScript, TheSummaryReceivesTheSessionAndItsRidesAndAReplayRestartsIt) {
    Boot b({"--district=grid", "--seed=42"}, true);
    // Registering the scene after Boot is early enough, because the summary is created when the
    // shift ends.
    b.tree.registry().register_scene(EntryScript::SUMMARY_PATH, [] { return std::make_unique<FakeSummary>(); });
    ASSERT_TRUE(b.entry->ensure_world());
    b.game->start_shift(42);
    auto ride = std::make_shared<RideResult>();
    ride->ride_id = 3;
    ride->total = 900;
    // The signals are emitted by hand: the entry script collects completed rides from one and
    // builds the summary on the other, so the ride has to come first.
    b.game->ride_completed.emit(ride);
    auto summary = std::make_shared<ShiftSummary>();
    b.game->shift_ended.emit(summary);
    auto* screen = dynamic_cast<FakeSummary*>(b.entry->summary());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->summary, summary);
    // Shared pointers compare by address, so the screen must get the very same ride object.
    EXPECT_EQ(screen->rides, (std::vector<std::shared_ptr<RideResult>>{ride}));
    EXPECT_FALSE(b.entry->shift_running());
    screen->replay_requested().emit();
    EXPECT_EQ(b.entry->summary(), nullptr);
    EXPECT_EQ(b.started, (std::vector<int64_t>{42, 42}));
    // Left in place, the ride of the first shift would turn up in the summary of the second.
    EXPECT_TRUE(b.entry->rides().empty());
}

TEST(EntryScript, ACarBuiltDuringAnAutopilotRunIsDrivenByTheAutopilot) {
    Boot b({"--district=grid", "--autopilot"}, true);
    ASSERT_NE(b.entry->autopilot, nullptr);
    // Looks the car up anew on each call, because rebuilding the world brings a new car; a kept
    // pointer would dangle. Gives null when the player car is not a CarController.
    auto car_reader = [&b]() -> std::shared_ptr<CarInputReader> {
        auto* car = dynamic_cast<CarController*>(b.entry->world_scene()->player_car());
        return car ? car->get_input_source().reader() : nullptr;
    };
    EXPECT_EQ(car_reader(), b.entry->autopilot);
    b.entry->go_to_menu(); // headless: the world is freed
    // The world is gone after this frame, so ensure_world has to build another, and its car must
    // be given the same reader again.
    b.frame();
    ASSERT_EQ(b.entry->world(), nullptr);
    ASSERT_TRUE(b.entry->ensure_world());
    EXPECT_EQ(car_reader(), b.entry->autopilot);
}

TEST(EntryScript, MenuWorldFollowsItsSwitchThenTheDisplayThenTheRunKind) {
    struct Case {
        std::vector<std::string> args;
        const char* display;
        bool enabled;
    };
    // The switch decides first, so on works even headless. Without it a headless display means no
    // menu world, and on a real display the autopilot, the capture and a requested shift turn it
    // off.
    const std::vector<Case> cases = {
        {{"--menu-world=on"}, "headless", true},
        {{"--menu-world=off"}, "x11", false},
        {{}, "headless", false},
        {{}, "x11", true},
        {{"--autopilot"}, "x11", false},
        {{"--capture"}, "x11", false},
        {{"--mode=shift"}, "x11", false},
    };
    for (const Case& c : cases) {
        const CliFlags f = CliFlags::parse(c.args);
        EXPECT_EQ(EntryScript::menu_world_enabled(&f, c.display), c.enabled) << testing::PrintToString(c.args);
    }
    // No flags at all counts as off, even on a display.
    EXPECT_FALSE(EntryScript::menu_world_enabled(nullptr, "x11"));
}

TEST(EntryScript, TheTimeScaleSwitchSpeedsTheTreesStepsUp) {
    struct Case {
        std::vector<std::string> args;
        int ticks;
    };
    // 60 steps per second times the scale: 60 * 2.5 = 150, and 100 is first clamped to 64, giving
    // 60 * 64 = 3840.
    const std::vector<Case> cases = {
        {{"--district=grid"}, 60},
        {{"--district=grid", "--time-scale=2.5"}, 150},
        {{"--district=grid", "--time-scale=100"}, 3840}, // clamped to 64
    };
    for (const Case& c : cases) {
        kv::LogCapture quiet;
        Boot b(c.args);
        EXPECT_EQ(b.tree.physics_ticks_per_second(), c.ticks) << c.args.back();
    }
}

} // namespace
} // namespace korvane
