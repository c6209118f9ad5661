// WaterMesh: cutting water with islands into pieces, bank walls with road gaps, and the
// ground left by the water.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/geom/polygon.h"
#include "engine/render/mesh.h"
#include "src/world/district/water_mesh.h"

namespace korvane {
namespace {

kv::Ring square(float x0, float z0, float x1, float z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

struct Box {
    glm::vec2 lo{1e9f}, hi{-1e9f};
};
Box bounds(const kv::Ring& r) {
    Box b;
    for (const glm::vec2& p : r) {
        b.lo = glm::min(b.lo, p);
        b.hi = glm::max(b.hi, p);
    }
    return b;
}

double area(const std::vector<kv::Ring>& rings) {
    double a = 0.0;
    for (const kv::Ring& r : rings)
        a += kv::polygon_area_signed(r);
    return a;
}

// Whether any water triangle covers the ground point.
bool water_covers(const kv::Mesh& mesh, glm::vec2 p) {
    const kv::Surface& s = mesh.surface(0);
    for (size_t i = 0; i + 2 < s.positions.size(); i += 3) {
        const kv::Ring tri = {{s.positions[i].x, s.positions[i].z},
                              {s.positions[i + 1].x, s.positions[i + 1].z},
                              {s.positions[i + 2].x, s.positions[i + 2].z}};
        if (kv::point_in_polygon(p, tri)) return true;
    }
    return false;
}

TEST(WaterMeshTest, OneIslandCutsTheWaterIntoTwoPiecesThroughTheIsland) {
    std::vector<kv::Ring> pieces;
    ASSERT_TRUE(
        WaterMesh::decompose(square(0, 0, 100, 100), {kv::oriented_ring(square(30, 40, 50, 60), false)}, pieces));
    ASSERT_EQ(pieces.size(), 2u);
    const Box a = bounds(pieces[0]), b = bounds(pieces[1]);
    EXPECT_FLOAT_EQ(std::min(a.hi.x, b.hi.x), 40.f); // cut at the island's centre x
    EXPECT_FLOAT_EQ(std::max(a.lo.x, b.lo.x), 40.f);
    EXPECT_NEAR(area(pieces), 100.0 * 100.0 - 20.0 * 20.0, 1e-3);

    WaterRecord w{square(0, 0, 100, 100), {square(30, 40, 50, 60)}};
    const WaterMesh::Result r = WaterMesh::build({w});
    ASSERT_TRUE(r.surface);
    EXPECT_EQ(r.stats.polygons, 1);
    EXPECT_EQ(r.stats.failed, 0);
    EXPECT_EQ(r.stats.bank_segments, 8);
    EXPECT_FALSE(water_covers(*r.surface, {40.f, 50.f})); // the island stays open
    EXPECT_TRUE(water_covers(*r.surface, {10.f, 50.f}));
    for (const glm::vec3& p : r.surface->surface(0).positions)
        EXPECT_FLOAT_EQ(p.y, WaterMesh::WATER_Y);
    // Every bank face looks into the water: from the outer ring inwards, from the island outwards.
    const kv::Surface& bank = r.bank->surface(0);
    for (size_t i = 0; i < bank.positions.size(); i += 3) {
        const glm::vec3 c = (bank.positions[i] + bank.positions[i + 1] + bank.positions[i + 2]) / 3.f;
        const glm::vec3 probe = c + bank.normals[i] * 1.f;
        const bool in_water = kv::point_in_polygon({probe.x, probe.z}, square(0, 0, 100, 100)) &&
                              !kv::point_in_polygon({probe.x, probe.z}, square(30, 40, 50, 60));
        EXPECT_TRUE(in_water) << c.x << "," << c.z;
    }
}

TEST(WaterMeshTest, ThousandsOfIslandsAreCutWithoutRecursion) {
    // A long channel with 2000 islands in a row: every cut leaves one island to the left and
    // all the others to the right, so the cutting may go 2000 levels deep.
    constexpr int N = 2000;
    std::vector<kv::Ring> holes;
    for (int i = 0; i < N; ++i)
        holes.push_back(kv::oriented_ring(square(float(i) * 4.f + 1.f, 1.f, float(i) * 4.f + 3.f, 3.f), false));
    std::vector<kv::Ring> pieces;
    EXPECT_TRUE(WaterMesh::decompose(square(0, 0, float(N) * 4.f, 4.f), holes, pieces));
    EXPECT_NEAR(area(pieces), N * 16.0 - N * 4.0, 1e-2);
    for (const kv::Ring& p : pieces)
        EXPECT_GT(kv::polygon_area_signed(p), 0.0);
}

TEST(WaterMeshTest, ARoadAcrossABankLeavesAGapOfItsWidthPlusClearance) {
    // The bank edge z = 0 from x 0 to 100; roads across it at right angles.
    struct Case {
        std::vector<WaterMesh::Road> roads;
        std::vector<WaterMesh::Span> gaps;
    };
    const Case cases[] = {
        {{{{50, -20}, {50, 20}, 4.0}}, {{45.5, 54.5}}},                             // 9 m wide
        {{{{50, -20}, {50, 20}, 4.0}, {{56, -20}, {56, 20}, 2.0}}, {{45.5, 58.5}}}, // overlapping: merged
        {{{{0, -20}, {0, 20}, 1.5}}, {{0.0, 2.0}}},                                 // at the edge's start
        {{{{50, 10}, {50, 30}, 4.0}}, {}},                                          // ends 10 m short
    };
    for (const Case& c : cases) {
        WaterMesh::RoadIndex index = WaterMesh::RoadIndex::from_roads(c.roads);
        const std::vector<WaterMesh::Span> got = index.gaps_along({0, 0}, {1, 0}, 100.0);
        ASSERT_EQ(got.size(), c.gaps.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].start, c.gaps[i].start, 1e-9);
            EXPECT_NEAR(got[i].end, c.gaps[i].end, 1e-9);
        }
    }
}

TEST(WaterMeshTest, BankWallsStopAtTheGapAndTheBankFaceRunsOn) {
    const WaterRecord w{square(0, 0, 100, 100), {}};
    const WaterMesh::Result r = WaterMesh::build({w}, {{{50, -20}, {50, 20}, 4.0}});
    EXPECT_EQ(r.stats.wall_gaps, 1);
    // Wall corners along z = 0: none inside the 9 m gap; the pieces end exactly at it.
    bool left_end = false, right_end = false;
    for (const glm::vec3& p : r.bank_faces) {
        if (std::abs(p.z) > 0.2f) continue;
        EXPECT_FALSE(p.x > 45.5f + 1e-3f && p.x < 54.5f - 1e-3f) << p.x;
        left_end = left_end || std::abs(p.x - 45.5f) < 1e-3f;
        right_end = right_end || std::abs(p.x - 54.5f) < 1e-3f;
    }
    EXPECT_TRUE(left_end && right_end);
    // The bank face of that edge is one quad across the gap.
    int quads_on_edge = 0;
    const kv::Surface& bank = r.bank->surface(0);
    for (size_t i = 0; i < bank.positions.size(); i += 3)
        if (std::abs(bank.positions[i].z) < 1e-4f && std::abs(bank.positions[i + 1].z) < 1e-4f &&
            std::abs(bank.positions[i + 2].z) < 1e-4f)
            ++quads_on_edge;
    EXPECT_EQ(quads_on_edge, 2); // two triangles
}

TEST(WaterMeshTest, BadRingsCountAsFailedAndAddNothing) {
    const std::vector<WaterRecord> water = {{{{0, 0}, {1, 0}, {NAN, 1}}, {}},
                                            {square(0, 0, 0.005f, 0.005f), {}}, // 0.000025 m²
                                            {{{0, 0}, {1, 0}}, {}}};
    const WaterMesh::Result r = WaterMesh::build(water);
    EXPECT_EQ(r.stats.failed, 3);
    EXPECT_EQ(r.stats.polygons, 0);
    EXPECT_FALSE(r.surface);
    EXPECT_TRUE(r.bank_faces.empty());
}

TEST(WaterMeshTest, GroundIsTheOutlineMinusTheWaterPlusItsIslands) {
    const kv::Ring outline = square(-200, -200, 200, 200);
    const WaterRecord river{square(-50, -200, 50, 200), {square(-10, -10, 10, 10)}};
    const std::vector<kv::Ring> ground = WaterMesh::ground_with_holes({outline}, {river});
    EXPECT_NEAR(area(ground), 400.0 * 400.0 - 100.0 * 400.0 + 20.0 * 20.0, 1e-2);
    bool island = false;
    for (const kv::Ring& g : ground) {
        EXPECT_GT(kv::polygon_area_signed(g), 0.0);
        island = island || kv::point_in_polygon({0.f, 0.f}, g);
    }
    EXPECT_TRUE(island);
    EXPECT_TRUE(WaterMesh::flat_mesh(ground, 0.f));
    // Water over the whole outline leaves no ground.
    EXPECT_TRUE(WaterMesh::ground_with_holes({outline}, {{square(-300, -300, 300, 300), {}}}).empty());
    EXPECT_FALSE(WaterMesh::flat_mesh({}, 0.f));
}

} // namespace
} // namespace korvane
