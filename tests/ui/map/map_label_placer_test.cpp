// The overlay label placer: candidate corners, the crowding cost, and which labels stay.

#include <gtest/gtest.h>

#include "src/ui/map/map_label_placer.h"
#include "src/ui/map/map_view.h"

namespace korvane {
namespace {

using P = MapLabelPlacer;
using Side = P::Side;

P::Request req(const char* kind, std::vector<glm::vec2> candidates, bool keep, glm::vec2 size = {40, 10}) {
    P::Request r;
    r.kind = kind;
    r.text = kind;
    r.px = 12;
    r.size = size;
    r.candidates = std::move(candidates);
    r.keep = keep;
    return r;
}

TEST(MapLabelPlacer, CandidatesAroundAnAnchorAndShiftedFromHome) {
    const kv::Rect2 anchor(100, 100, 20, 10);
    const auto c =
        P::candidates_around(anchor, {40, 8}, {Side::BELOW, Side::ABOVE, Side::RIGHT, Side::LEFT, Side::CENTRE}, 4);
    const std::vector<glm::vec2> want = {{90, 114}, {90, 88}, {124, 101}, {56, 101}, {90, 101}};
    EXPECT_EQ(c, want);
    const auto s = P::shifted_candidates(kv::Rect2(10, 20, 5, 5), {18, 36, 54, 72});
    ASSERT_EQ(s.size(), 17u);
    EXPECT_EQ(s[0], glm::vec2(10, 20));
    EXPECT_EQ(s[1], glm::vec2(10, 2));  // up
    EXPECT_EQ(s[2], glm::vec2(10, 38)); // down
    EXPECT_EQ(s[3], glm::vec2(-8, 20)); // left
    EXPECT_EQ(s[4], glm::vec2(28, 20)); // right
    EXPECT_EQ(s[16], glm::vec2(82, 20));
}

TEST(MapLabelPlacer, MarkerBoxes) {
    EXPECT_EQ(MapView::player_box({50, 50}), kv::Rect2(33, 33, 34, 34));
    EXPECT_EQ(MapView::pin_box({50, 50}), kv::Rect2(38, 18, 24, 32));
}

TEST(MapLabelPlacer, CostCountsAreaOutsideAndOverlapsButNotTouching) {
    const kv::Rect2 bounds(0, 0, 100, 100);
    struct Case {
        const char* what;
        kv::Rect2 rect;
        std::vector<kv::Rect2> taken;
        float cost;
    } cases[] = {
        {"free", {10, 10, 10, 10}, {}, 0.f},
        {"touching the edge", {90, 90, 10, 10}, {}, 0.f},
        {"half out", {95, 10, 10, 10}, {}, 50.f},
        {"touching a taken one", {10, 10, 10, 10}, {{20, 10, 10, 10}}, 0.f},
        {"overlap 5 x 10", {10, 10, 10, 10}, {{15, 10, 10, 10}}, 50.f},
        {"two overlaps", {10, 10, 10, 10}, {{15, 10, 10, 10}, {10, 15, 10, 10}}, 100.f},
        {"a sliver costs at least 0.01", {10, 10, 10, 10}, {{19.999f, 10, 10, 0.0001f}}, 0.01f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(P::crowding_cost(c.rect, c.taken, bounds), c.cost, 1e-3) << c.what;
}

TEST(MapLabelPlacer, PlacesInOrderKeepsCrowdedKeptLabelsAndDropsOthers) {
    const kv::Rect2 bounds(0, 0, 200, 100);
    // Everything wants the same spot: the first takes it, the kept ones go crowded to their
    // cheapest candidate, the one not kept is dropped.
    const std::vector<P::Request> requests = {
        req("player", {{10, 10}}, true),
        req("target", {{10, 10}, {40, 15}}, true),
        req("district", {{10, 10}}, false),
        req("demand", {{10, 10}, {100, 50}}, false),
    };
    const auto placed = P::place_labels(requests, {}, bounds);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].kind, "player");
    EXPECT_FALSE(placed[0].crowded);
    EXPECT_EQ(placed[1].kind, "target");
    EXPECT_TRUE(placed[1].crowded);
    EXPECT_EQ(placed[1].rect.position, glm::vec2(40, 15)); // overlaps less than the first candidate
    EXPECT_EQ(placed[2].kind, "demand");
    EXPECT_FALSE(placed[2].crowded);
    EXPECT_EQ(placed[2].rect.position, glm::vec2(100, 50));
}

TEST(MapLabelPlacer, ObstaclesAndEarlierLabelsAreGrownByTheGap) {
    const kv::Rect2 bounds(0, 0, 200, 100);
    // An obstacle ending at x 50 blocks a label starting at 52 (within 3 px), not one at 53.
    const auto a = P::place_labels({req("demand", {{52, 10}, {120, 10}}, false)}, {{0, 0, 50, 50}}, bounds);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].rect.position, glm::vec2(120, 10));
    const auto b = P::place_labels({req("demand", {{53, 10}}, false)}, {{0, 0, 50, 50}}, bounds);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].rect.position, glm::vec2(53, 10));
    // Equal costs: the earlier candidate wins; no candidate: dropped even when kept.
    const auto c = P::place_labels({req("target", {{190, 10}, {190, 50}}, true)}, {}, bounds);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].rect.position, glm::vec2(190, 10));
    EXPECT_TRUE(c[0].crowded);
    EXPECT_TRUE(P::place_labels({req("player", {}, true)}, {}, bounds).empty());
}

} // namespace
} // namespace korvane
