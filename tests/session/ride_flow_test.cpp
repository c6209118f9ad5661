// The ride flow of a grid-town session driven through the car's reports: offers,
// answers, stops, boarding, the late passenger, completion, overtime and the end.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "src/core/fare_calculator.h"
#include "src/core/rating_calculator.h"
#include "src/core/road_graph.h"
#include "tests/fixtures/session_harness.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Lines = std::vector<std::string>;

// Needs a current ride with an offer, so it may be called only once an offer has been made.
glm::vec3 pickup_pos(SessionHarness& h) { return h.node_pos(h.game().ride()->offer->pickup_node); }

// Accepted, standing at the pickup with a passenger late by `late_s`, waiting begun.
void start_waiting(SessionHarness& h, double late_s) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    // The offer is shared with the session, so the delay can still be changed here. It is set
    // before accepting, well ahead of the arrival at which it matters.
    h.last_offer->late_delay_s = late_s;
    h.game().accept_offer();
    h.drive_to(pickup_pos(h), 20.0);
    // Standing for 0.6 s completes the stop. With a late passenger that starts the waiting instead
    // of the boarding.
    h.stop_at(pickup_pos(h), 0.6);
    ASSERT_TRUE(h.game().is_waiting());
}

TEST(RideFlow, FirstOfferComesOnTheHundredTwentiethReport) {
    SessionHarness h;
    h.game().start_shift();
    // 120 reports of 1/60 s are the two seconds before a shift's first offer. The 119th must still
    // be silent.
    for (int i = 0; i < 119; ++i)
        h.report_at(h.car());
    EXPECT_EQ(h.count("offer_made"), 0);
    EXPECT_EQ(h.game().state_name(), "IDLE");
    h.report_at(h.car());
    EXPECT_EQ(h.count("offer_made"), 1);
    EXPECT_EQ(h.game().state_name(), "OFFERED");
    ASSERT_NE(h.game().offer(), nullptr);
    // The session, the ride and the signal share one offer object. Other tests rely on this when
    // they change last_offer.
    EXPECT_EQ(h.game().offer(), h.last_offer);
    EXPECT_EQ(h.game().ride()->offer, h.last_offer);
}

TEST(RideFlow, OfferTimerDoesNotRunWhileTheShiftCannotOffer) {
    SessionHarness h;
    h.game().start_shift();
    // The session's own switch, reached from outside for the test.
    const auto shift = std::const_pointer_cast<ShiftModel>(h.game().shift());
    shift->offers_enabled = false;
    // Longer than the two seconds an offer needs. Had the timer run on meanwhile, an offer would
    // come as soon as the switch is back on.
    h.idle(3.0);
    EXPECT_EQ(h.count("offer_made"), 0);
    shift->offers_enabled = true;
    // 1.9 s and 0.1 s make up the full two seconds, all counted from the moment offers are allowed
    // again.
    h.idle(1.9);
    EXPECT_EQ(h.count("offer_made"), 0);
    h.idle(0.1);
    EXPECT_EQ(h.count("offer_made"), 1);
}

// One row of the ride transitions: bring the session to a state, trigger, read the
// signals of the trigger (per-report clock and waiting signals left out).
struct TransitionRow {
    const char* name;
    std::function<void(SessionHarness&)> setup;
    std::function<void(SessionHarness&)> trigger;
    // The complete list in order, so an additional signal fails the row too. A "*" stands for an
    // argument the row leaves open.
    Lines signals;
    const char* state_after;
};

void offered(SessionHarness& h) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
}

void to_pickup(SessionHarness& h) {
    offered(h);
    h.game().accept_offer();
}

// Starts the shift itself, since board_next_ride() covers the whole way from waiting for the offer
// to the boarding.
void on_board(SessionHarness& h) {
    h.game().start_shift();
    ASSERT_TRUE(h.board_next_ride());
}

// Leaves the session with the result still on show, which is a state of its own before IDLE.
void completed(SessionHarness& h) {
    on_board(h);
    ASSERT_TRUE(h.deliver());
}

void end_clock(SessionHarness& h) {
    // Leaves half a report on the clock, so the next report of 1/60 s carries it past zero. The
    // shift then ends the way it does in play and not through the forced end at 0.0.
    h.game().debug_force_time_left(1.0 / 120.0);
    h.report_at(h.car());
}

