/*
 * Builds ride offers on small, known road graphs and compares the exact error list, texts and
 * order included, that validation_errors returns. Offers without place ids meet the grid windows,
 * 250..700 m of route and 60..220 m to the pickup, while offers with place ids meet the wider
 * district windows. The two helpers measure route_len_m on the graph first, so an offer starts out
 * consistent and a test then spoils the fields it is about. A list with a single entry therefore
 * also shows that the other rules stayed quiet.
 */
#include <gtest/gtest.h>

#include "src/core/ride_offer.h"
#include "src/core/road_graph.h"
#include "src/core/service_ranges.h"

using korvane::RideOffer;
using korvane::RoadGraph;
using korvane::ServiceRanges;
using Errors = std::vector<std::string>;

namespace {

// Built on the first call and shared by later ones; the static pointer keeps the graph alive, so
// the returned reference stays valid.
const RoadGraph& town() {
    static const std::shared_ptr<RoadGraph> g = RoadGraph::build();
    return *g;
}

// A straight street 0-1-2-...-9 of 250 m steps, node 17 on a street of its own at the
// far end (no edge to the rest), and offer nodes 0, 1, 2 and 9 only.
class TinyGraph : public RoadGraph {
public:
    TinyGraph() {
        reset_ids(20);
        for (int i = 0; i < 10; ++i)
            add_node(i, glm::vec3(float(i) * 250.f, 0.f, 0.f));
        // 17 and 18 lie 1000 m apart and are joined only to each other: 17 to 18 is a valid trip,
        // 0 to 17 has no path.
        add_node(17, glm::vec3(0.f, 0.f, 900.f));
        add_node(18, glm::vec3(1000.f, 0.f, 900.f));
        for (int i = 0; i < 9; ++i)
            add_edge(i, i + 1, "");
        add_edge(17, 18, "");
        offer_nodes_ = {0, 1, 2, 9};
    }
};

RideOffer grid_offer(int64_t pickup, int64_t dest) {
    RideOffer o;
    o.pickup_node = pickup;
    o.dest_node = dest;
    o.route_len_m = town().path_length(town().shortest_path(pickup, dest));
    return o;
}

// With an unreachable dest the path is empty and route_len_m becomes 0, which the "lost" offer
// below relies on.
RideOffer district_offer(const RoadGraph& g, int64_t pickup, int64_t dest) {
    RideOffer o;
    o.pickup_place = "p_a";
    o.dest_place = "p_b";
    o.pickup_node = pickup;
    o.dest_node = dest;
    o.route_len_m = g.path_length(g.shortest_path(pickup, dest));
    return o;
}

} // namespace

TEST(RideOfferWindows, BoundsAreInclusive) {
    const std::pair<double, bool> routes[] = {{250, true}, {700, true}, {249.9, false}, {700.1, false}};
    for (const auto& [m, ok] : routes)
        EXPECT_EQ(RideOffer::is_route_len_valid(m), ok) << m;
    const std::pair<double, bool> pickups[] = {{60, true}, {220, true}, {59.9, false}, {220.1, false}};
    for (const auto& [m, ok] : pickups)
        EXPECT_EQ(RideOffer::is_pickup_dist_valid(m), ok) << m;
}

TEST(RideOfferGridRules, SoundOfferHasNoErrors) {
    RideOffer o = grid_offer(0, 5); // 250 m along the first row
    EXPECT_TRUE(o.validation_errors(town()).empty());
    // The second argument is the node the pickup distance is measured from. Node 1 is one 50 m
    // step from pickup 0 and so too near; when the argument is left out, as above, the distance is
    // not judged.
    EXPECT_EQ(o.validation_errors(town(), 1), (Errors{"pickup is 50.0 m away, outside 60..220"}));
    EXPECT_TRUE(o.validation_errors(town(), 2).empty()); // 100 m
}

