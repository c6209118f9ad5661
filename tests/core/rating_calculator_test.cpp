/*
 * Checks how a finished ride becomes a star rating and when a result record counts as consistent.
 * Four penalties, for collisions, braking, time and stopping accuracy, are each capped and then
 * subtracted from 5, and the exact rating is rounded to stars. The cases start from a ride without
 * faults or a valid record and change a few values, so a failure points to one rule.
 */
#include <gtest/gtest.h>

#include "src/core/rating_calculator.h"
#include "src/core/ride_result.h"
#include "src/core/tariff_fare.h"

using korvane::RatingCalculator;
using korvane::Ride;
using korvane::RideResult;

namespace {

// Stays within each limit: 60 s is under the 66 s par and the mean stop distance is 1.5 m, below
// the 2 m where the accuracy penalty starts.
Ride clean_ride() {
    Ride r;
    r.par_time_s = 66.0;
    r.elapsed_s = 60.0;
    r.pickup_stop_dist_m = 1.0;
    r.dest_stop_dist_m = 2.0;
    return r;
}

} // namespace

TEST(RatingCalculator, CleanRideRatesFiveWithNoPenalties) {
    auto rating = RatingCalculator::compute(clean_ride());
    EXPECT_DOUBLE_EQ(rating.rating_exact, 5.0);
    EXPECT_EQ(rating.stars, 5);
    ASSERT_EQ(rating.breakdown.size(), 4u);
    for (const char* key : RideResult::BREAKDOWN_KEYS)
        EXPECT_DOUBLE_EQ(rating.breakdown.at(key), 0.0) << key;
}

TEST(RatingCalculator, CollisionAndBrakePenaltiesAreCapped) {
    struct Case {
        int64_t light, heavy, brakes;
        double collisions, braking;
    };
    // A light hit costs 0.5 and a heavy one 1.0, so two of each make 3.0 and are cut to 2.5. Each
    // hard brake costs 0.25 up to 1.0. Negative counts give 0 and can't earn a bonus.
    const Case cases[] = {
        {1, 0, 0, 0.5, 0.0}, {0, 1, 1, 1.0, 0.25}, {2, 2, 5, 2.5, 1.0}, {9, 0, 4, 2.5, 1.0}, {-3, -1, -2, 0.0, 0.0}};
    for (const auto& c : cases) {
        Ride r = clean_ride();
        r.light_hits = c.light;
        r.heavy_hits = c.heavy;
        r.hard_brakes = c.brakes;
        auto rating = RatingCalculator::compute(r);
        EXPECT_DOUBLE_EQ(rating.breakdown.at("collisions"), c.collisions) << c.light << "/" << c.heavy;
        EXPECT_DOUBLE_EQ(rating.breakdown.at("hard_braking"), c.braking) << c.brakes;
    }
}

TEST(RatingCalculator, TimePenaltyAgainstParOfA540MetreRide) {
    const double par = korvane::TariffFare::par_time_s(540);
    ASSERT_DOUBLE_EQ(par, 66.0);
    // The penalty follows elapsed / par: 82.5 / 66 = 1.25 gives 0.5 and 1.5 gives 1.0. Beyond that
    // it grows half as fast, with 1.75 giving 1.25, and it stops at 1.5 from twice the par time.
    const std::pair<double, double> cases[] = {{66, 0.0},  {82.5, 0.5}, {99, 1.0}, {115.5, 1.25},
                                               {132, 1.5}, {500, 1.5},  {0, 0.0}};
    for (const auto& [elapsed, penalty] : cases)
        EXPECT_NEAR(RatingCalculator::time_penalty(elapsed, par), penalty, 1e-9) << elapsed;
    // A par time of zero or less gives no ratio to judge by, so the ride isn't penalised.
    EXPECT_DOUBLE_EQ(RatingCalculator::time_penalty(1000, 0), 0.0);
    EXPECT_DOUBLE_EQ(RatingCalculator::time_penalty(1000, -5), 0.0);
}

TEST(RatingCalculator, AccuracyPenaltyFromMeanStopDistance) {
    struct Case {
        double pickup, dest, penalty;
    };
    // The mean of both distances counts: 3 and 5 average 4 m, halfway between 2 m (no penalty) and
    // 6 m (the full 0.5). A good stop can thus make up for a poorer one.
    const Case cases[] = {{3, 5, 0.25}, {6, 6, 0.5}, {2, 2, 0.0}, {0, 4, 0.0}, {10, 10, 0.5}, {-4, 4, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(RatingCalculator::accuracy_penalty(c.pickup, c.dest), c.penalty, 1e-12)
            << c.pickup << "/" << c.dest;
}

TEST(RatingCalculator, RatingClampsAtOneAndStarsRoundHalvesUp) {
    Ride r = clean_ride();
    r.heavy_hits = 3;  // 2.5
    r.hard_brakes = 4; // 1.0
    r.elapsed_s = 99;  // 1.0 (r = 1.5)
    auto rating = RatingCalculator::compute(r);
    // 5 - 2.5 - 1.0 - 1.0 would be 0.5, so the lower bound of 1 applies.
    EXPECT_DOUBLE_EQ(rating.rating_exact, 1.0);
    EXPECT_EQ(rating.stars, 1);

    const std::pair<double, int64_t> stars[] = {{4.5, 5}, {4.4999, 4}, {3.5, 4}, {3.4999, 3},
                                                {1.0, 1}, {5.0, 5},    {0.2, 1}, {7.0, 5}};
    for (const auto& [exact, expected] : stars)
        EXPECT_EQ(RatingCalculator::stars_for(exact), expected) << exact;
}

TEST(RideResult, ValidityRequiresConsistentMoneyAndRating) {
    EXPECT_TRUE(RideResult{}.is_valid());

    RideResult good;
    good.fare = 1200;
    good.approach_fee = 100;
    good.waiting_fee = 100;
    good.tip = 150;
    good.damage_fee = 200; // not part of the total
    good.total = 1550;
    good.stars = 4;
    good.rating_exact = 4.2;
    EXPECT_TRUE(good.is_valid());

    // Changes a copy, so each check breaks the valid record in one way and leaves it intact for
    // the next.
    auto broken = [&](auto change) {
        RideResult r = good;
        change(r);
        return r.is_valid();
    };
    EXPECT_FALSE(broken([](RideResult& r) { r.total += 1; }));
    EXPECT_FALSE(broken([](RideResult& r) { r.total = r.total + r.damage_fee; }));
    EXPECT_FALSE(broken([](RideResult& r) { r.stars = 6; }));
    EXPECT_FALSE(broken([](RideResult& r) { r.stars = 0; }));
    EXPECT_FALSE(broken([](RideResult& r) { r.rating_exact = 0.99; }));
    EXPECT_FALSE(broken([](RideResult& r) { r.damage_fee = -1; }));
    // The total drops by the same 200 as the tip, so the sum still adds up and the negative tip
    // alone makes the record invalid.
    EXPECT_FALSE(broken([](RideResult& r) {
        r.tip = -50;
        r.total -= 200;
    }));
    EXPECT_FALSE(broken([](RideResult& r) { r.breakdown.erase("time"); }));
    EXPECT_FALSE(broken([](RideResult& r) { r.breakdown["accuracy"] = -0.1; }));
}