TEST(RideFlow, TransitionsEmitTheirSignalsInOrder) {
    // A clock that runs out cancels an offer or a ride to the pickup, lets a passenger on board
    // arrive in overtime, and holds the end back while a result is on show.
    const std::vector<TransitionRow> rows = {
        {"offered, time to live runs out",
         offered,
         [](SessionHarness& h) { h.idle(15.0); },
         {"offer_expired", "ride_cancelled(EXPIRED)"},
         "IDLE"},
        {"offered, accepted",
         offered,
         [](SessionHarness& h) { h.game().accept_offer(); },
         {"ride_accepted"},
         "TO_PICKUP"},
        {"offered, declined",
         offered,
         [](SessionHarness& h) { EXPECT_TRUE(h.game().decline_offer()); },
         {"ride_cancelled(DECLINED)", "ride_cancelled_by_player(DECLINED,0)"},
         "IDLE"},
        {"offered, clock runs out", offered, end_clock, {"ride_cancelled(SHIFT_ENDED)", "shift_ended(0)"}, "IDLE"},
        {"to pickup, stop at the pickup",
         to_pickup,
         [](SessionHarness& h) {
             // The car is put at the pickup and not driven there, so the trigger consists of the
             // stop alone.
             h.place_car(pickup_pos(h));
             h.stop_at(pickup_pos(h), 0.6);
         },
         {"passenger_boarded(*)"},
         "ON_BOARD"},
        {"to pickup, clock runs out", to_pickup, end_clock, {"ride_cancelled(SHIFT_ENDED)", "shift_ended(0)"}, "IDLE"},
        {"on board, stop at the destination",
         on_board,
         [](SessionHarness& h) {
             const glm::vec3 dest = h.node_pos(h.game().ride()->offer->dest_node);
             // Placing the car straight at the destination puts the music change inside the
             // trigger, ahead of the completion.
             h.place_car(dest);
             h.stop_at(dest, 0.6);
         },
         {"music_intensity_changed(true)", "ride_completed(*)", "earnings_changed(*)",
          "music_intensity_changed(false)"},
         "COMPLETED"},
        {"on board, clock runs out", on_board, end_clock, {"shift_overtime_started"}, "ON_BOARD"},
        {"completed, dismissed", completed, [](SessionHarness& h) { h.game().dismiss_result(); }, {}, "IDLE"},
        {"completed, five seconds of hold", completed, [](SessionHarness& h) { h.idle(5.0); }, {}, "IDLE"},
        {"completed, clock runs out", completed, end_clock, {}, "COMPLETED"},
    };
    for (const TransitionRow& row : rows) {
        // Each row gets a fresh session, so no clock, earnings or events carry over from the row
        // before.
        SessionHarness h;
        row.setup(h);
        // A fatal assertion inside a helper returns from that helper only. Without this check the
        // row would go on from the wrong state.
        if (::testing::Test::HasFatalFailure()) return;
        // Drops the signals of the setup, so only those of the trigger are compared.
        h.clear_events();
        row.trigger(h);
        const Lines got = h.key_events();
        test::expect_lines(got, row.signals, row.name);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(h.game().state_name(), row.state_after) << row.name;
    }
}

// Each ending has to start the same shorter wait of 1.5 s, which is 90 reports: nothing after 89,
// an offer on the 90th.
TEST(RideFlow, NextOfferFollowsOneAndAHalfSecondsAfterARideEnds) {
    const std::vector<std::pair<const char*, std::function<void(SessionHarness&)>>> endings = {
        {"expired", [](SessionHarness& h) { h.idle(15.0); }},
        {"declined", [](SessionHarness& h) { h.game().decline_offer(); }},
        {"dismissed",
         [](SessionHarness& h) {
             // The session already has an offer open here, and board_next_ride() carries on from
             // it.
             ASSERT_TRUE(h.board_next_ride());
             ASSERT_TRUE(h.deliver());
             h.game().dismiss_result();
         }},
    };
    for (const auto& [name, end] : endings) {
        SessionHarness h;
        offered(h);
        end(h);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(h.game().state_name(), "IDLE") << name;
        // The events are not cleared in this test, so the earlier offers are counted first and the
        // check looks for one more.
        const int before = h.count("offer_made");
        for (int i = 0; i < 89; ++i)
            h.report_at(h.car());
        EXPECT_EQ(h.count("offer_made"), before) << name;
        h.report_at(h.car());
        EXPECT_EQ(h.count("offer_made"), before + 1) << name;
    }
}

