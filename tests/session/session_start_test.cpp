// Start-up of the session singleton, the start and end of sessions per mode, the
// clock, pause and the return to the menu.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "src/app/cli_flags.h"
#include "src/core/input_setup.h"
#include "src/core/road_graph.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Strings_ = std::vector<std::string>;

// These tests run the session singleton inside a harness tree and check what its start, clock,
// pause and exit paths signal, often as an exact ordered list. Setup signals are usually cleared
// first, so that list belongs to the call under test. A start without a seed uses 20261106, and
// the grid town turns the service and free modes into a plain shift of 180 s by default.
// Command-line arguments and the headless switch outlive a harness, so they are set before one is
// built and put back afterwards.
TEST(GameStateStartup, IsTheNamedSingletonWithBrandBoardingLinesAndActions) {
    // Emptying the shared map first proves that the actions found below were registered by this
    // start-up and not left by another test.
    kv::InputMap::instance().clear();
    {
        // The inner block destroys the harness before the last check, because instance() must be
        // null again once the session node is gone.
        SessionHarness h;
        EXPECT_EQ(GameState::instance(), &h.game());
        EXPECT_EQ(h.game().name(), "GameState");
        EXPECT_EQ(h.game().parent(), h.tree().root());
        EXPECT_EQ(h.game().boarding_lines(), 8);
        EXPECT_FALSE(h.game().brand.brand_name.empty());
        for (const char* action : InputSetup::ACTION_NAMES)
            EXPECT_TRUE(kv::InputMap::instance().has_action(action)) << action;
        EXPECT_EQ(h.game().shift(), nullptr);
        EXPECT_EQ(h.game().mode(), GameState::Mode::SHIFT);
    }
    EXPECT_EQ(GameState::instance(), nullptr);
}

TEST(GameStateStartup, ReadsShiftSecondsAndDecidesWorkerOffersFromTheArguments) {
    struct Case {
        Strings_ args;
        double shift_s;
        bool async;
    };
    // Zero, negative and unreadable lengths fall back to 180 s, while a fraction such as 12.5 is
    // kept. Either --autopilot or --capture is enough to turn the worker offers off.
    const std::vector<Case> cases = {
        {{"--shift-seconds=60"}, 60.0, true},
        {{"--shift-seconds=0"}, 180.0, true},
        {{"--shift-seconds=-5"}, 180.0, true},
        {{"--shift-seconds=abc"}, 180.0, true},
        {{"--shift-seconds=12.5", "--autopilot"}, 12.5, false},
        {{"--capture"}, 180.0, false},
    };
    for (const Case& c : cases) {
        // The session reads its arguments while the harness is being built, so they have to be in
        // place before that.
        CliFlags::set_test_args(c.args);
        kv::LogCapture quiet;
        SessionHarness h;
        EXPECT_DOUBLE_EQ(h.game().shift_duration_s, c.shift_s) << c.args[0];
        EXPECT_EQ(h.game().async_offers, c.async) << c.args[0];
    }
    CliFlags::set_test_args({});
    // With no arguments left, the headless display alone must turn the worker offers off.
    GameState::set_headless_display(true);
    {
        SessionHarness h;
        EXPECT_FALSE(h.game().async_offers);
    }
    GameState::set_headless_display(false);
}

TEST(GameStateSession, StartSignalsFollowTheModeAndGridFallsBackToAShift) {
    struct Case {
        const char* name;
        // A member pointer lets one loop cover all three start methods. Default arguments do not
        // apply through it, so each row passes its seed, and 0 selects the default seed.
        void (GameState::*start)(int64_t);
        int64_t seed;
        const char* warning; // empty: none expected
        Strings_ expected;
    };
    const Strings_ shift_start = {"shift_started(20261106)", "earnings_changed(0)", "time_changed(180.0)",
                                  "elapsed_changed(0.0)"};
    const std::vector<Case> cases = {
        {"shift", &GameState::start_shift, 0, "", shift_start},
        {"shift with a seed",
         &GameState::start_shift,
         42,
         "",
         {"shift_started(42)", "earnings_changed(0)", "time_changed(180.0)", "elapsed_changed(0.0)"}},
        {"service in the grid town", &GameState::start_service, 0,
         "GameState.start_service: the Service mode needs a district world, starting a plain shift", shift_start},
        {"free in the grid town", &GameState::start_free, 0,
         "GameState.start_free: the Free mode needs a district world, starting a plain shift", shift_start},
    };
    for (const Case& c : cases) {
        SessionHarness h;
        kv::LogCapture log;
        (h.game().*c.start)(c.seed);
        // Nothing is cleared beforehand, so building the harness must not record any signal
        // either.
        EXPECT_EQ(h.events(), c.expected) << c.name;
        EXPECT_EQ(h.game().mode(), GameState::Mode::SHIFT) << c.name;
        // A plain shift must log no warning at all, and a fallback exactly one.
        EXPECT_EQ(log.count(kv::LogLevel::WARNING), *c.warning ? 1 : 0) << c.name;
        if (*c.warning) {
            EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, c.warning)) << c.name;
        }
        ASSERT_NE(h.game().road_graph(), nullptr) << c.name;
        EXPECT_FALSE(h.game().district_mode());
        EXPECT_FALSE(h.game().tariff().has_value());
        EXPECT_EQ(h.game().earnings(), 0);
    }
}

