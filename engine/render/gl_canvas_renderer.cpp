#include "engine/render/gl_canvas_renderer.h"

#include <cstddef>

#include <epoxy/gl.h>

#include "engine/render/gl_shader_sources.h"

namespace kv {

GlCanvasRenderer::GlCanvasRenderer(GlResources& resources) : resources_(resources) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    GLsizei stride = sizeof(CanvasVertex);
    auto attr = [&](GLuint loc, int comps, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 2, offsetof(CanvasVertex, position));
    attr(1, 2, offsetof(CanvasVertex, uv));
    attr(2, 4, offsetof(CanvasVertex, color));
    attr(3, 2, offsetof(CanvasVertex, local));
    attr(4, 2, offsetof(CanvasVertex, half));
    attr(5, 4, offsetof(CanvasVertex, radii));
    attr(6, 1, offsetof(CanvasVertex, mode));
    glBindVertexArray(0);
}

GlCanvasRenderer::~GlCanvasRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

int GlCanvasRenderer::draw(const Canvas& canvas, glm::ivec2 target_size, bool flip) {
    if (canvas.empty()) return 0;
    const GlShader* shader = resources_.program("canvas", glsl::CANVAS_VERTEX, glsl::CANVAS_FRAGMENT);
    if (!shader) return 0;
    // Textures first: uploading binds other objects.
    std::vector<uint32_t> textures;
    textures.reserve(canvas.batches().size());
    for (const CanvasBatch& b : canvas.batches())
        textures.push_back(resources_.texture(b.texture.get()));

    shader->use();
    shader->set("u_target_size", glm::vec2(target_size));
    shader->set("u_flip", flip ? -1.f : 1.f);
    shader->set("u_texture", 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(canvas.vertices().size() * sizeof(CanvasVertex)), canvas.vertices().data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(canvas.indices().size() * sizeof(uint32_t)),
                 canvas.indices().data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    int draws = 0;
    for (size_t i = 0; i < canvas.batches().size(); ++i) {
        const CanvasBatch& b = canvas.batches()[i];
        if (b.index_count == 0) continue;
        if (b.clipped) {
            if (!b.clip.has_area()) continue;
            glEnable(GL_SCISSOR_TEST);
            int x = int(b.clip.position.x), w = int(b.clip.size.x + 0.999f), h = int(b.clip.size.y + 0.999f);
            int y = flip ? int(b.clip.position.y) : target_size.y - int(b.clip.position.y) - h;
            glScissor(x, y, w, h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.first_index) * sizeof(uint32_t)));
        ++draws;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    return draws;
}

} // namespace kv
