// The verdict of unattended runs: ride, brand, result and failure lines, exit codes,
// watchdogs and the end hold.

#include "src/app/autopilot_check.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_label.h"
#include "src/core/ride_offer.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;

// Runs an AutopilotCheck inside a session harness with its output captured. The callbacks set up
// below hold this object's address, so a CheckRun has to stay where it was constructed: a copy or
// a move would leave the check writing to the lines of the old object.
struct CheckRun {
    SessionHarness h;
    AutopilotCheck* check = nullptr;
    std::vector<std::string> lines;

    explicit CheckRun(AutopilotCheck::Settings settings = grid()) {
        check = h.tree().root()->add_new_child<AutopilotCheck>(std::move(settings));
        check->printer = [this](const std::string& line) { lines.push_back(line); };
        check->car_position = [this]() -> std::optional<glm::vec3> { return h.car(); };
    }
    static AutopilotCheck::Settings grid() {
        AutopilotCheck::Settings s;
        s.district = "grid";
        return s;
    }
    // One physics step and one frame, the car standing or moving at pos.
    void step(const glm::vec3& pos, double speed = 0.0) {
        h.tree().physics_step(SessionHarness::STEP_S);
        h.report_at(pos, speed);
    }
    void stand(double seconds) {
        // Rounds to the nearest whole number of steps. Truncating could lose a step when the
        // division lands just under an integer, and stand(STEP_S), which the loops below rely on,
        // has to give exactly one step. A time under half a step does nothing.
        for (int i = 0; i < int(std::lround(seconds / SessionHarness::STEP_S)); ++i)
            step(h.car());
    }
    bool quit() { return h.tree().quit_requested(); }
    int code() { return h.tree().exit_code(); }
    std::vector<std::string> tagged(const std::string& tag) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.starts_with(tag + " ")) out.push_back(l);
        return out;
    }
};

// Builds a ride whose parts add up: the tip is a fixed 100 and the fare takes the rest, so
// result(1, 1000) has fare 900, tip 100 and total 1000. A total under 100 would give a negative
// fare.
std::shared_ptr<RideResult> result(int64_t id, int64_t total, int64_t stars = 4) {
    auto r = std::make_shared<RideResult>();
    r->ride_id = id;
    r->fare = total - 100;
    r->tip = 100;
    r->total = total;
    r->stars = stars;
    return r;
}

TEST(AutopilotCheckLines, RideLinesAreWrittenByteForByte) {
    RideResult r;
    r.ride_id = 7;
    r.fare = 1450;
    r.tip = 150;
    r.total = 1600;
    r.stars = 5;
    r.route_len_m = 412.6;
    r.elapsed_s = 38.04;
    // The decimals pin the rounding: 61.25 is an exact binary tie and must print as 61.2, 412.6
    // becomes 413 and 38.04 becomes 38.0. With the last argument false, the line stops after dur=.
    EXPECT_EQ(AutopilotCheck::ride_line(r, 61.25, nullptr, false),
              "RIDE id=7 fare=1450 tip=150 total=1600 stars=5 t=61.2 route_m=413 dur=38.0");

    auto ride = std::make_shared<Ride>();
    ride->light_hits = 2;
    ride->heavy_hits = -1; // taken as 0
    AutopilotCheck::RideNote note{"akwa", "bonapriso", 10.0, 12.34, ride};
    // The negative heavy count must not eat into the light hits: 2 + 0 gives collisions=2, where a
    // plain sum would print 1. The approach of 12.34 is rounded to one decimal, 12.3.
    EXPECT_EQ(AutopilotCheck::ride_line(r, 61.25, &note, true),
              "RIDE id=7 fare=1450 tip=150 total=1600 stars=5 t=61.2 route_m=413 dur=38.0"
              " from=akwa to=bonapriso approach=12.3 collisions=2");
    // With the last argument true the four extra keys are written even without a note, as empty
    // names and zeros, so the line keeps the same keys.
    EXPECT_EQ(AutopilotCheck::ride_line(r, 0.0, nullptr, true),
              "RIDE id=7 fare=1450 tip=150 total=1600 stars=5 t=0.0 route_m=413 dur=38.0"
              " from= to= approach=0.0 collisions=0");
    note.approach_s = -1.0; // boarded never: unknown
    EXPECT_NE(AutopilotCheck::ride_line(r, 0.0, &note, true).find(" approach=0.0 "), std::string::npos);
}

