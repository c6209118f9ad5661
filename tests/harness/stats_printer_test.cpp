// The statistics printer: its lines and sums as tables, and when its report starts in a
// headless grid session (which draws nothing, so the report itself never prints there).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/frame_monitor.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/light_3d.h"
#include "engine/scene/scene_tree.h"
#include "src/app/cli_flags.h"
#include "src/core/game_state.h"
#include "src/harness/stats_printer.h"
#include "src/world/world_root.h"

namespace korvane {
namespace {

// The line is a tag followed by key=value pairs in a fixed order that is not alphabetical, so
// whatever reads these lines can rely on positions. District fields follow the base ones only if
// the sample holds their keys; a missing key leaves no empty field behind.
TEST(StatsPrinter, LinesCarryTheBaseFieldsAndTheDistrictOnesOnlyWhenPresent) {
    StatsPrinter::Sample base = {
        {"draw_calls", 120}, {"primitives", 54000}, {"objects", 80}, {"nodes", 2400}, {"fps", 59.94}};
    EXPECT_EQ(StatsPrinter::format_line("STATS", base),
              "STATS draw_calls=120 primitives=54000 objects=80 nodes=2400 fps=59.9");
    StatsPrinter::Sample district = base;
    // Each field has its own rounding. 1.255 is stored slightly below its decimal value and prints
    // as 1.25 with two decimals, while 12.5 is a tie that goes up to 13. The startup time of -1
    // passes through unchanged.
    district.insert({{"chunks", 14},
                     {"activations", 30},
                     {"activations_per_s", 1.255},
                     {"buildings", 2750},
                     {"startup_ms", -1},
                     {"bundle_load_ms", 12.5}});
    EXPECT_EQ(StatsPrinter::format_line("STATS_VIEW name=a.png", district),
              "STATS_VIEW name=a.png draw_calls=120 primitives=54000 objects=80 nodes=2400 fps=59.9 chunks=14 "
              "activations=30 activations_per_s=1.25 buildings=2750 startup_ms=-1 bundle_load_ms=13");
    // Negative costs are floored at zero before formatting: -3 becomes 0 and -0.5 becomes 0.00,
    // never -0.50.
    EXPECT_EQ(StatsPrinter::format_ui_line(-3, -0.5), "STATS_UI draw_calls_ui=0 script_ms_ui=0.00");
    // The cost is the first sample minus the second, floored at zero: 20 - 25 gives 0, not -5. The
    // first sample has no script_ms, and this must yield 0 rather than throw.
    StatsPrinter::Sample cost = StatsPrinter::ui_cost({{"draw_calls", 20}}, {{"draw_calls", 25}, {"script_ms", 1.0}});
    EXPECT_EQ(cost.at("draw_calls_ui"), 0.0);
    EXPECT_EQ(cost.at("script_ms_ui"), 0.0);
    // No counters at all mean no district fields, while a partial set is filled up with zeros, so
    // at("buildings") finds a key.
    EXPECT_TRUE(StatsPrinter::district_counters({}).empty());
    EXPECT_EQ(StatsPrinter::district_counters({{"active_chunks", 9}}).at("buildings"), 0.0);
}

// The rate is the rise in the count from the oldest entry in the window to the newest, divided by
// the time between them. A zero time span gives 0 instead of a division by zero.
TEST(StatsPrinter, TheActivationRateLooksBackFiveSecondsAtMost) {
    struct Case {
        const char* name;
        // Pairs of a time in seconds and the running count at that time, oldest first.
        StatsPrinter::History history;
        double rate;
    };
    // Third row: (8 - 0) / (14 - 10) = 2. Fourth row: the newest entry is at 14, so the window
    // opens at 9 and (110 - 100) / (14 - 9) = 2; letting in the entry at 1 would give 110 / 13,
    // about 8.5.
    const Case cases[] = {
        {"one entry", {{10.0, 5}}, 0.0},
        {"one time stamp", {{10.0, 5}, {10.0, 9}}, 0.0},
        {"within the window", {{10.0, 0}, {12.0, 4}, {14.0, 8}}, 2.0},
        {"older entries left out", {{1.0, 0}, {9.0, 100}, {12.0, 106}, {14.0, 110}}, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StatsPrinter::activation_rate(c.history), c.rate) << c.name;
    using State = ChunkStreamer::State;
    // Of these four combinations only the first holds: changing any one argument is enough to
    // refuse the moment, and VISUAL does not stand in for SOLID.
    EXPECT_TRUE(StatsPrinter::is_startup_moment(true, false, State::SOLID));
    EXPECT_FALSE(StatsPrinter::is_startup_moment(true, true, State::SOLID));
    EXPECT_FALSE(StatsPrinter::is_startup_moment(true, false, State::VISUAL));
    EXPECT_FALSE(StatsPrinter::is_startup_moment(false, false, State::SOLID));
}

// A capture beside the printer that is taking its pictures while `busy`.
struct Capture : kv::Node, StatsQuiet {
    Capture() : kv::Node("CaptureDirector") {}
    bool busy() const override { return taking; }
    // True from the start, so the report is due while the capture still holds it; the test clears
    // it later.
    bool taking = true;
};

// A minimal entry node: the printer reaches the world only through world(), which returns null
// until the test sets world_node.
struct Entry : kv::Node, HarnessEntry {
    Entry() : kv::Node("Main") {}
    kv::Node* world() const override { return world_node; }
    kv::Node* world_node = nullptr;
};

TEST(StatsPrinter, AStillCarStartsTheReportAfterSixSecondsOfUnpausedSessionAndACaptureHoldsItBack) {
    // The test arguments outlive this test, so they are set before the nodes are built and cleared
    // on the last line.
    CliFlags::set_test_args({"--district=grid"});
    kv::HeadlessPlatform platform;
    kv::Platform::install(&platform);
    {
        // The tree lives in an inner block so that it is destroyed before the platform beneath it
        // is uninstalled.
        kv::SceneTree tree;
        auto* game = tree.root()->add_new_child<GameState>();
        auto* entry = tree.root()->add_new_child<Entry>();
        entry->world_node = tree.root()->add_child(WorldRoot::make_grid_scene());
        auto* capture = entry->add_new_child<Capture>();
        auto* printer = entry->add_new_child<StatsPrinter>();
        printer->setup(*entry);
        // Headless runs draw nothing: the frames are said to be drawn here.
        kv::FrameMonitor::reset();
        auto step = [&](double seconds) {
            // Adding 0.5 rounds to the nearest frame count. Without it, a product such as 2.9 * 60
            // landing just under 174 would lose a frame and shift the timing.
            for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) {
                tree.physics_step(1.0 / 60.0);
                tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
                // Empty render statistics are the reason the report below starts with zero draw
                // calls, primitives and objects.
                kv::FrameMonitor::frame_drawn(kv::RenderStats{});
            }
        };
        step(2.0); // no session yet: nothing counts
        game->start_shift();
        step(3.0);
        game->set_paused(true);
        step(5.0); // paused: no session time accrues
        EXPECT_FALSE(printer->report_started());
        game->set_paused(false);
        // 3 s before the pause and 2.9 s after it make 5.9 s, just short of six. The next 0.2 s
        // brings 6.1 s and crosses the limit.
        step(2.9);
        EXPECT_FALSE(printer->report_started());
        testing::internal::CaptureStdout();
        step(0.2);
        // Started and printed are separate: the report counts as started although the busy capture
        // keeps it silent.
        EXPECT_TRUE(printer->report_started());
        step(1.0);
        const std::string held = testing::internal::GetCapturedStdout();
        EXPECT_EQ(held, ""); // the capture has the HUD and the shadows
        auto* world = static_cast<WorldRoot*>(entry->world_node);
        EXPECT_TRUE(world->sun->shadows);
        capture->taking = false;
        testing::internal::CaptureStdout();
        step(1.0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("STATS draw_calls=0 primitives=0 objects=0 nodes=", 0), 0u) << out;
        // The leading line break proves that this is a line of its own after the first one.
        EXPECT_NE(out.find("\nSTATS_NOSHADOW "), std::string::npos) << out;
        EXPECT_EQ(out.find("STATS_UI"), std::string::npos) << out; // this world has no HUD
        EXPECT_TRUE(world->sun->shadows);                          // put back after the report
        testing::internal::CaptureStdout();
        // A second shift runs well past six seconds, so silence here comes from the report being
        // spent and not from too little time.
        game->start_shift();
        step(8.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // one report a run
    }
    kv::FrameMonitor::reset();
    kv::Platform::install(nullptr);
    CliFlags::set_test_args({});
}

} // namespace
} // namespace korvane
