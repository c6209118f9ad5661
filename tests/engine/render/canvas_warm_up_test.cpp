// Frames under a budget longer than a 60 Hz frame's (the menu's) draw each canvas program once
// with each texture the canvases have drawn with, so that a screen's first frame after the
// menu builds no rasteriser code for them: each pair once, nothing on the screen, and never
// under the default budget.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/canvas.h"
#include "engine/render/gl_canvas_renderer.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"

namespace {

const glm::ivec2 SIZE(64, 64);

class CanvasWarmUp : public kv::GlTestContext {
protected:
    void TearDown() override {
        if (renderer_) renderer_->set_frame_budget_ms(kv::GlRenderer::DEFAULT_FRAME_BUDGET_MS);
    }
    // One frame of `canvas` alone: its warm-up draws and the picture.
    int frame(kv::Node& root, const kv::Canvas& canvas, kv::Image* picture = nullptr) {
        renderer_->render_frame(&root, SIZE, {&canvas});
        if (picture) *picture = renderer_->read_screen(SIZE);
        return renderer_->stats().programs_warmed_up;
    }
};

TEST_F(CanvasWarmUp, EachProgramIsDrawnOnceWithEachTextureAndLeavesThePictureAlone) {
    kv::Node root("Root");
    kv::Canvas canvas;
    canvas.draw_rect(kv::Rect2({8.f, 8.f}, {30.f, 20.f}), {0.9f, 0.3f, 0.2f, 1.f});

    // Under the default budget: never, however idle the frames.
    kv::Image before, after;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(root, canvas, &before), 0) << i;

    renderer_->set_frame_budget_ms(1e9);
    // Five kinds, plain and with the rounded clip, with the one texture drawn (the white one);
    // the plain rectangle's pair was drawn by the canvas itself.
    EXPECT_EQ(frame(root, canvas, &after), 2 * kv::GlCanvasRenderer::KIND_COUNT - 1);
    EXPECT_EQ(after.data(), before.data());
    EXPECT_EQ(frame(root, canvas), 0);
}

// A texture freed since a canvas drew with it is left out: binding its old name would be an error.
TEST_F(CanvasWarmUp, ATextureFreedSinceItWasDrawnWithIsNotBound) {
    kv::Node root("Root");
    auto texture = kv::Texture::from_image(kv::Image(4, 4), kv::TextureFilter::NEAREST);
    {
        kv::Canvas canvas;
        canvas.draw_texture_rect(texture, kv::Rect2({4.f, 4.f}, {16.f, 16.f}));
        frame(root, canvas);
    }
    texture.reset();
    kv::Canvas plain;
    plain.draw_rect(kv::Rect2({8.f, 8.f}, {30.f, 20.f}), {0.9f, 0.3f, 0.2f, 1.f});
    frame(root, plain); // frees the texture's GL copy
    while (glGetError() != GL_NO_ERROR) {
    }
    renderer_->set_frame_budget_ms(1e9);
    for (int i = 0; i < 3; ++i)
        frame(root, plain);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
