// The small parts of district offers: offer ranges, passenger profiles, congestion and
// jam drag, demand zones and the visit log.

#include <cmath>

#include <gtest/gtest.h>

#include "src/core/road_graph.h"
#include "src/core/service_ranges.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_visits.h"
#include "src/district/jam_drag.h"
#include "src/district/passenger_profile.h"
#include "src/district/place_catalog.h"
#include "tests/district/graph_fixture.h"

namespace korvane::test {
namespace {

// --- ranges and profiles ---

TEST(ServiceRanges, ShiftPresetIsTheDefaultRecordAndServiceDiffers) {
    // The preset must equal a value-initialised record, so a default changed without its preset
    // fails here.
    EXPECT_EQ(ServiceRanges::shift_002(), ServiceRanges{});
    const ServiceRanges s = ServiceRanges::service();
    EXPECT_TRUE(s.priced_by_planner);
    EXPECT_EQ(s.demand_period_s, 300.0);
    EXPECT_EQ(s.cross_district_weight, 3.0);
}

TEST(PassengerProfile, MixWrapsOverSixtyFourBits) {
    struct Case {
        uint64_t a, b, expect;
    };
    // Fixed results that pin the arithmetic of mix. Converting -5 to uint64_t gives 2^64 - 5, and
    // ~0ULL is the largest 64-bit value, so these rows exercise inputs near the top of the range,
    // where unsigned arithmetic wraps round.
    const std::vector<Case> cases = {
        {0, 0, 0x5dcbf33a947e4e8cULL},
        {20261106ULL ^ 0x9A55F11EULL, 1, 0x9fed5a1dc1a2e18aULL},
        {uint64_t(int64_t(-5)) ^ 0x9A55F11EULL, 7, 0x8583fe8b9fc47394ULL},
        {~0ULL, ~0ULL, 0x40789426674cad82ULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassengerProfile::mix(c.a, c.b), c.expect) << c.a;
}

TEST(PassengerProfile, DependsOnSeedAndIdAloneWithTheStatedShares) {
    // Repeating a draw must give an equal record, for a negative seed too.
    EXPECT_EQ(PassengerProfile::draw(42, 3), PassengerProfile::draw(42, 3));
    EXPECT_EQ(PassengerProfile::draw(-42, 3), PassengerProfile::draw(-42, 3));
    int badge = 0, cash = 0, late = 0, differs = 0;
    const int n = 20000;
    for (int id = 1; id <= n; ++id) {
        const PassengerProfile p = PassengerProfile::draw(20261106, id);
        badge += p.badge;
        cash += p.payment == RideOffer::PAY_CASH;
        EXPECT_TRUE(p.payment == RideOffer::PAY_CASH || p.payment == RideOffer::PAY_CARD);
        // A delay is either exactly zero, meaning not late, or within the stated limits; a small
        // positive value below the minimum would fail.
        if (p.late_delay_s > 0.0) {
            ++late;
            EXPECT_GE(p.late_delay_s, PassengerProfile::DELAY_MIN_S);
            EXPECT_LE(p.late_delay_s, PassengerProfile::DELAY_MAX_S);
        } else {
            EXPECT_EQ(p.late_delay_s, 0.0);
        }
        // Compares the same id under the neighbouring seed, so a draw that ignored the seed would
        // leave this count at zero.
        differs += !(p == PassengerProfile::draw(20261107, id));
    }
    // For 20000 draws the standard error of a 0.7 share is about 0.0032, so 0.02 leaves some six
    // of them; for 0.16 it is about 0.0026. The seed is fixed, so the outcome is the same on every
    // run.
    EXPECT_NEAR(badge / double(n), 0.7, 0.02);
    EXPECT_NEAR(cash / double(n), 0.7, 0.02);
    EXPECT_NEAR(late / double(n), 0.16, 0.015);
    EXPECT_GT(differs, n / 4); // another seed gives other passengers
}

// --- congestion ---

BottleneckRecord bottleneck(double x, double z, double radius, double peak, double min_factor) {
    // The fields are filled by position, so this must follow the member order of BottleneckRecord.
    return BottleneckRecord{"b", "B", x, z, radius, peak, min_factor};
}

TEST(CongestionModel, SpeedFactorAtCentreRimAndAwayFromThePeak) {
    // A disc of radius 200 m centred on x = 100, slowest at fraction 0.6 of the shift, where the
    // centre runs at 0.3 of normal speed. The position x = 200 is thus 100 m out, half the radius,
    // and loses half of the 0.7: 1 - 0.35 = 0.65.
    const auto m = CongestionModel::from_bottlenecks({bottleneck(100, 0, 200, 0.6, 0.3)});
    struct Case {
        glm::vec3 pos;
        double fraction;
        double expect;
        double tol;
    };
    const std::vector<Case> cases = {
        {{100, 5, 0}, 0.6, 0.3, 1e-12},             // centre at the peak: min_factor (height ignored)
        {{300, 0, 0}, 0.6, 1.0, 0.0},               // at the rim
        {{100, 0, 250}, 0.6, 1.0, 0.0},             // beyond it
        {{100, 0, 0}, 0.0, 1.0, 1e-4},              // far from the peak moment
        {{200, 0, 0}, 0.6, 1.0 - 0.7 * 0.5, 1e-12}, // halfway: smoothstep(0.5) = 0.5
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m->speed_factor(c.pos, c.fraction), c.expect, c.tol) << c.pos.x;
    // A default-constructed model has no bottlenecks and must stay neutral, even when the graph
    // passed with the route is null.
    const auto empty = CongestionModel();
    EXPECT_EQ(empty.speed_factor({0, 0, 0}, 0.5), 1.0);
    EXPECT_EQ(empty.route_factor({0, 1, 2}, nullptr, 0.5), 1.0);
}

TEST(CongestionModel, OverlapsMultiplyButNeverGoBelowTheFloor) {
    const auto a = CongestionModel::from_bottlenecks({bottleneck(0, 0, 100, 0.5, 0.5)});
    const auto b = CongestionModel::from_bottlenecks({bottleneck(0, 0, 100, 0.5, 0.6)});
    const auto both =
        CongestionModel::from_bottlenecks({bottleneck(0, 0, 100, 0.5, 0.5), bottleneck(0, 0, 100, 0.5, 0.6)});
    // At 60 m out the product of both factors is still above the floor of 0.5, so the joint model
    // must match the plain product. At the centre the product is 0.5 * 0.6 = 0.3 and the floor
    // takes over.
    const glm::vec3 p(60, 0, 0);
    EXPECT_NEAR(a->speed_factor(p, 0.5) * b->speed_factor(p, 0.5), both->speed_factor(p, 0.5), 1e-12);
    EXPECT_EQ(both->speed_factor({0, 0, 0}, 0.5), 0.5); // 0.3 raised to the smallest min_factor
}

TEST(CongestionModel, RecordsAreCleanedWhenBuilt) {
    struct Case {
        BottleneckRecord rec;
        size_t items;
        double min_factor;
    };
    const std::vector<Case> cases = {
        {bottleneck(0, 0, 0, 0.5, 0.5), 0, 0}, // radius 0: ignored
        {bottleneck(0, 0, -3, 0.5, 0.5), 0, 0},
        {bottleneck(0, 0, 50, 0.5, 0.0), 1, 0.05}, // raised to the lowest factor
        {bottleneck(0, 0, 50, 0.5, 7.0), 1, 1.0},
    };
    for (const Case& c : cases) {
        const auto m = CongestionModel::from_bottlenecks({c.rec});
        // An ASSERT, because items()[0] is read below and would be out of range in an empty list.
        ASSERT_EQ(m->items().size(), c.items);
        if (c.items) {
            EXPECT_EQ(m->items()[0].min_factor, c.min_factor);
            // With a single record the floor is that record's cleaned min_factor, not the raw
            // value given. A model without records has the neutral floor 1.0.
            EXPECT_EQ(m->floor(), c.min_factor);
        } else {
            EXPECT_EQ(m->floor(), 1.0);
        }
    }
    EXPECT_EQ(BottleneckRecord{}.peak, 0.5); // a missing peak
    // Null data yields an empty model rather than a null pointer, so callers can use the result
    // directly.
    EXPECT_EQ(CongestionModel::from_data(nullptr)->items().size(), 0u);
}

TEST(CongestionModel, RouteFactorWeighsSlownessAlongThePath) {
    const auto graph = RoadGraph::build(); // 50 m grid; node 0 at a corner
    const glm::vec3 p0 = graph->positions[0];
    // The disc is centred on node 0 and its radius is little more than one grid step, so the
    // slowness is confined to the start of the routes below. At the centre and the peak the speed
    // factor is 0.5, and the route factor is its inverse, 1 / 0.5 = 2.
    const auto m = CongestionModel::from_bottlenecks({bottleneck(p0.x, p0.z, 60, 0.5, 0.5)});
    // One node: the slowness there; a node outside every disc: 1.
    EXPECT_NEAR(m->route_factor({0}, graph.get(), 0.5), 2.0, 1e-12);
    EXPECT_EQ(m->route_factor({80}, graph.get(), 0.5), 1.0);
    // Unknown ids are passed over.
    EXPECT_EQ(m->route_factor({40, 0, 4000}, graph.get(), 0.5), 2.0);
    EXPECT_EQ(m->route_factor({}, graph.get(), 0.5), 1.0);
    // Away from the disc the factor falls toward 1 and never below.
    const double short_trip = m->route_factor({0, 1}, graph.get(), 0.5);
    // Extends the two-node path by further nodes. The slow start is the same but weighs less in
    // the longer trip, so the factor drops while staying above 1.
    const double long_trip = m->route_factor({0, 1, 2, 3, 4}, graph.get(), 0.5);
    EXPECT_GT(short_trip, long_trip);
    EXPECT_GT(long_trip, 1.0);
    // Without a graph the node ids have no positions, so the factor is 1 although the path starts
    // inside the disc.
    EXPECT_EQ(m->route_factor({0, 1}, nullptr, 0.5), 1.0);
}

TEST(JamDrag, ScaleFollowsTheJamLevel) {
    // The scale falls in a straight line from 1.0 at level 0 to 0.2 at level 0.2, that is 1 - 4 *
    // level; level 0.1 gives 0.6. Outside that span it is held at the end values, so a negative
    // level never speeds the car up.
    const std::vector<std::pair<double, double>> cases = {{-1.0, 1.0}, {0.0, 1.0}, {0.1, 0.6}, {0.2, 0.2}, {0.5, 0.2}};
    for (auto [level, scale] : cases)
        EXPECT_NEAR(JamDrag::scale_for_level(level), scale, 1e-12) << level;
    const auto m = CongestionModel::from_bottlenecks({bottleneck(0, 0, 100, 0.5, 0.8)});
    // The speed factor here is 0.8, already slow enough for the lowest scale of 0.2.
    EXPECT_NEAR(JamDrag::scale_at(m.get(), {0, 0, 0}, 0.5), 0.2, 1e-12);
    EXPECT_EQ(JamDrag::scale_at(nullptr, {0, 0, 0}, 0.5), 1.0);
}

// --- demand zones ---

DemandZoneRecord zone(const std::string& id, double x, double radius, double max_m) {
    // All zones lie on the line z = 0, so the distances in these tests follow from x alone.
    return DemandZoneRecord{id, x, 0.0, radius, max_m};
}

TEST(DemandZones, WithoutUsableZonesNothingIsActive) {
    // The second list holds only zones with a zero or negative radius. They are dropped, so it
    // must behave just like the empty list.
    for (const auto& list : {std::vector<DemandZoneRecord>{}, {zone("a", 0, 0, 1.5), zone("b", 0, -1, 1.5)}}) {
        auto z = DemandZones::from_zones(list, 1);
        EXPECT_TRUE(z->active(10).empty());
        EXPECT_EQ(z->multiplier_at({0, 0, 0}, 10), 1.0);
    }
    EXPECT_TRUE(DemandZones::from_data(nullptr, 1)->active(0).empty());
}

TEST(DemandZones, OneOrTwoZonesAreAlwaysActive) {
    // Two zones allow only one pair, so the rule against repeating the previous pair cannot apply
    // here and both stay active at every time.
    auto z = DemandZones::from_zones({zone("a", 0, 10, 1.2), zone("b", 50, 10, 1.2)}, 1);
    for (double t : {0.0, 100.0, 1e6})
        EXPECT_EQ(z->active(t).size(), 2u);
}

TEST(DemandZones, EachPeriodHasTwoZonesAndNeverRepeatsThePreviousPair) {
    std::vector<DemandZoneRecord> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(zone("z" + std::to_string(i), i * 100.0, 10, 1.3));
    // The last argument is the period length in seconds, and asking at p * 45 + 1 lands one second
    // inside period p. Four zones make six pairs, so independent draws would repeat about one time
    // in six and 200 periods would show it.
    auto z = DemandZones::from_zones(list, 99, 0, 45);
    std::vector<std::string> previous;
    for (int p = 0; p < 200; ++p) {
        const auto act = z->active(p * 45.0 + 1.0);
        ASSERT_EQ(act.size(), 2u);
        // The order must be fixed for the comparison below, because the same pair listed the other
        // way round would pass as a new one.
        EXPECT_LT(act[0].x, act[1].x); // ascending zone index
        const std::vector<std::string> ids = {act[0].id, act[1].id};
        EXPECT_NE(ids, previous) << "period " << p;
        previous = ids;
    }
    // Three zones: the same rule.
    auto three = DemandZones::from_zones({list[0], list[1], list[2]}, 5);
    for (int p = 1; p < 50; ++p) {
        // A time exactly on the boundary, such as 45.0, already belongs to the new period.
        const auto a = three->active((p - 1) * 45.0), b = three->active(p * 45.0);
        EXPECT_FALSE(a[0].id == b[0].id && a[1].id == b[1].id) << p;
    }
}

TEST(DemandZones, SetsDoNotDependOnTheOrderOfQuestions) {
    std::vector<DemandZoneRecord> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(zone("z" + std::to_string(i), i * 100.0, 10, 1.3));
    auto in_order = DemandZones::from_zones(list, 7);
    auto out_of_order = DemandZones::from_zones(list, 7);
    // Period 10 is asked before period 3, so the second question goes back in time. Each set
    // depends on the one before it, and the answer must still come from the period and seed, not
    // from what was asked last.
    const auto p10 = out_of_order->active(10 * 45.0);
    const auto p3 = out_of_order->active(3 * 45.0);
    for (int p = 0; p <= 10; ++p) {
        const auto a = in_order->active(p * 45.0);
        const std::string got = a[0].id + a[1].id;
        if (p == 3) {
            EXPECT_EQ(got, p3[0].id + p3[1].id);
        } else if (p == 10) {
            EXPECT_EQ(got, p10[0].id + p10[1].id);
        }
    }
    // Negative times are period 0; times past the last period get its set.
    const auto first = in_order->active(0.0), neg = in_order->active(-50.0);
    EXPECT_EQ(first[0].id + first[1].id, neg[0].id + neg[1].id);
    // Periods are bounded: 1e12 seconds would be about 22 billion periods, yet gets the same set
    // as 4096 * 45.
    const auto last = in_order->active(4096 * 45.0), beyond = in_order->active(1e12);
    EXPECT_EQ(last[0].id + last[1].id, beyond[0].id + beyond[1].id);
}

TEST(DemandZones, MultiplierFallsLinearlyToTheRimAndTheLargerOverlapCounts) {
    auto z = DemandZones::from_zones({zone("a", 0, 100, 1.4), zone("b", 50, 100, 1.2)}, 1);
    struct Case {
        double x;
        double expect;
    };
    // A zone gives 1 + (max - 1) * (1 - distance / radius). At x = 0 zone a gives 1.4 and zone b
    // 1.1, and the larger counts, not the product. At x = 140 only b reaches, 90 m from its
    // centre: 1 + 0.2 * 0.1 = 1.02.
    const std::vector<Case> cases = {{0, 1.4}, {50, 1.2}, {-50, 1.2}, {-100, 1.0}, {-150, 1.0}, {140, 1.02}};
    // At x = 50: zone a gives 1.2, zone b its 1.2 at the centre; at -50 only a: 1.2.
    for (const Case& c : cases)
        EXPECT_NEAR(z->multiplier_at({float(c.x), 0, 0}, 0), c.expect, 1e-6) << c.x;
    // Clamping of the records and of the cap.
    struct Clamp {
        double max_multiplier, cap, expect;
    };
    // A cap of 0 selects the standard limit of 1.5, and a cap below 1 acts as 1. Multipliers below
    // 1 are raised to 1, so a zone can never lower a fare.
    for (const Clamp& c : {Clamp{0.5, 0, 1.0}, Clamp{3.0, 0, 1.5}, Clamp{3.0, 2.0, 2.0}, Clamp{3.0, 0.5, 1.0}}) {
        auto one = DemandZones::from_zones({zone("a", 0, 100, c.max_multiplier)}, 1, c.cap);
        EXPECT_DOUBLE_EQ(one->multiplier_at({0, 0, 0}, 0), c.expect) << c.max_multiplier << " cap " << c.cap;
    }
    // An inactive zone gives nothing.
    auto three =
        DemandZones::from_zones({zone("a", 0, 100, 1.5), zone("b", 1000, 100, 1.5), zone("c", 2000, 100, 1.5)}, 3);
    // The seed decides which two of the three zones are active, so the expected values are taken
    // from active() itself. The centres are 1000 m apart with a radius of 100 m, so no neighbour
    // can affect a reading.
    const auto act = three->active(0);
    for (const char* id : {"a", "b", "c"}) {
        const bool on = std::any_of(act.begin(), act.end(), [&](const DemandZoneRecord& r) { return r.id == id; });
        const double x = id[0] == 'a' ? 0 : id[0] == 'b' ? 1000 : 2000;
        EXPECT_EQ(three->multiplier_at({float(x), 0, 0}, 0), on ? 1.5 : 1.0) << id;
    }
}

// --- visits ---

class DistrictVisitsTest : public ::testing::Test {
protected:
    // Builds three nodes at x = 0, 500 and 1000, with a place of district "akwa" at the first and
    // one of "bali" at the last. The graph is asserted before its district is read, as load()
    // returns null on failure.
    void SetUp() override {
        f.set_names({"A", "B"});
        f.add_line(3, 0, 0, 500, 0);
        f.add_place(place_json("west", 0, "akwa", 0, 0, 0));
        f.add_place(place_json("east", 1, "bali", 1000, 0, 2));
        graph = f.load();
        ASSERT_TRUE(graph);
        catalog = PlaceCatalog::from_data(graph->district);
        visits.setup(catalog);
    }
    GraphFixture f;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> catalog;
    DistrictVisits visits;
};

TEST_F(DistrictVisitsTest, DistanceCountsShortStepsOnly) {
    visits.update({0, 0, 0}, 0.5);
    EXPECT_EQ(visits.distance_m, 0.0);
    EXPECT_TRUE(visits.order.empty()); // no whole second yet
    // The step is 30 by 40 on the ground, exactly at the inclusive 50 m limit. If the 9 m of
    // height counted, it would be about 50.8 m and be dropped. The zero time step shows that
    // distance does not wait for a sample.
    visits.update({30, 9, 40}, 0.0);   // 50 m in the ground plane: counted
    EXPECT_DOUBLE_EQ(visits.distance_m, 50.0);
    visits.update({80.1f, 0, 40}, 0.0); // 50.1 m: a jump, not driven
    EXPECT_DOUBLE_EQ(visits.distance_m, 50.0);
}

TEST_F(DistrictVisitsTest, OneSamplePerSecondAndEachDistrictOnce) {
    int samples_before_first = 0;
    // 59 frames of 1/60 s make about 0.983 s, just short of the first sample; the next frame
    // completes the second.
    for (int i = 0; i < 59; ++i) {
        visits.update({0, 0, 0}, 1.0 / 60.0);
        samples_before_first += !visits.order.empty();
    }
    EXPECT_EQ(samples_before_first, 0);
    visits.update({0, 0, 0}, 1.0 / 60.0);
    EXPECT_EQ(visits.order, std::vector<std::string>{"akwa"});
    visits.update({900, 0, 0}, 3.0); // one sample, the three seconds dropped
    EXPECT_EQ(visits.order, (std::vector<std::string>{"akwa", "bali"}));
    visits.update({100, 0, 0}, 0.99); // under a second after the drop: no sample
    // 0.99 + 0.02 = 1.01 s since the last sample, so one is taken here. Its district is already
    // listed, and the order records first visits only.
    visits.update({100, 0, 0}, 0.02);
    EXPECT_EQ(visits.order, (std::vector<std::string>{"akwa", "bali"})); // back in akwa: unchanged
    EXPECT_EQ(visits.district_at({500, 0, 0}), "bali");                  // a tie goes to the first id: "east"
}

TEST(DistrictVisits, WithoutPlacesTheDistanceStillGrows) {
    DistrictVisits v;
    // A null catalog is allowed: no district can be found, but distance is still measured, here
    // one step of 10 m.
    v.setup(nullptr);
    v.update({0, 0, 0}, 1.0);
    v.update({10, 0, 0}, 1.0);
    EXPECT_TRUE(v.order.empty());
    EXPECT_DOUBLE_EQ(v.distance_m, 10.0);
    EXPECT_EQ(v.district_at({0, 0, 0}), "");
}

} // namespace
} // namespace korvane::test
