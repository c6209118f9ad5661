#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl_render_target.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_shader.h"
#include "tests/support/gl_test_context.h"

namespace {

class RenderTargetResolve : public kv::GlTestContext {};

// Slanted triangles of several colours, some over others: their edges cover parts of pixels,
// so the samples of a pixel differ and the resolve has something to average.
void draw_edges(const kv::GlShader& flat, uint32_t vao) {
    struct Tri {
        float x0, y0, x1, y1, x2, y2;
        float r, g, b, a;
    };
    const Tri tris[] = {
        {-0.9f, -0.8f, 0.7f, -0.3f, -0.2f, 0.9f, 0.9f, 0.2f, 0.1f, 1.f},
        {-0.3f, -0.95f, 0.95f, 0.1f, 0.2f, 0.6f, 0.1f, 0.7f, 0.35f, 0.5f},
        {-0.95f, 0.3f, 0.1f, -0.15f, 0.55f, 0.98f, 0.25f, 0.3f, 0.95f, 0.8f},
    };
    flat.use();
    glBindVertexArray(vao);
    for (const Tri& t : tris) {
        flat.set("u_corners", glm::mat3(t.x0, t.y0, 0.f, t.x1, t.y1, 0.f, t.x2, t.y2, 0.f));
        flat.set("u_color", glm::vec4(t.r, t.g, t.b, t.a));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
}

std::vector<float> read_back(const kv::GlRenderTarget& target) {
    std::vector<float> px(size_t(target.size().x) * size_t(target.size().y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.resolved_framebuffer());
    glReadPixels(0, 0, target.size().x, target.size().y, GL_RGBA, GL_FLOAT, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

} // namespace

// The resolve drawn with the engine's own program gives, pixel for pixel, what the driver's
// blit gives for the same multisampled picture, in the eight-bit and the half-float formats.
TEST_F(RenderTargetResolve, MeanOfTheSamplesIsWhatTheBlitGives) {
    auto flat = kv::GlShader::build("flat triangle", R"(#version 330 core
uniform mat3 u_corners;
void main() { gl_Position = vec4(u_corners[gl_VertexID].xy, 0.0, 1.0); })",
                                    R"(#version 330 core
uniform vec4 u_color;
out vec4 o_color;
void main() { o_color = u_color; })");
    ASSERT_NE(flat, nullptr);
    kv::GlResources resources;
    uint32_t vao = 0;
    glGenVertexArrays(1, &vao);
    for (uint32_t format : {uint32_t(GL_RGBA8), uint32_t(GL_RGBA16F)}) {
        SCOPED_TRACE(format == GL_RGBA8 ? "RGBA8" : "RGBA16F");
        kv::GlRenderTarget target;
        ASSERT_TRUE(target.ensure({61, 37}, format, 4, false));
        target.bind_draw();
        glClearColor(0.05f, 0.1f, 0.15f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw_edges(*flat, vao);
        target.resolve(); // the blit
        const std::vector<float> blitted = read_back(target);
        target.resolve(&resources); // the same samples, drawn by their mean
        const std::vector<float> drawn = read_back(target);
        ASSERT_EQ(blitted.size(), drawn.size());
        bool painted = false;
        size_t differing = 0;
        for (size_t i = 0; i < blitted.size(); ++i) {
            painted = painted || blitted[i] != blitted[i % 4];
            differing += blitted[i] != drawn[i];
        }
        EXPECT_TRUE(painted);
        EXPECT_EQ(differing, 0u);
    }
    glDeleteVertexArrays(1, &vao);
}