TEST(AutopilotCheckLines, ResultObjectsAreCompactJsonInTheirKeyOrder) {
    ShiftSummary s;
    s.rides = 3;
    s.total_earnings = 4850;
    s.avg_rating = 4.333333;
    EXPECT_EQ(AutopilotCheck::shift_result_json("grid", s),
              "{\"district\":\"grid\",\"rides\":3,\"earnings\":4850,\"avg\":4.33}");
    s.avg_rating = 0.0;
    s.rides = 0;
    s.total_earnings = 0;
    EXPECT_EQ(AutopilotCheck::shift_result_json("douala_b", s),
              "{\"district\":\"douala_b\",\"rides\":0,\"earnings\":0,\"avg\":0.00}");

    ShiftSummary v;
    v.rides = 2;
    v.total_earnings = 3100;
    v.districts = {"akwa", "bonanjo"};
    // An exact tie: 5234.5 must come out as 5235, which rounding half to even would turn into
    // 5234.
    v.distance_m = 5234.5;
    EXPECT_EQ(AutopilotCheck::service_result_json(v, {result(1, 1500, 5), result(2, 1600, 3)}, 1, 0),
              "{\"rides\":2,\"earnings\":3100,\"districts\":[\"akwa\",\"bonanjo\"],\"distance_m\":5235,"
              "\"stars\":[5,3],\"wrong_way_routes\":1,\"failed_routes\":0}");
    EXPECT_EQ(AutopilotCheck::service_result_json(ShiftSummary{}, {}, 0, 0),
              "{\"rides\":0,\"earnings\":0,\"districts\":[],\"distance_m\":0,\"stars\":[],"
              "\"wrong_way_routes\":0,\"failed_routes\":0}");
}

TEST(AutopilotCheckLines, OutcomeProblemsCompareTheSummaryWithTheRidesPrinted) {
    struct Case {
        int64_t rides, earnings;
        std::vector<std::shared_ptr<RideResult>> printed;
        bool service;
        std::optional<AutopilotCheck::Problem> want;
    };
    // The totals of the printed rides are summed and set against the summary: 1000 + 2000 = 3000
    // passes against 3000 and gives code 4 against 3100. One ride in the summary with none printed
    // is a disagreement too, also code 4; code 2 is expected where both sides are empty, with the
    // wording following the service flag.
    const std::vector<Case> cases = {
        {2, 3000, {result(1, 1000), result(2, 2000)}, false, std::nullopt},
        {2,
         3100,
         {result(1, 1000), result(2, 2000)},
         false,
         AutopilotCheck::Problem{
             4, "the summary (2 rides, 3100 FCFA) disagrees with the rides printed (2 rides, 3000 FCFA)"}},
        {1,
         1000,
         {},
         false,
         AutopilotCheck::Problem{
             4, "the summary (1 rides, 1000 FCFA) disagrees with the rides printed (0 rides, 0 FCFA)"}},
        {0, 0, {}, false, AutopilotCheck::Problem{2, "no ride was completed within the shift (last ride state IDLE)"}},
        {0, 0, {}, true, AutopilotCheck::Problem{2, "no ride was completed within the service (last ride state IDLE)"}},
    };
    for (const Case& c : cases) {
        ShiftSummary s;
        s.rides = c.rides;
        s.total_earnings = c.earnings;
        EXPECT_EQ(AutopilotCheck::outcome_problem(s, c.printed, c.service, "IDLE"), c.want)
            << c.rides << " " << c.earnings;
    }
}

TEST(AutopilotCheckLines, BrandLineListsTheTextNodesDepthFirst) {
    kv::Node root("root");
    kv::Node* a = root.add_child(std::make_unique<kv::Node>("Label_a"));
    // Carries a quote and a non-ASCII letter: the quote must come out escaped in the list, the é
    // as it is.
    a->add_child(std::make_unique<kv::Node>("Label_b\"é"));
    a->add_child(std::make_unique<kv::Node>("Other"));
    root.add_child(std::make_unique<kv::Node>("Label_c"));
    // Without a text reader installed, plain nodes have no text, so the list is empty although
    // three names begin with Label_.
    EXPECT_EQ(AutopilotCheck::brand_line("Korvane", &root), "BRAND name=Korvane texts=[]");
    // The reader returns nullopt for a node that has no text, which leaves Other out. The
    // remaining texts show the walk: a parent before its children, and the whole subtree of
    // Label_a before its sibling Label_c.
    AutopilotCheck::set_text_reader([](const kv::Node& n) -> std::optional<std::string> {
        if (!n.name().starts_with("Label_")) return std::nullopt;
        return n.name().substr(6);
    });
    EXPECT_EQ(AutopilotCheck::brand_line("Korvane", &root), "BRAND name=Korvane texts=[\"a\",\"b\\\"é\",\"c\"]");
    // The reader is static and outlives this test, so it has to be taken out again; the next test
    // counts on labels being read by their own text.
    AutopilotCheck::set_text_reader(nullptr);
}