TEST(GameStateSession, ReportWithoutSessionOnlyStoresTheCarPosition) {
    SessionHarness h;
    h.report_at({12.f, 0.f, -3.f}, 5.0);
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.game().car_pos(), glm::vec3(12.f, 0.f, -3.f));
    EXPECT_EQ(h.game().shift(), nullptr);
    EXPECT_DOUBLE_EQ(h.game().session_elapsed_s(), 0.0);
}

TEST(GameStateSession, TimedShiftEndsWhenTheClockRunsOutAndThenStaysQuiet) {
    SessionHarness h;
    h.game().shift_duration_s = 1.0;
    h.game().start_shift();
    h.clear_events();
    h.idle(0.5);
    // The harness advances in steps of 1/60 s, so half a second gives 30 signals of each kind.
    EXPECT_EQ(h.count("time_changed"), 30);
    EXPECT_EQ(h.count("elapsed_changed"), 30);
    // Thirty additions of 1/60 gather a little rounding error, hence the tolerance.
    EXPECT_NEAR(h.game().session_elapsed_s(), 0.5, 1e-9);
    h.clear_events();
    h.idle(0.5);
    // The last tick reports the clock at exactly 0.0 and 1.0 before the end is signalled, so
    // listeners see the final time first.
    const Strings_ tail(h.events().end() - 3, h.events().end());
    EXPECT_EQ(tail, (Strings_{"time_changed(0.0)", "elapsed_changed(1.0)", "shift_ended(0)"}));
    ASSERT_NE(h.last_summary, nullptr);
    EXPECT_DOUBLE_EQ(h.last_summary->duration_s, 1.0);
    EXPECT_TRUE(h.last_summary->districts.empty());
    // A shift that ran out stays readable in its ENDED phase, whereas return_to_menu() drops the
    // object.
    EXPECT_EQ(h.game().shift()->phase, ShiftModel::Phase::ENDED);
    h.clear_events();
    h.idle(1.0);
    EXPECT_TRUE(h.events().empty());
}

TEST(GameStateSession, ForcedTimeLeftMovesTheClockAndTheEvening) {
    SessionHarness h;
    h.game().start_shift();
    h.clear_events();
    // With 90 of 180 s left, 180 - 90 = 90 s have elapsed, which puts the evening at 90 / 180 =
    // 0.5.
    h.game().debug_force_time_left(90.0);
    EXPECT_EQ(h.events(), (Strings_{"time_changed(90.0)", "elapsed_changed(90.0)"}));
    EXPECT_DOUBLE_EQ(h.game().shift_elapsed_s(), 90.0);
    EXPECT_DOUBLE_EQ(h.game().evening_fraction(), 0.5);
    EXPECT_DOUBLE_EQ(h.game().evening_curve_time(), 90.0);
    h.clear_events();
    // A negative time is clamped to 0, so elapsed becomes 180, and the shift ends inside this call
    // without waiting for a step.
    h.game().debug_force_time_left(-3.0);
    EXPECT_EQ(h.events(), (Strings_{"time_changed(0.0)", "elapsed_changed(180.0)", "shift_ended(0)"}));
    h.clear_events();
    h.game().debug_force_time_left(50.0); // the shift is over: nothing
    EXPECT_TRUE(h.events().empty());
}

TEST(GameStateSession, StartingWhilePausedResumesFirst) {
    SessionHarness h;
    h.game().set_paused(true);
    EXPECT_TRUE(h.tree().paused());
    h.clear_events();
    h.game().start_shift(7);
    ASSERT_GE(h.events().size(), 2u);
    EXPECT_EQ(h.events()[0], "paused_changed(false)");
    EXPECT_EQ(h.events()[1], "shift_started(7)");
    EXPECT_FALSE(h.tree().paused());
}