// A length of 9999 and a start at node 0 would bring length and distance errors too if checking
// went on after a bad node. The node errors themselves are collected together: same node first,
// then pickup, then destination.
TEST(RideOfferGridRules, NodeErrorsStopTheCheck) {
    struct Case {
        int64_t pickup, dest;
        Errors errors;
    };
    const Case cases[] = {
        {81,
         81,
         {"pickup and destination are the same node", "pickup node 81 is not an offer node",
          "destination node 81 is not an offer node"}},
        {5, 5, {"pickup and destination are the same node"}},
        {40, 5, {"pickup node 40 is not an offer node"}},
        {5, 83, {"destination node 83 is not an offer node"}},
        {-1,
         -1,
         {"pickup and destination are the same node", "pickup node -1 is not an offer node",
          "destination node -1 is not an offer node"}},
    };
    for (const auto& c : cases) {
        RideOffer o;
        o.pickup_node = c.pickup;
        o.dest_node = c.dest;
        o.route_len_m = 9999;
        EXPECT_EQ(o.validation_errors(town(), 0), c.errors) << c.pickup << "->" << c.dest;
    }
}

TEST(RideOfferGridRules, LengthErrors) {
    RideOffer short_trip = grid_offer(0, 2); // 100 m
    EXPECT_EQ(short_trip.validation_errors(town()), (Errors{"route_len_m 100.0 is outside 250..700"}));

    // The stated length may differ a little from the measured 250.0: 1.0 m off is refused, 0.4 m
    // off is accepted.
    RideOffer wrong = grid_offer(0, 5);
    wrong.route_len_m = 251.0;
    EXPECT_EQ(wrong.validation_errors(town()),
              (Errors{"route_len_m 251.0 does not match the graph path length 250.0"}));
    wrong.route_len_m = 250.4;
    EXPECT_TRUE(wrong.validation_errors(town()).empty());

    // Length errors do not stop the check as node errors do, so the window, the mismatch and the
    // pickup distance are reported together.
    RideOffer far = grid_offer(0, 80); // 793.4 m, through the roundabout
    far.route_len_m = 1050.0;
    EXPECT_EQ(far.validation_errors(town(), 80),
              (Errors{"route_len_m 1050.0 is outside 250..700",
                      "route_len_m 1050.0 does not match the graph path length 793.4",
                      "pickup is 793.4 m away, outside 60..220"}));
}

TEST(RideOfferGridRules, UnreachableDestination) {
    RideOffer o;
    o.pickup_node = 0;
    o.dest_node = 17;
    // 17 is no offer node; make it one for this check.
    struct Reachable : TinyGraph {
        // Runs after the TinyGraph constructor and replaces its list. Without 17 in it, the
        // offer-node error would come first and hide the missing path.
        Reachable() { offer_nodes_ = {0, 17}; }
    } r;
    o.route_len_m = 300;
    EXPECT_EQ(o.validation_errors(r, 0), (Errors{"destination is not reachable from the pickup"}));
}

TEST(RideOfferDistrictRules, StreetSpotIdMakesAnyNodeAPlaceNode) {
    TinyGraph g;
    RideOffer o = district_offer(g, 17, 18);
    o.route_len_m = 1000;
    o.pickup_place = "s_17";
    o.dest_place = "s_18";
    EXPECT_TRUE(o.validation_errors(g).empty());
    // The whole id has to match: "s_170" begins with "s_17" but does not stand for node 17.
    o.pickup_place = "s_170";
    EXPECT_EQ(o.validation_errors(g), (Errors{"pickup node 17 is not a place access node"}));
    o.pickup_place = "s_17";
    o.dest_place = "p_other";
    EXPECT_EQ(o.validation_errors(g), (Errors{"destination node 18 is not a place access node"}));
}

