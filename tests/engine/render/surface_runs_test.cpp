// A large surface's runs: their boxes follow its arrays, and the ranges drawn leave out the
// runs out of view, merge the inside runs next to one another and keep a run across the
// view's edge alone.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/surface_runs.h"

namespace {

using kv::DrawRange;
using kv::RunSide;
using kv::SurfaceRuns;

constexpr uint32_t R = SurfaceRuns::RUN;

// Runs placed by a letter each: '.' out of view, '/' across its edge, '#' inside it.
struct SelectCase {
    const char* what;
    std::string sides;
    size_t count; // indices in the surface
    std::vector<DrawRange> expected;
};

class SurfaceRunsSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SurfaceRunsSelect, KeepsTheRunsInViewAndMergesTheInsideOnes) {
    const SelectCase& c = GetParam();
    // Each run's box tells its own index by its x, so side_of can look its letter up.
    std::vector<kv::Aabb> boxes;
    for (size_t i = 0; i < c.sides.size(); ++i) {
        kv::Aabb b;
        b.expand(glm::vec3(float(i), 0.f, 0.f));
        boxes.push_back(b);
    }
    auto side_of = [&](const kv::Aabb& b) {
        const char s = c.sides[size_t(b.min.x)];
        return s == '#' ? RunSide::INSIDE : s == '/' ? RunSide::ACROSS : RunSide::OUTSIDE;
    };
    std::vector<DrawRange> out{{1, 2}}; // anything there before is replaced
    SurfaceRuns::select(boxes, c.count, side_of, out);
    ASSERT_EQ(out.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].first, c.expected[i].first) << c.what << " range " << i;
        EXPECT_EQ(out[i].count, c.expected[i].count) << c.what << " range " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceRunsSelect,
    ::testing::Values(SelectCase{"all out of view", "....", 4 * R, {}},
                      SelectCase{"inside runs merged into one call", "####", 4 * R, {{0, 4 * R}}},
                      SelectCase{"runs across the edge drawn one by one", "//", 2 * R, {{0, R}, {R, R}}},
                      SelectCase{"an across run breaks a merge, out runs are left out",
                                 "##/#..##",
                                 8 * R,
                                 {{0, 2 * R}, {2 * R, R}, {3 * R, R}, {6 * R, 2 * R}}},
                      SelectCase{
                          "an inside run after an across one starts its own call", "/##", 3 * R, {{0, R}, {R, 2 * R}}},
                      SelectCase{"the last run shorter", ".##", 2 * R + 30, {{R, R + 30}}},
                      SelectCase{"the last run shorter and across", "#/", R + 6, {{0, R}, {R, 6}}}),
    [](const ::testing::TestParamInfo<SelectCase>& param) { return "case" + std::to_string(param.index); });

TEST(SurfaceRuns, InstancesKeptInRangesThatSpanOnlyShortGaps) {
    // Instances placed by a letter each: '#' kept, '.' left out, ' ' no valid box.
    struct Case {
        const char* kept;
        size_t gap;
        std::vector<DrawRange> expected;
        size_t left_out;
    };
    const Case cases[] = {
        {"........", 2, {}, 8},
        {"########", 0, {{0, 8}}, 0},
        {"#.#..#...#", 0, {{0, 1}, {2, 1}, {5, 1}, {9, 1}}, 6},
        {"#.#..#...#", 2, {{0, 6}, {9, 1}}, 3}, // gaps of 1 and 2 drawn, of 3 not
        {"..##.. ##", 1, {{2, 2}, {7, 2}}, 5},  // the box-less one is left out, its gap too long
    };
    for (const Case& c : cases) {
        const std::string kept = c.kept;
        std::vector<kv::Aabb> boxes(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != ' ') boxes[i].expand(glm::vec3(float(i), 0.f, 0.f));
        std::vector<DrawRange> out;
        const size_t left_out = SurfaceRuns::select_instances(
            boxes, [&](const kv::Aabb& b) { return kept[size_t(b.min.x)] == '#'; }, c.gap, out);
        EXPECT_EQ(out, c.expected) << c.kept << " gap " << c.gap;
        EXPECT_EQ(left_out, c.left_out) << c.kept << " gap " << c.gap;
    }
}

TEST(SurfaceRuns, SplitCutsPlainRunsWithAShorterLastOne) {
    constexpr uint32_t P = SurfaceRuns::PLAIN_RUN;
    std::vector<DrawRange> out;
    SurfaceRuns::split(2 * P + 9, out);
    EXPECT_EQ(out, (std::vector<DrawRange>{{0, P}, {P, P}, {2 * P, 9}}));
    SurfaceRuns::split(0, out);
    EXPECT_TRUE(out.empty());
}

