/*
 * Exercises the place catalog on a small generated district, covering lookups, the separate set of
 * street spots, name resolution, distance search and construction without data. The fixture writes
 * a line of nodes with three places, loads it as a graph and builds the catalog from that graph's
 * district data, so loading must succeed before the catalog exists. Results are mostly compared as
 * id lists, which checks membership and order together.
 */
#include "src/district/place_catalog.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "src/district/district_graph.h"
#include "tests/district/graph_fixture.h"

namespace korvane::test {
namespace {

// Keeps the order of the list, so a comparison also checks sorting. Each pointer is dereferenced,
// so the list must hold no nulls.
std::vector<std::string> ids(const std::vector<PlacePtr>& list) {
    std::vector<std::string> out;
    for (const auto& p : list)
        out.push_back(p->id);
    return out;
}

PlaceRecord spot(const std::string& id, int64_t node, const std::string& name = "Rue X") {
    PlaceRecord s;
    s.id = id;
    s.name = name;
    s.kind = "street";
    s.access_node = node;
    return s;
}

class PlaceCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.set_names({"Marché Central", "Gare de Bessengué", "Hôpital Laquintinie"});
        // Six nodes 100 m apart, ids 0 to 5. The places and spots below name their access nodes by
        // these ids.
        f.add_line(6, 0, 0, 100, 0);
        f.add_label(label_json("akwa", "Akwa", 0, 0));
        // The places are added out of id order, so a sorted listing cannot come from insertion
        // order. The second argument is an index into the names above.
        f.add_place(place_json("b2", 0, "akwa", 0, 0, 2, "market"));
        f.add_place(place_json("a10", 1, "bali", 30, 40, 2, "station"));
        f.add_place(place_json("a9", 2, "akwa", 60, 80, 4, "market"));
        graph = f.load();
        // A fatal failure in SetUp keeps the test body from running, so no test reaches a null
        // catalog.
        ASSERT_TRUE(graph);
        catalog = PlaceCatalog::from_data(graph->district);
    }
    GraphFixture f;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> catalog;
};

TEST_F(PlaceCatalogTest, ListsPlacesInTextOrderOfTheirIds) {
    // Ids compare character by character, not as numbers: a10 comes before a9 because 1 sorts
    // before 9.
    EXPECT_EQ(ids(catalog->all()), (std::vector<std::string>{"a10", "a9", "b2"}));
    EXPECT_EQ(catalog->size(), 3u);
    EXPECT_EQ(ids(catalog->by_kind("market")), (std::vector<std::string>{"a9", "b2"}));
    EXPECT_EQ(ids(catalog->by_district("akwa")), (std::vector<std::string>{"a9", "b2"}));
    EXPECT_EQ(ids(catalog->at_access_node(2)), (std::vector<std::string>{"a10", "b2"}));
    EXPECT_EQ(catalog->first_at_access_node(2), "a10");
    EXPECT_EQ(catalog->first_at_access_node(3), "");
    EXPECT_TRUE(catalog->by_kind("none").empty());
    // Records are the bundle's own.
    EXPECT_EQ(catalog->get_place("a9").get(), &graph->district->places[2]);
}

