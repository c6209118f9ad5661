/*
 * Follows one ride through its states, from offered to accepted, on board and then completed or
 * cancelled, together with the detector that decides when the car has stopped in the circle. Each
 * operation of RideModel returns whether it took effect, and one called in the wrong state returns
 * false and leaves the ride as it was. A late passenger adds a waiting phase before boarding, and
 * a cash ride adds a collection phase before completion. The tests advance time by hand, so the
 * results don't depend on a real clock.
 */
#include <gtest/gtest.h>

#include "src/core/ride_model.h"
#include "src/core/stop_detector.h"

using korvane::RideModel;
using korvane::RideOffer;
using korvane::StopDetector;
using State = korvane::Ride::State;
using Impact = RideModel::Impact;

namespace {

// The delay is how long the passenger keeps the car waiting at the pickup; with 0 the ride can be
// boarded straight after accept().
std::shared_ptr<RideOffer> offer(double late_delay_s = 0.0, const char* payment = RideOffer::PAY_CASH) {
    auto o = std::make_shared<RideOffer>();
    o->id = 7;
    o->route_len_m = 540.0;
    o->late_delay_s = late_delay_s;
    o->payment = payment;
    return o;
}

} // namespace

TEST(RideOffer, FreshOfferHasDefaults) {
    RideOffer o;
    EXPECT_DOUBLE_EQ(o.ttl, 15.0);
    EXPECT_EQ(o.payment, "cash");
    EXPECT_TRUE(o.profile_badge);
    EXPECT_DOUBLE_EQ(o.par_factor, 1.0);
    EXPECT_DOUBLE_EQ(o.demand_multiplier, 1.0);
    EXPECT_EQ(o.pickup_node, -1);
    EXPECT_EQ(o.dest_node, -1);
    EXPECT_FALSE(o.is_district());
}

TEST(RideModel, ParTimeIsFixedFromTheOffer) {
    auto o = offer();
    o->par_factor = 2.0;
    RideModel m(o);
    // The factor scales the driving time but not the fixed 6 s: 60 * 2 + 6 = 126.
    EXPECT_DOUBLE_EQ(m.ride()->par_time_s, 540.0 / 9.0 * 2.0 + 6.0);
    EXPECT_EQ(m.ride()->offer, o);
    EXPECT_EQ(m.state(), State::OFFERED);
}

TEST(RideModel, GuardsRefuseOperationsOutOfState) {
    RideModel m(offer());
    EXPECT_FALSE(m.board(1.0));
    EXPECT_FALSE(m.complete(1.0));
    EXPECT_FALSE(m.begin_collection(1.0));
    EXPECT_TRUE(m.accept());
    EXPECT_FALSE(m.accept());
    EXPECT_FALSE(m.decline());
    EXPECT_FALSE(m.expire());
    EXPECT_FALSE(m.tick_offer(100.0));
    EXPECT_TRUE(m.board(1.5));
    // Once the passenger is on board the end of the shift no longer cancels the ride, which has to
    // be completed instead.
    EXPECT_FALSE(m.cancel_shift_ended());
    EXPECT_TRUE(m.complete(2.5));
    EXPECT_FALSE(m.complete(0.0));
    EXPECT_EQ(m.state(), State::COMPLETED);
    EXPECT_DOUBLE_EQ(m.ride()->pickup_stop_dist_m, 1.5);
    EXPECT_DOUBLE_EQ(m.ride()->dest_stop_dist_m, 2.5);
    EXPECT_EQ(m.ride()->waiting_fee, 0);
}

TEST(RideModel, CancellationsRecordTheirReason) {
    struct Case {
        bool accept_first;
        // A member pointer lets one loop run the different cancel operations, which share the same
        // signature.
        bool (RideModel::*op)();
        bool changes;
        const char* reason;
    };
    const Case cases[] = {
        {false, &RideModel::decline, true, "DECLINED"},
        {false, &RideModel::expire, true, "EXPIRED"},
        {false, &RideModel::cancel_shift_ended, true, "SHIFT_ENDED"},
        {true, &RideModel::cancel_shift_ended, true, "SHIFT_ENDED"},
        {true, &RideModel::decline, false, ""},
    };
    // A refused operation must leave the reason empty and the state unchanged, as in the last
    // case, where an accepted ride can't be declined. None of these cancellations costs a fee;
    // that is left to the no-show case.
    for (const auto& c : cases) {
        RideModel m(offer());
        if (c.accept_first) m.accept();
        EXPECT_EQ((m.*c.op)(), c.changes) << c.reason;
        EXPECT_EQ(m.ride()->cancel_reason, c.reason);
        EXPECT_EQ(m.state() == State::CANCELLED, c.changes);
        EXPECT_EQ(m.ride()->cancel_fee, 0);
    }
}

