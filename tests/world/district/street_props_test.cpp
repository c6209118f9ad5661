// StreetProps street life: pole slots and sides, pole links along an edge and across a
// junction, wires, stall slots, the pedestrian cap, kiosk corners, gantry scale and spacing,
// thinning by the preset and the chunk's "StreetLife" node.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/scene/node_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/street_props.h"

namespace korvane {
namespace {

using SP = StreetProps;

// A road network as the bundle's arrays, with the node degrees.
struct Net {
    std::vector<glm::vec3> pos;
    std::vector<int32_t> a, b;
    std::vector<uint8_t> cls, flags, width;
    std::vector<int32_t> degree;

    int node(float x, float z) {
        pos.emplace_back(x, 0.f, z);
        degree.push_back(0);
        return int(pos.size()) - 1;
    }
    int edge(int na, int nb, int c, int w = 0, uint8_t f = 3) {
        a.push_back(na);
        b.push_back(nb);
        cls.push_back(uint8_t(c));
        flags.push_back(f);
        width.push_back(uint8_t(w));
        ++degree[size_t(na)];
        ++degree[size_t(nb)];
        return int(a.size()) - 1;
    }
    std::vector<int32_t> all() const {
        std::vector<int32_t> refs(a.size());
        for (size_t i = 0; i < refs.size(); ++i)
            refs[i] = int32_t(i);
        return refs;
    }
    SP::StreetContext ctx(const std::vector<BuildingRecord>& buildings = {}) const {
        return SP::context_from_arrays(pos, a, b, cls, flags, width, all(), buildings, {});
    }
    // Unused filler edges so that the next edge gets id `e`.
    void pad_edges_to(int e) {
        const int n = node(-5000.f, -5000.f), m = node(-5000.f, -4990.f);
        while (int(a.size()) < e)
            edge(n, m, 6);
    }
};

// The first id from `from` whose hashes under `salt` at the given slots all pass `ok`.
template <class Ok> int64_t first_id(int64_t salt, std::initializer_list<int64_t> slots, Ok ok, int64_t from = 0) {
    for (int64_t id = from;; ++id)
        if (std::all_of(slots.begin(), slots.end(), [&](int64_t s) { return ok(PropScatter::unit(id, s, salt)); }))
            return id;
}

std::vector<LabelRecord> quarter(const char* character) { return {LabelRecord{"q", "Q", 0.0, 0.0, character}}; }

TEST(StreetPropsPoles, SlotsComeFromTheLengthTakenToTheNearestForty) {
    struct Case {
        float len;
        std::vector<float> at;
    } cases[] = {{19.9f, {}}, {20.f, {10.f}}, {100.f, {100.f / 6.f, 50.f, 500.f / 6.f}}};
    for (const Case& c : cases) {
        Net n;
        n.edge(n.node(0.f, 0.f), n.node(c.len, 0.f), 3);
        const auto poles = SP::pole_points(n.ctx(), n.degree, {}, {});
        ASSERT_EQ(poles.size(), c.at.size()) << c.len;
        for (size_t i = 0; i < poles.size(); ++i) {
            EXPECT_NEAR(poles[i].s, c.at[i], 1e-3f) << c.len;
            EXPECT_NEAR(std::fabs(poles[i].pos.z), 4.5f + 1.15f, 1e-4f); // class 3 half width 4.5 m
            // The pole's -z looks back at the road.
            EXPECT_NEAR(-std::cos(poles[i].yaw), poles[i].pos.z > 0.f ? -1.f : 1.f, 1e-5f);
        }
    }
}

TEST(StreetPropsPoles, PolesKeepASideForTwoSlotsThenCrossWithTheEdgesParity) {
    for (int parity : {0, 1}) {
        const int64_t e = first_id(SP::SALT_POLE_SIDE, {0}, [&](double u) { return int(u * 2.0) == parity; });
        Net n;
        n.pad_edges_to(int(e));
        n.edge(n.node(0.f, 0.f), n.node(160.f, 0.f), 4);
        const auto poles = SP::pole_points(n.ctx(), n.degree, {}, {});
        ASSERT_EQ(poles.size(), 4u);
        const int expected[2][4] = {{1, 1, -1, -1}, {-1, -1, 1, 1}};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(poles[k].side, expected[parity][k]) << "parity " << parity << " slot " << k;
    }
}

TEST(StreetPropsPoles, JunctionsLampsAndPalmsKeepPolesAway) {
    // Degree 3 at both ends, half width 3.5 m: the clearance is max(3.5, 6) + 4.5 = 10.5 m.
    Net n;
    const int a = n.node(0.f, 0.f), b = n.node(20.9f, 0.f);
    n.edge(a, b, 4, 14);
    n.degree = {3, 3};
    EXPECT_TRUE(SP::pole_points(n.ctx(), n.degree, {}, {}).empty()); // its one slot at 10.45 m
    n.pos[1].x = 22.f;                                               // at 11 m: clear of both ends
    const auto poles = SP::pole_points(n.ctx(), n.degree, {}, {});
    ASSERT_EQ(poles.size(), 1u);
    const glm::vec3 p = poles[0].pos;
    // A lamp 2.9 m away drops it, 3.1 m keeps it; a palm has a gap of 2.5 m.
    EXPECT_TRUE(SP::pole_points(n.ctx(), n.degree, {p + glm::vec3(2.9f, 0.f, 0.f)}, {}).empty());
    EXPECT_EQ(SP::pole_points(n.ctx(), n.degree, {p + glm::vec3(3.1f, 0.f, 0.f)}, {}).size(), 1u);
    EXPECT_TRUE(SP::pole_points(n.ctx(), n.degree, {}, {p + glm::vec3(2.4f, 0.f, 0.f)}).empty());
    EXPECT_EQ(SP::pole_points(n.ctx(), n.degree, {}, {p + glm::vec3(2.6f, 0.f, 0.f)}).size(), 1u);
}

// A pole of edge `e` at distance s along direction `dir` from node `from`.
SP::Pole pole(int32_t e, int k, float s, float len, int32_t na, int32_t nb, glm::vec3 dir, glm::vec3 at, int cls = 3) {
    SP::Pole p;
    p.edge = e;
    p.k = k;
    p.s = s;
    p.len = len;
    p.na = na;
    p.nb = nb;
    p.dir = dir;
    p.pos = at;
    p.cls = cls;
    return p;
}

TEST(StreetPropsLinks, NeighboursOnAnEdgeLinkUpToSeventyFiveMetres) {
    const glm::vec3 x(1.f, 0.f, 0.f);
    for (auto [gap, linked] : {std::pair{75.f, true}, std::pair{80.f, false}}) {
        // Ends kept far from the nodes, so only the edge's own link can appear.
        const std::vector<SP::Pole> poles = {pole(0, 1, 100.f, 400.f, 0, 1, x, {100.f, 0.f, 5.f}),
                                             pole(0, 2, 100.f + gap, 400.f, 0, 1, x, {100.f + gap, 0.f, 5.f})};
        const auto links = SP::pole_links(poles, {2, 2});
        EXPECT_EQ(links.size(), linked ? 1u : 0u) << gap;
    }
}

TEST(StreetPropsLinks, AJunctionLinksOnlyNearlyStraightEndsABendAnyPair) {
    // Edge 0 ends at node 1 from the west; edge 1 leaves node 1 at `turn` degrees from it.
    struct Case {
        float angle_deg; // between the two outward directions
        int degree;
        bool linked;
    } cases[] = {{120.f, 3, false}, {150.f, 3, true}, {60.f, 2, true}};
    for (const Case& c : cases) {
        const glm::vec3 node(0.f);
        const glm::vec3 in(-1.f, 0.f, 0.f); // outward of edge 0 at the node: back west
        const float t = glm::radians(c.angle_deg);
        const glm::vec3 out(-std::cos(t), 0.f, std::sin(t));
        const std::vector<SP::Pole> poles = {pole(0, 0, 90.f, 100.f, 0, 1, -in, node + in * 10.f),
                                             pole(1, 0, 10.f, 100.f, 1, 2, out, node + out * 10.f)};
        const auto links = SP::pole_links(poles, {2, c.degree, 2});
        ASSERT_EQ(links.size(), c.linked ? 1u : 0u) << c.angle_deg;
    }
}

TEST(StreetPropsWires, ClassSetsTheWireCountAndOppositePolesKeepTheirWiresApart) {
    // A link across the road, 40 m along: pole a on the right (+z), pole b on the left.
    const glm::vec3 x(1.f, 0.f, 0.f);
    SP::Pole a = pole(0, 0, 20.f, 100.f, 0, 1, x, {20.f, 0.f, 4.f}, 3);
    SP::Pole b = pole(0, 1, 60.f, 100.f, 0, 1, x, {60.f, 0.f, -4.f}, 4);
    a.side = 1;
    a.yaw = 0.f; // -z toward the road
    b.side = -1;
    b.yaw = glm::pi<float>();
    const auto ends = SP::wire_ends(a, b, 2);
    ASSERT_EQ(ends.size(), 2u);
    // Mirrored ports: the two wires stay 1.4 m apart all along instead of crossing mid-span.
    for (float t : {0.f, 0.5f, 1.f}) {
        const glm::vec3 w0 = glm::mix(ends[0].first, ends[0].second, t);
        const glm::vec3 w1 = glm::mix(ends[1].first, ends[1].second, t);
        EXPECT_NEAR(std::fabs(w0.z - w1.z), 1.4f, 1e-4f) << t;
    }
    // 3 wires between classes 3 and 4, 2 between two class-4 poles: 3 pieces of two ribbons each.
    const auto mesh3 = SP::wire_mesh({a, b}, {{0, 1}});
    ASSERT_NE(mesh3, nullptr);
    EXPECT_EQ(mesh3->name, "street_wires");
    EXPECT_EQ(mesh3->surface(0).triangle_count(), size_t(3 * 3 * 2 * 2));
    a.cls = 4;
    EXPECT_EQ(SP::wire_mesh({a, b}, {{0, 1}})->surface(0).triangle_count(), size_t(2 * 3 * 2 * 2));
    EXPECT_EQ(SP::wire_mesh({a, b}, {}), nullptr);
    // A wire sags most in the middle: 4 points, the inner two lowered by 8/9 of the sag.
    const auto pts = SP::wire_points({0.f, 9.f, 0.f}, {30.f, 9.f, 0.f}, 0.5f);
    EXPECT_FLOAT_EQ(pts[0].y, 9.f);
    EXPECT_NEAR(pts[1].y, 9.f - 0.5f * 8.f / 9.f, 1e-5f);
    EXPECT_FLOAT_EQ(pts[3].y, 9.f);
}

TEST(StreetPropsStalls, AFiftyNineMetreStreetHasOneStallSlotSixtyMetresTwo) {
    // An edge whose four stall chances pass in a "popular" quarter, and a stall of three parasols.
    const int64_t e = first_id(SP::SALT_STALL_CHANCE, {0, 1, 2, 3}, [](double u) { return u < 0.5; });
    for (auto [len, slots] : {std::pair{59.f, 1}, std::pair{60.f, 2}}) {
        Net n;
        n.pad_edges_to(int(e));
        n.edge(n.node(0.f, 0.f), n.node(len, 0.f), 3);
        const auto stalls = SP::stall_points(n.ctx(), n.degree, quarter("popular"), {});
        ASSERT_FALSE(stalls.parasols.empty()) << len;
        float lo = INFINITY, hi = -INFINITY;
        for (const SP::Parasol& p : stalls.parasols) {
            lo = std::min(lo, p.pos.x);
            hi = std::max(hi, p.pos.x);
            EXPECT_NEAR(std::fabs(p.pos.z), 4.5f + 0.8f, 1e-4f);
        }
        // One slot: both sides' stalls around one point, at most 2 x 2.5 m wide. Two slots: apart.
        if (slots == 1)
            EXPECT_LE(hi - lo, 5.001f) << len;
        else
            EXPECT_GT(hi - lo, 15.f) << len;
    }
    // Nothing in a residential quarter.
    Net n;
    n.edge(n.node(0.f, 0.f), n.node(600.f, 0.f), 3);
    EXPECT_TRUE(SP::stall_points(n.ctx(), n.degree, quarter("residential"), {}).parasols.empty());
}

TEST(StreetPropsPeople, MoreThanTheCapKeepEveryCthFromTheFirst) {
    struct Case {
        size_t found, kept, every;
    } cases[] = {{181, 91, 2}, {180, 180, 1}, {361, 121, 3}};
    for (const Case& c : cases) {
        std::vector<SP::Person> people(c.found);
        for (size_t i = 0; i < c.found; ++i)
            people[i].edge = int32_t(i);
        const auto kept = SP::cap_people(people);
        ASSERT_EQ(kept.size(), c.kept) << c.found;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].edge, int32_t(i * c.every));
    }
    // A long popular street finds many more than 180 and returns the capped list, on the sidewalk.
    Net n;
    n.edge(n.node(0.f, 0.f), n.node(3000.f, 0.f), 3);
    const auto people = SP::pedestrian_points(n.ctx(), n.degree, quarter("popular"));
    EXPECT_GT(people.size(), 90u);
    EXPECT_LE(people.size(), 180u);
    for (const SP::Person& p : people) {
        EXPECT_NEAR(std::fabs(p.pos.z), 4.5f + 0.75f, 0.25f + 1e-4f);
        EXPECT_FLOAT_EQ(p.pos.y, 0.12f);
    }
}