TEST_F(PlaceCatalogTest, SpotsNeverShadowPlacesAndASecondCallReplacesTheFirst) {
    // Only two of the five survive: b2 is already a place, the second s_5 repeats an id and the
    // last id is empty.
    catalog->add_spots({spot("s_5", 5), spot("b2", 1), spot("s_1", 1), spot("s_5", 3, "Other"), spot("", 0)});
    EXPECT_EQ(ids(catalog->spots()), (std::vector<std::string>{"s_1", "s_5"}));
    EXPECT_EQ(catalog->get_place("s_5")->name, "Rue X"); // the first of two equal ids stays
    EXPECT_EQ(catalog->get_place("b2")->kind, "market");
    EXPECT_TRUE(catalog->is_spot("s_1"));
    EXPECT_FALSE(catalog->is_spot("b2"));
    EXPECT_EQ(catalog->size(), 3u);
    EXPECT_TRUE(catalog->by_kind("street").empty());
    // s_1 has access node 1, yet this lookup covers places only, as do size and by_kind above.
    EXPECT_EQ(ids(catalog->at_access_node(1)), std::vector<std::string>{});

    // The new list replaces all earlier spots, while the places stay.
    catalog->add_spots({spot("s_4", 4)});
    EXPECT_FALSE(catalog->has_place("s_5"));
    EXPECT_FALSE(catalog->has_place("s_1"));
    EXPECT_TRUE(catalog->has_place("s_4"));
    EXPECT_TRUE(catalog->has_place("b2"));
    EXPECT_EQ(catalog->spot_count(), 1u);
}

TEST_F(PlaceCatalogTest, NameOfUsesTheTextTableThenTheRecord) {
    catalog->add_spots({spot("s_3", 3, "Rue Joss")});
    EXPECT_EQ(catalog->name_of("a9"), "Hôpital Laquintinie");
    EXPECT_EQ(catalog->name_of("s_3"), "Rue Joss");
    EXPECT_EQ(catalog->name_of("nowhere"), "");
    EXPECT_EQ(catalog->get_place("nowhere"), nullptr);
}

TEST_F(PlaceCatalogTest, NearSortsByDistanceWithInclusiveBounds) {
    // b2 at 0 m, a10 at 50 m, a9 at 100 m from the origin.
    const glm::vec3 origin(0.f);
    EXPECT_EQ(ids(catalog->near(origin, 0, 0)), std::vector<std::string>{"b2"});
    // a10 lies at exactly 50 m (30, 40) and a9 at exactly 100 m (60, 80), so both limits are
    // tested on their edge.
    EXPECT_EQ(ids(catalog->near(origin, 50, 100)), (std::vector<std::string>{"a10", "a9"}));
    EXPECT_EQ(ids(catalog->near(origin, -1, 1000)), (std::vector<std::string>{"b2", "a10", "a9"}));
    // A minimum above the maximum gives an empty result.
    EXPECT_TRUE(catalog->near(origin, 50, 40).empty());
    EXPECT_TRUE(catalog->near(origin, -5, -1).empty());
    catalog->add_spots({spot("s_0", 0)});
    EXPECT_EQ(catalog->near(origin, 0, 0).size(), 1u); // spots are not near-searched
}

TEST(PlaceCatalog, WithoutDataIsEmptyAndSaysSo) {
    for (int from_graph = 0; from_graph < 2; ++from_graph) {
        kv::LogCapture log;
        auto c = from_graph ? PlaceCatalog::from_graph(nullptr) : PlaceCatalog::from_data(nullptr);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->size(), 0u);
        EXPECT_EQ(c->spot_count(), 0u);
        // Both factories report under the from_data name, so the text is the same on either pass.
        EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, "PlaceCatalog.from_data: no district data"));
    }
}

TEST(PlaceCatalog, FromGraphAddsTheStreetSpots) {
    GraphFixture f;
    f.set_names({"Rue de la Joie"});
    BundleEdge named;
    named.name = 0;
    f.add_line(4, 0, 0, 100, 0, named);
    f.add_place(place_json("gare", 0, "", 300, 0, 3));
    auto g = f.load();
    ASSERT_TRUE(g);
    auto c = PlaceCatalog::from_graph(g);
    EXPECT_EQ(ids(c->all()), std::vector<std::string>{"gare"});
    // Nodes stand at 0, 100, 200 and 300 m. Node 0 gets a spot, node 1 is too close to it, node 2
    // is far enough, and node 3 is the access node of the place.
    EXPECT_EQ(ids(c->spots()), (std::vector<std::string>{"s_0", "s_2"}));
    EXPECT_EQ(c->name_of("s_2"), "Rue de la Joie");
}

} // namespace
} // namespace korvane::test