TEST(RideModel, OfferTimeCountsDownAndExpires) {
    auto o = offer();
    o->ttl = 0.0000005;
    RideModel tiny(o);
    // Even a step of zero expires this offer: a remainder this small counts as nothing and is set
    // to exactly 0.
    EXPECT_TRUE(tiny.tick_offer(0.0));
    EXPECT_EQ(tiny.ride()->cancel_reason, "EXPIRED");
    EXPECT_DOUBLE_EQ(o->ttl, 0.0);

    RideModel m(offer());
    // A negative step is ignored, so time can't be added to an offer.
    EXPECT_FALSE(m.tick_offer(-5.0));
    EXPECT_DOUBLE_EQ(m.ride()->offer->ttl, 15.0);
    EXPECT_FALSE(m.tick_offer(14.0));
    EXPECT_NEAR(m.ride()->offer->ttl, 1.0, 1e-12);
    EXPECT_TRUE(m.tick_offer(2.0));
    // One second was left and two were taken, and the time stops at 0 instead of going negative.
    EXPECT_DOUBLE_EQ(m.ride()->offer->ttl, 0.0);
}

TEST(RideModel, ImpactsCountOnlyOnBoard) {
    // Both limits belong to the higher class: a speed loss of 8.0 is already heavy and 2.5 already
    // light.
    const std::pair<double, Impact> classes[] = {
        {8.0, Impact::HEAVY}, {7.99, Impact::LIGHT}, {2.5, Impact::LIGHT}, {2.49, Impact::NONE}, {-3.0, Impact::NONE}};
    for (const auto& [loss, impact] : classes)
        EXPECT_EQ(RideModel::classify_impact(loss), impact) << loss;

    RideModel m(offer());
    m.accept();
    // The impact is still classified for the caller before boarding, but it isn't charged to the
    // ride, as the zero count below shows.
    EXPECT_EQ(m.register_impact(9.0), Impact::HEAVY);
    EXPECT_FALSE(m.register_hard_brake());
    EXPECT_EQ(m.ride()->heavy_hits, 0);
    m.board(0.0);
    m.register_impact(9.0);
    m.register_impact(3.0);
    m.register_impact(1.0);
    EXPECT_TRUE(m.register_hard_brake());
    EXPECT_EQ(m.ride()->heavy_hits, 1);
    EXPECT_EQ(m.ride()->light_hits, 1);
    EXPECT_EQ(m.ride()->hard_brakes, 1);
}

