#pragma once
// Draws a Canvas into the bound framebuffer. GL backend only.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/canvas.h"
#include "engine/render/gl_resources.h"

namespace kv {

class GlCanvasRenderer {
public:
    explicit GlCanvasRenderer(GlResources& resources);
    ~GlCanvasRenderer();
    GlCanvasRenderer(const GlCanvasRenderer&) = delete;
    GlCanvasRenderer& operator=(const GlCanvasRenderer&) = delete;

    // `flip`: the target is a texture whose first row is the picture's top.
    // Returns the number of draw calls.
    int draw(const Canvas& canvas, glm::ivec2 target_size, bool flip);

private:
    GlResources& resources_;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
};

} // namespace kv
