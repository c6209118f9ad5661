/*
 * Records shapes on a Canvas and checks how GlCanvasRenderer::split_runs cuts one of its batches
 * into runs, each a kind of shape with a range of the index list. The tests need no renderer
 * object, as split_runs is called on the class with the canvas, a batch and a vector for the runs.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/canvas.h"
#include "engine/render/gl_canvas_renderer.h"
#include "engine/render/image.h"

namespace {

using Kind = kv::GlCanvasRenderer::Kind;
using CanvasRun = kv::GlCanvasRenderer::Run;

// One batch of mixed shapes is drawn kind by kind, in the order they were asked for, and
// neighbours of one kind stay one draw.
TEST(CanvasRuns, ABatchIsCutWhereTheKindOfShapeChangesAndKeepsItsOrder) {
    auto texture = std::make_shared<kv::Texture>(kv::Image(2, 2));
    kv::Canvas c;
    c.draw_rect({0, 0, 10, 10}, glm::vec4(1.f));
    c.draw_gradient_rect({0, 0, 10, 10}, {glm::vec4(1.f), glm::vec4(1.f), glm::vec4(1.f), glm::vec4(1.f)});
    c.draw_polygon({{0, 0}, {10, 0}, {5, 8}}, glm::vec4(1.f));
    c.draw_rounded_rect({0, 0, 10, 10}, glm::vec4(1.f), {2, 2, 2, 2});
    c.draw_rounded_rect({0, 0, 10, 10}, glm::vec4(1.f), {2, 2, 2, 2}, false);
    c.draw_rounded_border({0, 0, 10, 10}, glm::vec4(1.f), {2, 2, 2, 2}, 1.f);
    c.draw_line({0, 0}, {10, 10}, glm::vec4(1.f), 2.f);
    // Both textured draws use the same texture and follow each other, so they are expected as one
    // run.
    c.draw_texture_rect(texture, {0, 0, 10, 10});
    c.draw_texture_rect(texture, {10, 0, 10, 10});
    c.draw_rect({0, 0, 10, 10}, glm::vec4(1.f));
    ASSERT_EQ(c.batches().size(), 1u);

    std::vector<CanvasRun> runs;
    kv::GlCanvasRenderer::split_runs(c, c.batches()[0], runs);
    // A quad takes 6 indices and the triangle 3, so the first run is 6 + 6 + 3 = 15. The smooth
    // and the hard rounded box share a kind, 12 from index 15. The last rectangle is plain again
    // but not a neighbour of the first run, so it gets its own at 51.
    const std::vector<CanvasRun> want = {{Kind::PLAIN, 0, 15}, {Kind::ROUNDED, 15, 12},  {Kind::BORDER, 27, 6},
                                         {Kind::LINE, 33, 6},  {Kind::TEXTURED, 39, 12}, {Kind::PLAIN, 51, 6}};
    ASSERT_EQ(runs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(runs[i].kind, want[i].kind) << i;
        EXPECT_EQ(runs[i].first_index, want[i].first_index) << i;
        EXPECT_EQ(runs[i].index_count, want[i].index_count) << i;
    }
}

// A batch that starts later in the index list is cut from its own first index on.
TEST(CanvasRuns, ALaterBatchStartsAtItsOwnIndices) {
    kv::Canvas c;
    c.draw_rect({0, 0, 10, 10}, glm::vec4(1.f));
    // The clip makes the line start a second batch.
    c.push_clip({0, 0, 5, 5});
    c.draw_line({0, 0}, {10, 10}, glm::vec4(1.f));
    c.pop_clip();
    ASSERT_EQ(c.batches().size(), 2u);
    std::vector<CanvasRun> runs;
    kv::GlCanvasRenderer::split_runs(c, c.batches()[1], runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].kind, Kind::LINE);
    // The first index counts from the start of the canvas's list, past the rectangle's 6, not from
    // the start of the batch.
    EXPECT_EQ(runs[0].first_index, 6u);
    EXPECT_EQ(runs[0].index_count, 6u);
}

} // namespace