// A junction at node `centre` (the first id from `from` whose kiosk chance passes) with spokes
// of 100 m at the given angles.
struct Junction {
    Net n;
    int32_t centre = 0;
    std::vector<int> edges;

    Junction(std::vector<float> angles_deg, int cls = 3, int width = 14) {
        const int64_t id = first_id(SP::SALT_KIOSK, {0}, [](double u) { return u < 0.25; });
        while (int64_t(n.pos.size()) < id)
            n.node(-9000.f, -9000.f - float(n.pos.size()));
        centre = n.node(0.f, 0.f);
        for (float a : angles_deg) {
            const float r = glm::radians(a);
            edges.push_back(n.edge(centre, n.node(100.f * std::cos(r), 100.f * std::sin(r)), cls, width));
        }
    }
    std::optional<SP::Kiosk> kiosk() const {
        const auto index = SP::node_edges(n.a, n.b, n.pos.size());
        return SP::kiosk_at(centre, index, n.pos, n.a, n.b, n.cls, n.flags, n.width, n.ctx());
    }
};

TEST(StreetPropsKiosks, CornersSetTheDistanceAndBridgesOrServiceRoadsForbidThem) {
    struct Case {
        std::vector<float> angles;
        float distance; // 0: no kiosk
    } cases[] = {
        {{0.f, 90.f, 180.f, 270.f}, 7.2f / std::sin(glm::radians(45.f))}, // 10.18 m
        {{0.f, 60.f, 120.f, 180.f, 240.f, 300.f}, 14.4f},
    };
    for (const Case& c : cases) {
        const auto k = Junction(c.angles).kiosk();
        ASSERT_TRUE(k.has_value()) << c.angles.size();
        EXPECT_NEAR(glm::length(glm::vec2(k->pos.x, k->pos.z)), c.distance, 1e-3f);
        // Its -z points at the node.
        const glm::vec2 fwd(-std::sin(k->yaw), -std::cos(k->yaw));
        EXPECT_NEAR(glm::dot(fwd, -glm::normalize(glm::vec2(k->pos.x, k->pos.z))), 1.f, 1e-5f);
    }
    ASSERT_TRUE(Junction({0.f, 90.f, 180.f}).kiosk().has_value());
    Junction bridge({0.f, 90.f, 180.f});
    bridge.n.flags[size_t(bridge.edges[1])] |= SP::FLAG_BRIDGE;
    EXPECT_FALSE(bridge.kiosk().has_value());
    Junction service({0.f, 90.f, 180.f});
    service.n.cls[size_t(service.edges[2])] = 5;
    EXPECT_FALSE(service.kiosk().has_value());
}