TEST(RideFlow, BoardsInsideTheStopCircleOnly) {
    struct Case {
        float offset_m;
        bool boards;
    };
    // The circle has a radius of 6 m, tested a tenth of a metre to either side.
    for (const Case c : {Case{5.9f, true}, Case{6.1f, false}}) {
        SessionHarness h;
        to_pickup(h);
        const glm::vec3 spot = pickup_pos(h) + glm::vec3(0.f, 0.f, c.offset_m);
        h.place_car(spot);
        // One report short of the 0.6 s hold, so even inside the circle nobody may board yet.
        h.stop_at(spot, 0.6 - SessionHarness::STEP_S);
        EXPECT_EQ(h.game().state_name(), "TO_PICKUP") << c.offset_m;
        // Inside, one more report completes the hold. Outside, two further seconds, more than
        // three times the hold, must still change nothing.
        h.stop_at(spot, c.boards ? SessionHarness::STEP_S : 2.0);
        EXPECT_EQ(h.game().state_name(), c.boards ? "ON_BOARD" : "TO_PICKUP") << c.offset_m;
        if (c.boards) {
            EXPECT_NEAR(h.game().ride()->pickup_stop_dist_m, 5.9, 1e-5);
            const Lines boarded = h.events_named("passenger_boarded");
            ASSERT_EQ(boarded.size(), 1u);
            // "passenger_boarded(" has 18 characters. Together with the closing bracket that makes
            // 19 to take off the length, which leaves the bare key.
            const std::string key = boarded[0].substr(18, boarded[0].size() - 19);
            // Comparing as text works because the numbers have two digits with a leading zero.
            EXPECT_TRUE(key >= "boarding.01" && key <= "boarding.08") << key;
        }
    }
}

TEST(RideFlow, MovingThroughThePickupRestartsTheStopHold) {
    SessionHarness h;
    to_pickup(h);
    const glm::vec3 p = pickup_pos(h);
    h.place_car(p);
    // The two halves of 0.5 s would add up to more than the 0.6 s hold. The passenger stays out
    // only because the report in motion sets the hold back to zero.
    h.stop_at(p, 0.5);
    h.report_at(p, 1.0); // at 1 m/s the car is not stopped
    h.stop_at(p, 0.5);
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
    // Now 0.5 s and 0.1 s without a break complete the hold.
    h.stop_at(p, 0.1);
    EXPECT_EQ(h.game().state_name(), "ON_BOARD");
}

TEST(RideFlow, CompletedGridRideIsPricedAndRecorded) {
    SessionHarness h;
    h.game().start_shift();
    ASSERT_TRUE(h.board_next_ride());
    // One impact and one hard brake during the ride, so the rating and the damage fee are worked
    // out from a drive with incidents.
    h.game().report_impact(9.0);
    h.game().report_hard_brake();
    ASSERT_TRUE(h.deliver());
    // The ride can still be read after delivery because its result is on show and has not been
    // dismissed.
    const Ride& ride = *h.game().ride();
    const RideResult& r = *h.last_result;
    // The rating is computed again from the recorded ride, so the test holds whatever the star
    // rules give.
    const Rating rating = RatingCalculator::compute(ride);
    EXPECT_EQ(r.ride_id, ride.offer->id);
    EXPECT_EQ(r.stars, rating.stars);
    EXPECT_EQ(r.fare, FareCalculator::fare(ride.offer->route_len_m, 1));
    EXPECT_EQ(r.damage_fee, FareCalculator::damage_fee(1));
    EXPECT_EQ(r.tip, FareCalculator::tip(r.fare, r.stars));
    // The damage fee has its own field and is not taken off the total.
    EXPECT_EQ(r.total, r.fare + r.tip);
    // A grid ride with a punctual passenger has no fee for the approach or for waiting, and its
    // payment text stays empty.
    EXPECT_EQ(r.approach_fee, 0);
    EXPECT_EQ(r.waiting_fee, 0);
    EXPECT_EQ(r.payment, "");
    EXPECT_EQ(r.passenger_name, ride.offer->passenger_name);
    EXPECT_DOUBLE_EQ(r.elapsed_s, ride.elapsed_s);
    EXPECT_GT(r.elapsed_s, 0.0);
    EXPECT_EQ(h.game().earnings(), r.total);
    EXPECT_EQ(h.events_named("earnings_changed").back(), "earnings_changed(" + std::to_string(r.total) + ")");
    EXPECT_EQ(h.game().shift()->results.size(), 1u);
}

