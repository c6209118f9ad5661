// PropScatter: the unit hash, lamp spacing and sides, junction clearance, the shortest edge
// with lamps, palms by class and slot, water and building margins, thinning, determinism.

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "src/district/district_data.h"
#include "src/world/district/prop_scatter.h"

namespace korvane {
namespace {

// One straight edge along +x from (0, 0) with optional extra arms giving its ends degree 3.
struct Street {
    DistrictData d;
    std::vector<int32_t> degree;
    ChunkRecord chunk;

    Street(float len, int cls, int width_byte = 0, uint8_t flags = 3, bool junctions = false) {
        d.node_positions = {{0.f, 0.f, 0.f}, {len, 0.f, 0.f}};
        add_edge(0, 1, cls, flags, width_byte);
        degree = {2, 2};
        if (junctions) degree = {3, 3};
        chunk.edge_refs = {0};
    }
    void add_edge(int a, int b, int cls, uint8_t flags, int w) {
        d.edge_a.push_back(a);
        d.edge_b.push_back(b);
        d.edge_class.push_back(uint8_t(cls));
        d.edge_flags.push_back(flags);
        d.edge_width_half.push_back(uint8_t(w));
    }
    PropScatter::ChunkSpots spots(int stride = 1) const { return PropScatter::for_chunk(d, chunk, degree, stride); }
};

TEST(PropScatterHash, MatchesItsReferenceValues) {
    EXPECT_EQ(PropScatter::unit(0, 0, 0), 1881738165.0 / 4294967296.0);
    EXPECT_EQ(PropScatter::unit(1, 0, 11), 4007285949.0 / 4294967296.0);
    // Negative inputs wrap as two's complement rather than failing.
    const double n = PropScatter::unit(-5, -7, 23);
    EXPECT_GE(n, 0.0);
    EXPECT_LT(n, 1.0);
}

TEST(PropScatterLamps, AHundredMetreStreetHasFourLampsAlternatingSidesFacingTheRoad) {
    const Street s(100.f, 2, 20); // hw 5 m
    const auto spots = s.spots();
    ASSERT_EQ(spots.lamps.size(), 4u);
    const float expected[4] = {12.5f, 37.5f, 62.5f, 87.5f};
    for (size_t k = 0; k < 4; ++k) {
        const PropScatter::Spot& l = spots.lamps[k];
        EXPECT_FLOAT_EQ(l.s, expected[k]);
        EXPECT_FLOAT_EQ(l.pos.x, expected[k]);
        EXPECT_FLOAT_EQ(std::fabs(l.pos.z), 5.75f); // hw + half a sidewalk
        EXPECT_FLOAT_EQ(l.pos.y, 0.12f);            // sidewalk height
        if (k > 0) {
            EXPECT_EQ(l.side, -spots.lamps[k - 1].side);
        }
        // The model's forward (-z) turned by yaw points back to the centre line.
        const glm::vec2 fwd(-std::sin(l.yaw), -std::cos(l.yaw));
        EXPECT_NEAR(fwd.x, 0.f, 1e-5f);
        EXPECT_NEAR(fwd.y, l.pos.z > 0.f ? -1.f : 1.f, 1e-5f);
    }
    // The first side comes from the edge's hash.
    const int parity = int(std::floor(PropScatter::unit(0, 0, PropScatter::SALT_LAMP_SIDE) * 2.0));
    EXPECT_EQ(spots.lamps[0].side, parity == 0 ? 1 : -1);
}

TEST(PropScatterLamps, JunctionsKeepNineAndAHalfMetresClear) {
    const Street s(100.f, 2, 20, 3, true); // clearance max(5, 6) + 3.5 = 9.5 m
    const auto lamps = s.spots().lamps;
    ASSERT_EQ(lamps.size(), 4u);
    EXPECT_FLOAT_EQ(lamps.front().s, 12.5f);
    EXPECT_FLOAT_EQ(lamps.back().s, 87.5f);
    // A 20 m street between junctions: its one lamp at 10 m is just clear (10 >= 9.5).
    EXPECT_EQ(Street(20.f, 2, 20, 3, true).spots().lamps.size(), 1u);
    // 18 m: the lamp at 9 m lies inside the clearance.
    EXPECT_TRUE(Street(18.f, 2, 20, 3, true).spots().lamps.empty());
}

TEST(PropScatterLamps, WhichStreetsGetLamps) {
    struct Case {
        float len;
        int cls;
        uint8_t flags;
        size_t lamps;
    } cases[] = {
        {12.f, 3, 3, 1},      // shortest edge with a lamp, at 6 m
        {11.9f, 0, 3, 0},     // just too short
        {100.f, 4, 3, 0},     // class 4: palms only
        {100.f, 2, 3 | 4, 0}, // bridge
        {100.f, 2, 3 | 8, 0}, // roundabout
    };
    for (const Case& c : cases) {
        const auto lamps = Street(c.len, c.cls, 0, c.flags).spots().lamps;
        EXPECT_EQ(lamps.size(), c.lamps) << c.len << " m class " << c.cls << " flags " << int(c.flags);
        if (c.lamps == 1) {
            EXPECT_FLOAT_EQ(lamps[0].s, 6.f);
        }
    }
}

TEST(PropScatterLamps, WaterKeepsOneAndAHalfMetresAndBuildingsTheirMargin) {
    Street s(12.f, 2, 20); // one lamp at (6, 0, ±5.75)
    const auto lamp = s.spots().lamps.at(0);
    const float side = lamp.pos.z > 0.f ? 1.f : -1.f;
    const float z = lamp.pos.z + side * 1.4f; // water's edge 1.4 m beyond the lamp
    s.d.water.push_back(WaterRecord{{{-50.f, z}, {50.f, z}, {50.f, z + 40.f * side}, {-50.f, z + 40.f * side}}, {}});
    EXPECT_TRUE(s.spots().lamps.empty());
    s.d.water.clear();
    // A building 0.7 m away leaves it; 0.5 m away drops it (margin 0.6 m).
    for (auto [gap, kept] : {std::pair{0.7f, true}, std::pair{0.5f, false}}) {
        const float bz = lamp.pos.z + side * gap;
        s.chunk.buildings = {
            BuildingRecord{{{0.f, bz}, {12.f, bz}, {12.f, bz + 10.f * side}, {0.f, bz + 10.f * side}}}};
        EXPECT_EQ(s.spots().lamps.size(), kept ? 1u : 0u) << gap;
    }
}

TEST(PropScatterPalms, SlotsChanceAndGapsComeFromTheEdgeHash) {
    // A 27 m class-3 street: one slot at 13.5 m, each side kept when its hash is below 0.3.
    Street s(27.f, 3);
    const auto palms = s.spots().palms;
    size_t expected = 0;
    for (int slot : {0, 1})
        if (PropScatter::unit(0, slot, PropScatter::SALT_PALM_CHANCE) < 0.3) ++expected;
    // The lamp at 13.5 m is on one side; a palm on that side is 0 m from it and dropped.
    for (const PropScatter::Spot& p : palms) {
        EXPECT_FLOAT_EQ(p.s, 13.5f);
        EXPECT_GE(p.scale, 0.9f);
        EXPECT_LE(p.scale, 1.2f);
        for (const auto& l : s.spots().lamps)
            EXPECT_GE(glm::length(glm::vec2(p.pos.x - l.pos.x, p.pos.z - l.pos.z)), 4.f);
    }
    EXPECT_LE(palms.size(), expected);
    // Over a long class-4 avenue: no two palms closer than 9 m, and roughly the class's share of slots.
    const auto avenue = Street(1400.f, 4).spots().palms;
    EXPECT_GT(avenue.size(), 20u);
    EXPECT_LT(avenue.size(), 70u);
    for (size_t i = 0; i < avenue.size(); ++i)
        for (size_t j = i + 1; j < avenue.size(); ++j)
            EXPECT_GE(glm::length(glm::vec2(avenue[i].pos.x - avenue[j].pos.x, avenue[i].pos.z - avenue[j].pos.z)),
                      9.f);
}

TEST(PropScatter, ThinningKeepsEveryStrideThLampAndTheSameBundleGivesTheSameProps) {
    const Street s(400.f, 3);
    const auto all = s.spots(), again = s.spots(), half = s.spots(2);
    ASSERT_EQ(all.lamps.size(), 16u);
    ASSERT_EQ(half.lamps.size(), 8u);
    for (size_t i = 0; i < half.lamps.size(); ++i)
        EXPECT_EQ(half.lamps[i].s, all.lamps[2 * i].s);
    ASSERT_EQ(again.palms.size(), all.palms.size());
    for (size_t i = 0; i < all.palms.size(); ++i)
        EXPECT_EQ(again.palms[i].pos, all.palms[i].pos);
}

TEST(PropScatter, AnotherRoadCrossingTheSidewalkBlocksTheSpot) {
    Street s(12.f, 2, 20);
    const auto lamp = s.spots().lamps.at(0);
    // A side street ending right at the lamp.
    s.d.node_positions.push_back({6.f, 0.f, lamp.pos.z});
    s.d.node_positions.push_back({6.f, 0.f, lamp.pos.z + 60.f * (lamp.pos.z > 0.f ? 1.f : -1.f)});
    s.add_edge(2, 3, 5, 3, 8);
    s.chunk.edge_refs = {0, 1};
    EXPECT_TRUE(s.spots().lamps.empty());
}

TEST(PropScatter, WaterBlocksInsideItsRingButNotOnItsIslands) {
    // A bent river of many vertices (its edges spread over many bands) with an island.
    GroundRing river;
    for (int i = 0; i <= 200; ++i)
        river.emplace_back(float(i) * 10.f, 100.f + 40.f * std::sin(float(i) * 0.05f));
    for (int i = 200; i >= 0; --i)
        river.emplace_back(float(i) * 10.f, 400.f + 40.f * std::sin(float(i) * 0.05f));
    const GroundRing island = {{900.f, 220.f}, {1100.f, 220.f}, {1100.f, 280.f}, {900.f, 280.f}};
    const auto index = PropScatter::obstacle_index({}, {WaterRecord{river, {island}}});
    struct Case {
        glm::vec2 p;
        bool blocked;
    } cases[] = {
        {{500.f, 250.f}, true},   // open water
        {{1000.f, 250.f}, false}, // the island's middle
        {{1000.f, 221.f}, true},  // on the island, within the bank margin
        {{500.f, 20.f}, false},   // beyond the south bank
        {{500.f, 480.f}, false},  // beyond the north bank
        {{2100.f, 250.f}, false}, // past the river's end
        {{1500.f, 100.f + 40.f * std::sin(150.f * 0.05f) + 16.f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropScatter::is_blocked(index, c.p, 0.f), c.blocked) << c.p.x << ", " << c.p.y;
}

} // namespace
} // namespace korvane