TEST(StreetPropsGantries, ScaleFollowsTheRoadWidthAndTheDistanceTheJunction) {
    struct Case {
        int width;         // quarter metres of half width of the three big roads
        int extra_width;   // a fourth, class-3 road at the node (0: none)
        float scale, dist; // expected
    } cases[] = {
        {14, 0, 1.0f, 15.5f},  // (3.5 + 1.6) / 5.25 = 0.97, raised to 1
        {24, 0, 1.35f, 15.5f}, // 1.45, capped
        {14, 28, 1.0f, 16.5f}, // the widest road at the node, 7 m, pushes it out
    };
    for (const Case& c : cases) {
        Junction j({0.f, 120.f, 240.f}, 2, c.width);
        if (c.extra_width) j.n.edge(j.centre, j.n.node(-60.f, -60.f), 3, c.extra_width);
        const SP::StreetIndex index = SP::street_index(j.n.pos, j.n.a, j.n.b, j.n.cls, j.n.flags);
        ASSERT_NE(std::find(index.gantry.begin(), index.gantry.end(), j.centre), index.gantry.end());
        const auto g = SP::gantry_at(j.centre, index, j.n.pos, j.n.a, j.n.b, j.n.cls, j.n.flags, j.n.width, j.n.ctx());
        ASSERT_TRUE(g.has_value()) << c.width;
        EXPECT_FLOAT_EQ(g->scale, c.scale);
        EXPECT_NEAR(glm::length(glm::vec2(g->pos.x, g->pos.z)), c.dist, 1e-4f);
        EXPECT_GE(g->design, 1);
        EXPECT_LE(g->design, 3);
        // -z runs along the road, away from the junction.
        const glm::vec2 fwd(-std::sin(g->yaw), -std::cos(g->yaw));
        EXPECT_NEAR(glm::dot(fwd, glm::normalize(glm::vec2(g->pos.x, g->pos.z))), 1.f, 1e-5f);
    }
    // Big roads shorter than the distance plus 8 m carry none.
    Junction shorty({0.f, 120.f, 240.f}, 2, 14);
    for (size_t i = 1; i < shorty.n.pos.size(); ++i)
        if (int32_t(i) != shorty.centre) shorty.n.pos[i] *= 0.23f; // 23 m roads, 15.5 + 8 needed
    const SP::StreetIndex index = SP::street_index(shorty.n.pos, shorty.n.a, shorty.n.b, shorty.n.cls, shorty.n.flags);
    EXPECT_FALSE(SP::gantry_at(shorty.centre, index, shorty.n.pos, shorty.n.a, shorty.n.b, shorty.n.cls, shorty.n.flags,
                               shorty.n.width, shorty.n.ctx())
                     .has_value());
}