TEST(RideFlow, AnsweringTwiceChangesNothing) {
    SessionHarness h;
    offered(h);
    h.game().accept_offer();
    h.game().accept_offer();
    EXPECT_EQ(h.count("ride_accepted"), 1);
    // Once accepted, the ride can be neither declined nor cancelled: cancelling needs a passenger
    // who is overdue at the pickup.
    EXPECT_FALSE(h.game().decline_offer());
    EXPECT_FALSE(h.game().confirm_cash());
    EXPECT_FALSE(h.game().cancel_ride());
    EXPECT_FALSE(h.game().request_end_service());
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
    h.game().dismiss_result(); // nothing on show
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
}

// The passenger is 25 s late: 10 s of free waiting, then 15 s of paid waiting, then boarding.
TEST(RideFlow, LatePassengerWaitsFreeThenPaidThenBoards) {
    SessionHarness h;
    start_waiting(h, 25.0);
    // The first value is the free time left; the second turns true once the waiting is paid.
    EXPECT_EQ(h.events().back(), "ride_waiting(10.0,false)");
    EXPECT_FALSE(h.game().can_cancel_ride());
    h.clear_events();
    h.idle(10.0);
    EXPECT_EQ(h.count("ride_waiting"), 600);
    EXPECT_EQ(h.events().back(), "ride_waiting(0.0,true)");
    EXPECT_TRUE(h.game().can_cancel_ride());
    // Anywhere within 6 m of the pickup, moving or not; not farther.
    h.report_at(pickup_pos(h) + glm::vec3(5.9f, 0.f, 0.f), 4.0);
    EXPECT_TRUE(h.game().can_cancel_ride());
    h.report_at(pickup_pos(h) + glm::vec3(7.f, 0.f, 0.f), 4.0);
    EXPECT_FALSE(h.game().can_cancel_ride());
    // Back at the pickup, so the passenger finds the car there on arrival.
    h.place_car(pickup_pos(h));
    h.clear_events();
    h.idle(15.0 - 2 * SessionHarness::STEP_S);
    EXPECT_EQ(h.game().state_name(), "ON_BOARD");
    // 15 s are 900 reports. Two were used above, which leaves 898, and the last of them boards the
    // passenger.
    EXPECT_EQ(h.count("ride_waiting"), 897); // none on the report the passenger arrives
    EXPECT_EQ(h.key_events().size(), 1u);
    EXPECT_TRUE(h.key_events()[0].starts_with("passenger_boarded("));
    // The full 25 s are counted, including the report from outside the circle, so driving off
    // briefly does not stop the clock.
    EXPECT_DOUBLE_EQ(h.game().ride()->waited_s, 25.0);
    EXPECT_EQ(h.game().ride()->waiting_fee, 100);
    EXPECT_FALSE(h.game().is_waiting());
}

TEST(RideFlow, NoShowCancellationEarnsTheFee) {
    SessionHarness h;
    // With 60 s of delay the passenger is still missing when the ten free seconds are over, and
    // cancelling becomes possible.
    start_waiting(h, 60.0);
    h.idle(10.0);
    h.clear_events();
    EXPECT_TRUE(h.game().handle_action("secondary"));
    // The fee is already in the earnings when the last signal names it.
    EXPECT_EQ(h.events(),
              (Lines{"ride_cancelled(NO_SHOW)", "earnings_changed(300)", "ride_cancelled_by_player(NO_SHOW,300)"}));
    EXPECT_EQ(h.game().earnings(), 300);
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_FALSE(h.game().cancel_ride());
    h.idle(1.5);
    // The events were cleared before the cancellation, so this is the one offer that follows 1.5 s
    // after it.
    EXPECT_EQ(h.count("offer_made"), 1);
}

