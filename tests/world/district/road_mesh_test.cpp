// RoadMesh: the hash and kerb rules, carriageways, discs, join wedges, dashes, bridges with
// their piers and collision faces, guard-rail runs, the light detail level and the asphalt.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"
#include "src/world/district/road_mesh.h"

namespace korvane {
namespace {

constexpr float PI = 3.14159265f;

// A little road graph: nodes and edges added one by one, built with every edge referred to.
struct Graph {
    std::vector<glm::vec3> pos;
    std::vector<int32_t> a, b;
    std::vector<uint8_t> cls, flags, width;

    int node(float x, float z, float y = 0.f) {
        pos.emplace_back(x, y, z);
        return int(pos.size()) - 1;
    }
    int edge(int from, int to, int c, int f = 3, int w = 0) {
        a.push_back(from);
        b.push_back(to);
        cls.push_back(uint8_t(c));
        flags.push_back(uint8_t(f));
        width.push_back(uint8_t(w));
        return int(a.size()) - 1;
    }
    std::vector<int32_t> all() const {
        std::vector<int32_t> r(a.size());
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = int32_t(i);
        return r;
    }
    RoadMesh::Result build(bool light = false, std::vector<int32_t> refs = {}, std::vector<int32_t> extra = {}) const {
        return RoadMesh::build(pos, a, b, cls, flags, width, refs.empty() ? all() : refs, extra,
                               RoadMesh::bridge_node_heights(pos, a, b, flags), light);
    }
    // A junction at the origin with arms of 40 m at the given angles (degrees).
    static Graph junction(std::initializer_list<float> angles_deg, int c) {
        Graph g;
        const int centre = g.node(0.f, 0.f);
        for (float deg : angles_deg) {
            const float r = deg * PI / 180.f;
            g.edge(centre, g.node(40.f * std::cos(r), 40.f * std::sin(r)), c);
        }
        return g;
    }
};

const kv::Surface& surf(const std::shared_ptr<kv::Mesh>& m, size_t i = 0) { return m->surface(i); }

TEST(RoadMeshRules, HashMatchesItsReferenceVectors) {
    // hash_u32(0) is the finaliser applied to 1013904223 alone.
    EXPECT_EQ(RoadMesh::hash_u32(0), 3780472676u);
    EXPECT_EQ(RoadMesh::hash_u32(1), 2809310018u);
    EXPECT_EQ(RoadMesh::hash_u32(1, 2, 3), 4278864500u);
    EXPECT_EQ(RoadMesh::hash_u32(12345, 99, 7), 3459947505u);
    // A negative id enters as its low 32 bits.
    EXPECT_EQ(RoadMesh::hash_u32(-1), 3054134205u);
    EXPECT_EQ(RoadMesh::hash_u32(-1), RoadMesh::hash_u32(-1 + 4294967296LL));
    EXPECT_EQ(RoadMesh::hash_u32(-5, 3, 17), RoadMesh::hash_u32(4294967291LL, 3, 17));
    EXPECT_DOUBLE_EQ(RoadMesh::hash01(0), 3780472676.0 / 4294967296.0);
    const auto [lo, hi] = RoadMesh::hash_pair(1, 2, 3);
    EXPECT_DOUBLE_EQ(lo, double(4278864500u & 0xffffu) / 65536.0);
    EXPECT_DOUBLE_EQ(hi, double(4278864500u >> 16) / 65536.0);
}

TEST(RoadMeshRules, KerbLayoutSplitsRunsIntoBlocksOfAboutOneAndAHalfMetres) {
    struct Case {
        float length;
        std::vector<float> bounds;
    };
    const Case cases[] = {
        {0.49f, {}},
        {0.5f, {0.f, 0.5f}},
        {2.24f, {0.f, 2.24f}},
        {2.25f, {0.f, 1.125f, 2.25f}}, // 1.5 blocks round up to 2
        {7.5f, {0.f, 1.5f, 3.f, 4.5f, 6.f, 7.5f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = RoadMesh::kerb_layout(c.length);
        ASSERT_EQ(got.size(), c.bounds.size()) << c.length;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.bounds[i], 1e-5f) << c.length << " bound " << i;
    }
    EXPECT_TRUE(RoadMesh::kerb_is_red(0, 0));
    EXPECT_FALSE(RoadMesh::kerb_is_red(0, 1)); // phase 1 starts white
    EXPECT_TRUE(RoadMesh::kerb_is_red(1, 1));
}

TEST(RoadMeshRules, GuardRunsOnApproachesAndNeverOnATrunkOfExactly120m) {
    // 120 m exactly never gets a trunk rail; just over it some edges do.
    int trunks_at_121 = 0;
    for (int e = 0; e < 200; ++e) {
        EXPECT_TRUE(RoadMesh::guard_runs(e, 1, 120.f, 0.f, 120.f, false, false).empty()) << e;
        const auto runs = RoadMesh::guard_runs(e, 1, 121.f, 0.f, 121.f, false, false);
        if (!runs.empty()) {
            ++trunks_at_121;
            EXPECT_TRUE(runs[0].trunk);
            EXPECT_GE(runs[0].end - runs[0].start, 24.f - 1e-4f);
        }
    }
    EXPECT_GT(trunks_at_121, 40);
    EXPECT_LT(trunks_at_121, 140);
    // An approach of 100 m with decks at both ends: one merged run; 130 m: two runs of 60 m.
    using Run = RoadMesh::GuardRun;
    EXPECT_EQ(RoadMesh::guard_runs(7, 3, 100.f, 0.f, 100.f, true, true), (std::vector<Run>{{0.f, 100.f}}));
    EXPECT_EQ(RoadMesh::guard_runs(7, 3, 130.f, 0.f, 130.f, true, true),
              (std::vector<Run>{{0.f, 60.f}, {70.f, 130.f}}));
    EXPECT_EQ(RoadMesh::guard_runs(7, 3, 130.f, 0.f, 130.f, false, true), (std::vector<Run>{{70.f, 130.f}}));
    EXPECT_TRUE(RoadMesh::guard_runs(7, 3, 5.9f, 0.f, 5.9f, true, true).empty());
}

TEST(RoadMesh, NoEdgesGiveNoMeshesAndBadReferencesAreCountedOnce) {
    Graph g;
    RoadMesh::Result none = g.build(false, {});
    EXPECT_FALSE(none.road || none.sidewalk || none.marking || none.bridge || none.detail);
    EXPECT_TRUE(none.bridge_faces.empty() && none.parapet_faces.empty());
    for (const auto& [k, v] : none.stats)
        EXPECT_EQ(v, 0) << k;

    const int n0 = g.node(0, 0), n1 = g.node(30, 0), n2 = g.node(30.f, 0.04f, 5.f);
    g.edge(n0, n1, 2);
    g.edge(n1, n2, 2); // 0.04 m on the ground, though 5 m apart in height
    const RoadMesh::Result r = g.build(false, {0, 0, -1, 7, 1});
    EXPECT_EQ(r.stat("edges_built"), 1);
    EXPECT_EQ(r.stat("edges_skipped"), 3);
}

TEST(RoadMesh, SlopedRibbonRisesWhileItsJunctionDiscStaysLevel) {
    Graph g = Graph::junction({0.f, 120.f, 240.f}, 2);
    g.pos[1].y = 4.f; // the first arm climbs to 4 m
    const RoadMesh::Result r = g.build();
    ASSERT_TRUE(r.road);
    EXPECT_EQ(r.stat("junction_discs"), 1);
    const kv::Surface& s = surf(r.road);
    float top = -1.f;
    for (const glm::vec3& p : s.positions)
        top = std::max(top, p.y);
    EXPECT_NEAR(top, 4.f + RoadMesh::ROAD_Y, 1e-4f);
    // The disc's 12 triangles are the last of the road buffer: all at the centre's height.
    ASSERT_GE(s.positions.size(), size_t(36));
    for (size_t i = s.positions.size() - 36; i < s.positions.size(); ++i) {
        EXPECT_NEAR(s.positions[i].y, RoadMesh::ROAD_Y, 1e-5f);
        EXPECT_GT(s.normals[i].y, 0.99f);
    }
}

TEST(RoadMesh, JunctionWhoseThirdRoadLiesInAnotherChunkGetsItsDiscButNoCornerKerbs) {
    const Graph g = Graph::junction({0.f, 90.f, 180.f}, 1);
    const RoadMesh::Result whole = g.build();
    EXPECT_EQ(whole.stat("junction_discs"), 1);
    EXPECT_GT(whole.stat("kerb_blocks"), 0);
    const RoadMesh::Result part = g.build(false, {0, 2}, {0});
    EXPECT_EQ(part.stat("junction_discs"), 1);
    EXPECT_EQ(part.stat("join_discs"), 0);
    EXPECT_EQ(part.stat("kerb_blocks"), 0);
    // The sidewalks and dashes still keep clear of the disc (radius 6 m).
    float nearest = 1e9f;
    for (const glm::vec3& p : surf(part.sidewalk).positions)
        nearest = std::min(nearest, std::abs(p.x));
    EXPECT_NEAR(nearest, 7.5f, 1e-4f);
    EXPECT_EQ(g.build(false, {0, 2}).stat("junction_discs"), 0); // without the hint: a straight join
}

TEST(RoadMesh, RightAngleBendGetsADiscAndASixStepWedge) {
    struct Case {
        float turn_deg;
        int discs;
        int wedge_steps;
    };
    const Case cases[] = {{90.f, 1, 6}, {0.3f, 0, 0}, {20.f, 1, 2}};
    for (const Case& c : cases) {
        Graph g;
        const int n0 = g.node(-50, 0), n1 = g.node(0, 0);
        const float r = c.turn_deg * PI / 180.f;
        const int n2 = g.node(50.f * std::cos(r), 50.f * std::sin(r));
        g.edge(n0, n1, 2);
        g.edge(n1, n2, 2);
        const RoadMesh::Result res = g.build();
        EXPECT_EQ(res.stat("join_discs"), c.discs) << c.turn_deg;
        // Two edges with two five-faced boxes each, plus three quads per wedge step.
        EXPECT_EQ(res.stat("sidewalk_triangles"), 2 * 2 * 10 + c.wedge_steps * 6) << c.turn_deg;
    }
}

TEST(RoadMesh, DashesNeedAnEdgeLongerThan12mAndAreCentred) {
    for (float len : {12.f, 12.01f}) {
        Graph g;
        g.edge(g.node(0, 0), g.node(len, 0), 3);
        const RoadMesh::Result r = g.build();
        if (len == 12.f) {
            EXPECT_EQ(r.stat("dashes"), 0);
            EXPECT_FALSE(r.marking);
            continue;
        }
        ASSERT_EQ(r.stat("dashes"), 1);
        float lo = 1e9f, hi = -1e9f;
        for (const glm::vec3& p : surf(r.marking).positions) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            EXPECT_NEAR(p.y, RoadMesh::MARK_Y, 1e-5f);
            EXPECT_LE(std::abs(p.z), 0.075f + 1e-5f);
        }
        EXPECT_NEAR(lo, 4.505f, 1e-3f); // span 8.01 m from 2 m in: (8.01 - 3) / 2 before the dash
        EXPECT_NEAR(hi, 7.505f, 1e-3f);
    }
    Graph one_way;
    one_way.edge(one_way.node(0, 0), one_way.node(60, 0), 0, 1);
    EXPECT_EQ(one_way.build().stat("dashes"), 0);
}

TEST(RoadMesh, CornerKerbsStartWhereTheCarriagewayEdgesCross) {
    EXPECT_NEAR(RoadMesh::corner_s(5.f, 5.f, PI / 2), 5.f, 1e-5f);
    EXPECT_TRUE(std::isinf(RoadMesh::corner_s(5.f, 5.f, PI)));
    struct Case {
        std::initializer_list<float> arms;
        int cls;
        int kerb_blocks;
    };
    const Case cases[] = {
        // Four right angles, two runs each of 7.5 m (5 blocks) from 5.3 m.
        {{0.f, 90.f, 180.f, 270.f}, 2, 4 * 2 * 5},
        {{0.f, 90.f, 180.f, 270.f}, 4, 0}, // no road of class 3 or less
        // Corners of 160, 160 and 40 degrees: only the 40 degree one has kerbs, two runs
        // from 14.0 m to 19.7 m (half the arm less 0.3 m) of four blocks each.
        {{0.f, 160.f, 200.f}, 2, 2 * 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graph::junction(c.arms, c.cls).build().stat("kerb_blocks"), c.kerb_blocks);
    // The red block nearest the corner starts 5.3 m along the arm.
    Graph g = Graph::junction({0.f, 90.f, 180.f, 270.f}, 2);
    const RoadMesh::Result r = g.build();
    ASSERT_TRUE(r.detail);
    const glm::vec4 red = kv::StandardMaterial::from_srgb(RoadMesh::COL_KERB_RED);
    float nearest = 1e9f;
    for (size_t i = 0; i < surf(r.detail).positions.size(); ++i) {
        const glm::vec3 p = surf(r.detail).positions[i];
        if (glm::length(surf(r.detail).colors[i] - red) > 1e-4f) continue;
        if (p.x > 0.f && std::abs(p.z) < 5.25f) nearest = std::min(nearest, p.x);
    }
    EXPECT_NEAR(nearest, 5.3f, 1e-3f);
}

TEST(RoadMesh, BridgePiersStandEvery40mWhereTheDeckIsHigh) {
    struct Case {
        float length, y0, y1;
        int piers;
    };
    const Case cases[] = {
        {100.f, 6.f, 6.f, 2}, {120.f, 6.f, 6.f, 2}, {120.01f, 6.f, 6.f, 3},
        {80.f, 0.f, 4.f, 1},  {80.f, 0.f, 2.5f, 0}, {39.f, 6.f, 6.f, 0},
    };
    for (const Case& c : cases) {
        Graph g;
        g.edge(g.node(0, 0, c.y0), g.node(c.length, 0, c.y1), 1, 1 | RoadMesh::FLAG_BRIDGE, 16);
        const RoadMesh::Result r = g.build();
        EXPECT_EQ(r.stat("piers"), c.piers) << c.length << " " << c.y1;
        EXPECT_EQ(r.stat("bridge_edges"), 1);
        EXPECT_EQ(r.stat("sidewalk_strips"), 0);
        EXPECT_FALSE(r.detail);
    }
    // The 100 m deck at 6 m: piers from -1.5 m up to 5.5 m, centred at 40 and 80 m.
    Graph g;
    g.edge(g.node(0, 0, 6.f), g.node(100, 0, 6.f), 1, 1 | RoadMesh::FLAG_BRIDGE, 16);
    const RoadMesh::Result r = g.build();
    std::vector<float> centres;
    for (const glm::vec3& p : surf(r.bridge).positions)
        if (p.y < -1.f) {
            EXPECT_NEAR(p.y, RoadMesh::PIER_BOTTOM_Y, 1e-5f);
            centres.push_back(p.x);
        }
    ASSERT_FALSE(centres.empty());
    for (float x : centres)
        EXPECT_TRUE(std::abs(x - 40.f) <= 0.6f + 1e-4f || std::abs(x - 80.f) <= 0.6f + 1e-4f) << x;
    float pier_top = 0.f;
    for (const glm::vec3& p : surf(r.bridge).positions)
        if (std::abs(std::abs(p.z) - 0.6f) < 1e-4f && p.y < 6.f - 0.3f) pier_top = std::max(pier_top, p.y);
    EXPECT_NEAR(pier_top, 5.5f, 1e-4f);
}

TEST(RoadMesh, BridgeCollisionCoversTheDeckAndFacesTheCarriageway) {
    Graph g;
    g.edge(g.node(0, 0, 0.f), g.node(80, 0, 4.f), 1, 1 | RoadMesh::FLAG_BRIDGE, 16); // hw 4 m
    const RoadMesh::Result r = g.build();
    ASSERT_EQ(r.bridge_faces.size(), size_t(6));
    ASSERT_EQ(r.parapet_faces.size(), size_t(12));
    for (size_t t = 0; t < r.bridge_faces.size(); t += 3) {
        const glm::vec3* p = &r.bridge_faces[t];
        EXPECT_GT(glm::cross(p[1] - p[0], p[2] - p[0]).y, 0.f); // front faces up (counter-clockwise)
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i].y, p[i].x / 20.f, 1e-4f);   // on the node line
            EXPECT_NEAR(std::abs(p[i].z), 4.25f, 1e-4f); // over the parapets' footprint too
        }
    }
    for (size_t t = 0; t < r.parapet_faces.size(); t += 3) {
        const glm::vec3* p = &r.parapet_faces[t];
        const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        EXPECT_NEAR(std::abs(p[0].z), 4.f, 1e-4f);
        EXPECT_LT(n.z * p[0].z, 0.f); // toward the carriageway's centre line
    }
    EXPECT_EQ(RoadMesh::bridge_node_heights(g.pos, g.a, g.b, g.flags), (RoadMesh::NodeHeights{{0, 4.f}, {1, 4.f}}));
    std::vector<uint8_t> plain(g.flags.size(), 3);
    EXPECT_TRUE(RoadMesh::bridge_node_heights(g.pos, g.a, g.b, plain).empty());
}