TEST(StreetPropsGantries, CandidatesCloserThanThreeHundredMetresKeepTheFirstInOrder) {
    Net n;
    std::vector<int> centres;
    for (float x : {0.f, 250.f, 700.f}) {
        const int c = n.node(x, 0.f);
        centres.push_back(c);
        for (float a : {90.f, 210.f, 330.f})
            n.edge(c, n.node(x + 50.f * std::cos(glm::radians(a)), 50.f * std::sin(glm::radians(a))), 1);
    }
    // A fourth big road at the middle one puts it first in candidate order.
    n.edge(centres[1], n.node(250.f, 80.f), 2);
    EXPECT_EQ(SP::gantry_nodes(n.pos, n.a, n.b, n.cls, n.flags), (std::vector<int32_t>{centres[1], centres[2]}));
    // A bridge at the middle one rules it out, and both others are then far enough apart.
    n.flags[3] |= SP::FLAG_BRIDGE;
    EXPECT_EQ(SP::gantry_nodes(n.pos, n.a, n.b, n.cls, n.flags), (std::vector<int32_t>{centres[0], centres[2]}));
}

// A chunk of one long popular street through a bundle, with a market place in the chunk.
struct PopularChunk {
    DistrictData d;
    ChunkRecord chunk;
    std::vector<int32_t> degree;
    SP::StreetIndex index;