TEST(RideFlow, OvertimeLetsThePassengerArriveThenEndsAfterTheResult) {
    SessionHarness h;
    h.game().start_shift();
    ASSERT_TRUE(h.board_next_ride());
    h.clear_events();
    // With a passenger on board the clock starts overtime instead of ending the shift.
    end_clock(h);
    EXPECT_EQ(h.key_events(), (Lines{"shift_overtime_started"}));
    EXPECT_EQ(h.game().shift()->phase, ShiftModel::Phase::OVERTIME);
    h.clear_events();
    ASSERT_TRUE(h.deliver());
    // In overtime neither the countdown nor the count-up is reported, and the delivery alone does
    // not end the shift.
    EXPECT_EQ(h.count("time_changed"), 0);
    EXPECT_EQ(h.count("elapsed_changed"), 0);
    EXPECT_EQ(h.count("shift_ended"), 0);
    // After five seconds the result goes away by itself, and only then does the shift end.
    h.idle(5.0);
    const Lines tail = h.key_events();
    // back() on an empty list is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), "shift_ended(" + std::to_string(h.last_result->total) + ")");
    EXPECT_EQ(h.count("shift_ended"), 1);
    EXPECT_EQ(h.count("offer_made"), 0);
    EXPECT_EQ(h.last_summary->rides, 1);
    h.idle(5.0);
    // A finished shift does not report its end a second time.
    EXPECT_EQ(h.count("shift_ended"), 1);
}

TEST(RideFlow, AwaitedLatePassengerIsCancelledWithoutFeeWhenTheClockRunsOut) {
    SessionHarness h;
    start_waiting(h, 60.0);
    // One second past the free ten, so the player could have cancelled for the 300 fee. When the
    // clock cancels instead, nothing is earned.
    h.idle(11.0);
    h.clear_events();
    end_clock(h);
    EXPECT_EQ(h.key_events(), (Lines{"ride_cancelled(SHIFT_ENDED)", "shift_ended(0)"}));
    EXPECT_EQ(h.game().earnings(), 0);
}

TEST(RideFlow, ResultOnShowDelaysTheEndUntilDismissed) {
    SessionHarness h;
    completed(h);
    end_clock(h);
    // The clock is at zero, but the open result holds the end back.
    EXPECT_EQ(h.count("shift_ended"), 0);
    h.clear_events();
    h.game().debug_force_time_left(0.0); // the shift has ended already: nothing
    EXPECT_TRUE(h.events().empty());
    // Dismissing the result is what ends the shift, in the same call and with the ride's total as
    // the earnings.
    h.game().dismiss_result();
    EXPECT_EQ(h.key_events(), (Lines{"shift_ended(" + std::to_string(h.last_result->total) + ")"}));
    // Twice the usual 1.5 s between rides, so a next offer would have come by now.
    h.idle(3.0);
    EXPECT_EQ(h.count("offer_made"), 0);
}

TEST(RideFlow, ForcingTheClockToZeroDismissesAPendingResult) {
    SessionHarness h;
    completed(h);
    h.clear_events();
    // Unlike end_clock(), which leaves the result on show, a clock forced to exactly zero
    // dismisses it and ends the shift in the call itself, without a report.
    h.game().debug_force_time_left(0.0);
    EXPECT_EQ(h.key_events(), (Lines{"shift_ended(" + std::to_string(h.last_result->total) + ")"}));
    EXPECT_EQ(h.game().state_name(), "IDLE");
}

TEST(RideFlow, ServiceEndNeedsADistrictService) {
    SessionHarness h;
    kv::LogCapture quiet;
    h.game().start_service();
    ASSERT_TRUE(h.board_next_ride());
    h.clear_events();
    // The session runs in a grid town, so the request is refused without a signal and the service
    // runs on with its passenger.
    EXPECT_FALSE(h.game().request_end_service());
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.game().shift()->phase, ShiftModel::Phase::RUNNING);
}

TEST(RideFlow, TargetFollowsTheRide) {
    SessionHarness h;
    h.game().start_shift();
    // An infinite position means that there is no target. It lasts through the offer, because the
    // pickup counts only once the ride is accepted.
    EXPECT_TRUE(std::isinf(h.game().target_position().x));
    ASSERT_TRUE(h.wait_for_offer());
    EXPECT_TRUE(std::isinf(h.game().target_position().z));
    h.game().accept_offer();
    EXPECT_EQ(h.game().target_position(), pickup_pos(h));
    // Carries on from the ride accepted above. With the boarding the target moves from the pickup
    // to the destination.
    ASSERT_TRUE(h.board_next_ride());
    EXPECT_EQ(h.game().target_position(), h.node_pos(h.game().ride()->offer->dest_node));
    ASSERT_TRUE(h.deliver());
    // After delivery there is no target again, even though the result is still on show.
    EXPECT_TRUE(std::isinf(h.game().target_position().y));
}

} // namespace
} // namespace korvane