// Blocks of runs are drawn nearest the eye first; the pieces of one range that stay in order
// are joined again, and a range is never joined to another (a run across the view's edge
// stays a call of its own).
TEST(SurfaceRuns, OrderNearFirstDrawsTheNearestBlocksFirst) {
    constexpr uint32_t B = R * SurfaceRuns::ORDER_RUNS;
    std::vector<kv::Aabb> boxes;
    for (int i = 0; i < 3 * int(SurfaceRuns::ORDER_RUNS); ++i) { // three blocks along x
        kv::Aabb box;
        box.expand({float(i), 0.f, 0.f});
        box.expand({float(i) + 1.f, 1.f, 1.f});
        boxes.push_back(box);
    }
    const struct {
        const char* what;
        float eye_x;
        std::vector<DrawRange> ranges, expected;
    } cases[] = {
        {"seen from the far end", 100.f, {{0, 3 * B}}, {{2 * B, B}, {B, B}, {0, B}}},
        {"seen from the near end", -100.f, {{0, 3 * B}}, {{0, 3 * B}}},
        {"from inside the middle block", 6.5f, {{0, 3 * B}}, {{B, 2 * B}, {0, B}}},
        {"a run across the edge between two ranges",
         -100.f,
         {{0, B}, {B, R}, {B + R, B - R}},
         {{0, B}, {B, R}, {B + R, B - R}}},
        {"a range inside a block", 100.f, {{R, 2 * R}, {2 * B, R}}, {{2 * B, R}, {R, 2 * R}}},
    };
    for (const auto& c : cases) {
        std::vector<DrawRange> ranges = c.ranges;
        SurfaceRuns::order_near_first(boxes, {c.eye_x, 0.5f, 0.5f}, ranges);
        EXPECT_EQ(ranges, c.expected) << c.what;
    }
}

// A strip of quads along x, one unit apart, drawn in order.
kv::Mesh strip(int quads, bool indexed) {
    kv::Surface s;
    for (int i = 0; i < quads; ++i) {
        const float x = float(i);
        const glm::vec3 a{x, 0, 0}, b{x + 1, 0, 0}, c{x + 1, 0, 1}, d{x, 0, 1};
        for (const glm::vec3& p : {a, b, c, a, c, d})
            s.positions.push_back(p);
    }
    if (indexed)
        for (uint32_t i = 0; i < s.positions.size(); ++i)
            s.indices.push_back(i);
    kv::Mesh m;
    m.add_surface(std::move(s));
    return m;
}

TEST(SurfaceRuns, RunBoundsHoldEachRunsVerticesAndFollowAnEdit) {
    // 128 quads of six vertices make one run of 768.
    constexpr size_t L = 768;
    for (bool indexed : {false, true}) {
        kv::Mesh m = strip(300, indexed);
        const std::vector<kv::Aabb>& boxes = m.surface(0).run_bounds(L);
        ASSERT_EQ(boxes.size(), 3u) << indexed;
        EXPECT_FLOAT_EQ(boxes[0].min.x, 0.f);
        EXPECT_FLOAT_EQ(boxes[0].max.x, 128.f);
        EXPECT_FLOAT_EQ(boxes[1].min.x, 128.f);
        EXPECT_FLOAT_EQ(boxes[1].max.x, 256.f);
        EXPECT_FLOAT_EQ(boxes[2].max.x, 300.f);
        EXPECT_FLOAT_EQ(boxes[2].max.z, 1.f);
        // Moved through edit_surface, even in place: the boxes are worked out again.
        for (glm::vec3& p : m.edit_surface(0).positions)
            p.y += 5.f;
        EXPECT_FLOAT_EQ(m.surface(0).run_bounds(L)[1].min.y, 5.f) << indexed;
    }
    // Indices that gather far vertices into one run make that run's box wide.
    kv::Mesh m = strip(300, true);
    kv::Surface& s = m.edit_surface(0);
    s.indices[L + 1] = uint32_t(s.positions.size() - 1);
    EXPECT_FLOAT_EQ(m.surface(0).run_bounds(L)[1].max.x, 299.f); // the last quad's last corner
    EXPECT_FLOAT_EQ(m.surface(0).run_bounds(L)[0].max.x, 128.f);
}

} // namespace