    PopularChunk() {
        d.node_positions = {{20.f, 0.f, 200.f}, {380.f, 0.f, 200.f}};
        d.edge_a = {0};
        d.edge_b = {1};
        d.edge_class = {3};
        d.edge_flags = {3};
        d.edge_width_half = {0};
        d.labels = quarter("popular");
        PlaceRecord market;
        market.id = "p_marche";
        market.kind = "market";
        market.x = 200.0;
        market.z = 300.0;
        d.places.push_back(market);
        chunk.edge_refs = {0};
        degree = {1, 1};
        index = SP::street_index(d.node_positions, d.edge_a, d.edge_b, d.edge_class, d.edge_flags);
    }
    SP::Lists lists(const QualitySettings& q) const {
        return SP::for_chunk(d, chunk, ChunkKey{0, 0}, degree, index, {}, {}, q);
    }
};

TEST(StreetPropsChunk, AStrideThinsTheRoadsideButKeepsTheMarketAndLinksTheSurvivors) {
    const PopularChunk c;
    const SP::Lists all = c.lists(QualitySettings::normal());
    QualitySettings thin = QualitySettings::normal();
    thin.prop_stride = 2;
    thin.crowd = false;
    const SP::Lists half = c.lists(thin);
    ASSERT_GE(all.poles.size(), 6u);
    ASSERT_EQ(half.poles.size(), (all.poles.size() + 1) / 2);
    for (size_t i = 0; i < half.poles.size(); ++i)
        EXPECT_EQ(half.poles[i].k, all.poles[2 * i].k);
    for (const auto& [a, b] : half.links) {
        EXPECT_LT(size_t(std::max(a, b)), half.poles.size());
        EXPECT_LE(glm::distance(half.poles[size_t(a)].pos, half.poles[size_t(b)].pos), SP::LINK_MAX_M + 1e-3f);
    }
    // The market's parasols stand at height 0 and are all kept; people only with crowds.
    const auto market = [](const SP::Lists& l) {
        return std::count_if(l.parasols.begin(), l.parasols.end(), [](const SP::Parasol& p) { return p.pos.y == 0.f; });
    };
    EXPECT_GE(market(all), SP::MARKET_CLUSTER_MIN);
    EXPECT_EQ(market(half), market(all));
    EXPECT_FALSE(all.people.empty());
    EXPECT_TRUE(half.people.empty());
}

