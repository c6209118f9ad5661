// Impacts, hard brakes, the music intensity, the ride input actions and the free-mode
// marker operations of the session singleton.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_event.h"
#include "src/core/input_setup.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Lines = std::vector<std::string>;

// These tests take a real session to a chosen point through SessionHarness, feed it a report, an
// action or a key press, and compare the recorded signals, return values and ride counters.
// reach() does the driving, and its stages build on one another: ON_BOARD passes through the shift
// start, the offer and the acceptance. Signals recorded on the way are cleared before most checks,
// so a comparison sees just the step under test.
enum class Stage { NO_SESSION, IDLE, TO_PICKUP, ON_BOARD };

// The ASSERT macros return from this function alone, which is why it must return void. A failed
// wait does not stop the calling test, so the loops below check HasFatalFailure() before they use
// the ride.
void reach(SessionHarness& h, Stage stage) {
    if (stage == Stage::NO_SESSION) return;
    h.game().start_shift();
    if (stage == Stage::IDLE) return;
    ASSERT_TRUE(h.wait_for_offer());
    h.game().accept_offer();
    if (stage == Stage::ON_BOARD) {
        ASSERT_TRUE(h.board_next_ride());
    }
}

TEST(SessionReports, ImpactsSignalFromTheThresholdAndCountOnlyOnBoard) {
    struct Case {
        Stage stage;
        double loss;
        const char* signal; // empty: nothing
        int light;
        int heavy;
    };
    // The rows sit on both sides of two limits: 2.49 is silent and 2.5 signals, 7.99 is light and
    // 8.0 is heavy. The TO_PICKUP rows do signal, but their ride counters must stay at 0 because
    // nobody is on board yet.
    const std::vector<Case> cases = {
        {Stage::NO_SESSION, 2.49, "", 0, 0},
        {Stage::NO_SESSION, 2.5, "collision(2.5,false)", 0, 0},
        {Stage::NO_SESSION, 8.0, "collision(8.0,true)", 0, 0},
        {Stage::TO_PICKUP, 7.99, "collision(7.99,false)", 0, 0},
        {Stage::TO_PICKUP, 12.0, "collision(12.0,true)", 0, 0},
        {Stage::ON_BOARD, 2.49, "", 0, 0},
        {Stage::ON_BOARD, 3.0, "collision(3.0,false)", 1, 0},
        {Stage::ON_BOARD, 8.0, "collision(8.0,true)", 0, 1},
    };
    for (const Case& c : cases) {
        SessionHarness h;
        reach(h, c.stage);
        if (::testing::Test::HasFatalFailure()) return;
        h.clear_events();
        h.game().report_impact(c.loss);
        // The first character decides: an empty string must become an empty list, not a list
        // holding one empty string.
        EXPECT_EQ(h.events(), *c.signal ? Lines{c.signal} : Lines{}) << c.loss;
        if (const auto& ride = h.game().ride()) {
            EXPECT_EQ(ride->light_hits, c.light) << c.loss;
            EXPECT_EQ(ride->heavy_hits, c.heavy) << c.loss;
        }
    }
}

TEST(SessionReports, HardBrakesSignalOnlyWithAPassengerOnBoard) {
    struct Case {
        Stage stage;
        int signals;
    };
    for (const Case c :
         {Case{Stage::NO_SESSION, 0}, Case{Stage::IDLE, 0}, Case{Stage::TO_PICKUP, 0}, Case{Stage::ON_BOARD, 1}}) {
        SessionHarness h;
        reach(h, c.stage);
        if (::testing::Test::HasFatalFailure()) return;
        h.clear_events();
        h.game().report_hard_brake();
        // The scoped enum has no stream output of its own, so the cast prints the stage as a
        // number.
        EXPECT_EQ(h.count("hard_braked"), c.signals) << int(c.stage);
        if (c.stage == Stage::ON_BOARD) {
            EXPECT_EQ(h.game().ride()->hard_brakes, 1);
        }
    }
}

