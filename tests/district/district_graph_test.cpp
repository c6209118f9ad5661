/*
 * Builds small road networks by hand and checks what the graph makes of them: which edges it
 * keeps, where traffic may go, what lies nearest, how paths and lane offsets run and which labels
 * a node gets. A test first fills the fixture's writer with nodes, edges and places, then loads it
 * into a graph and queries that. The ids expected are positions in the writer's lists, so the
 * order of adding is part of each case. Random layouts are also compared with plain full scans,
 * which must agree on the exact id, ties included.
 */
#include "src/district/district_graph.h"

#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/pcg32.h"
#include "tests/district/graph_fixture.h"

namespace korvane::test {
namespace {

// Flag bit 1 opens a to b, bit 2 opens b to a and bit 4 marks a bridge, so the default 3 is an
// ordinary two-way road. Width counts half metres: 25 means 12.5 m. The class comes last here,
// whereas a braced BundleEdge takes it third, before the flags.
BundleEdge edge(int32_t a, int32_t b, uint8_t flags = 3, uint8_t width = 0, int32_t name = -1, uint8_t cls = 2) {
    BundleEdge e;
    e.a = a;
    e.b = b;
    e.flags = flags;
    e.width = width;
    e.name = name;
    e.cls = cls;
    return e;
}

TEST(DistrictGraph, FromNoDataLogsAndGivesNothing) {
    kv::LogCapture log;
    EXPECT_EQ(DistrictGraph::from_data(nullptr), nullptr);
    EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, "DistrictGraph.from_data: no district data"));
}