TEST(GameStatePause, PausesTheTreeAndSignalsOnlyChanges) {
    SessionHarness h;
    h.game().set_paused(true);
    // The second call changes nothing and must not signal.
    h.game().set_paused(true);
    EXPECT_TRUE(h.game().paused());
    EXPECT_TRUE(h.tree().paused());
    h.game().set_paused(false);
    EXPECT_EQ(h.events(), (Strings_{"paused_changed(true)", "paused_changed(false)"}));
    EXPECT_FALSE(h.tree().paused());
}

TEST(GameStateSession, ReturnToMenuDuringARideEndsSilently) {
    SessionHarness h;
    h.game().start_shift();
    ASSERT_TRUE(h.board_next_ride());
    h.game().set_paused(true);
    h.clear_events();
    h.game().return_to_menu();
    // rfind with position 0 returns 0 only when the text starts with the prefix, so this also
    // rules out longer names such as ride_cancelled_by_player and any arguments.
    for (const auto& e : h.events()) {
        EXPECT_NE(e.rfind("ride_cancelled", 0), 0u) << e;
        EXPECT_NE(e.rfind("shift_ended", 0), 0u) << e;
    }
    EXPECT_EQ(h.events().front(), "paused_changed(false)");
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_DOUBLE_EQ(h.game().session_elapsed_s(), 0.0);
    EXPECT_EQ(h.game().shift(), nullptr);
    EXPECT_EQ(h.game().ride(), nullptr);
    EXPECT_EQ(h.game().earnings(), 0);
    EXPECT_NE(h.game().road_graph(), nullptr); // the world stays
    h.clear_events();
    // Three seconds of stepping show that neither the clock nor the offers run on after leaving.
    h.idle(3.0);
    EXPECT_TRUE(h.events().empty());
}

TEST(GameStateSession, NewSessionDropsTheOldOneWithoutSummary) {
    SessionHarness h;
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    h.clear_events();
    h.game().start_shift(5);
    // key_events() leaves out the clock signals that follow a start. The pending offer vanishes
    // without a signal in this list.
    EXPECT_EQ(h.key_events(), (Strings_{"shift_started(5)", "earnings_changed(0)"}));
    EXPECT_EQ(h.game().offer(), nullptr);
    EXPECT_EQ(h.game().state_name(), "IDLE");
}

TEST(GameStateWorld, SetWorldKeepsTheSessionAndAnEmptyGraphMakesNoOffers) {
    SessionHarness h;
    auto grid = RoadGraph::build();
    h.game().set_world(grid);
    EXPECT_EQ(h.game().road_graph(), grid);
    // A graph without nodes still allows a shift to start, but there is nowhere to make an offer
    // from.
    h.game().set_world(std::make_shared<RoadGraph>());
    h.game().start_shift();
    h.idle(10.0);
    EXPECT_EQ(h.count("offer_made"), 0);
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_FALSE(std::isfinite(h.game().target_position().x));
}

TEST(GameStateSession, ListenersMayRestartOrLeaveTheSessionFromAnySignal) {
    // An autopilot-like listener accepts every offer at once; another one restarts the
    // session when a ride completes, a third returns to the menu from the clock.
    SessionHarness h;
    GameState& g = h.game();
    // Accepting here re-enters the session while it is still emitting offer_made, so its state
    // must already be consistent at that point.
    g.offer_made.connect([&g](std::shared_ptr<RideOffer>) { g.accept_offer(); });
    int restarts = 0;
    g.ride_completed.connect([&](std::shared_ptr<RideResult>) {
        // Only the first completed ride restarts the session, because the counter is compared
        // before it is raised.
        if (restarts++ == 0) g.start_shift(99);
    });
    g.start_shift();
    ASSERT_TRUE(h.board_next_ride());
    ASSERT_TRUE(h.game().state_name() == "ON_BOARD");
    const int64_t dest = g.ride()->offer->dest_node;
    h.drive_to(dest, 20.0);
    h.stop_at(h.node_pos(dest), 1.0);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(h.events_named("shift_started").back(), "shift_started(99)");
    EXPECT_EQ(h.count("earnings_changed"), 2); // the two starts; the old ride's total never follows
    EXPECT_EQ(g.earnings(), 0);
    EXPECT_EQ(g.state_name(), "IDLE");

    // The first tick already drops the shift while the clock update is still running. The rest of
    // the second then steps without a session.
    g.elapsed_changed.connect([&g](double) { g.return_to_menu(); });
    h.idle(1.0);
    EXPECT_EQ(g.shift(), nullptr);
    EXPECT_EQ(g.state_name(), "IDLE");
}

} // namespace
} // namespace korvane