TEST(SessionReports, MusicRisesNearTheDestinationWithHysteresis) {
    SessionHarness h;
    reach(h, Stage::ON_BOARD);
    const glm::vec3 dest = h.node_pos(h.game().ride()->offer->dest_node);
    struct Step {
        float dist_m;
        bool high;
    };
    // Coming from far away, 85 m keeps it low; once high it holds up to 90 m.
    const std::vector<Step> steps = {{200.f, false}, {85.f, false},  {79.9f, true}, {85.f, true},
                                     {90.f, true},   {90.1f, false}, {85.f, false}};
    h.clear_events();
    // The order of the steps matters, since each one starts from the level the last one left. The
    // same 85 m is low on the way in, high after 79.9 and low again after 90.1.
    for (const Step& s : steps) {
        // Height does not count: only the ground distance.
        h.report_at(dest + glm::vec3(s.dist_m, 30.f, 0.f), 8.0);
        EXPECT_EQ(h.game().music_high(), s.high) << s.dist_m;
    }
    // Seven reports cross a limit only twice, so a repeated level must not signal again.
    EXPECT_EQ(h.events_named("music_intensity_changed"),
              (Lines{"music_intensity_changed(true)", "music_intensity_changed(false)"}));
}

TEST(SessionReports, MusicGoesLowWhenTheSessionIsReset) {
    SessionHarness h;
    reach(h, Stage::ON_BOARD);
    const glm::vec3 dest = h.node_pos(h.game().ride()->offer->dest_node);
    h.report_at(dest + glm::vec3(10.f, 0.f, 0.f), 8.0);
    ASSERT_TRUE(h.game().music_high());
    h.clear_events();
    h.game().start_shift();
    ASSERT_FALSE(h.events().empty());
    // The drop to low comes ahead of the new session's own start signals.
    EXPECT_EQ(h.events()[0], "music_intensity_changed(false)");
}

TEST(SessionReports, SecondaryActionDeclinesOnlyInDistrictsAndCancelsNoShows) {
    SessionHarness h;
    EXPECT_FALSE(h.game().handle_action("secondary"));
    reach(h, Stage::IDLE);
    ASSERT_TRUE(h.wait_for_offer());
    EXPECT_FALSE(h.game().handle_action("secondary")); // grid town: the offer stays
    EXPECT_EQ(h.game().state_name(), "OFFERED");
    // This is refused even with an offer pending, so the test accepts through accept_offer()
    // instead.
    EXPECT_FALSE(h.game().handle_action("accept_ride"));
    EXPECT_FALSE(h.game().handle_action("horn"));
    h.game().accept_offer();
    EXPECT_FALSE(h.game().handle_action("secondary")); // not waiting: nothing to cancel
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
}

TEST(SessionReports, UnconsumedKeyPressReachesTheRideActions) {
    SessionHarness h;
    reach(h, Stage::IDLE);
    ASSERT_TRUE(h.wait_for_offer());
    // The long delay keeps the passenger away: the 10.6 s stop below is enough to allow cancelling
    // but far short of 60 s, so nobody boards first.
    h.last_offer->late_delay_s = 60.0;
    h.game().accept_offer();
    const glm::vec3 pickup = h.node_pos(h.game().ride()->offer->pickup_node);
    h.place_car(pickup);
    h.stop_at(pickup, 0.6 + 10.0);
    ASSERT_TRUE(h.game().can_cancel_ride());

    const int key = InputSetup::defaults().at("secondary").keys.at(0);
    // The repeat goes first, while the ride can be cancelled, so only the echo flag can explain
    // why nothing happens.
    kv::InputEvent repeat = kv::InputEvent::key(key, true);
    repeat.echo = true;
    h.tree().input_event(repeat); // key repeats do not count
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
    EXPECT_FALSE(repeat.consumed);

    const kv::InputEvent press = kv::InputEvent::key(key, true);
    h.tree().input_event(press);
    EXPECT_TRUE(press.consumed);
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_EQ(h.count("ride_cancelled_by_player"), 1);

    // A fresh event is needed because the previous one already carries its consumed flag.
    const kv::InputEvent again = kv::InputEvent::key(key, true);
    h.tree().input_event(again); // no ride: not consumed
    EXPECT_FALSE(again.consumed);
}

TEST(SessionReports, FreeMarkersNeedAFreeDistrictDrive) {
    SessionHarness h;
    EXPECT_FALSE(h.game().set_free_marker_at({0.f, 0.f, 0.f}));
    kv::LogCapture quiet;
    h.game().start_free();
    ASSERT_EQ(h.game().mode(), GameState::Mode::SHIFT); // grid town: a plain shift
    h.clear_events();
    EXPECT_FALSE(h.game().set_free_marker_at(h.node_pos(0)));
    EXPECT_FALSE(h.game().set_free_marker_place("marche_central"));
    h.game().clear_free_marker();
    EXPECT_TRUE(h.events().empty());
    EXPECT_TRUE(h.game().free_marker().empty());
    // Having no target is reported as a non-finite position, since the origin would pass for a
    // real place.
    EXPECT_FALSE(std::isfinite(h.game().target_position().x));
}

} // namespace
} // namespace korvane
