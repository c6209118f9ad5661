/*
 * Exercises the choice of street spots, which are place records derived from the named streets of
 * a graph. A name filter first drops names that say too little, then each remaining street
 * receives spots at its nodes, spaced along its edges and kept clear of places. Each record takes
 * the street's name and the district of the nearest label. The tests lay short lines of edges and
 * compare the chosen nodes, which come out in ascending order.
 */
#include "src/district/street_spots.h"

#include <gtest/gtest.h>

#include "src/district/district_graph.h"
#include "tests/district/graph_fixture.h"

namespace korvane::test {
namespace {

std::vector<int64_t> nodes_of(const std::vector<PlaceRecord>& spots) {
    std::vector<int64_t> out;
    for (const auto& s : spots)
        out.push_back(s.access_node);
    return out;
}

// The name is an index into the fixture's name table. The default class and flags describe an
// ordinary two-way street that can carry spots; the ends are left for add_line or the caller to
// set.
BundleEdge named(int32_t name, uint8_t cls = 2, uint8_t flags = 3) {
    BundleEdge e;
    e.name = name;
    e.cls = cls;
    e.flags = flags;
    return e;
}

TEST(StreetSpots, GenericNames) {
    // A road word followed only by a number is generic, and so are bare numbers, blanks and
    // numbered entrances. Any further word makes a name distinctive, as in Piste 3 bis or Rue
    // Ngando 3. Piste is generic on its own while Rue is not, and Carrefour does not count as such
    // a road word. Capitals, accents and no-break spaces do not change the verdict.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Rue 12", true},
        {"Route n° 4", true},
        {"AVENUE No. 7", true},
        {"Piste", true},
        {"couloir 3.1", true},
        {"2ème entrée", true},
        {"1 ere entree", true},
        {"12-14", true},
        {"   \t ", true},
        {"", true},
        {"RUE NUMÉRO 5", true},
        {"3E ENTRÉE", true},
        {"Impasse 4.2 ", true},
        {"\u00a0Rue\u00a07\u00a0", true},
        {"Piste12", true},
        {"1er entr'e", true},
        {"…", true},
        {"Rue de la Joie", false},
        {"Boulevard 12 bis", false},
        {"Rue", false},
        {"N°", false},
        {"Piste 3 bis", false},
        {"Rue Ngando 3", false},
        {"Carrefour 12", false},
        {"Сад 4", false},
    };
    for (const auto& [name, generic] : cases)
        EXPECT_EQ(StreetSpots::is_generic_name(name), generic) << name;
}

TEST(StreetSpots, LongNamesAreJudgedWithoutRecursionOrBlowUp) {
    // A backtracking matcher overflows the stack on the first and crawls on the runs of spaces.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"rue " + std::string(30000, '7'), true},
        {"rue" + std::string(1000, ' ') + "a", false},
        {"rue no" + std::string(5000, ' ') + "12", true},
        {std::string(20000, '4') + " entree", true},
        {std::string(20000, '4') + std::string(20000, ' ') + "eme entr e", true},
        {"piste" + std::string(20000, ' ') + std::string(20000, '.'), true},
        {"couloir" + std::string(20000, ' ') + "x", false},
    };
    for (const auto& [name, generic] : cases)
        EXPECT_EQ(StreetSpots::is_generic_name(name), generic)
            << name.substr(0, 12) << "... (" << name.size() << " bytes)";
}

TEST(StreetSpots, SpotsAreSpacedAlongTheStreet) {
    // Below 120 m along the street blocks; exactly 120 m does not.
    const std::vector<std::pair<float, std::vector<int64_t>>> cases = {{50.f, {0, 3}}, {60.f, {0, 2, 4}}};
    for (const auto& [step, want] : cases) {
        GraphFixture f;
        f.set_names({"Rue de la Joie"});
        f.add_line(5, 0, 0, step, 0, named(0));
        auto g = f.load();
        ASSERT_TRUE(g);
        EXPECT_EQ(nodes_of(StreetSpots::derive(g.get())), want) << step;
    }
}

TEST(StreetSpots, KeepsClearOfPlaces) {
    // Less than 25 m blocks a spot; exactly 25 m does not.
    for (auto [gap, want_spot] : {std::pair{24.9f, false}, std::pair{25.0f, true}}) {
        GraphFixture f;
        f.set_names({"Rue de la Joie"});
        // Node 1 is 500 m away and gets a spot in both cases, so the list is not empty when node 0
        // is blocked.
        f.add_line(2, 0, 0, 500, 0, named(0));
        f.writer.nodes.emplace_back(0.f, 0.f, gap);
        // The place has the same coordinates as node 0 but node 2 as its access node. The
        // clearance is measured to the access node; otherwise node 0 would be blocked at either
        // gap.
        f.add_place(place_json("kiosque", 0, "", 0, 0, 2));
        auto g = f.load();
        ASSERT_TRUE(g);
        auto spots = StreetSpots::derive(g.get());
        ASSERT_FALSE(spots.empty());
        EXPECT_EQ(spots.front().access_node == 0, want_spot) << gap;
    }
}