TEST(RideModel, LatePassengerWithinFreeWaitPaysNothing) {
    RideModel m(offer(4.0));
    m.accept();
    // An accepted ride with a late passenger can't be boarded yet; waiting has to begin first and
    // run until the passenger arrives.
    EXPECT_FALSE(m.can_board());
    EXPECT_FALSE(m.board(1.0));
    EXPECT_TRUE(m.begin_waiting(1.2));
    EXPECT_FALSE(m.begin_waiting(1.2));
    std::vector<bool> arrived;
    for (int i = 0; i < 4; ++i) {
        arrived.push_back(m.tick_waiting(1.0));
        // Within the 10 free seconds the driver can't leave the passenger behind, so the no-show
        // cancellation is refused on each tick.
        EXPECT_FALSE(m.can_cancel_waiting());
        EXPECT_FALSE(m.cancel_no_show());
    }
    EXPECT_EQ(arrived, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(m.ride()->passenger_arrived);
    // The arrival itself ends the waiting phase, while waited_s stays on the ride for the fee.
    EXPECT_FALSE(m.ride()->waiting);
    EXPECT_DOUBLE_EQ(m.ride()->waited_s, 4.0);
    EXPECT_TRUE(m.board(0.8));
    EXPECT_EQ(m.ride()->waiting_fee, 0);
    EXPECT_DOUBLE_EQ(m.ride()->pickup_stop_dist_m, 0.8);
}

TEST(RideModel, LongWaitChargesAtBoardingAndAllowsNoShow) {
    RideModel m(offer(25.0));
    m.accept();
    m.begin_waiting(1.0);
    m.tick_waiting(9.0);
    EXPECT_FALSE(m.is_paying_wait());
    EXPECT_NEAR(m.free_wait_left_s(), 1.0, 1e-9);
    // A negative step leaves the waited time at 9 s. The next second makes it exactly 10, and at
    // that point waiting starts to cost and a no-show may be cancelled.
    m.tick_waiting(-3.0);
    EXPECT_NEAR(m.ride()->waited_s, 9.0, 1e-12);
    m.tick_waiting(1.0);
    EXPECT_DOUBLE_EQ(m.free_wait_left_s(), 0.0);
    EXPECT_TRUE(m.is_paying_wait());
    EXPECT_TRUE(m.can_cancel_waiting());
    // 10 + 15 reaches the 25 s delay, so this tick reports the arrival, and the 15 s past the free
    // wait are charged.
    EXPECT_TRUE(m.tick_waiting(15.0));
    EXPECT_EQ(m.waiting_fee(), 100); // 15 s at 3 FCFA/s = 45, rounded up
    EXPECT_TRUE(m.board(1.0));
    EXPECT_EQ(m.ride()->waiting_fee, 100);

    RideModel gone(offer(25.0));
    gone.accept();
    gone.begin_waiting(1.0);
    gone.tick_waiting(12.0);
    EXPECT_TRUE(gone.cancel_no_show());
    EXPECT_EQ(gone.state(), State::CANCELLED);
    EXPECT_EQ(gone.ride()->cancel_reason, "NO_SHOW");
    // Leaving after 12 s, past the free wait, earns the driver a fixed fee, unlike the other
    // cancellations.
    EXPECT_EQ(gone.ride()->cancel_fee, 300);
    EXPECT_FALSE(gone.ride()->waiting);
}

TEST(RideModel, CashCollectionCompletesAfterSixSeconds) {
    RideModel m(offer());
    m.accept();
    m.board(0.0);
    m.tick(30.0);
    // The stop distance is recorded here and not at completion, so the 3.0 is still on the ride
    // when the timer runs out.
    EXPECT_TRUE(m.begin_collection(3.0));
    EXPECT_FALSE(m.begin_collection(3.0));
    EXPECT_DOUBLE_EQ(m.cash_seconds_left(), 6.0);
    int completed_at = 0;
    // The step is stored on completion and ends the loop; 400 is a limit that keeps a timer which
    // never finishes from hanging the test.
    for (int step = 1; step <= 400 && !completed_at; ++step) {
        m.tick(1.0 / 60.0); // time on board stands still during the collection
        if (m.tick_collection(1.0 / 60.0)) completed_at = step;
        if (step == 180) {
            EXPECT_NEAR(m.cash_seconds_left(), 3.0, 1e-9);
        }
    }
    // 6 s at 60 frames per second is 360 steps. Small rounding errors add up over that many
    // additions, and they must not push completion to step 361.
    EXPECT_EQ(completed_at, 360);
    EXPECT_EQ(m.state(), State::COMPLETED);
    EXPECT_DOUBLE_EQ(m.ride()->dest_stop_dist_m, 3.0);
    EXPECT_DOUBLE_EQ(m.ride()->elapsed_s, 30.0);
    EXPECT_FALSE(m.ride()->collecting);
    EXPECT_DOUBLE_EQ(m.cash_seconds_left(), 0.0);
}

TEST(RideModel, ConfirmCashAndCardRides) {
    RideModel cash(offer());
    cash.accept();
    cash.board(0.0);
    // There is nothing to confirm until the collection has begun.
    EXPECT_FALSE(cash.confirm_cash());
    cash.begin_collection(2.0);
    EXPECT_TRUE(cash.confirm_cash());
    EXPECT_DOUBLE_EQ(cash.ride()->dest_stop_dist_m, 2.0);

    RideModel card(offer(0.0, RideOffer::PAY_CARD));
    card.accept();
    card.board(0.0);
    EXPECT_EQ(card.ride()->payment(), "card");
    // A card ride has no cash phase, so it is completed directly with its stop distance.
    EXPECT_FALSE(card.begin_collection(2.0));
    EXPECT_TRUE(card.complete(2.0));
}

TEST(StopDetector, HoldsAfterThirtySixFramesInsideTheCircle) {
    StopDetector d;
    std::vector<int> true_at;
    for (int i = 1; i <= 40; ++i)
        if (d.update(5.0, 0.5, 1.0 / 60.0)) true_at.push_back(i);
    ASSERT_FALSE(true_at.empty());
    // 36 frames of 1/60 s make the 0.6 s hold. The detector then keeps reporting true while the
    // car stays put, which gives five hits for frames 36 to 40.
    EXPECT_EQ(true_at.front(), 36);
    EXPECT_EQ(true_at.size(), 5u);

    StopDetector reset_by_speed;
    for (int i = 0; i < 20; ++i)
        reset_by_speed.update(5.0, 0.5, 1.0 / 60.0);
    // A speed of 1.0 is already too fast, whereas 0.5 was accepted. The time collected so far is
    // dropped, so the hold must be continuous.
    EXPECT_FALSE(reset_by_speed.update(5.0, 1.0, 1.0 / 60.0));
    EXPECT_DOUBLE_EQ(reset_by_speed.held_s(), 0.0);
}

TEST(StopDetector, CircleEdge) {
    // The edge at 6.0 m belongs to the circle.
    const std::pair<double, bool> cases[] = {{5.9, true}, {6.0, true}, {6.1, false}};
    for (const auto& [dist, held] : cases) {
        StopDetector d;
        bool result = false;
        for (int i = 0; i < 36; ++i)
            result = d.update(dist, 0.0, 1.0 / 60.0);
        EXPECT_EQ(result, held) << dist;
    }
    StopDetector d;
    // A single step of 0.7 s is longer than the whole hold, so the false result after reset()
    // shows that the time was cleared and that a negative step adds none.
    d.update(1.0, 0.0, 0.7);
    d.reset();
    EXPECT_FALSE(d.update(1.0, 0.0, -1.0));
}