TEST(AutopilotCheckLines, BrandLineReadsLabelsRichLabelsAndTextButtonsShownOrNot) {
    kv::Control root("root");
    auto* panel = root.add_child(std::make_unique<kv::Control>("Panel"));
    panel->add_child(std::make_unique<kv::Label>("Title", "Korvane · Douala"));
    auto* hidden = static_cast<kv::Label*>(panel->add_child(std::make_unique<kv::Label>("Hidden", "Caché")));
    hidden->hide();
    panel->add_child(std::make_unique<kv::RichLabel>("Rich", "[b]Gras[/b] et fin"));
    root.add_child(std::make_unique<kv::Button>("Icon"));
    root.add_child(std::make_unique<kv::Button>("Play", "Jouer"));
    EXPECT_EQ(AutopilotCheck::brand_line("Korvane", &root),
              "BRAND name=Korvane texts=[\"Korvane · Douala\",\"Caché\",\"Gras et fin\",\"Jouer\"]");
}

TEST(AutopilotCheckRun, ShiftWithARidePrintsRideBrandAndResultThenExitsZero) {
    CheckRun run;
    run.h.game().shift_duration_s = 40.0;
    run.h.game().start_shift(0);
    ASSERT_TRUE(run.h.board_next_ride());
    ASSERT_TRUE(run.h.deliver());
    ASSERT_EQ(run.lines.size(), 1u);
    const std::shared_ptr<RideResult> r = run.h.last_result;
    // The expected line takes t= from the check's clock as it stands now, so the comparison has to
    // come before further steps move that clock.
    EXPECT_EQ(run.lines[0], AutopilotCheck::ride_line(*r, run.check->sim_seconds(), nullptr, false));
    run.h.game().debug_force_time_left(0.0);
    // Bounded to 600 steps so that a check that never quits fails the test instead of hanging it.
    for (int i = 0; i < 600 && !run.quit(); ++i)
        run.stand(SessionHarness::STEP_S);
    ASSERT_TRUE(run.quit());
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_OK);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[1], "BRAND name=" + run.h.game().brand.brand_name + " texts=[]");
    const ShiftSummary& s = *run.h.last_summary;
    EXPECT_EQ(run.lines[2],
              kv::str_format("SMOKE_RESULT {\"district\":\"grid\",\"rides\":1,\"earnings\":%lld,\"avg\":%.2f}",
                             (long long)r->total, s.avg_rating));
}

TEST(AutopilotCheckRun, ShiftWithoutARideFailsWithCodeTwoAfterTheBrandLine) {
    CheckRun run;
    run.h.game().shift_duration_s = 1.0;
    run.h.game().start_shift(0);
    for (int i = 0; i < 600 && !run.quit(); ++i)
        run.stand(SessionHarness::STEP_S);
    ASSERT_TRUE(run.quit());
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_NO_RIDE);
    // Two lines and no SMOKE_RESULT: the brand line comes first, then the failure that replaces
    // the result.
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_TRUE(run.lines[0].starts_with("BRAND name="));
    EXPECT_EQ(run.lines[1],
              "SMOKE_FAIL no ride was completed within the shift (last ride state " + run.h.game().state_name() + ")");
}

TEST(AutopilotCheckRun, ShiftThatNeverEndsFailsWithCodeThreeAfterItsGrace) {
    CheckRun run;
    // A 40-second shift gets a limit of 100 simulated seconds, that is 60 seconds of grace. The
    // two loops below bracket it: no quit before 99.9, and a quit before 100.1, with 120 as a stop
    // in case none comes.
    run.h.game().shift_duration_s = 40.0;
    run.h.game().start_shift(0);
    ASSERT_TRUE(run.h.board_next_ride());
    run.h.place_car({-150.f, 0.f, -150.f});
    // The passenger stays on board: the overtime never ends.
    while (!run.quit() && run.check->sim_seconds() < 99.9)
        run.stand(SessionHarness::STEP_S);
    EXPECT_FALSE(run.quit());
    while (!run.quit() && run.check->sim_seconds() < 120.0)
        run.stand(SessionHarness::STEP_S);
    ASSERT_TRUE(run.quit());
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_NO_END);
    EXPECT_LT(run.check->sim_seconds(), 100.1);
    ASSERT_EQ(run.tagged("SMOKE_FAIL").size(), 1u);
    EXPECT_EQ(run.tagged("SMOKE_FAIL")[0], "SMOKE_FAIL the shift did not end within 100 simulated seconds "
                                           "(ride state ON_BOARD, car at (-150.0, 0.0, -150.0))");
}

