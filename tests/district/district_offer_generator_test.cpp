// District ride offers: seeded offers on a grid town that validate and repeat, the search
// windows and their widening, the pickup and destination preferences, bridge trips and
// the destination draw of the service windows.

#include "src/district/district_offer_generator.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "src/core/tariff_fare.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_visits.h"
#include "src/district/passenger_profile.h"
#include "tests/district/graph_fixture.h"
#include "tests/fixtures/district_town.h"

namespace korvane::test {
namespace {

using Gen = DistrictOfferGenerator;

struct Town {
    BundleWriter writer;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> catalog;

    explicit Town(const DistrictTown& spec) {
        spec.write_into(writer);
        auto data = DistrictData::load_from(writer.write());
        EXPECT_TRUE(data);
        if (!data) return;
        graph = DistrictGraph::from_data(data);
        catalog = PlaceCatalog::from_graph(graph);
    }
};

// A straight two-way road along x from 0 in `step` metre steps, with places by position.
struct LineWorld {
    GraphFixture f;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> catalog;

    LineWorld() { f.set_names({"Marché Central", "Gare", "Hôpital", "Lycée", "Stade", "Poste"}); }
    void line(int count, float step, BundleEdge proto = {}) { f.add_line(count, 0, 0, step, 0, proto); }
    void place(const std::string& id, int name, int node, const std::string& district = "akwa") {
        const glm::vec3& p = f.writer.nodes[size_t(node)];
        f.add_place(place_json(id, name, district, p.x, p.z, node));
    }
    void load() {
        graph = f.load();
        ASSERT_TRUE(graph);
        catalog = PlaceCatalog::from_data(graph->district);
    }
    Gen make(int64_t seed, std::optional<ServiceRanges> ranges = std::nullopt,
             std::shared_ptr<const DistrictVisits> visits = nullptr) {
        return Gen(graph, catalog, TariffConfig{}, seed, nullptr, nullptr, ranges, visits);
    }
};

std::string pair_of(const RideOffer& o) { return o.pickup_place + ">" + o.dest_place; }

TEST(DistrictOfferGenerator, SeededOffersValidateAndRepeatForTheSameSeed) {
    DistrictTown spec;
    spec.demand_zones = {{{"id", "z1"}, {"x", 1000}, {"z", 1000}, {"radius_m", 400}, {"max_multiplier", 1.4}},
                         {{"id", "z2"}, {"x", 300}, {"z", 300}, {"radius_m", 300}, {"max_multiplier", 1.3}},
                         {{"id", "z3"}, {"x", 1700}, {"z", 300}, {"radius_m", 300}, {"max_multiplier", 1.2}}};
    spec.bottlenecks = {{{"id", "b1"}, {"x", 1000}, {"z", 1000}, {"radius_m", 500}, {"min_factor", 0.4}}};
    Town town(spec);
    ASSERT_TRUE(town.graph);
    ASSERT_GT(town.catalog->spot_count(), 0u);
    const auto congestion = CongestionModel::from_data(town.graph->district);
    for (const bool service : {false, true}) {
        const std::optional<ServiceRanges> ranges = service ? std::optional(ServiceRanges::service()) : std::nullopt;
        auto make = [&](int64_t seed) {
            auto demand = DemandZones::from_data(town.graph->district, 5, 1.5, 45);
            return Gen(town.graph, town.catalog, TariffConfig{}, seed, congestion, demand, ranges);
        };
        Gen a = make(77), b = make(77), c = make(78);
        std::vector<std::string> seq_a, seq_c;
        for (int k = 0; k < 12; ++k) {
            const glm::vec3 car(float(200 + 130 * k % 1600), 0.f, float(300 + 170 * k % 1400));
            const double fraction = k / 12.0;
            const auto oa = a.generate(car, fraction);
            const auto ob = b.generate(car, fraction);
            const auto oc = c.generate(car, fraction);
            ASSERT_TRUE(oa && ob && oc) << "call " << k;
            const ServiceRanges r = ranges.value_or(ServiceRanges{});
            EXPECT_EQ(oa->validation_errors(*town.graph, town.graph->nearest_node(car), &r), std::vector<std::string>{})
                << "call " << k << " " << pair_of(*oa);
            EXPECT_EQ(oa->id, k + 1);
            EXPECT_EQ(pair_of(*oa), pair_of(*ob));
            EXPECT_EQ(oa->route_nodes, ob->route_nodes);
            EXPECT_EQ(oa->passenger_name, ob->passenger_name);
            EXPECT_EQ(oa->est_fare, ob->est_fare);
            EXPECT_GE(oa->par_factor, 1.0);
            EXPECT_GE(oa->demand_multiplier, 1.0);
            EXPECT_LE(oa->demand_multiplier, 1.5);
            EXPECT_EQ(oa->est_fare,
                      TariffFare::fare_est(TariffConfig{}, oa->route_len_m, oa->par_factor, oa->demand_multiplier));
            EXPECT_EQ(oa->approach_fee, TariffFare::approach_fee(TariffConfig{}, oa->approach_m));
            const PassengerProfile p = PassengerProfile::draw(77, oa->id);
            EXPECT_EQ(oa->payment, p.payment);
            EXPECT_EQ(oa->late_delay_s, p.late_delay_s);
            EXPECT_EQ(oa->profile_badge, p.badge);
            EXPECT_FALSE(oa->pickup_label.empty());
            EXPECT_EQ(oa->pickup_label, "Quartier " + oa->pickup_district);
            EXPECT_EQ(oa->pickup_street, town.catalog->name_of(oa->pickup_place));
            seq_a.push_back(pair_of(*oa));
            seq_c.push_back(pair_of(*oc));
        }
        EXPECT_NE(seq_a, seq_c) << "another seed should give other offers";
    }
}

TEST(DistrictOfferGenerator, ThePreviousPairIsNeverOfferedAgainInEitherDirection) {
    LineWorld w;
    w.line(60, 20.f);
    w.place("a", 0, 4);  // 80 m from the car
    w.place("b", 1, 9);  // 180 m
    w.place("c", 2, 30); // 600 m
    w.place("d", 3, 24); // 480 m
    w.load();
    Gen g = w.make(5);
    std::string previous;
    std::set<std::string> ends;
    for (int k = 0; k < 30; ++k) {
        const auto o = g.generate({0.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        const std::string pair = pair_of(*o);
        const std::string reverse = o->dest_place + ">" + o->pickup_place;
        EXPECT_NE(pair, previous);
        EXPECT_NE(reverse, previous);
        previous = pair;
        ends.insert(o->pickup_place);
    }
    EXPECT_EQ(ends, (std::set<std::string>{"a", "b"})); // either end recurs with another partner

    // With one possible pair only, the second call has nothing left.
    LineWorld two;
    two.line(40, 20.f);
    two.place("a", 0, 5);
    two.place("b", 1, 25);
    two.load();
    Gen h = two.make(1);
    EXPECT_TRUE(h.generate({0.f, 0.f, 0.f}));
    EXPECT_FALSE(h.generate({0.f, 0.f, 0.f}));
}

TEST(DistrictOfferGenerator, WindowBoundsAreInclusiveAtTheWiderScale) {
    // One pickup and one destination: fewer than five trips, so the wider search decides.
    struct Case {
        int pickup_m;
        int trip_m;
        bool offer;
    };
    const std::vector<Case> cases = {
        {40, 400, true},  {39, 400, false},  {375, 500, true},  {376, 500, false},
        {100, 200, true}, {100, 199, false}, {100, 1200, true}, {100, 1201, false},
    };
    for (const Case& c : cases) {
        LineWorld w;
        // 1 m steps near the car keep every distance a whole number of metres.
        const int far = c.pickup_m + c.trip_m;
        w.line(far + 1, 1.f);
        w.place("p", 0, c.pickup_m);
        w.place("q", 1, far);
        w.load();
        Gen g = w.make(3);
        const auto o = g.generate({0.f, 0.f, 0.f});
        EXPECT_EQ(o != nullptr, c.offer) << c.pickup_m << " + " << c.trip_m;
        if (o && c.offer) {
            EXPECT_DOUBLE_EQ(o->route_len_m, double(c.trip_m));
            EXPECT_DOUBLE_EQ(o->approach_m, double(c.pickup_m));
        }
    }
}

TEST(DistrictOfferGenerator, FewerThanFiveTripsWidensTheSearch) {
    LineWorld w;
    w.line(60, 10.f);
    w.place("p", 0, 10);  // 100 m from the car
    w.place("q1", 1, 40); // 300 m from p: a trip at both scales
    w.place("q2", 2, 31); // 210 m: only in the wider window
    w.load();
    std::set<double> lengths;
    for (int64_t seed = 1; seed <= 40; ++seed) {
        Gen g = w.make(seed);
        const auto o = g.generate({0.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        if (o->pickup_place == "p") lengths.insert(std::round(o->route_len_m));
    }
    EXPECT_EQ(lengths, (std::set<double>{210.0, 300.0}));
}

TEST(DistrictOfferGenerator, FreshLegalNearPlacesComeFirst) {
    struct Case {
        const char* what;
        BundleEdge road; // the road from the car to the far end
        int near_name;   // display name of the near destination (pickup's is 0)
        int far_name;
        const char* expect; // destination always chosen
    };
    BundleEdge one_way;
    one_way.flags = 2; // open only toward the car: every trip away from it is against the rule
    const std::vector<Case> cases = {
        {"near before far", BundleEdge{}, 1, 2, "near"},
        {"a stale name goes last", BundleEdge{}, 0, 2, "far"},
        {"a stale name is still better than none", BundleEdge{}, 0, 0, "near"},
    };
    for (const Case& c : cases) {
        LineWorld w;
        w.line(120, 10.f, c.road);
        w.place("p", 0, 10);
        w.place("near", c.near_name, 50); // 400 m trip: near
        w.place("far", c.far_name, 95);   // 850 m trip: far even in the wider window
        w.load();
        for (int64_t seed = 1; seed <= 12; ++seed) {
            Gen g = w.make(seed);
            const auto o = g.generate({0.f, 0.f, 0.f});
            ASSERT_TRUE(o) << c.what;
            if (o->pickup_place != "p") continue;
            EXPECT_EQ(o->dest_place, c.expect) << c.what << " seed " << seed;
        }
    }
}

TEST(DistrictOfferGenerator, TheLastOfferedNamesGoLastAtBothEnds) {
    // "a" is the only near pickup, so without the previous names it would be offered
    // every time; both destinations are near trips from either pickup.
    LineWorld w;
    w.line(80, 10.f);
    w.place("a", 0, 10);  // 100 m from the car: near
    w.place("b", 1, 24);  // 240 m: never near
    w.place("d1", 2, 60); // 500 m from a, 360 m from b
    w.place("d2", 3, 70); // 600 m from a, 460 m from b
    w.load();
    for (int64_t seed = 1; seed <= 6; ++seed) {
        Gen g = w.make(seed);
        std::string previous_dest;
        for (int k = 0; k < 6; ++k) {
            const auto o = g.generate({0.f, 0.f, 0.f});
            ASSERT_TRUE(o);
            EXPECT_EQ(o->pickup_place, k % 2 == 0 ? "a" : "b") << "seed " << seed << " call " << k;
            EXPECT_NE(o->dest_place, previous_dest) << "seed " << seed << " call " << k;
            previous_dest = o->dest_place;
        }
    }
}

TEST(DistrictOfferGenerator, LegalTripsRankBeforeNearOnesButIllegalOnesStillCount) {
    // p at x=100 on a two-way road; "near" is reached only against a one-way street,
    // "far" by a legal road.
    GraphFixture f;
    f.set_names({"A", "B", "C"});
    const auto main = f.add_line(81, 0, 0, 10, 0); // x 0 .. 800, two-way
    BundleEdge against;
    against.flags = 2;                                         // open from the second end to the first only
    const auto spur = f.add_line(30, 100, 10, 0, 10, against); // north from (100, 10) to (100, 300)
    BundleEdge link{main[10], spur[0], 2, 2};
    f.writer.edges.push_back(link);
    f.add_place(place_json("p", 0, "akwa", 100, 0, main[10]));
    f.add_place(place_json("near", 1, "akwa", 100, 300, spur.back())); // ~300 m, illegal
    f.add_place(place_json("far", 2, "akwa", 700, 0, main[70]));       // 600 m, legal
    auto graph = f.load();
    ASSERT_TRUE(graph);
    auto catalog = PlaceCatalog::from_data(graph->district);
    for (int64_t seed = 1; seed <= 10; ++seed) {
        Gen g(graph, catalog, TariffConfig{}, seed);
        const auto o = g.generate({0.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        if (o->pickup_place == "p") {
            EXPECT_EQ(o->dest_place, "far");
        }
    }
    // Without the legal destination the illegal one is offered.
    f.writer.manifest["places"].erase(2);
    graph = f.load();
    catalog = PlaceCatalog::from_data(graph->district);
    Gen g(graph, catalog, TariffConfig{}, 1);
    const auto o = g.generate({0.f, 0.f, 0.f});
    ASSERT_TRUE(o);
    EXPECT_EQ(pair_of(*o), "p>near");
}

TEST(DistrictOfferGenerator, LongTripsNeedEnoughBridge) {
    struct Case {
        bool bridge;
        bool offer;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        LineWorld w;
        BundleEdge road;
        w.line(12, 10.f, road); // x 0 .. 110
        // 1300 m on to x = 1410, 300 m of it on a bridge.
        BundleEdge deck;
        deck.flags = c.bridge ? 7 : 3;
        w.f.add_line(2, 110, 0, 300, 0, deck); // nodes 12 .. 13 : a separate run
        w.f.writer.edges.push_back(BundleEdge{11, 12, 2, 3});
        w.f.add_line(2, 410, 0, 1000, 0); // nodes 14 .. 15
        w.f.writer.edges.push_back(BundleEdge{13, 14, 2, 3});
        w.place("p", 0, 10); // x = 100
        w.place("q", 1, 15); // x = 1410: a 1310 m trip
        w.load();
        Gen g = w.make(2);
        const auto o = g.generate({0.f, 0.f, 0.f});
        EXPECT_EQ(o != nullptr, c.offer) << c.bridge;
        if (o) {
            EXPECT_TRUE(o->uses_bridge);
            EXPECT_NEAR(o->route_len_m, 1310.0, 1e-6);
        }
    }
}

TEST(DistrictOfferGenerator, NoPickupInReachGivesNoOffer) {
    LineWorld w;
    w.line(100, 10.f);
    w.place("p", 0, 99); // 990 m from the car: beyond both windows
    w.place("q", 1, 60);
    w.load();
    Gen g = w.make(1);
    EXPECT_EQ(g.generate({0.f, 0.f, 0.f}), nullptr);
    EXPECT_EQ(g.next_id(), 1);
}

TEST(DistrictOfferGenerator, ZonesFarFromEveryPickupChangeNothing) {
    DistrictTown spec;
    spec.cols = spec.rows = 21;
    Town town(spec);
    ASSERT_TRUE(town.graph);
    const auto far = DemandZones::from_zones({{"x", 1e5, 1e5, 50.0, 1.5}}, 9);
    Gen with(town.graph, town.catalog, TariffConfig{}, 4, nullptr, far);
    Gen without(town.graph, town.catalog, TariffConfig{}, 4);
    for (int k = 0; k < 10; ++k) {
        const glm::vec3 car(float(100 + 70 * k), 0.f, float(500 - 30 * k));
        const auto a = with.generate(car, 0.3), b = without.generate(car, 0.3);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pair_of(*a), pair_of(*b));
    }
}

TEST(DistrictOfferGenerator, AQuarterOfTheCallsPreferPickupsInAnActiveZone) {
    LineWorld w;
    w.line(120, 10.f);
    w.place("near", 0, 10); // 100 m: always first otherwise
    w.place("zone", 1, 24); // 240 m: not near even in the wider window, inside the zone
    w.place("dest", 2, 70);
    w.load();
    int zone_offers = 0;
    const int runs = 400;
    for (int64_t seed = 1; seed <= runs; ++seed) {
        auto zones = DemandZones::from_zones({{"z", 240.0, 0.0, 60.0, 1.5}}, 3);
        Gen g(w.graph, w.catalog, TariffConfig{}, seed, nullptr, zones);
        const auto o = g.generate({0.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        if (o->pickup_place == "zone") {
            ++zone_offers;
            EXPECT_NEAR(o->demand_multiplier, 1.5, 1e-6);
        } else {
            EXPECT_EQ(o->demand_multiplier, 1.0);
        }
    }
    EXPECT_NEAR(double(zone_offers) / runs, Gen::ZONE_OFFER_SHARE, 0.07);
}

TEST(DistrictOfferGenerator, ServiceDrawFavoursOtherUnvisitedDistrictsNineToOne) {
    LineWorld w;
    w.line(41, 50.f);                   // x 0 .. 2000
    w.place("p", 0, 6, "akwa");         // 300 m from the car
    w.place("home", 1, 38, "akwa");     // 1600 m trip, visited district
    w.place("away", 2, 38, "bonaberi"); // same node, other district, not visited
    w.load();
    auto visits = std::make_shared<DistrictVisits>();
    visits->order = {"akwa"};
    int away = 0;
    const int runs = 600;
    for (int64_t seed = 1; seed <= runs; ++seed) {
        Gen g = w.make(seed, ServiceRanges::service(), visits);
        const auto o = g.generate({0.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        ASSERT_EQ(o->pickup_place, "p");
        away += o->dest_place == "away";
    }
    EXPECT_NEAR(double(away) / runs, 0.9, 0.04);
}

TEST(DistrictOfferGenerator, ServiceTakesTheOnlyDestinationEvenWhenItsPlannedRouteIsTooLong) {
    // p to q: 2500 m straight but against one-way streets; the legal way round is 8000 m,
    // which the route planner prefers (against the rule costs four times the length) and
    // which is above even the wider 7500 m window.
    GraphFixture f;
    f.set_names({"A", "B"});
    const auto approach = f.add_line(7, -300, 0, 50, 0); // the car at -300, p at 0
    const int p = approach.back();
    BundleEdge against;
    against.flags = 2;                                           // open from the second end to the first only
    const auto direct = f.add_line(2, 100, 0, 2400, 0, against); // (100, 0) and (2500, 0)
    f.writer.edges.push_back(BundleEdge{p, direct[0], 2, 2});
    const int q = direct[1];
    const auto up = f.add_line(11, 0, 250, 0, 250);         // (0, 250) .. (0, 2750)
    const auto across = f.add_line(2, 1250, 2750, 1250, 0); // (1250, 2750), (2500, 2750)
    const auto down = f.add_line(10, 2500, 2500, 0, -250);  // (2500, 2500) .. (2500, 250)
    for (auto [a, b] : {std::pair{p, up[0]}, {up.back(), across[0]}, {across[1], down[0]}, {down.back(), q}})
        f.writer.edges.push_back(BundleEdge{a, b, 2, 3});
    f.add_place(place_json("p", 0, "akwa", 0, 0, p));
    f.add_place(place_json("q", 1, "deido", 2500, 0, q));
    auto graph = f.load();
    ASSERT_TRUE(graph);
    auto catalog = PlaceCatalog::from_data(graph->district);
    Gen g(graph, catalog, TariffConfig{}, 1, nullptr, nullptr, ServiceRanges::service());
    const auto o = g.generate({-300.f, 0.f, 0.f});
    ASSERT_TRUE(o);
    EXPECT_EQ(pair_of(*o), "p>q");
    EXPECT_NEAR(o->route_len_m, 8000.0, 1e-6);
    EXPECT_EQ(o->route_nodes.front(), p);
    EXPECT_EQ(o->route_nodes.back(), q);
    EXPECT_NEAR(o->est_pickup_s, 300.0 / Tunables::PAR_SPEED_MPS, 1e-9);
}

TEST(DistrictOfferGenerator, ServiceRedrawsWhenThePlannedRouteIsOutOfRange) {
    // As above, q's planned route (8000 m) is beyond the window. r is 2000 m south, only
    // against a one-way street with no legal way round: the planner takes the short wrong
    // way. Both rank as trips the legal search misses, so both are in the drawn group, q
    // three times as likely (another district).
    GraphFixture f;
    f.set_names({"A", "B", "C"});
    const auto approach = f.add_line(7, -300, 0, 50, 0);
    const int p = approach.back();
    BundleEdge against;
    against.flags = 2;
    const auto direct = f.add_line(2, 100, 0, 2400, 0, against);
    f.writer.edges.push_back(BundleEdge{p, direct[0], 2, 2});
    const int q = direct[1];
    const auto up = f.add_line(11, 0, 250, 0, 250);
    const auto across = f.add_line(2, 1250, 2750, 1250, 0);
    const auto down = f.add_line(10, 2500, 2500, 0, -250);
    for (auto [a, b] : {std::pair{p, up[0]}, {up.back(), across[0]}, {across[1], down[0]}, {down.back(), q}})
        f.writer.edges.push_back(BundleEdge{a, b, 2, 3});
    const auto south = f.add_line(8, 0, -250, 0, -250, against); // (0, -250) .. (0, -2000), open northward
    f.writer.edges.push_back(BundleEdge{p, south[0], 2, 2});
    f.add_place(place_json("p", 0, "akwa", 0, 0, p));
    f.add_place(place_json("q", 1, "deido", 2500, 0, q));
    f.add_place(place_json("r", 2, "akwa", 0, -2000, south.back()));
    auto graph = f.load();
    ASSERT_TRUE(graph);
    auto catalog = PlaceCatalog::from_data(graph->district);
    for (int64_t seed = 1; seed <= 16; ++seed) {
        Gen g(graph, catalog, TariffConfig{}, seed, nullptr, nullptr, ServiceRanges::service());
        const auto o = g.generate({-300.f, 0.f, 0.f});
        ASSERT_TRUE(o);
        EXPECT_EQ(pair_of(*o), "p>r") << "seed " << seed;
        EXPECT_NEAR(o->route_len_m, 2000.0, 1e-6);
    }
}

} // namespace
} // namespace korvane::test