TEST(RoadMesh, ParapetsStopAtTheDiscWhereStreetsMeetTheDeck) {
    // A deck leaving a junction of a class-0 street (half width 6 m) along +x, and going on
    // as another deck at its far end: the parapets start 6 m out and run to the far end.
    Graph g;
    const int j = g.node(0, 0), far = g.node(50, 0), beyond = g.node(100, 0);
    g.edge(j, far, 1, 1 | RoadMesh::FLAG_BRIDGE, 16);
    g.edge(far, beyond, 1, 1 | RoadMesh::FLAG_BRIDGE, 16);
    g.edge(j, g.node(0, -40), 0);
    g.edge(j, g.node(0, 40), 0);
    const RoadMesh::Result r = g.build(false, {0});
    float lo = 1e9f, hi = -1e9f;
    for (const glm::vec3& p : r.parapet_faces) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_NEAR(lo, 0.f, 1e-4f); // the first deck alone in its chunk: its node meets no street here
    const RoadMesh::Result all = g.build();
    lo = 1e9f;
    for (size_t i = 0; i < all.parapet_faces.size() / 2; ++i)
        lo = std::min(lo, all.parapet_faces[i].x);
    EXPECT_NEAR(lo, 6.f, 1e-4f);
    EXPECT_NEAR(hi, 50.f, 1e-4f);
    // The deck itself is whole.
    for (const glm::vec3& p : all.bridge_faces)
        EXPECT_TRUE(std::abs(p.x) < 1e-4f || std::abs(p.x - 50.f) < 1e-4f || std::abs(p.x - 100.f) < 1e-4f);
}

