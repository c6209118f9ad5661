/*
 * Checks the built-in town graph, first its counts, positions and neighbour lists, then the path,
 * lane and label queries that depend on them. Ids 0..80 form a 9 x 9 grid with 50 m steps, except
 * that the centre, id 40, has no node; ids 81..88 form a roundabout of radius 14 m in its place.
 * The tests share one read-only graph, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/core/road_graph.h"
#include "src/core/strings.h"

using korvane::RoadGraph;
using korvane::Strings;

namespace {

const RoadGraph& town() {
    static const std::shared_ptr<RoadGraph> g = RoadGraph::build();
    return *g;
}

// The tolerance is needed because diagonal roundabout coordinates are written rounded, 9.899 for
// 14 x cos 45°.
void expect_point(const glm::vec3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-3);
    EXPECT_NEAR(p.y, y, 1e-3);
    EXPECT_NEAR(p.z, z, 1e-3);
}

} // namespace

// Nodes: 81 grid places less the centre, plus 8 on the roundabout, make 88. Edges: a full grid has
// 2 x 9 x 8 = 144, losing the centre removes 4, and 8 roundabout edges plus 4 links to the streets
// bring it to 152.
TEST(RoadGraphTown, HasEightyEightNodesAndOneHundredFiftyTwoEdges) {
    const RoadGraph& g = town();
    EXPECT_EQ(g.node_count(), 88);
    EXPECT_EQ(g.edge_count(), 152);
    EXPECT_EQ(g.node_ids().size(), 88u);
    EXPECT_EQ(g.positions.size(), size_t(RoadGraph::ID_COUNT));
    // Id 40 keeps an empty slot, so that the other ids can index positions and neighbors directly.
    EXPECT_FALSE(g.has_node(40));
    EXPECT_TRUE(g.neighbors[40].empty());
    expect_point(g.positions[40], 0, 0, 0);
    EXPECT_FALSE(g.has_node(-1));
    EXPECT_FALSE(g.has_node(89));
    EXPECT_TRUE(g.has_node(88));

    auto offers = g.offer_nodes();
    ASSERT_EQ(offers.size(), 80u);
    EXPECT_EQ(offers.front(), 0);
    EXPECT_EQ(offers.back(), 80);
    EXPECT_TRUE(std::is_sorted(offers.begin(), offers.end()));
    EXPECT_EQ(std::count(offers.begin(), offers.end(), 40), 0);
    EXPECT_EQ(g.ring_nodes, (std::vector<int32_t>{81, 82, 83, 84, 85, 86, 87, 88}));
}

TEST(RoadGraphTown, PlacesGridAndRoundaboutNodes) {
    const RoadGraph& g = town();
    expect_point(g.positions[0], -200, 0, -200);
    expect_point(g.positions[80], 200, 0, 200);
    // Ids run along x first: (5, 2) is 2 x 9 + 5 = 23, at x = -200 + 5 x 50 and z = -200 + 2 x 50.
    expect_point(g.positions[RoadGraph::grid_id(5, 2)], 50, 0, -100);
    expect_point(g.positions[81], 14, 0, 0);
    expect_point(g.positions[82], 9.899f, 0, -9.899f);
    expect_point(g.positions[83], 0, 0, -14);
    expect_point(g.positions[86], -9.899f, 0, 9.899f);
    expect_point(g.positions[87], 0, 0, 14);
    EXPECT_EQ(RoadGraph::grid_id(4, 4), 40);
    EXPECT_EQ(RoadGraph::grid_ij(41), std::make_pair(5, 4));
    // The key is the same for both directions: the smaller id times 1000 plus the larger one.
    EXPECT_EQ(RoadGraph::edge_key(82, 7), 7082);
    EXPECT_EQ(RoadGraph::edge_key(7, 82), 7082);
}

// The order is that of the edges, not of the ids: 88 lists 87 before 81 because the edge closing
// the ring comes last.
TEST(RoadGraphTown, NeighbourListsKeepEdgeOrder) {
    const RoadGraph& g = town();
    using L = std::vector<int32_t>;
    const std::vector<std::pair<int, L>> cases = {
        {0, {1, 9}},        {30, {21, 29, 31, 39}}, {41, {32, 42, 50, 81}}, {31, {22, 30, 32, 83}},
        {80, {71, 79}},     {81, {41, 82, 88}},     {82, {81, 83}},         {83, {31, 82, 84}},
        {85, {39, 84, 86}}, {87, {49, 86, 88}},     {88, {87, 81}},
    };
    for (const auto& [node, expected] : cases)
        EXPECT_EQ(g.neighbors[size_t(node)], expected) << "node " << node;
}

// is_one_way describes the edge and gives the same answer both ways round; allows_traffic depends
// on direction and follows rising ids, with 88 leading back to 81. Pairs without an edge answer
// false to both.
TEST(RoadGraphTown, RoundaboutIsOneWayEverythingElseTwoWay) {
    const RoadGraph& g = town();
    struct Case {
        int a, b;
        bool one_way, traffic;
    };
    const Case cases[] = {
        {81, 82, true, true},   {82, 81, true, false}, {88, 81, true, true},   {81, 88, true, false},
        {83, 82, true, false},  {82, 83, true, true},  {81, 41, false, true},  {41, 81, false, true},
        {0, 1, false, true},    {1, 0, false, true},   {81, 83, false, false}, {0, 80, false, false},
        {40, 41, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.is_one_way(c.a, c.b), c.one_way) << c.a << "-" << c.b;
        EXPECT_EQ(g.allows_traffic(c.a, c.b), c.traffic) << c.a << "->" << c.b;
    }
    EXPECT_EQ(g.ring_next(81), 82);
    EXPECT_EQ(g.ring_next(88), 81);
    EXPECT_EQ(g.ring_next(41), -1);
    EXPECT_EQ(g.ring_next(40), -1);
    EXPECT_TRUE(g.is_ring_node(81));
    EXPECT_TRUE(g.is_ring_node(88));
    EXPECT_FALSE(g.is_ring_node(80));
    EXPECT_FALSE(g.is_ring_node(89));
}

TEST(RoadGraphTown, ShortestPathCrossesRoundaboutAgainstItsDirection) {
    const RoadGraph& g = town();
    // Paths ignore the one-way rule. Against the flow the way is 36 + 2 x 10.72 + 36 = 93.4 m,
    // shorter than the 100 m around the block by node 32.
    auto path = g.shortest_path(31, 41);
    EXPECT_EQ(path, (std::vector<int32_t>{31, 83, 82, 81, 41}));
    EXPECT_NEAR(g.path_length(path), 93.4, 0.05);
    EXPECT_LT(g.path_length(path), 100.0);

    // Equal ends give a path of one node, whereas a missing or out-of-range end gives an empty
    // path; both measure 0, so length alone cannot tell them apart.
    EXPECT_EQ(g.shortest_path(5, 5), (std::vector<int32_t>{5}));
    EXPECT_TRUE(g.shortest_path(40, 5).empty());
    EXPECT_TRUE(g.shortest_path(5, 40).empty());
    EXPECT_TRUE(g.shortest_path(5, 200).empty());
    EXPECT_DOUBLE_EQ(g.path_length({5}), 0.0);
    EXPECT_DOUBLE_EQ(g.path_length({}), 0.0);
    EXPECT_NEAR(g.path_length(g.shortest_path(0, 8)), 400.0, 1e-6);
    // Corner to corner cuts a quarter of the roundabout: 350 + 36 + 2 x 10.72 + 36 + 350.
    EXPECT_NEAR(g.path_length(g.shortest_path(0, 80)), 793.43, 0.01);
    // Roundabout edges are measured as straight chords, 2 x 14 x sin 22.5° = 10.72, not along the
    // arc.
    EXPECT_NEAR(g.path_length({81, 82}), 10.72, 0.01);
    EXPECT_NEAR(g.path_length({41, 81}), 36.0, 1e-6);
}

TEST(RoadGraphTown, NearestNodeTakesSmallestIdOnTies) {
    const RoadGraph& g = town();
    struct Case {
        glm::vec3 pos;
        int32_t expected;
    };
    // The centre is equally far from the eight roundabout nodes, so 81 wins; x = -175 is halfway
    // between nodes 0 and 1, so 0 wins, and one metre further on 1 is nearer.
    const Case cases[] = {
        {{0, 0, 0}, 81},      {{1000, 0, 1000}, 80}, {{-200, 50, -200}, 0},
        {{-175, 0, -200}, 0}, {{-174, 0, -200}, 1},  {{0, -30, -14}, 83},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.nearest_node(c.pos), c.expected) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
    EXPECT_EQ(RoadGraph().nearest_node({0, 0, 0}), -1);
}

TEST(RoadGraphTown, LaneOffsetPathKeepsToTheRight) {
    const RoadGraph& g = town();
    auto straight = g.lane_offset_path({0, 1}, 2.0);
    ASSERT_EQ(straight.size(), 2u);
    expect_point(straight[0], -200, 0, -198);
    expect_point(straight[1], -150, 0, -198);

    // At a bend the point is where the two shifted lines meet. Travel along +x shifts to z = -198,
    // travel along +z shifts to x = -152, hence (-152, -198).
    auto corner = g.lane_offset_path({0, 1, 10}, 2.0);
    ASSERT_EQ(corner.size(), 3u);
    expect_point(corner[1], -152, 0, -198);
    expect_point(corner[2], -152, 0, -150);

    // On a U-turn the shifted lines are parallel and never meet: the turning point keeps the
    // incoming side, and the last point takes the side of the way back.
    auto back = g.lane_offset_path({0, 1, 0}, 2.0);
    ASSERT_EQ(back.size(), 3u);
    expect_point(back[1], -150, 0, -198);
    expect_point(back[2], -200, 0, -202);

    // A step toward -z keeps to +x.
    auto north = g.lane_offset_path({9, 0}, 2.0);
    expect_point(north[0], -198, 0, -150);

    EXPECT_TRUE(g.lane_offset_path({}, 2.0).empty());
    // A single node has no direction of travel, so it is not shifted.
    auto single = g.lane_offset_path({81}, 2.0);
    ASSERT_EQ(single.size(), 1u);
    expect_point(single[0], 14, 0, 0);
}

TEST(RoadGraphTown, StreetLabelsAndNames) {
    const RoadGraph& g = town();
    EXPECT_EQ(g.node_street_label(0), Strings::t("street.h.0") + " / " + Strings::t("street.v.0"));
    // 41 is column 5, row 4: the row picks the "h" name, which comes first, and the column the "v"
    // name.
    EXPECT_EQ(g.node_street_label(41), Strings::t("street.h.4") + " / " + Strings::t("street.v.5"));
    EXPECT_EQ(g.node_street_label(85), Strings::t("street.ring"));
    EXPECT_EQ(g.node_street_label(40), "");
    EXPECT_EQ(g.node_street_label(-3), "");
    EXPECT_EQ(g.node_street_label(0).find("??"), std::string::npos);

    ASSERT_EQ(g.street_names.size(), 152u);
    EXPECT_EQ(g.street_names.at(RoadGraph::edge_key(0, 1)), Strings::t("street.h.0"));
    EXPECT_EQ(g.street_names.at(RoadGraph::edge_key(0, 9)), Strings::t("street.v.0"));
    // A link to the roundabout carries the name of the street it continues: row 4 for 41-81,
    // column 4 for 31-83.
    EXPECT_EQ(g.street_names.at(RoadGraph::edge_key(41, 81)), Strings::t("street.h.4"));
    EXPECT_EQ(g.street_names.at(RoadGraph::edge_key(31, 83)), Strings::t("street.v.4"));
    EXPECT_EQ(g.street_names.at(RoadGraph::edge_key(88, 81)), Strings::t("street.ring"));
}

TEST(RoadGraphTown, CopiesAnswerLikeTheOriginal) {
    RoadGraph copy = town();
    EXPECT_EQ(copy.node_count(), 88);
    EXPECT_EQ(copy.shortest_path(31, 41), town().shortest_path(31, 41));
}
