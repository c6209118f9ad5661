#pragma once
// An offscreen framebuffer: a colour texture (and depth), optionally drawn multisampled
// and resolved into the texture. GL backend only.

#include <cstdint>

#include <glm/glm.hpp>

namespace kv {

class GlResources;

class GlRenderTarget {
public:
    GlRenderTarget() = default;
    ~GlRenderTarget();
    GlRenderTarget(const GlRenderTarget&) = delete;
    GlRenderTarget& operator=(const GlRenderTarget&) = delete;

    // (Re)creates the target when the size, format or sample count changed.
    // `color_format` is a sized GL format (GL_RGBA8, GL_RGBA16F, GL_R11F_G11F_B10F); 0 samples:
    // no multisampling.
    bool ensure(glm::ivec2 size, uint32_t color_format, int samples, bool depth);
    // Binds the framebuffer to draw into (the multisampled one when there is one).
    void bind_draw() const;
    // Copies the multisampled picture into the colour texture (nothing without multisampling):
    // with `resources`, by drawing the mean of each pixel's samples with its program (the blit's
    // own programs are the driver's, which a software rasteriser builds anew in every run, tens of
    // milliseconds on the first); else, or when that program does not build, by a blit. Leaves
    // blending, depth test, culling and scissor off and the default framebuffer bound.
    void resolve(GlResources* resources = nullptr) const;
    // The same, into the colour texture of `dest` (a target of the same size without
    // multisampling) instead of this target's own.
    void resolve_into(const GlRenderTarget& dest, GlResources* resources) const;
    uint32_t color_texture() const { return color_; }
    uint32_t resolved_framebuffer() const { return fbo_; }
    glm::ivec2 size() const { return size_; }
    int samples() const { return samples_; } // 0: not multisampled
    void release();
    // Hands the colour texture over to the caller (who then owns it); the target forgets it.
    uint32_t take_color_texture();

private:
    void resolve_to_(uint32_t fbo, GlResources* resources) const;

    glm::ivec2 size_{0};
    uint32_t format_ = 0;
    int samples_ = 0;
    bool depth_ = false;
    uint32_t fbo_ = 0, color_ = 0, depth_rb_ = 0;
    uint32_t ms_fbo_ = 0, ms_color_ = 0, ms_depth_ = 0;
};

} // namespace kv