TEST(DistrictGraph, KeepsOnlyTheFirstEdgeJoiningAPair) {
    GraphFixture f;
    for (int i = 0; i < 8; ++i)
        f.writer.nodes.emplace_back(float(i) * 10.f, 0.f, 0.f);
    // The second edge joins the same pair from the other end, and its flag 2 also opens 3 to 7.
    // Traffic alone can't tell the two apart; index 0 and the offset from the 10 m width show that
    // the first one won.
    f.writer.edges = {edge(3, 7, 1, 20), edge(7, 3, 2, 40), edge(0, 1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    // The dropped edge still counts, so edge indices keep matching the order in the bundle.
    EXPECT_EQ(g->edge_count(), 3);
    EXPECT_TRUE(g->allows_traffic(3, 7));
    EXPECT_FALSE(g->allows_traffic(7, 3));
    EXPECT_TRUE(g->is_one_way(7, 3));
    EXPECT_EQ(g->neighbors[3], std::vector<int32_t>{7});
    EXPECT_EQ(g->neighbors[7], std::vector<int32_t>{3});
    ASSERT_TRUE(g->edge_info(7, 3));
    EXPECT_EQ(g->edge_info(7, 3)->index, 0);
    EXPECT_DOUBLE_EQ(g->lane_offset_at(3, 7), 2.5); // width 10 m of the first edge
    EXPECT_EQ(g->node_count(), 8);
    EXPECT_FALSE(g->is_ring_node(3));
    EXPECT_EQ(g->ring_next(3), -1);
}

TEST(DistrictGraph, LaneOffsetsFollowRoadWidths) {
    GraphFixture f;
    // The expected offsets fit a quarter of the width in metres, held between 1.2 and 3.0: 16 is 8
    // m and gives 2.0, 30 is 15 m and gives 3.0 instead of 3.75, and 0 gives 1.2.
    const std::vector<std::pair<uint8_t, double>> cases = {{0, 1.2}, {16, 2.0}, {20, 2.5}, {24, 3.0}, {30, 3.0}};
    for (size_t i = 0; i < cases.size(); ++i) {
        f.writer.nodes.emplace_back(float(i) * 100.f, 0.f, 0.f);
        f.writer.nodes.emplace_back(float(i) * 100.f, 0.f, 50.f);
        f.writer.edges.push_back(edge(int32_t(2 * i), int32_t(2 * i + 1), 3, cases[i].first));
    }
    auto g = f.load();
    ASSERT_TRUE(g);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(int(cases[i].first));
        EXPECT_DOUBLE_EQ(g->lane_offset_at(int32_t(2 * i + 1), int32_t(2 * i)), cases[i].second);
    }
    EXPECT_DOUBLE_EQ(g->lane_offset_at(0, 2), 2.5); // not joined
    EXPECT_DOUBLE_EQ(g->lane_offset_at(0, 0), 2.5);
    EXPECT_DOUBLE_EQ(g->lane_offset_at(0, 99), 2.5);
}

TEST(DistrictGraph, ClosedEdgeIsUsedByPathsButNotByTraffic) {
    GraphFixture f;
    // The ends given in the prototype are placeholders; add_line joins consecutive nodes itself
    // and takes the flags, here 0, from the prototype.
    f.add_line(3, 0, 0, 50, 0, edge(0, 0, 0));
    auto g = f.load();
    ASSERT_TRUE(g);
    // One-way means open in exactly one direction, so a road closed both ways doesn't count.
    EXPECT_FALSE(g->is_one_way(0, 1));
    EXPECT_FALSE(g->allows_traffic(0, 1));
    EXPECT_FALSE(g->allows_traffic(1, 0));
    EXPECT_EQ(g->shortest_path(0, 2), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(g->dijkstra_within(0, 500).dist.size(), 3u);
    auto legal = g->dijkstra_within(0, 500, true);
    EXPECT_EQ(legal.dist.size(), 1u);
    EXPECT_TRUE(legal.parent.empty());
}

TEST(DistrictGraph, OneWayFlagsFollowTheEdgeEnds) {
    GraphFixture f;
    f.add_line(2, 0, 0, 50, 0, edge(0, 0, 1)); // 0 -> 1 only
    f.writer.nodes.emplace_back(100.f, 0.f, 0.f);
    f.writer.edges.push_back(edge(2, 1, 1)); // 2 -> 1 only
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->allows_traffic(0, 1));
    EXPECT_FALSE(g->allows_traffic(1, 0));
    EXPECT_TRUE(g->allows_traffic(2, 1));
    EXPECT_FALSE(g->allows_traffic(1, 2));
    EXPECT_FALSE(g->allows_traffic(0, 2)); // not joined
    // With the last argument true the search obeys the flags. Nodes it can't reach are absent from
    // dist rather than held at some large distance.
    auto legal = g->dijkstra_within(0, 1000, true);
    EXPECT_EQ(legal.dist.count(1), 1u);
    EXPECT_EQ(legal.dist.count(2), 0u);
}

// Brute force: nearest by squared ground distance, the smaller id on ties.
int32_t brute_nearest(const DistrictGraph& g, const glm::vec3& p) {
    int32_t best = -1;
    double best_d2 = 0;
    for (int32_t i = 0; i < g.node_count(); ++i) {
        double dx = double(g.positions[size_t(i)].x) - p.x, dz = double(g.positions[size_t(i)].z) - p.z;
        double d2 = dx * dx + dz * dz;
        // The strict comparison keeps the earlier id when distances are equal.
        if (best < 0 || d2 < best_d2) best = i, best_d2 = d2;
    }
    return best;
}

TEST(DistrictGraph, NearestNodeMatchesAFullScanWithTheSmallestIdOnTies) {
    GraphFixture f;
    kv::Pcg32 rng(7);
    for (int i = 0; i < 300; ++i) {
        // Coarse coordinates make many exact ties.
        float x = float(rng.randi_range(-40, 40)) * 12.5f, z = float(rng.randi_range(-40, 40)) * 12.5f;
        // Heights vary although the scan ignores y, so a search that measured in three dimensions
        // would disagree with it.
        f.writer.nodes.emplace_back(x, float(rng.randi_range(0, 3)), z);
    }
    auto g = f.load();
    ASSERT_TRUE(g);
    for (int q = 0; q < 2000; ++q) {
        float span = q % 10 == 0 ? 20000.f : 600.f; // some far outside (linear fallback)
        glm::vec3 p(float(rng.randi_range(-1000, 1000)) / 1000.f * span, 0.f,
                    float(rng.randi_range(-1000, 1000)) / 1000.f * span);
        // Every third query is snapped to the 12.5 m grid and moved half a step along x, which
        // puts it exactly midway between two columns of possible nodes and provokes ties.
        if (q % 3 == 0) p = glm::vec3(std::round(p.x / 12.5f) * 12.5f + 6.25f, 0.f, std::round(p.z / 12.5f) * 12.5f);
        ASSERT_EQ(g->nearest_node(p), brute_nearest(*g, p)) << p.x << ", " << p.z;
    }
}

TEST(DistrictGraph, NearestNodeTieAndFarCases) {
    GraphFixture f;
    f.writer.nodes = {{10, 0, 0}, {-10, 0, 0}, {0, 0, 10}};
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nearest_node({0, 0, 0}), 0);
    EXPECT_EQ(g->nearest_node({-1e5f, 0, 0}), 1); // far beyond 40 rings
    EXPECT_EQ(g->nearest_node({0, 0, 1e5f}), 2);
}

