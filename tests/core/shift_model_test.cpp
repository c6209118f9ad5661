/*
 * Drives a shift clock by hand and checks the event from each step together with the phase it
 * leaves behind. A shift goes from RUNNING to ENDED, directly or through OVERTIME when a ride
 * still has to finish. Timed shifts reach that point when their clock runs out, open ones when
 * request_end is called. The ride model is handed in by the caller, and the shift may cancel its
 * ride.
 */
#include <gtest/gtest.h>

#include "src/core/ride_model.h"
#include "src/core/shift_model.h"

using korvane::RideModel;
using korvane::RideOffer;
using korvane::RideResult;
using korvane::ShiftModel;
using Event = ShiftModel::Event;
using Phase = ShiftModel::Phase;
using State = korvane::Ride::State;

namespace {

std::shared_ptr<RideResult> result(int64_t total, double rating) {
    auto r = std::make_shared<RideResult>();
    r->fare = total;
    r->total = total;
    r->rating_exact = rating;
    return r;
}

// Reaches the state through the model's own calls, in the order accept, board, complete, so that a
// ride arrives there as it would in play.
RideModel ride_in(State state) {
    RideModel m(std::make_shared<RideOffer>());
    if (state != State::OFFERED) m.accept();
    if (state == State::ON_BOARD || state == State::COMPLETED) m.board(0.0);
    if (state == State::COMPLETED) m.complete(0.0);
    return m;
}

} // namespace

TEST(ShiftModel, TimedShiftEndsOnItsLastFrame) {
    ShiftModel shift;
    EXPECT_DOUBLE_EQ(shift.time_left, 180.0);
    int ended_at = 0;
    // 180 s at 60 frames a second is 10800 ticks. 1/60 has no exact binary form, so rounding adds
    // up over the run, yet the end must fall on exactly that frame. The limit of 11000 stops the
    // loop if no event comes.
    for (int step = 1; step <= 11000 && !ended_at; ++step)
        if (shift.tick(1.0 / 60.0) != Event::NONE) ended_at = step;
    EXPECT_EQ(ended_at, 10800);
    EXPECT_EQ(shift.phase, Phase::ENDED);
    EXPECT_DOUBLE_EQ(shift.time_left, 0.0);
    EXPECT_DOUBLE_EQ(shift.elapsed_s, 180.0);
    EXPECT_EQ(shift.tick(1.0), Event::NONE);
    EXPECT_DOUBLE_EQ(shift.time_left, 0.0);
}

TEST(ShiftModel, NegativeTickNeverRunsTheClockBack) {
    ShiftModel shift(60.0);
    shift.tick(10.0);
    shift.tick(-5.0);
    EXPECT_DOUBLE_EQ(shift.time_left, 50.0);
    ShiftModel open(0.0, true);
    open.tick(3.0);
    open.tick(-5.0);
    EXPECT_DOUBLE_EQ(open.elapsed_s, 3.0);
}

TEST(ShiftModel, TimeUpDependsOnTheRide) {
    struct Case {
        State state;
        Event event;
        Phase phase;
        State after;
    };
    // Only a passenger on board earns overtime. A ride not yet boarded is cancelled, and a
    // completed one is left as it is.
    const Case cases[] = {
        {State::ON_BOARD, Event::OVERTIME_STARTED, Phase::OVERTIME, State::ON_BOARD},
        {State::OFFERED, Event::ENDED, Phase::ENDED, State::CANCELLED},
        {State::TO_PICKUP, Event::ENDED, Phase::ENDED, State::CANCELLED},
        {State::COMPLETED, Event::ENDED, Phase::ENDED, State::COMPLETED},
    };
    for (const auto& c : cases) {
        ShiftModel shift(10.0);
        RideModel m = ride_in(c.state);
        EXPECT_EQ(shift.tick(20.0, &m), c.event);
        EXPECT_EQ(shift.phase, c.phase);
        EXPECT_EQ(m.state(), c.after);
        if (c.after == State::CANCELLED) {
            EXPECT_EQ(m.ride()->cancel_reason, "SHIFT_ENDED");
        }
    }
    ShiftModel alone(10.0);
    EXPECT_EQ(alone.tick(20.0, nullptr), Event::ENDED);
}