TEST(RoadMesh, ApproachToAHighDeckGetsGuardRailsOnBothSides) {
    Graph g;
    const int land = g.node(-100, 0), head = g.node(0, 0, 1.f), mid = g.node(60, 0, 6.f);
    const int approach = g.edge(land, head, 3);
    g.edge(head, mid, 1, 1 | RoadMesh::FLAG_BRIDGE, 16);
    // The approach in a chunk of its own still knows the deck height at its end.
    const RoadMesh::Result r = g.build(false, {approach});
    // The last 60 m, with posts every 2 m (4 m on the light level) on each side.
    EXPECT_EQ(r.stat("guard_posts"), 2 * 31);
    const RoadMesh::Result low = g.build(true, {approach});
    EXPECT_EQ(low.stat("guard_posts"), 2 * 16);
}

TEST(RoadMesh, LightDetailDropsWearStripsAndHalvesBlotchesAndPatchesRoundingUp) {
    Graph g;
    for (int i = 0; i < 12; ++i)
        g.edge(g.node(0.f, 30.f * float(i)), g.node(300.f, 30.f * float(i)), 2);
    const RoadMesh::Result full = g.build(false), light = g.build(true);
    EXPECT_GT(full.stat("edge_strips"), 0);
    EXPECT_EQ(light.stat("edge_strips"), 0);
    int expect_blotches = 0, expect_patches = 0;
    for (int e = 0; e < 12; ++e) {
        // Ends are dead ends (no clearance): blotches from 1 m, patches from 2 m in.
        expect_blotches += (RoadMesh::blotch_count(e, 2, 298.f) + 1) / 2;
        expect_patches += (RoadMesh::patch_count(e, 2, 296.f) + 1) / 2;
    }
    EXPECT_LE(light.stat("blotches"), expect_blotches); // a blotch too long for its span is passed over
    EXPECT_GT(light.stat("blotches"), 0);
    EXPECT_LE(light.stat("patches"), expect_patches);
    EXPECT_GT(light.stat("patches"), 0);
    EXPECT_EQ(full.stat("kerb_blocks"), light.stat("kerb_blocks"));
    EXPECT_EQ(full.stat("shoulder_strips"), light.stat("shoulder_strips"));
}