TEST(StreetSpots, SpotRecordTakesTheNearestLabel) {
    GraphFixture f;
    f.set_names({"Rue Joss"});
    f.add_line(2, 0, 0, 300, 0, named(0));
    f.add_label(label_json("bonanjo", "Bonanjo", 290, 0));
    f.add_label(label_json("akwa", "Akwa", 10, 0));
    f.add_label(label_json("akwa_bis", "Akwa bis", 10, 0));
    auto g = f.load();
    ASSERT_TRUE(g);
    auto spots = StreetSpots::derive(g.get());
    ASSERT_EQ(spots.size(), 2u);
    const PlaceRecord& s = spots[1];
    // The id is made from the node number, so it changes if the nodes are numbered differently.
    EXPECT_EQ(s.id, "s_1");
    EXPECT_EQ(s.name, "Rue Joss");
    EXPECT_EQ(s.kind, "street");
    // Node 1 at 300 m is 10 m from this label and 290 m from the other two.
    EXPECT_EQ(s.district, "bonanjo");
    EXPECT_DOUBLE_EQ(s.x, 300.0);
    EXPECT_EQ(s.access_node, 1);
    EXPECT_EQ(s.landmark, "");
    EXPECT_EQ(spots[0].district, "akwa"); // the first label in bundle order on a tie
}

TEST(StreetSpots, NoLabelsGiveEmptyDistricts) {
    GraphFixture f;
    f.set_names({"Rue Joss"});
    f.add_line(2, 0, 0, 300, 0, named(0));
    auto g = f.load();
    ASSERT_TRUE(g);
    for (const auto& s : StreetSpots::derive(g.get()))
        EXPECT_EQ(s.district, "");
}

TEST(StreetSpots, BridgesRoundaboutsServiceRoadsAndGenericNamesGiveNoSpots) {
    GraphFixture f;
    f.set_names({"Pont", "Rond-point", "Allée", "Rue 5"});
    f.add_line(3, 0, 0, 200, 0, named(0, 2, 3 | 4));
    f.add_line(3, 0, 1000, 200, 0, named(1, 2, 3 | 8));
    f.add_line(3, 0, 2000, 200, 0, named(2, 5));
    f.add_line(3, 0, 3000, 200, 0, named(3));
    f.add_line(3, 0, 4000, 200, 0); // unnamed
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_TRUE(StreetSpots::derive(g.get()).empty());
    EXPECT_TRUE(StreetSpots::derive(nullptr).empty());
}

TEST(StreetSpots, SeparateStretchesOfOneNameBlockOnlyThemselves) {
    GraphFixture f;
    f.set_names({"Rue Njo-Njo"});
    f.add_line(3, 0, 0, 50, 0, named(0));  // nodes 0, 1, 2
    f.add_line(2, 0, 30, 50, 0, named(0)); // nodes 3, 4: 30 m away but not joined
    auto g = f.load();
    ASSERT_TRUE(g);
    // Spacing is counted along joined edges. Node 3 is 30 m from node 0 in a straight line but
    // cannot be reached from it, so it starts its own stretch and blocks only node 4.
    EXPECT_EQ(nodes_of(StreetSpots::derive(g.get())), (std::vector<int64_t>{0, 3}));
}

TEST(StreetSpots, ACrossingBelongsToTheStreetThatSortsFirst) {
    GraphFixture f;
    // Rue B comes first in the table and in the edges, so only the order of the names can give the
    // crossing to Rue A.
    f.set_names({"Rue B", "Rue A"});
    // Rue B runs 0 - 1 - 2 along x; Rue A crosses at node 1 from 3 to 4.
    f.writer.nodes = {{-200, 0, 0}, {0, 0, 0}, {200, 0, 0}, {0, 0, -200}, {0, 0, 200}};
    BundleEdge e = named(0);
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}}) {
        e.a = a, e.b = b;
        f.writer.edges.push_back(e);
    }
    e = named(1);
    for (auto [a, b] : {std::pair{3, 1}, {1, 4}}) {
        e.a = a, e.b = b;
        f.writer.edges.push_back(e);
    }
    auto g = f.load();
    ASSERT_TRUE(g);
    auto spots = StreetSpots::derive(g.get());
    // Rue A takes 1 (and 3, 4 lie 200 m from it); Rue B passes over 1 without being blocked by it.
    ASSERT_EQ(nodes_of(spots), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    // Spots are ordered by node, so index 1 is the crossing. It yields a single spot, although
    // both streets pass through it.
    EXPECT_EQ(spots[1].name, "Rue A");
    EXPECT_EQ(spots[0].name, "Rue B");
}

} // namespace
} // namespace korvane::test