TEST(StreetPropsChunk, TheNodeHoldsWhatTheListsHoldAndAnEmptyChunkMakesNone) {
    const PopularChunk c;
    const SP::Lists lists = c.lists(QualitySettings::normal());
    const auto node = SP::build_nodes(lists, {});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "StreetLife");
    std::vector<std::string> names;
    for (const auto& child : node->children())
        names.push_back(child->name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Poles", "Wires", "ParasolCanopies", "ParasolPoles", "Handcarts", "Crowd"}));

    // No edge references (a missing chunk file) and no market anchored in it: nothing at all.
    PopularChunk empty;
    empty.chunk.edge_refs.clear();
    empty.d.places.clear();
    const SP::Lists none = empty.lists(QualitySettings::normal());
    EXPECT_TRUE(none.poles.empty() && none.parasols.empty() && none.people.empty() && none.kiosks.empty());
    EXPECT_EQ(SP::build_nodes(none, {}), nullptr);
}

TEST(StreetPropsChunk, AGantryShowsItsAdvertOnBothFaces) {
    SP::Lists lists;
    SP::Gantry g;
    g.node = 42;
    g.design = 2;
    g.scale = 1.2f;
    lists.gantries.push_back(g);
    std::vector<std::shared_ptr<kv::Material>> adverts;
    for (int i = 0; i < 3; ++i)
        adverts.push_back(std::make_shared<kv::StandardMaterial>());
    const auto node = SP::build_nodes(lists, adverts);
    ASSERT_NE(node, nullptr);
    auto* gantry = node->find_child_as<kv::Node3D>("Gantry_42");
    ASSERT_NE(gantry, nullptr);
    EXPECT_NEAR(glm::length(glm::vec3(gantry->transform()[0])), 1.2f, 1e-5f);
    for (const char* face : {"Face", "FaceBack"}) // the model's faces, when its file is there
        if (auto* mesh = gantry->find_child_as<kv::MeshInstance3D>(face, true)) {
            EXPECT_EQ(mesh->material_override, adverts[1]) << face;
        }
}

} // namespace
} // namespace korvane
