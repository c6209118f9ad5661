/*
 * Builds, binds and resolves an offscreen framebuffer. ensure must succeed before bind_draw;
 * drawing then goes to the multisampled framebuffer if there is one, and a resolve brings it into
 * a plain colour texture that can be sampled. Without samples the drawing lands in that texture
 * directly.
 */
#include "engine/render/gl_render_target.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/gl_resources.h"

namespace kv {

GlRenderTarget::~GlRenderTarget() { release(); }

void GlRenderTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
    if (ms_fbo_) glDeleteFramebuffers(1, &ms_fbo_);
    if (ms_color_) glDeleteTextures(1, &ms_color_);
    if (ms_depth_) glDeleteRenderbuffers(1, &ms_depth_);
    // Zeroed names make a second release, or the destructor after it, do nothing. The zero size is
    // what draw_kept_main_view checks to see that no target could be made.
    fbo_ = color_ = depth_rb_ = ms_fbo_ = ms_color_ = ms_depth_ = 0;
    size_ = glm::ivec2(0);
}

uint32_t GlRenderTarget::take_color_texture() {
    uint32_t t = color_;
    // Cleared first, so that release deletes everything but this texture. The framebuffer goes
    // too, so the next ensure builds a new target.
    color_ = 0;
    release();
    return t;
}

bool GlRenderTarget::ensure(glm::ivec2 size, uint32_t color_format, int samples, bool depth) {
    // Each side is raised on its own: 0x720 becomes 1x720, and size() reports that.
    size = glm::max(size, glm::ivec2(1));
    if (samples > 0) {
        GLint max_samples = 0, max_texture_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &max_texture_samples);
        // Limited before the comparison below: 8 asked with limits of 8 and 4 gives 4, and the
        // same request next time matches the stored 4 instead of rebuilding.
        samples = std::min({samples, int(max_samples), int(max_texture_samples)});
    } else {
        samples = 0;
    }
    // A match keeps the picture as well. Otherwise the texture is a new one, so a name got earlier
    // from color_texture() no longer holds.
    if (fbo_ && size == size_ && color_format == format_ && samples == samples_ && depth == depth_) return true;
    release();
    size_ = size;
    format_ = color_format;
    samples_ = samples;
    depth_ = depth;

    GLenum type = color_format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    GLenum layout = GL_RGBA;
    if (color_format == GL_R11F_G11F_B10F) {
        type = GL_FLOAT;
        layout = GL_RGB;
    }
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(color_format), size.x, size.y, 0, layout, type, nullptr);
    // Only level 0 exists; the default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    // With samples, depth belongs to the multisampled framebuffer below; this one then only
    // receives resolved colour.
    if (depth && samples == 0) {
        glGenRenderbuffers(1, &depth_rb_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
        glGenFramebuffers(1, &ms_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, ms_fbo_);
        // A texture, so that the resolve can read its samples.
        glGenTextures(1, &ms_color_);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, ms_color_);
        // GL_TRUE fixes the sample positions, which GL requires of a texture that shares a
        // framebuffer with a renderbuffer, as it does with the depth below.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GLenum(color_format), size.x, size.y, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, ms_color_, 0);
        if (depth) {
            glGenRenderbuffers(1, &ms_depth_);
            glBindRenderbuffer(GL_RENDERBUFFER, ms_depth_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ms_depth_);
        }
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        log_error(str_format("GlRenderTarget: framebuffer %dx%d (%d samples) is incomplete", size.x, size.y, samples));
        // Nothing half built stays behind: fbo_ is 0 again, so the next ensure tries afresh.
        release();
        return false;
    }
    return true;
}

void GlRenderTarget::bind_draw() const {
    glBindFramebuffer(GL_FRAMEBUFFER, ms_fbo_ ? ms_fbo_ : fbo_);
    glViewport(0, 0, size_.x, size_.y);
}

void GlRenderTarget::resolve(GlResources* resources) const { resolve_to_(fbo_, resources); }

void GlRenderTarget::resolve_into(const GlRenderTarget& dest, GlResources* resources) const {
    // On a mismatch `dest` keeps the picture it had.
    if (dest.size_ != size_ || dest.samples_ != 0) return;
    resolve_to_(dest.fbo_, resources);
}

void GlRenderTarget::resolve_to_(uint32_t fbo, GlResources* resources) const {
    // Without multisampling bind_draw has already drawn into the colour texture.
    if (!ms_fbo_) return;
    if (resources) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, size_.x, size_.y);
        // State left by earlier passes could clip, blend or reject the drawing that has to replace
        // every pixel.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        const bool drawn = resources->draw_sample_mean(ms_color_, samples_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (drawn) return;
    }
    // A blit from a multisampled framebuffer needs source and destination rectangles of equal
    // size, which is why resolve_into compares sizes first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ms_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace kv
