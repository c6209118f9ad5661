/*
 * Checks how TrafficMix picks the type of each next vehicle, and how it judges whether a position
 * is near a market. A call to next passes through stages: truck first, then motorcycle by the
 * first share, then taxi by the second, then loaded or plain car. The stages hold their shares by
 * accumulating them from call to call, so long-run counts are tested to within a vehicle or two,
 * while the rider variant is random and gets a wider tolerance. The market helpers are static and
 * need no mix.
 */
#include "src/world/traffic_mix.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/district/district_data.h"

namespace korvane {
namespace {

using Kind = TrafficAgent::Kind;

// The seed may shift only the position of the first truck, within calls 1 to 20; after that the
// gap is exactly 20. That makes ten trucks in 200 calls, whatever the start.
TEST(TrafficMix, TrucksComeOnceInEveryTwentyCallsFromAnyStart) {
    for (std::uint64_t seed : {0ull, 1ull, 7ull, 123456ull}) {
        TrafficMix mix(seed);
        std::vector<int> trucks;
        for (int call = 1; call <= 200; ++call)
            if (mix.next(0.3, 0.33).type == "truck") trucks.push_back(call);
        ASSERT_EQ(trucks.size(), 10u) << "seed " << seed;
        EXPECT_GE(trucks.front(), 1);
        EXPECT_LE(trucks.front(), 20);
        for (size_t i = 1; i < trucks.size(); ++i)
            EXPECT_EQ(trucks[i] - trucks[i - 1], 20) << "seed " << seed;
    }
}

TEST(TrafficMix, MotorcycleShareFollowsMarketsAndCongestion) {
    struct Case {
        bool near;
        double busy, share;
    };
    // Near a market the share is 0.4 whatever the congestion. Elsewhere it climbs from 0.25 to 0.4
    // with congestion held to 0..1: 0.5 gives 0.25 + 0.5 * 0.15 = 0.325, 3.0 counts as 1 and -1.0
    // as 0.
    for (const Case& c : {Case{true, 0.0, 0.4}, Case{true, 0.7, 0.4}, Case{false, 0.0, 0.25}, Case{false, 0.5, 0.325},
                          Case{false, 3.0, 0.4}, Case{false, -1.0, 0.25}})
        EXPECT_NEAR(TrafficMix::moto_share(c.near, c.busy), c.share, 1e-12) << c.near << " " << c.busy;
}

TEST(TrafficMix, LongRunCountsStayWithinAVehicleOfTheirShares) {
    TrafficMix mix(42);
    std::map<std::string, int> count;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const TrafficMix::Vehicle v = mix.next(0.4, 0.33);
        ++count[v.type];
        const bool moto = v.type == "duo" || v.type == "load" || v.type == "moto";
        // The three motorcycle types must come with the MOTO kind, and every other type, trucks
        // included, with CAR.
        EXPECT_EQ(v.kind, moto ? Kind::MOTO : Kind::CAR) << v.type;
        if (v.type == "taxi") {
            EXPECT_EQ(v.tint, TrafficMix::TAXI_TINT);
        }
    }
    const int motos = count["duo"] + count["load"] + count["moto"];
    // Accumulators: within one vehicle of the exact share of the calls that reach the stage.
    EXPECT_NEAR(count["truck"], n * 0.05, 1.0);
    // The motorcycle share is taken of all calls, not only of those left after the trucks: 1600 of
    // 4000.
    EXPECT_NEAR(motos, n * 0.4, 1.5);
    const int cars = n - count["truck"] - motos;
    EXPECT_NEAR(count["taxi"], cars * 0.33, 1.5);
    // The divisor 0.67 is what the taxi share leaves over, so loaded cars come to 2.5 % of all
    // cars. With 200 trucks and 1600 motorcycles there are 2200 cars, about 726 of them taxis, and
    // 1474 * 0.025 / 0.67 = 55 loaded.
    EXPECT_NEAR(count["loaded"], (cars - count["taxi"]) * 0.025 / 0.67, 1.5);
    // The rider variant is an independent draw: 50 / 20 / 30 %.
    EXPECT_NEAR(double(count["duo"]) / motos, 0.5, 0.06);
    EXPECT_NEAR(double(count["load"]) / motos, 0.2, 0.05);
}

// Tries the two ends of the taxi share. At 1 nothing is left over for the loaded and plain cars,
// so neither may appear.
TEST(TrafficMix, TaxiShareOfOneLeavesNoLoadedCarAndZeroAddsAFortieth) {
    TrafficMix all_taxis(3);
    for (int i = 0; i < 400; ++i) {
        const std::string type = all_taxis.next(0.25, 1.0).type;
        EXPECT_NE(type, "loaded");
        EXPECT_NE(type, "car");
    }
    TrafficMix no_taxis(3);
    int loaded = 0, reached = 0;
    for (int i = 0; i < 4000; ++i) {
        // With a motorcycle share of 0 every call that is not a truck reaches the car stages: 3800
        // of the 4000, so about 95 loaded cars.
        const std::string type = no_taxis.next(0.0, 0.0).type;
        EXPECT_NE(type, "taxi");
        if (type != "truck") ++reached;
        if (type == "loaded") ++loaded;
    }
    EXPECT_NEAR(loaded, reached * 0.025, 1.0);
}

TEST(TrafficMix, SameSeedSameSequence) {
    TrafficMix a(9), b(9), c(10);
    bool differs = false;
    for (int i = 0; i < 300; ++i) {
        // The shares change from call to call, so the sequences must agree under varying input and
        // not just under constant shares.
        const double moto = (i % 7) / 6.0, taxi = (i % 3) * 0.3;
        const TrafficMix::Vehicle va = a.next(moto, taxi);
        EXPECT_EQ(va, b.next(moto, taxi));
        // Once a difference is found the short circuit stops drawing from c, which no longer
        // matters by then.
        differs = differs || !(va == c.next(moto, taxi));
    }
    EXPECT_TRUE(differs);
}

TEST(TrafficMix, MarketPointsAndNearness) {
    EXPECT_TRUE(TrafficMix::market_points(nullptr).empty());
    DistrictData data;
    PlaceRecord market;
    market.id = "p_marche";
    market.kind = "market";
    market.x = 100.0;
    market.z = -50.0;
    // The school keeps the market's id, so only its kind can keep it out of the result.
    PlaceRecord school = market;
    school.kind = "school";
    school.x = 900.0;
    data.places = {school, market};
    LandmarkRecord lm;
    lm.id = "lm_marche_central";
    lm.x = 100.0;
    lm.z = -50.0;
    LandmarkRecord other = lm;
    // Landmarks are told apart by id here; the stadium must be left out.
    other.id = "lm_stade";
    other.x = 2000.0;
    data.landmarks = {other, lm};
    const std::vector<glm::vec2> points = TrafficMix::market_points(&data);
    ASSERT_EQ(points.size(), 2u); // a market place and a market landmark at one spot
    EXPECT_EQ(points[0], glm::vec2(100.0f, -50.0f));
    EXPECT_EQ(points[1], glm::vec2(100.0f, -50.0f));
    // The limit of 250 m is inclusive, and the height of 7 m must not count: 350 - 100 is exactly
    // 250.
    EXPECT_TRUE(TrafficMix::near_market({350.0f, 7.0f, -50.0f}, points)); // 250 m on the ground
    EXPECT_FALSE(TrafficMix::near_market({351.0f, 0.0f, -50.0f}, points));
    EXPECT_FALSE(TrafficMix::near_market({2000.0f, 0.0f, -50.0f}, points)); // the stadium is no market
    // Without any market points nothing is near, wherever the position.
    EXPECT_FALSE(TrafficMix::near_market({0.0f, 0.0f, 0.0f}, {}));
}

} // namespace
} // namespace korvane
