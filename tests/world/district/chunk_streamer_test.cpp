// ChunkStreamer: wanted states by distance, the order of changes, and the solid band.

#include <gtest/gtest.h>

#include "src/world/district/chunk_streamer.h"

namespace korvane {
namespace {

using State = ChunkStreamer::State;

// A row of chunks 0..n-1 of 400 m along +x at the origin.
ChunkStreamer row_of(int n) {
    ChunkStreamer s;
    std::vector<ChunkKey> keys;
    for (int c = 0; c < n; ++c)
        keys.push_back({c, 0});
    s.setup(keys, 400.0, {0, 0});
    return s;
}

// Applies updates at pos until nothing changes; the changes in order.
std::vector<ChunkStreamer::Change> settle(ChunkStreamer& s, const glm::vec3& pos) {
    std::vector<ChunkStreamer::Change> all;
    for (int i = 0; i < 100; ++i) {
        std::vector<ChunkStreamer::Change> c = s.update(pos);
        if (c.empty()) break;
        s.apply(c);
        all.insert(all.end(), c.begin(), c.end());
    }
    return all;
}

TEST(ChunkStreamerTest, WantedStateFollowsTheDistanceToTheChunkSquare) {
    // Chunk 1 covers x 400..800; the point stands d metres left of it, at z 200.
    struct Case {
        double d;
        State from;
        State want;
    };
    const Case cases[] = {
        {250.0, State::UNLOADED, State::SOLID}, // straight to SOLID
        {251.0, State::UNLOADED, State::VISUAL},
        {251.0, State::VISUAL, State::VISUAL},
        {650.0, State::UNLOADED, State::VISUAL},
        {700.0, State::UNLOADED, State::UNLOADED},
        {899.0, State::VISUAL, State::VISUAL},
        {901.0, State::VISUAL, State::UNLOADED},
        {901.0, State::SOLID, State::UNLOADED},
        // The solid band: a solid chunk keeps its collision a little past the radius.
        {251.0, State::SOLID, State::SOLID},
        {250.0 + ChunkStreamer::SOLID_HYSTERESIS_M, State::SOLID, State::SOLID},
        {251.0 + ChunkStreamer::SOLID_HYSTERESIS_M, State::SOLID, State::VISUAL},
    };
    for (const Case& c : cases) {
        ChunkStreamer s;
        s.setup({{1, 0}}, 400.0, {0, 0});
        s.apply({{{1, 0}, c.from}});
        const glm::vec3 pos(float(400.0 - c.d), 7.f, 200.f);
        std::vector<ChunkStreamer::Change> ch = s.update(pos);
        const State got = ch.empty() ? c.from : ch.front().to;
        EXPECT_EQ(got, c.want) << "d=" << c.d << " from " << int(c.from);
    }
}

TEST(ChunkStreamerTest, BackAndForthAcrossTheSolidRadiusKeepsTheCollision) {
    ChunkStreamer s;
    s.setup({{1, 0}}, 400.0, {0, 0});
    settle(s, {150.f, 0.f, 200.f}); // 250 m away: solid
    ASSERT_EQ(s.state_of({1, 0}), State::SOLID);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(s.update({145.f, 0.f, 200.f}).empty()); // 255 m
        EXPECT_TRUE(s.update({152.f, 0.f, 200.f}).empty()); // 248 m
    }
}

TEST(ChunkStreamerTest, LoadsNearestFirstAndAllBeforeAnyRelease) {
    ChunkStreamer s = row_of(8); // x 0 .. 3200
    settle(s, {200.f, 0.f, 200.f});
    ASSERT_EQ(s.state_of({0, 0}), State::SOLID);
    ASSERT_EQ(s.state_of({2, 0}), State::VISUAL);
    // A far jump: every load around the new point comes before the first release.
    const std::vector<ChunkStreamer::Change> order = settle(s, {3000.f, 0.f, 200.f});
    ASSERT_FALSE(order.empty());
    // Loads: chunk 7 (under the point) first, then 6 (200 m), then 5 (600 m); releases after.
    EXPECT_EQ(order[0], (ChunkStreamer::Change{{7, 0}, State::SOLID}));
    EXPECT_EQ(order[1], (ChunkStreamer::Change{{6, 0}, State::SOLID}));
    EXPECT_EQ(order[2], (ChunkStreamer::Change{{5, 0}, State::VISUAL}));
    for (size_t i = 3; i < order.size(); ++i)
        EXPECT_EQ(order[i].to, State::UNLOADED) << i;
    EXPECT_EQ(s.active_count(), 3);
}

TEST(ChunkStreamerTest, BorderTiesGoByRowThenColumn) {
    ChunkStreamer s;
    s.setup({{1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 0}}, 400.0, {0, 0}); // one key given twice
    ASSERT_EQ(s.keys().size(), 4u);
    const glm::vec3 corner(400.f, 0.f, 400.f); // distance 0 to all four
    std::vector<ChunkStreamer::Change> order = settle(s, corner);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].key, (ChunkKey{0, 0}));
    EXPECT_EQ(order[1].key, (ChunkKey{1, 0}));
    EXPECT_EQ(order[2].key, (ChunkKey{0, 1}));
    EXPECT_EQ(order[3].key, (ChunkKey{1, 1}));
}

TEST(ChunkStreamerTest, ForceSolidAndApplyIgnoreUnlistedKeys) {
    ChunkStreamer s;
    s.setup({{0, 0}}, 400.0, {-2, 3}); // chunk (0, 0) covers x -800..-400, z 1200..1600
    EXPECT_EQ(s.key_at({-700.f, 0.f, 1300.f}), (ChunkKey{0, 0}));
    EXPECT_EQ(s.key_at({10.f, 0.f, 10.f}), (ChunkKey{2, -3})); // arithmetic, not listed
    EXPECT_TRUE(s.force_solid_at({10.f, 0.f, 10.f}).empty());
    s.apply({{{5, 5}, State::SOLID}});
    EXPECT_EQ(s.active_count(), 0);
    EXPECT_EQ(s.force_solid_at({-700.f, 0.f, 1300.f}), (std::vector<ChunkKey>{{0, 0}}));
    EXPECT_TRUE(s.force_solid_at({-700.f, 0.f, 1300.f}).empty()); // already solid
    EXPECT_EQ(s.active_count(), 1);
    s.changes_per_frame = 0;
    EXPECT_TRUE(s.update({5000.f, 0.f, 0.f}).empty());
}

} // namespace
} // namespace korvane