TEST(DistrictGraph, NearestEdgePrefersTheSmallerIndexOnTies) {
    GraphFixture f;
    f.writer.nodes = {{0, 0, 10}, {100, 0, 10}, {0, 0, -10}, {100, 0, -10}};
    // The edge at z = -10 is listed first and so has index 0. At z = 0.5 the other one is nearer,
    // 9.5 m against 10.5 m, and distance decides before the index does.
    f.writer.edges = {edge(2, 3), edge(0, 1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nearest_edge({50, 0, 0}, 10.0), 0); // both exactly 10 m away: accepted
    EXPECT_EQ(g->nearest_edge({50, 0, 0.5f}, 20.0), 1);
    EXPECT_EQ(g->nearest_edge({50, 0, 0}, 9.9), -1);
    EXPECT_EQ(g->nearest_edge({-5, 0, 10}, 5.0), 1); // beyond the segment's end: to its end point
    EXPECT_EQ(g->nearest_edge({50, 0, 0}, -1.0), -1);
}

TEST(DistrictGraph, VeryLongEdgesAreFoundAnywhereAlongThem) {
    GraphFixture f;
    f.writer.nodes = {{0, 0, 0}, {400000, 0, 0}, {200000, 0, 8}, {200100, 0, 8}};
    f.writer.edges = {edge(2, 3), edge(0, 1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nearest_edge({250000, 0, 5}, 10.0), 1);
    EXPECT_EQ(g->nearest_edge({200050, 0, 3}, 10.0), 1); // 3 m from the long one, 5 m from the short
    EXPECT_EQ(g->nearest_edge({200050, 0, 4}, 10.0), 0); // equally near (4 m): the smaller index
    EXPECT_EQ(g->nearest_edge({250000, 0, 50}, 10.0), -1);
}

// Two limits are tried at their exact edge. 1024 diagonals of 64 x 64 = 4096 cells make 4194304
// entries, which just fits, and one more is refused. A 400 km edge is longer than 4096 cells and
// falls under a separate limit of 1024 such edges; it isn't charged to the entry total, or the
// third case would fail too.
TEST(DistrictGraph, EdgesThatWouldBlowUpTheIndexRefuseTheBundle) {
    struct Case {
        int edges;
        float length_m; // along x, and as much along z unless `straight`
        bool straight;
        bool loads;
        std::string error;
    };
    // A diagonal of 3150 m spans 64 x 64 cells, the most one edge may enter cell by cell.
    const std::vector<Case> cases = {
        {1024, 3150.f, false, true, ""},
        {1025, 3150.f, false, false,
         "DistrictGraph.from_data: the edge index of 'testville' would hold more than 4194304 cell entries "
         "(edges too long for a district), the bundle is refused"},
        {1024, 400000.f, true, true, ""},
        {1025, 400000.f, true, false,
         "DistrictGraph.from_data: 'testville' has more than 1024 edges longer than 4096 cells of the edge index, "
         "the bundle is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edges) + " edges of " + std::to_string(c.length_m) + " m");
        GraphFixture f;
        for (int i = 0; i < c.edges; ++i) {
            const float z = float(i) * 2.f;
            const auto n = int32_t(f.writer.nodes.size());
            f.writer.nodes.emplace_back(0.f, 0.f, z);
            f.writer.nodes.emplace_back(c.length_m, 0.f, c.straight ? z : z + c.length_m);
            f.writer.edges.push_back(edge(n, n + 1));
        }
        f.writer.manifest["spawn"]["node"] = 0;
        auto data = DistrictData::load_from(f.writer.write());
        ASSERT_TRUE(data);
        // Opened after the data has loaded, so the message looked for can only come from building
        // the graph. The bundle itself is valid; it is the graph that refuses it.
        kv::LogCapture log;
        auto g = DistrictGraph::from_data(data);
        EXPECT_EQ(g != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_TRUE(log.contains(kv::LogLevel::ERROR, c.error));
        }
    }
}

TEST(DistrictGraph, NearestEdgeMatchesAFullScan) {
    GraphFixture f;
    kv::Pcg32 rng(11);
    for (int i = 0; i < 120; ++i)
        f.writer.nodes.emplace_back(float(rng.randi_range(-300, 300)), 0.f, float(rng.randi_range(-300, 300)));
    for (int i = 0; i < 200; ++i) {
        int a = rng.randi_range(0, 119), b = rng.randi_range(0, 119);
        // An edge from a node to itself is left out, since a loaded bundle never holds one; the
        // list may thus end up shorter than 200.
        if (a != b) f.writer.edges.push_back(edge(a, b));
    }
    auto g = f.load();
    ASSERT_TRUE(g);
    auto seg_d2 = [&](int e, const glm::vec3& p) {
        glm::dvec3 a = g->positions[size_t(f.writer.edges[size_t(e)].a)],
                   b = g->positions[size_t(f.writer.edges[size_t(e)].b)];
        double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
        // Clamping t measures to an end point when p lies past it: on a segment from x = 0 to 100,
        // p at x = -5 gives t = -0.05, which becomes 0. Two nodes may share a position, hence the
        // guard against a zero length.
        double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0) : 0.0;
        double px = a.x + t * dx - p.x, pz = a.z + t * dz - p.z;
        return px * px + pz * pz;
    };
    for (int q = 0; q < 500; ++q) {
        glm::vec3 p(float(rng.randi_range(-400, 400)), 0.f, float(rng.randi_range(-400, 400)));
        double max_m = double(rng.randi_range(1, 120));
        int64_t want = -1;
        double best = 0;
        for (int e = 0; e < int(f.writer.edges.size()); ++e) {
            // Random pairs can repeat, and a repeat that the graph dropped must not be a candidate
            // here either.
            if (g->edge_between(f.writer.edges[size_t(e)].a, f.writer.edges[size_t(e)].b) != e) continue;
            double d2 = seg_d2(e, p);
            if (want < 0 || d2 < best) want = e, best = d2;
        }
        // The reach is applied to the winner only, and a distance of exactly max_m still counts.
        if (want >= 0 && std::sqrt(best) > max_m) want = -1;
        ASSERT_EQ(g->nearest_edge(p, max_m), want);
    }
}

TEST(DistrictGraph, EdgeNameAtReachesExactlyTwelveMetres) {
    GraphFixture f;
    f.set_names({"Rue de la Joie", "Avenue Ahidjo"});
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {0, 0, -14}, {100, 0, -14}};
    // The unnamed edge lies at z = -14, so from z = -8 it is 6 m away and the named one 8 m.
    f.writer.edges = {edge(0, 1, 3, 0, 0), edge(2, 3, 3, 0, -1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->edge_name_at({50, 0, 12}), "Rue de la Joie");
    EXPECT_EQ(g->edge_name_at({50, 0, 12.1f}), "");
    // The unnamed edge is nearer: no name, although the named one is within reach.
    EXPECT_EQ(g->edge_name_at({50, 0, -8}), "");
}

TEST(DistrictGraph, EdgeInfoDescribesTheKeptEdge) {
    GraphFixture f;
    f.set_names({"Pont du Wouri"});
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}};
    f.writer.edges = {edge(0, 1, 1 | 4, 25, 0, 1), edge(1, 2)};
    auto g = f.load();
    ASSERT_TRUE(g);
    // Asked from the far end, the pair still finds the same edge, and its flags stay as stored,
    // for a to b.
    auto info = g->edge_info(1, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->index, 0);
    EXPECT_EQ(info->cls, 1);
    EXPECT_EQ(info->flags, 5);
    EXPECT_DOUBLE_EQ(info->width_m, 12.5);
    EXPECT_EQ(info->name, "Pont du Wouri");
    EXPECT_TRUE(info->bridge);
    EXPECT_FALSE(g->edge_info(1, 2)->bridge);
    EXPECT_FALSE(g->edge_info(0, 2));
}