TEST(ShiftModel, OvertimeEndsWithResultOrCancellation) {
    ShiftModel shift(10.0);
    // While the shift is running, results and cancellations do not end it; in overtime either one
    // does.
    EXPECT_EQ(shift.add_result(result(500, 4.0)), Event::NONE);
    EXPECT_EQ(shift.on_ride_cancelled(), Event::NONE);
    EXPECT_EQ(shift.phase, Phase::RUNNING);
    RideModel m = ride_in(State::ON_BOARD);
    shift.tick(10.0, &m);
    EXPECT_FALSE(shift.can_offer());
    EXPECT_EQ(shift.add_result(result(700, 5.0)), Event::ENDED);
    // A result that arrives after the end is still stored, making three, but does not report ENDED
    // a second time.
    EXPECT_EQ(shift.add_result(result(100, 5.0)), Event::NONE);
    EXPECT_EQ(shift.results.size(), 3u);

    ShiftModel other(10.0);
    other.tick(10.0, &m);
    EXPECT_EQ(other.on_ride_cancelled(), Event::ENDED);
}

TEST(ShiftModel, EndRequestsOnlyForRunningOpenSessions) {
    ShiftModel timed;
    EXPECT_FALSE(timed.request_end());

    ShiftModel open(0.0, true);
    // For an open shift a time_left of 0 does not mean that time is up.
    EXPECT_DOUBLE_EQ(open.duration_s, 0.0);
    EXPECT_DOUBLE_EQ(open.time_left, 0.0);
    RideModel offered = ride_in(State::OFFERED);
    EXPECT_TRUE(open.request_end(&offered));
    EXPECT_EQ(open.phase, Phase::ENDED);
    EXPECT_EQ(offered.ride()->cancel_reason, "SHIFT_ENDED");
    EXPECT_FALSE(open.request_end(&offered));

    // Unlike time running out, a requested end lets a ride still on its way to the pickup go on
    // into overtime instead of cancelling it.
    for (State s : {State::TO_PICKUP, State::ON_BOARD}) {
        ShiftModel o(0.0, true);
        RideModel m = ride_in(s);
        EXPECT_TRUE(o.request_end(&m));
        EXPECT_EQ(o.phase, Phase::OVERTIME);
        EXPECT_EQ(m.state(), s);
        o.tick(2.0);
        EXPECT_DOUBLE_EQ(o.elapsed_s, 2.0); // an open clock keeps counting in overtime
        EXPECT_FALSE(o.request_end(&m));
    }
}

TEST(ShiftModel, OpenClockRunsUntilEnded) {
    ShiftModel open(0.0, true);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(open.tick(1.0), Event::NONE);
    EXPECT_EQ(open.phase, Phase::RUNNING);
    EXPECT_DOUBLE_EQ(open.elapsed_s, 1000.0);
    // No ride is passed, so the shift ends at once and the later tick no longer counts.
    open.request_end();
    open.tick(5.0);
    EXPECT_DOUBLE_EQ(open.elapsed_s, 1000.0);
}

TEST(ShiftModel, LedgerAndSummary) {
    ShiftModel shift;
    shift.add_cancel_fee(300);
    // A negative fee is ignored, not subtracted, so the sum stays at 300.
    shift.add_cancel_fee(-300);
    EXPECT_EQ(shift.cancel_fees, 300);
    shift.add_result(result(1000, 4.0));
    shift.add_result(result(1500, 3.0));
    shift.add_result(result(1500, 5.0));
    // 300 in fees + 1000 + 1500 + 1500 = 4300. The average, (4 + 3 + 5) / 3, leaves fees out, and
    // of the two rides worth 1500 the earlier one is the best.
    EXPECT_EQ(shift.total_earnings(), 4300);
    auto s = shift.summary();
    EXPECT_EQ(s->total_earnings, 4300);
    EXPECT_EQ(s->cancel_fees, 300);
    EXPECT_EQ(s->rides, 3);
    EXPECT_DOUBLE_EQ(s->avg_rating, 4.0);
    EXPECT_EQ(s->best_ride, shift.results[1]);
    // No tick has run, yet the summary says 180: a timed shift reports its planned length, not the
    // elapsed time.
    EXPECT_DOUBLE_EQ(s->duration_s, 180.0);

    auto empty = ShiftModel().summary();
    EXPECT_EQ(empty->rides, 0);
    EXPECT_DOUBLE_EQ(empty->avg_rating, 0.0);
    EXPECT_EQ(empty->best_ride, nullptr);
}

TEST(ShiftModel, SummaryDurationByKind) {
    ShiftModel open(0.0, true);
    open.tick(312.4);
    open.request_end();
    EXPECT_DOUBLE_EQ(open.summary()->duration_s, 312.4);

    ShiftModel timed;
    RideModel m = ride_in(State::ON_BOARD);
    // 20 s beyond the end, with overtime following, do not lengthen the reported duration.
    timed.tick(200.0, &m);
    EXPECT_EQ(timed.phase, Phase::OVERTIME);
    timed.add_result(result(900, 4.0));
    EXPECT_DOUBLE_EQ(timed.summary()->duration_s, 180.0);
}
