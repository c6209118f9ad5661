/*
 * Checks how ride offers are drawn: from the car's node the generator picks a pickup within one
 * distance window, then a destination within another, and takes the passenger's name from a
 * shuffled bag. Most tests use the shared town graph, while the window tests build a straight
 * street where each distance can be read off the node numbers. The generator's random state moves
 * on with each offer, so tests that compare two generators start them from equal seeds and call
 * them in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/core/fare_calculator.h"
#include "src/core/offer_generator.h"
#include "src/core/road_graph.h"
#include "src/core/strings.h"

using korvane::FareCalculator;
using korvane::OfferGenerator;
using korvane::PassengerNameBag;
using korvane::RideOffer;
using korvane::RoadGraph;
using korvane::Strings;

namespace {

// The graph is built once and shared by the tests as const, so no test can alter it through this
// pointer for the others.
std::shared_ptr<const RoadGraph> town() {
    static const std::shared_ptr<const RoadGraph> g = RoadGraph::build();
    return g;
}

// A street of 10 m steps: 0-1-...-79, so distances are exact multiples of 10 m.
class Street : public RoadGraph {
public:
    // The nodes have to exist before the edges that join them. The given nodes become the places
    // where offers may start or end, and the rest serve as road between them.
    explicit Street(std::vector<int32_t> offers) {
        reset_ids(80);
        for (int i = 0; i < 80; ++i)
            add_node(i, glm::vec3(float(i) * 10.f, 0.f, 0.f));
        for (int i = 0; i < 79; ++i)
            add_edge(i, i + 1, "");
        offer_nodes_ = std::move(offers);
    }
};

} // namespace

TEST(OfferGenerator, ThousandSeededGridOffersAllValidate) {
    OfferGenerator gen(town(), 20261106);
    // The car's node comes from its own random source, so picking it doesn't disturb the sequence
    // of the generator under test.
    kv::Pcg32 car_rng(99);
    const auto nodes = town()->node_ids();
    int made = 0;
    for (int i = 0; i < 1000; ++i) {
        int64_t car = nodes[car_rng.bounded(uint32_t(nodes.size()))];
        auto offer = gen.generate_from_node(car);
        ASSERT_NE(offer, nullptr) << "car node " << car;
        // Counted before the id check because ids start at 1 and rise by one with each offer made.
        ++made;
        EXPECT_EQ(offer->id, made);
        EXPECT_EQ(offer->validation_errors(*town(), car), std::vector<std::string>{}) << "offer " << offer->id;
        EXPECT_EQ(offer->est_fare, FareCalculator::estimated_fare(offer->route_len_m));
        EXPECT_EQ(offer->pickup_street, town()->node_street_label(offer->pickup_node));
        EXPECT_EQ(offer->dest_street, town()->node_street_label(offer->dest_node));
        EXPECT_DOUBLE_EQ(offer->ttl, 15.0);
        EXPECT_FALSE(offer->passenger_name.empty());
        EXPECT_FALSE(offer->is_district());
        EXPECT_EQ(offer->payment, "cash");
    }
}

TEST(OfferGenerator, SameSeedGivesSameOffers) {
    OfferGenerator a(town(), 5), b(town(), 5), c(town(), 6);
    bool any_difference = false;
    // Node 3 is repeated so that the random state is compared as well: from the same node, both
    // generators must still agree on each successive draw.
    for (int car : {0, 12, 44, 81, 80, 3, 3, 3}) {
        auto oa = a.generate_from_node(car), ob = b.generate_from_node(car), oc = c.generate_from_node(car);
        ASSERT_TRUE(oa && ob && oc);
        EXPECT_EQ(oa->pickup_node, ob->pickup_node);
        EXPECT_EQ(oa->dest_node, ob->dest_node);
        EXPECT_EQ(oa->passenger_name, ob->passenger_name);
        // A different seed may well give the same offer once, so a difference in at least one of
        // the eight offers is enough.
        any_difference |= oa->pickup_node != oc->pickup_node || oa->dest_node != oc->dest_node;
    }
    EXPECT_TRUE(any_difference);
}

TEST(OfferGenerator, PositionUsesTheNearestNode) {
    OfferGenerator a(town(), 5), b(town(), 5);
    auto by_pos = a.generate(glm::vec3(-190.f, 0.f, -195.f));
    auto by_node = b.generate_from_node(0);
    ASSERT_TRUE(by_pos && by_node);
    EXPECT_EQ(by_pos->pickup_node, by_node->pickup_node);
    EXPECT_EQ(by_pos->dest_node, by_node->dest_node);
}

// 40 is refused although 44 is a node, so ids have gaps and a range check would not be enough.
// After four refusals the generator must still match a fresh one with the same seed, which shows
// that neither an id nor a random number was used up.
TEST(OfferGenerator, UnknownCarNodeGivesNothingAndDrawsNothing) {
    OfferGenerator a(town(), 5), b(town(), 5);
    for (int64_t bad : {40, -1, 89, 1000})
        EXPECT_EQ(a.generate_from_node(bad), nullptr);
    EXPECT_EQ(a.next_id(), 1);
    auto oa = a.generate_from_node(10), ob = b.generate_from_node(10);
    ASSERT_TRUE(oa && ob);
    EXPECT_EQ(oa->id, 1);
    EXPECT_EQ(oa->pickup_node, ob->pickup_node);
    EXPECT_EQ(oa->dest_node, ob->dest_node);
    EXPECT_EQ(oa->passenger_name, ob->passenger_name);
}

TEST(OfferGenerator, WindowBoundsAreInclusive) {
    // Car at 0; pickups only at exactly 60 or 220 m; destinations exactly 250 or 700 m on.
    auto g = std::make_shared<Street>(std::vector<int32_t>{0, 6, 22, 31, 76});
    std::set<std::pair<int64_t, int64_t>> seen;
    OfferGenerator gen(g, 1);
    // The seed is fixed, so the 60 draws are the same on each run. They have to be enough to bring
    // up all three possible pairs at least once.
    for (int i = 0; i < 60; ++i) {
        auto o = gen.generate_from_node(0);
        ASSERT_NE(o, nullptr);
        seen.insert({o->pickup_node, o->dest_node});
    }
    // From 6: 31 (250 m) and 76 (700 m); from 22: nothing 250..700 but 76 (540 m).
    const std::set<std::pair<int64_t, int64_t>> expected = {{6, 31}, {6, 76}, {22, 76}};
    EXPECT_EQ(seen, expected);
}

TEST(OfferGenerator, PickupWithoutDestinationIsPassedOver) {
    // Pickups 7 and 9 (70 and 90 m from the car); only 9 has a destination, 79 (700 m
    // on), which lies 720 m from 7.
    auto g = std::make_shared<Street>(std::vector<int32_t>{0, 7, 9, 79});
    OfferGenerator gen(g, 3);
    for (int i = 0; i < 20; ++i) {
        auto o = gen.generate_from_node(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->pickup_node, 9);
        EXPECT_EQ(o->dest_node, 79);
        EXPECT_DOUBLE_EQ(o->route_len_m, 700.0);
    }
    // Without node 79 neither pickup has a destination in range, so the result is null instead of
    // an offer outside the window.
    auto none = std::make_shared<Street>(std::vector<int32_t>{0, 7, 9});
    EXPECT_EQ(OfferGenerator(none, 3).generate_from_node(0), nullptr);
}

TEST(PassengerNameBag, EachBagUsesEveryNameOnceAndNeverRepeatsAcrossBags) {
    const auto names = Strings::passenger_names();
    ASSERT_EQ(names.size(), 8u);
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        kv::Pcg32 rng(seed);
        PassengerNameBag bag;
        // Kept outside the run loop so that the last name of one bag is also compared with the
        // first of the next.
        std::string previous;
        for (int run = 0; run < 5; ++run) {
            std::multiset<std::string> got;
            for (int i = 0; i < 8; ++i) {
                std::string n = bag.next(rng);
                EXPECT_NE(n, previous) << "seed " << seed;
                previous = n;
                got.insert(n);
            }
            EXPECT_EQ(got, std::multiset<std::string>(names.begin(), names.end()));
        }
    }
}

// With a single name the rule against repeats can't hold, so the name is returned each time. An
// empty list gives an empty string.
TEST(PassengerNameBag, SingleOrNoName) {
    kv::Pcg32 rng(1);
    PassengerNameBag one(std::vector<std::string>{"Brice"});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(one.next(rng), "Brice");
    PassengerNameBag none(std::vector<std::string>{});
    EXPECT_EQ(none.next(rng), "");
}

TEST(OfferGenerator, NinthOfferStartsANewBag) {
    for (int64_t seed = 1; seed <= 20; ++seed) {
        OfferGenerator gen(town(), seed);
        std::vector<std::string> names;
        for (int i = 0; i < 9; ++i)
            names.push_back(gen.generate_from_node(12)->passenger_name);
        // The eight names are used up by now, so the ninth comes from a refilled bag and may match
        // an earlier name, but not the eighth.
        EXPECT_NE(names[8], names[7]);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 8).size(), 8u);
    }
}