TEST(DistrictGraph, DijkstraWithinBounds) {
    GraphFixture f;
    f.add_line(4, 0, 0, 50, 0);
    auto g = f.load();
    ASSERT_TRUE(g);
    // A zero limit still yields the start itself, while a negative limit or an unknown start
    // yields nothing.
    auto zero = g->dijkstra_within(1, 0.0);
    EXPECT_EQ(zero.dist, (std::unordered_map<int32_t, double>{{1, 0.0}}));
    EXPECT_TRUE(zero.parent.empty());
    EXPECT_TRUE(g->dijkstra_within(1, -0.1).dist.empty());
    EXPECT_TRUE(g->dijkstra_within(9, 100).dist.empty());
    auto exact = g->dijkstra_within(0, 100.0); // node 2 exactly 100 m away is in
    EXPECT_EQ(exact.dist.size(), 3u);
    EXPECT_DOUBLE_EQ(exact.dist.at(2), 100.0);
    EXPECT_EQ(exact.parent.at(2), 1);
    EXPECT_EQ(exact.parent.at(1), 0);
    // The start has no parent, which is where a walk back along the parents ends.
    EXPECT_EQ(exact.parent.count(0), 0u);
}

TEST(DistrictGraph, DijkstraKeepsTheFirstSettledParentAmongEqualDistances) {
    // Two equal ways from 0 to 1, through 3 (listed first at 0) and through 2. The queue
    // is ordered by distance alone, so 3 is settled first and stays 1's parent.
    GraphFixture f;
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {50, 0, -50}, {50, 0, 50}};
    // Node 3 is listed before node 2 on purpose: breaking the tie by smaller id would make 2 the
    // parent and fail the test.
    f.writer.edges = {edge(0, 3), edge(0, 2), edge(3, 1), edge(2, 1)};
    auto g = f.load();
    ASSERT_TRUE(g);
    auto r = g->dijkstra_within(0, 1000);
    EXPECT_EQ(r.parent.at(1), 3);
    EXPECT_NEAR(r.dist.at(1), 2 * std::sqrt(5000.0), 1e-9);
}

