/*
 * Fixes the money rules of two separate fare schemes with worked amounts. FareCalculator rounds to
 * the nearest 50, while TariffFare rounds up to a configurable step and takes its rates from a
 * TariffConfig. In both, a raw fare is computed first, damage is taken off it, and rounding comes
 * last, so the order of these steps decides the expected numbers.
 */
#include <gtest/gtest.h>

#include "src/core/fare_calculator.h"
#include "src/core/tariff_fare.h"

using korvane::FareCalculator;
using korvane::TariffConfig;
using korvane::TariffFare;

TEST(FareCalculator, RoundsToNearestFiftyHalvesUp) {
    // 925 / 50 is 18.5, and the half goes up to 19 * 50 = 950, while 924.99 stays at 900. Amounts
    // under 25 round down to nothing.
    const std::pair<double, int64_t> cases[] = {{925, 950}, {924.99, 900}, {190, 200}, {95, 100},
                                                {75, 100},  {74.9, 50},    {0, 0},     {24.9, 0}};
    for (const auto& [amount, expected] : cases)
        EXPECT_EQ(FareCalculator::round_to_50(amount), expected) << amount;
}

TEST(FareCalculator, GridFaresWithDamageFloor) {
    struct Case {
        double len_m;
        int64_t heavy;
        int64_t fare;
    };
    // For 540 m the raw fare is 948, so two heavy hits leave 748, which rounds to 750. A negative
    // hit count is treated as no damage and can't raise the fare.
    const Case cases[] = {{540, 0, 950}, {540, 2, 750}, {540, 5, 450}, {700, 0, 1150}, {250, 0, 600}, {540, -3, 950}};
    for (const auto& c : cases)
        EXPECT_EQ(FareCalculator::fare(c.len_m, c.heavy), c.fare) << c.len_m << "/" << c.heavy;
    EXPECT_DOUBLE_EQ(FareCalculator::fare_raw(540), 948.0);
    EXPECT_EQ(FareCalculator::estimated_fare(540), 950);
    EXPECT_EQ(FareCalculator::damage_fee(5), 500); // reported in full even where the floor limits it
    EXPECT_EQ(FareCalculator::damage_fee(-2), 0);
}

TEST(FareCalculator, TipsByStars) {
    const std::pair<int64_t, int64_t> cases[] = {{5, 200}, {4, 100}, {3, 0}, {1, 0}};
    for (const auto& [stars, tip] : cases)
        EXPECT_EQ(FareCalculator::tip(950, stars), tip) << stars;
    EXPECT_EQ(FareCalculator::total(950, 200), 1150);
}

TEST(TariffFare, CeilToStep) {
    struct Case {
        double amount;
        int64_t step, expected;
    };
    // The tiny excess in 100.0000000001 is taken as floating-point noise and stays at 100, while
    // 100.01 is a real excess and moves to 200. Negative amounts and non-positive steps both give
    // 0.
    const Case cases[] = {{90, 100, 100},     {100, 100, 100}, {100.0000000001, 100, 100},
                          {100.01, 100, 200}, {0, 100, 0},     {-5, 100, 0},
                          {90, 0, 0},         {90, -100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TariffFare::ceil_to(c.amount, c.step), c.expected) << c.amount << "/" << c.step;
}

TEST(TariffFare, DistrictFaresWithDefaultTariff) {
    const TariffConfig cfg;
    // Par time is the length at 9 m/s plus 6 s: 540 / 9 + 6 = 66.
    EXPECT_NEAR(TariffFare::par_time_s(1000), 117.11, 0.01);
    EXPECT_NEAR(TariffFare::par_time_s(540), 66.0, 1e-9);
    struct Case {
        double len_m, multiplier;
        int64_t fare;
    };
    // The multiplier is bounded on both sides: 2.0 is cut to the cap and gives 2000, and 0.5
    // counts as 1.0 and leaves 1400. The 300 m ride lands on the 500 minimum.
    const Case cases[] = {{1000, 1.0, 1400}, {1000, 1.3, 1800}, {1000, 2.0, 2000}, {1000, 0.5, 1400}, {300, 1.0, 500}};
    for (const auto& c : cases)
        EXPECT_EQ(TariffFare::fare_est(cfg, c.len_m, 1.0, c.multiplier), c.fare) << c.len_m;
    const double raw = TariffFare::fare_raw(cfg, 1000);
    EXPECT_EQ(TariffFare::fare_final(cfg, raw, 0), 1400);
    EXPECT_EQ(TariffFare::fare_final(cfg, raw, 2), 1200);
    // Fifty hits would take off far more than the fare, so the deduction stops at half of the raw
    // amount, which is then rounded up.
    EXPECT_EQ(TariffFare::fare_final(cfg, raw, 50), TariffFare::ceil_to(0.5 * raw, 100));
    EXPECT_DOUBLE_EQ(TariffFare::fare_raw(cfg, 300), 500.0);
}

TEST(TariffFare, DemandCapBelowOneCountsAsOne) {
    TariffConfig cfg;
    cfg.demand_cap = 0.5;
    EXPECT_DOUBLE_EQ(TariffFare::fare_raw(cfg, 1000, 1.0, 1.4), TariffFare::fare_raw(cfg, 1000));
}

TEST(TariffFare, ApproachWaitingAndTips) {
    const TariffConfig cfg;
    const std::pair<double, int64_t> approach[] = {{250, 100}, {100, 0}, {50, 0}, {0, 0}};
    for (const auto& [m, fee] : approach)
        EXPECT_EQ(TariffFare::approach_fee(cfg, m), fee) << m;
    // The first 10 s are free and the rest costs 3 per second, rounded up to 100: 50 s gives 40 *
    // 3 = 120, charged as 200.
    const std::pair<double, int64_t> waiting[] = {{25, 100}, {50, 200}, {10, 0}, {3, 0}};
    for (const auto& [s, fee] : waiting)
        EXPECT_EQ(TariffFare::waiting_fee(cfg, s), fee) << s;
    EXPECT_EQ(TariffFare::tip(cfg, 1400, 5), 300);
    EXPECT_EQ(TariffFare::tip(cfg, 1400, 4), 150);
    EXPECT_EQ(TariffFare::tip(cfg, 1400, 3), 0);
    EXPECT_EQ(TariffFare::total(1400, 100, 200, 300), 2000);
}

// These amounts all come out as 0 because ceil_to() returns 0 for such a step, so a bad setting
// gives a free ride, not a division by zero.
TEST(TariffFare, NonPositiveStepPricesRoundedAmountsAtZero) {
    for (int64_t step : {0, -100}) {
        TariffConfig cfg;
        cfg.round_up_to_fcfa = step;
        EXPECT_EQ(TariffFare::fare_est(cfg, 1000), 0);
        EXPECT_EQ(TariffFare::approach_fee(cfg, 250), 0);
        EXPECT_EQ(TariffFare::waiting_fee(cfg, 50), 0);
        EXPECT_EQ(TariffFare::fare_final(cfg, 1300, 0), 0);
    }
}