// Both offers have a route length of 0, below the district minimum of 200, yet no length error
// appears: identical ends and a missing path each end the check early.
TEST(RideOfferDistrictRules, SamePlaceAndNode) {
    TinyGraph g;
    RideOffer o = district_offer(g, 1, 1);
    o.dest_place = o.pickup_place;
    EXPECT_EQ(o.validation_errors(g),
              (Errors{"pickup and destination are the same place", "pickup and destination are the same node"}));
    RideOffer lost = district_offer(g, 0, 17);
    lost.dest_place = "s_17";
    EXPECT_EQ(lost.validation_errors(g), (Errors{"destination is not reachable from the pickup"}));
}

TEST(RideOfferDistrictRules, WidenedRouteWindowWithAndWithoutBridge) {
    // A 2000 m trip on a straight street of 250 m steps.
    class Long : public RoadGraph {
    public:
        Long() {
            reset_ids(12);
            for (int i = 0; i < 12; ++i)
                add_node(i, glm::vec3(float(i) * 250.f, 0.f, 0.f));
            for (int i = 0; i < 11; ++i)
                add_edge(i, i + 1, "");
            offer_nodes_ = {0, 8};
        }
    } g;
    RideOffer o = district_offer(g, 0, 8);
    ASSERT_DOUBLE_EQ(o.route_len_m, 2000.0);
    // The same 2000 m trip passes or fails by its window alone: the bridge flag widens it, the
    // plain district limit of 1200 refuses it, and the service ranges accept it again without a
    // bridge.
    o.uses_bridge = true;
    EXPECT_TRUE(o.validation_errors(g).empty());
    o.uses_bridge = false;
    EXPECT_EQ(o.validation_errors(g), (Errors{"route_len_m 2000.0 is outside 200..1200"}));
    ServiceRanges service = ServiceRanges::service();
    EXPECT_TRUE(o.validation_errors(g, -1, &service).empty()); // 1000..7500 with the service ranges
    o.route_len_m = 900.0;
    // Once route_nodes is filled, the length is compared with the sum along those nodes, 8 x 250 =
    // 2000, and the error text names route_nodes instead of the graph path.
    o.route_nodes = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(o.validation_errors(g, -1, &service),
              (Errors{"route_len_m 900.0 is outside 1000..7500",
                      "route_len_m 900.0 does not match the length of route_nodes 2000.0"}));
}

TEST(RideOfferDistrictRules, RouteNodesAndApproach) {
    TinyGraph g;
    RideOffer o = district_offer(g, 1, 2);
    o.route_len_m = 250.0;
    o.route_nodes = {1, 2};
    EXPECT_TRUE(o.validation_errors(g).empty());
    // Starts and ends at the right nodes, but the detour makes three steps of 250 m, so only the
    // length is wrong.
    o.route_nodes = {1, 2, 3, 2};
    EXPECT_EQ(o.validation_errors(g), (Errors{"route_len_m 250.0 does not match the length of route_nodes 750.0"}));
    o.route_nodes = {1, 2, 3};
    // 500 m is the true length of 1-2-3, which leaves the wrong last node as the sole error; the
    // next case does the same for the first node.
    o.route_len_m = 500.0;
    EXPECT_EQ(o.validation_errors(g), (Errors{"route_nodes do not run from the pickup node to the destination node"}));
    o.route_nodes = {0, 1, 2};
    o.route_len_m = 500.0;
    EXPECT_EQ(o.validation_errors(g), (Errors{"route_nodes do not run from the pickup node to the destination node"}));

    RideOffer a = district_offer(g, 1, 2);
    // approach_m is checked against the path from the given node to the pickup, here 0 to 1, one
    // step of 250 m.
    a.approach_m = 250.0;
    EXPECT_TRUE(a.validation_errors(g, 0).empty());
    a.approach_m = 240.0;
    EXPECT_EQ(a.validation_errors(g, 0), (Errors{"approach_m 240.0 does not match the graph path length 250.0"}));
    // From node 3 the approach really is 500 m, so it matches the graph and only the 40..375
    // window refuses it.
    a.approach_m = 500.0;
    EXPECT_EQ(a.validation_errors(g, 3), (Errors{"pickup is 500.0 m away, outside 40..375"}));
}