TEST(DistrictGraph, LaneOffsetPathUsesEachStepsWidth) {
    GraphFixture f;
    // 0 -> 1 toward +x (width 8 m: 2 m), 1 -> 2 toward +z (width 12 m: 3 m), 2 -> 3 almost straight on.
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {100, 1, 100}, {101, 1, 200}};
    f.writer.edges = {edge(0, 1, 3, 16), edge(1, 2, 3, 24), edge(2, 3, 3, 24)};
    auto g = f.load();
    ASSERT_TRUE(g);
    // Had the 99.0 been used, the points would lie far from the road; the joined steps take 2 m
    // and 3 m from their own widths. The offset lines are z = 2 and x = 97, so the corner lands on
    // (97, 2).
    auto pts = g->lane_offset_path({0, 1, 2}, 99.0);
    ASSERT_EQ(pts.size(), 3u);
    // Right of +x travel is +z; right of +z travel is -x.
    EXPECT_NEAR(pts[0].x, 0, 1e-5);
    EXPECT_NEAR(pts[0].z, 2, 1e-5);
    EXPECT_NEAR(pts[1].x, 97, 1e-5); // the crossing of the two offset lines
    EXPECT_NEAR(pts[1].z, 2, 1e-5);
    EXPECT_NEAR(pts[2].x, 97, 1e-5);
    EXPECT_FLOAT_EQ(pts[2].y, 1.f);

    // Out and back the offset lines are parallel and never cross, so no corner point can be
    // computed from them.
    auto back = g->lane_offset_path({0, 1, 0}, 0.0); // a U-turn keeps the first step's offset
    EXPECT_NEAR(back[1].x, 100, 1e-5);
    EXPECT_NEAR(back[1].z, 2, 1e-5);

    auto straight = g->lane_offset_path({1, 2, 3}, 0.0); // nearly straight joint: mitre
    EXPECT_NEAR(std::hypot(straight[1].x - 100.0, straight[1].z - 100.0), 3.0, 0.01);

    EXPECT_TRUE(g->lane_offset_path({}, 1).empty());
    // A single node has no direction of travel to offset from, so its own position comes back.
    EXPECT_EQ(g->lane_offset_path({2}, 1), std::vector<glm::vec3>{g->positions[2]});
}