// Wear strips, blotches and patches shade the asphalt they lie on, each by a share of the light
// the carriageway around it sends back: a dark repair or seam at least half, a dark blotch 70 %,
// the grime of the edge strips 30 % (darker, the evening's tone curve turns them into what look
// like holes in the road). Each kind is told apart by its height above the carriageway.
TEST(RoadMesh, SurfaceDetailsKeepTheirShareOfTheLightOfTheAsphalt) {
    struct Kind {
        const char* name;
        float y;
        float least_share;
    };
    const Kind kinds[] = {{"patch", RoadMesh::ROAD_Y + RoadMesh::PATCH_DY, 0.49f},
                          {"blotch", RoadMesh::ROAD_Y + RoadMesh::BLOTCH_DY, 0.69f},
                          {"edge strip", RoadMesh::ROAD_Y + RoadMesh::STRIP_DY, 0.29f}};
    auto luminance = [](const glm::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    for (int c : {1, 3, 5}) {
        Graph g;
        for (int i = 0; i < 8; ++i)
            g.edge(g.node(0.f, 30.f * float(i)), g.node(300.f, 30.f * float(i)), c);
        const RoadMesh::Result r = g.build();
        ASSERT_NE(r.detail, nullptr) << c;
        float asphalt = INFINITY;
        for (int n = 0; n < int(g.pos.size()); ++n) {
            const glm::vec4 tone = RoadMesh::road_tone(n, RoadMesh::wear_amplitude(c));
            asphalt = std::min(asphalt, luminance(kv::StandardMaterial::from_srgb(tone)));
        }
        const kv::Surface& s = surf(r.detail);
        for (const Kind& k : kinds) {
            float darkest = INFINITY;
            for (size_t i = 0; i < s.positions.size(); ++i)
                if (std::abs(s.positions[i].y - k.y) < 1e-4f) darkest = std::min(darkest, luminance(s.colors[i]));
            ASSERT_LT(darkest, INFINITY) << k.name << ", class " << c;
            EXPECT_GE(darkest, k.least_share * asphalt) << k.name << ", class " << c;
        }
    }
}

TEST(RoadMesh, SameArgumentsGiveTheSameTriangles) {
    Graph g = Graph::junction({0.f, 90.f, 200.f}, 1);
    RoadMesh::Result r1 = g.build(), r2 = g.build();
    ASSERT_TRUE(r1.road && r1.detail);
    EXPECT_EQ(surf(r1.road).positions, surf(r2.road).positions);
    EXPECT_EQ(surf(r1.detail).colors, surf(r2.detail).colors);
    EXPECT_TRUE(surf(r1.road).is_consistent() && surf(r1.detail).is_consistent());
}

TEST(RoadMeshAsphalt, PixelsStayWithinSevenTenthsAndOneAroundTheirMean) {
    const kv::Image img = RoadMesh::asphalt_image();
    ASSERT_EQ(img.width(), 128);
    ASSERT_EQ(img.height(), 128);
    double sum = 0.0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            const double v = p.r / 255.0;
            ASSERT_GE(v, 0.7) << x << "," << y;
            ASSERT_LE(v, 1.0);
            ASSERT_TRUE(p.r == p.g && p.g == p.b && p.a == 255);
            sum += v;
        }
    EXPECT_NEAR(sum / (128.0 * 128.0), RoadMesh::ASPHALT_TEX_MEAN, 0.03);
    EXPECT_EQ(RoadMesh::asphalt_texture(), RoadMesh::asphalt_texture());
}

} // namespace
} // namespace korvane