TEST(AutopilotCheckRun, WatchdogNeverOverridesAVerdictUnderWay) {
    CheckRun run;
    run.h.game().shift_duration_s = 1.0;
    run.h.game().start_shift(0);
    for (int i = 0; i < 600 && !run.check->verdict_under_way(); ++i)
        run.stand(SessionHarness::STEP_S);
    ASSERT_TRUE(run.check->verdict_under_way());
    ASSERT_FALSE(run.quit());
    // Inside the two-frame wait of the end-of-session check.
    run.check->fail(AutopilotCheck::EXIT_NO_END, "late watchdog");
    // Ten steps are more than the two-frame wait, so the first verdict has time to finish. It must
    // keep its own code 2, and the late message must not reach the output.
    for (int i = 0; i < 10 && !run.quit(); ++i)
        run.stand(SessionHarness::STEP_S);
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_NO_RIDE);
    for (const auto& l : run.lines)
        EXPECT_EQ(l.find("late watchdog"), std::string::npos) << l;
}

TEST(AutopilotCheckRun, EndHoldWaitsRealSecondsWhateverTheTimeScale) {
    AutopilotCheck::Settings settings = CheckRun::grid();
    settings.end_hold_s = 5.0;
    CheckRun run(settings);
    run.check->real_clock_s = [&run] { return run.h.tree().real_time(); };
    run.h.game().shift_duration_s = 30.0;
    run.h.game().start_shift(0);
    ASSERT_TRUE(run.h.board_next_ride());
    ASSERT_TRUE(run.h.deliver());
    run.h.game().debug_force_time_left(0.0);
    for (int i = 0; i < 600 && run.tagged("SMOKE_RESULT").empty(); ++i)
        run.stand(SessionHarness::STEP_S);
    ASSERT_EQ(run.tagged("SMOKE_RESULT").size(), 1u);
    // Eight game seconds per real tenth of a second: 4.9 real seconds are not enough.
    for (int i = 0; i < 49; ++i)
        run.h.tree().process_frame(0.8, 0.1);
    // The 49 frames make 39.2 game seconds but 4.9 real ones, so a hold counted in game time would
    // already have ended.
    EXPECT_FALSE(run.quit());
    // Two more frames bring the real time to 5.1 seconds; one would land on 5.0, where the
    // rounding of repeated 0.1 additions could decide the outcome.
    for (int i = 0; i < 2; ++i)
        run.h.tree().process_frame(0.8, 0.1);
    EXPECT_TRUE(run.quit());
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_OK);
}