TEST(DistrictGraph, StreetLabelTakesTheLargestNamedRoadElseTheDistrict) {
    GraphFixture f;
    f.set_names({"Rue Petite", "Boulevard de la Liberté", "Rue Autre"});
    f.writer.nodes = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {-100, 0, 0}, {500, 0, 500}, {600, 0, 500}};
    // Node 0 meets classes 4, 1 and 1: the lowest number wins, and the first listed of the two
    // equals. Node 4 has only an unnamed road, so its label comes from the district of the nearest
    // place, p_near at 20 m.
    f.writer.edges = {edge(0, 1, 3, 0, 0, 4), edge(0, 2, 3, 0, 1, 1), edge(0, 3, 3, 0, 2, 1), edge(4, 5)};
    f.add_label(label_json("akwa", "Akwa", 0, 0));
    f.add_label(label_json("bonanjo", "Bonanjo", 900, 900));
    f.add_place(place_json("p_far", 0, "akwa", 0, 0, 0));
    f.add_place(place_json("p_near", 0, "bonanjo", 520, 500, 1));
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->node_street_label(0), "Boulevard de la Liberté"); // lowest class, first in edge order
    EXPECT_EQ(g->node_street_label(4), "Bonanjo");
    EXPECT_EQ(g->node_street_label(99), "");
}

TEST(DistrictGraph, StreetLabelIsEmptyWithoutPlaces) {
    GraphFixture f;
    f.add_line(2, 0, 0, 50, 0);
    // The label sits right on node 0, yet it isn't enough: the district is found through a place,
    // and there is none.
    f.add_label(label_json("akwa", "Akwa", 0, 0));
    auto g = f.load();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->node_street_label(0), "");
}

TEST(DistrictGraph, OfferNodesArePlaceAccessNodes) {
    GraphFixture f;
    f.add_line(5, 0, 0, 50, 0);
    f.add_place(place_json("zeta", 0, "", 0, 0, 3));
    f.add_place(place_json("alpha", 0, "", 0, 0, 3));
    f.add_place(place_json("mid", 0, "", 0, 0, 1));
    auto g = f.load();
    ASSERT_TRUE(g);
    // Nodes come out sorted and without repeats, though 3 was added twice and before 1. They
    // follow the access node, not the coordinates, which are 0, 0 for all three places. At the
    // shared node, alpha answers although zeta was added first.
    EXPECT_EQ(g->offer_nodes(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(g->place_at_node(3), "alpha");
    EXPECT_EQ(g->place_at_node(2), "");
    EXPECT_EQ(g->node_ids(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

} // namespace
} // namespace korvane::test