TEST(AutopilotCheckRun, ARunStoppedFromOutsideBeforeItsVerdictFailsWithCodeThree) {
    struct Case {
        const char* mode;
        double service_seconds;
        bool shift_running;
        std::string line; // "" when the run owes no verdict
    };
    const std::string where = " (ride state IDLE, car at (0.0, 0.0, 0.0))";
    // A requested shift owes a verdict even if it never started, and so does a service with a time
    // limit. A service of 0 seconds and a free run owe none, so stopping them is a normal end with
    // EXIT_OK.
    const std::vector<Case> cases = {
        {"shift", 0.0, true, "SMOKE_FAIL the run was stopped before its verdict: --quit-after=9 ended the run" + where},
        {"shift", 0.0, false,
         "SMOKE_FAIL the run was stopped before its verdict: --quit-after=9 ended the run" + where},
        {"service", 120.0, false,
         "SERVICE_FAIL the run was stopped before its verdict: --quit-after=9 ended the run" + where},
        {"service", 0.0, false, ""}, // runs until stopped by design
        {"free", 0.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.shift_running ? " running" : " not started"));
        AutopilotCheck::Settings settings = CheckRun::grid();
        settings.requested_mode = c.mode;
        settings.service_seconds = c.service_seconds;
        CheckRun run(settings);
        // A car without a known position is written as (0.0, 0.0, 0.0), which is what the expected
        // text holds.
        run.check->car_position = [] { return std::optional<glm::vec3>(); };
        if (c.shift_running) run.h.game().start_shift(0);
        run.h.tree().stop("--quit-after=9 ended the run");
        EXPECT_TRUE(run.quit());
        EXPECT_EQ(run.code(), c.line.empty() ? AutopilotCheck::EXIT_OK : AutopilotCheck::EXIT_NO_END);
        EXPECT_EQ(run.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

TEST(AutopilotCheckRun, AStopWaitsForNoResultLineButLeavesAPrintedOneAlone) {
    for (bool printed : {false, true}) {
        SCOPED_TRACE(printed ? "during the end hold" : "during the two-frame wait");
        AutopilotCheck::Settings settings = CheckRun::grid();
        settings.end_hold_s = 5.0;
        CheckRun run(settings);
        // A clock that stands still keeps the five-second hold from ending by itself, so the quit
        // can come from the stop alone.
        run.check->real_clock_s = [] { return 0.0; };
        run.h.game().shift_duration_s = 30.0;
        run.h.game().start_shift(0);
        ASSERT_TRUE(run.h.board_next_ride());
        ASSERT_TRUE(run.h.deliver());
        run.h.game().debug_force_time_left(0.0);
        for (int i = 0; i < 600 && !run.check->verdict_under_way(); ++i)
            run.stand(SessionHarness::STEP_S);
        ASSERT_TRUE(run.check->verdict_under_way());
        if (printed) {
            for (int i = 0; i < 10 && run.tagged("SMOKE_RESULT").empty(); ++i)
                run.stand(SessionHarness::STEP_S);
            ASSERT_EQ(run.tagged("SMOKE_RESULT").size(), 1u);
        }
        run.h.tree().stop("the window was closed");
        // Once the result line is out, the run has its verdict and the stop keeps EXIT_OK. Before
        // that, a completed ride is not enough: the stop turns the run into a failure.
        EXPECT_EQ(run.code(), printed ? AutopilotCheck::EXIT_OK : AutopilotCheck::EXIT_NO_END);
        EXPECT_EQ(run.tagged("SMOKE_FAIL").size(), printed ? 0u : 1u);
    }
}

TEST(AutopilotCheckRun, AShiftWhoseGameClockCrawlsFailsOnItsRealTimeLimit) {
    // Starts away from zero, so a limit measured from clock zero instead of from the run's start
    // would show: 1000 is already past 500.
    double clock_s = 1000.0;
    CheckRun run;
    run.check->real_clock_s = [&clock_s] { return clock_s; };
    run.h.game().shift_duration_s = 40.0;
    run.h.game().start_shift(0);
    const double limit = AutopilotCheck::real_limit_for(100.0);
    EXPECT_DOUBLE_EQ(limit, 500.0);
    run.stand(1.0); // one game second while the clock runs on
    // Exactly 500 seconds are still allowed; the 0.01 added below crosses the limit. The frames
    // pass zero time, so nothing but this clock can bring the failure.
    clock_s += limit;
    run.h.tree().process_frame(0.0, 0.0);
    EXPECT_FALSE(run.quit());
    clock_s += 0.01;
    run.h.tree().process_frame(0.0, 0.0);
    ASSERT_TRUE(run.quit());
    EXPECT_EQ(run.code(), AutopilotCheck::EXIT_NO_END);
    ASSERT_EQ(run.tagged("SMOKE_FAIL").size(), 1u);
    EXPECT_EQ(
        run.tagged("SMOKE_FAIL")[0].rfind("SMOKE_FAIL the shift did not end within 500 real seconds (ride state ", 0),
        0u);
}

TEST(AutopilotCheckRun, FailureTagFollowsTheSoakThenTheSessionKind) {
    CheckRun run;
    EXPECT_EQ(run.check->fail_tag(), "SMOKE_FAIL");
    run.check->set_soak_running(true);
    EXPECT_EQ(run.check->fail_tag(), "SOAK_FAIL");
    // A new session clears the soak of the previous one.
    run.h.game().start_shift(0);
    EXPECT_EQ(run.check->fail_tag(), "SMOKE_FAIL");
}

TEST(AutopilotCheckRun, MissingDistrictBundleFailsWithCodeTwoAndTheRunsTag) {
    for (const char* mode : {"shift", "service"}) {
        AutopilotCheck::Settings settings;
        settings.district = "douala_b";
        settings.requested_mode = mode;
        CheckRun run(settings);
        // No session and no frame has run: the call alone must print its line and request the
        // quit, and the tag comes from the requested mode.
        run.check->fail_world_missing("the district bundle 'douala_b' could not be loaded");
        EXPECT_TRUE(run.quit());
        EXPECT_EQ(run.code(), AutopilotCheck::EXIT_NO_RIDE);
        const std::string tag = std::string(mode) == "service" ? "SERVICE_FAIL" : "SMOKE_FAIL";
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(run.lines[0], tag + " the district bundle 'douala_b' could not be loaded");
    }
}

} // namespace
} // namespace korvane
