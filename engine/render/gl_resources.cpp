/*
 * Keeps the GPU copies of surfaces, instance lists and textures for one GL context, along with the
 * shader programs and small helper objects that drawing shares. A copy is made when a resource is
 * first bound, stored in that resource's own GpuShare under this context's id, and refreshed when
 * its version shows a change. Released objects wait until collect_garbage() deletes them. Mesh
 * data uses attribute locations 0 to 4 and instance data 6 to 11, both recorded in the surface's
 * vertex array, so a surface has to be bound before its instances. The context must be current
 * throughout.
 */
#include "engine/render/gl_resources.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader_sources.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"

namespace kv {

// The id taken here picks this context's entry in every resource's GpuShare, since GL names mean
// nothing in another context. The single white pixel stands in wherever a texture has no picture
// to give.
GlResources::GlResources() : id_(gpu_context_begin()) {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mip levels. With only level 0 present the texture would
    // be incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &vertex_array_);
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Objects already released are deleted first, while the id is still registered and can be asked
// for them.
GlResources::~GlResources() {
    collect_garbage();
    glDeleteTextures(1, &white_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteSamplers(1, &nearest_);
    // What live resources still hold in this context goes with the context.
    gpu_context_end(id_);
}

// Deletes what has been released for this context since the last call. The queue is taken per id
// because the same number may name a live object in another context.
void GlResources::collect_garbage() {
    for (const GpuObject& o : gpu_take_released(id_)) {
        gpu_note_deleted(id_, o);
        GLuint id = o.id;
        switch (o.kind) {
        case GpuKind::BUFFER:
            glDeleteBuffers(1, &id);
            break;
        case GpuKind::TEXTURE:
            glDeleteTextures(1, &id);
            break;
        case GpuKind::VERTEX_ARRAY:
            glDeleteVertexArrays(1, &id);
            break;
        case GpuKind::FRAMEBUFFER:
            glDeleteFramebuffers(1, &id);
            break;
        case GpuKind::RENDERBUFFER:
            glDeleteRenderbuffers(1, &id);
            break;
        }
    }
}

namespace {

// Zero for an empty array, which bind_surface() takes as "the surface lacks this attribute".
template <class T> size_t bytes_of(const std::vector<T>& v) { return v.size() * sizeof(T); }

} // namespace

// Leaves the surface's vertex array bound, ready to draw, uploading it first if needed. False
// means there is nothing to draw: no positions, or arrays that do not agree with each other. The
// caller must then skip the draw, as some other vertex array may be bound.
bool GlResources::bind_surface(const Surface& s) {
    if (s.positions.empty()) return false;
    uint64_t version = uint64_t(s.positions.size()) * 31 + s.index_count(); // content changes reset gpu.version
    GpuShare& gpu = s.gpu.in(id_);
    // UINT64_MAX marks a copy as out of date. The computed version is not compared here, so an
    // edited surface is uploaded again only once its mark has been reset. An inconsistent surface
    // records nothing and is checked again at the next call.
    if (gpu.empty() || gpu.version == UINT64_MAX) {
        // Checked once per upload, not per draw: the buffers drawn are those checked.
        if (!s.is_consistent()) return false;
        // The old objects go to the release queue, and a full new set is built rather than the old
        // buffers refilled.
        gpu.release();
        GLuint vao = 0, ibo = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        // Must be the first object pushed: the bind below takes objects[0] as the vertex array.
        gpu.objects.push_back({GpuKind::VERTEX_ARRAY, vao});
        // Each array in a buffer of its own. Packed one after another in one buffer, the arrays
        // of a small mesh lie close enough for the driver to read them through one binding at
        // offsets that grow with the vertex count, and the software rasteriser then makes its
        // vertex code anew for every mesh size it meets (tens of ms on this thread each time).
        size_t total = 0;
        // Makes one attribute's buffer and records it in the bound vertex array.
        // glVertexAttribPointer captures whichever GL_ARRAY_BUFFER is bound at that moment, so the
        // bind has to come before it. Stride 0 means tightly packed. For an empty array the
        // attribute is switched off, and the shader reads the constant set at the end of
        // bind_surface().
        auto section = [&](GLuint loc, const void* data, size_t bytes, int comps) {
            if (bytes == 0) {
                glDisableVertexAttribArray(loc);
                return;
            }
            GLuint vbo = 0;
            glGenBuffers(1, &vbo);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
            gpu.objects.push_back({GpuKind::BUFFER, vbo, int64_t(bytes)});
            gpu_note_created(id_, gpu.objects.back());
            total += bytes;
        };
        section(0, s.positions.data(), bytes_of(s.positions), 3);
        section(1, s.normals.data(), bytes_of(s.normals), 3);
        section(2, s.uvs.data(), bytes_of(s.uvs), 2);
        section(3, s.colors.data(), bytes_of(s.colors), 4);
        section(4, s.uv2s.data(), bytes_of(s.uv2s), 2);
        if (!s.indices.empty()) {
            glGenBuffers(1, &ibo);
            // The index buffer binding is part of the vertex array's state, so this must happen
            // while vao is bound. Binding the vertex array later brings the indices with it.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes_of(s.indices)), s.indices.data(), GL_STATIC_DRAW);
            gpu.objects.push_back({GpuKind::BUFFER, ibo, int64_t(bytes_of(s.indices))});
            gpu_note_created(id_, gpu.objects.back());
        }
        gpu.version = version;
        if (stats) stats->buffer_bytes += int64_t(total + bytes_of(s.indices));
    }
    glBindVertexArray(gpu.objects[0].id);
    // Attributes the surface lacks read these constants.
    if (s.normals.empty()) glVertexAttrib3f(1, 0.f, 1.f, 0.f);
    // Constant attribute values belong to the context and not to the vertex array, so they cannot
    // be recorded at upload and are set at each bind.
    if (s.uvs.empty()) glVertexAttrib2f(2, 0.f, 0.f);
    if (s.colors.empty()) glVertexAttrib4f(3, 1.f, 1.f, 1.f, 1.f);
    if (s.uv2s.empty()) glVertexAttrib2f(4, 0.f, 0.f);
    return true;
}

// Points attributes 6 to 11 of the currently bound vertex array at the instance data, starting
// from instance `first`. Call it after bind_surface(), and call unbind_instances() while the same
// vertex array is still bound. The draw may cover at most instance_count() - first instances.
void GlResources::bind_instances(const MultiMesh& mm, size_t first) {
    size_t n = mm.instance_count();
    // A 4x4 matrix, a colour and a custom vector: 24 floats, or 96 bytes an instance.
    constexpr size_t FLOATS = 16 + 4 + 4;
    GpuShare& gpu = mm.gpu.in(id_);
    if (gpu.empty()) {
        GLuint buf = 0;
        glGenBuffers(1, &buf);
        gpu.objects.push_back({GpuKind::BUFFER, buf});
        gpu_note_created(id_, gpu.objects.back());
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.objects[0].id);
    // Any change rewrites the whole list. glBufferData makes new storage, so the number of
    // instances may differ from the last upload.
    if (gpu.version != mm.version()) {
        std::vector<float> data(n * FLOATS);
        for (size_t i = 0; i < n; ++i) {
            float* d = &data[i * FLOATS];
            // glm stores matrices by column, so the four vectors at locations 6 to 9 are the
            // columns of the transform.
            std::memcpy(d, &mm.instance_transform(i)[0][0], 16 * sizeof(float));
            // Without per-instance values every instance gets white and zeros, the same defaults
            // set_single_instance_attributes() gives a plain draw.
            glm::vec4 c = mm.use_colors ? mm.instance_color(i) : glm::vec4(1.f);
            glm::vec4 u = mm.use_custom_data ? mm.instance_custom_data(i) : glm::vec4(0.f);
            std::memcpy(d + 16, &c[0], 4 * sizeof(float));
            std::memcpy(d + 20, &u[0], 4 * sizeof(float));
        }
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
        gpu.version = mm.version();
        gpu_note_upload(id_, gpu.objects[0], int64_t(data.size() * sizeof(float)));
        if (stats) stats->buffer_bytes += int64_t(data.size() * sizeof(float));
    }
    GLsizei stride = GLsizei(FLOATS * sizeof(float));
    for (GLuint k = 0; k < 6; ++k) {
        // Six vec4s, 16 bytes apart: 6 to 9 the matrix, 10 the colour, 11 the custom data. The
        // starting instance is folded into the offset, so the draw call needs no base instance:
        // with first = 10, the colour (k = 4) starts at 10 * 96 + 64 = 1024.
        glEnableVertexAttribArray(6 + k);
        glVertexAttribPointer(6 + k, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(first * size_t(stride) + size_t(k) * 16));
        // Steps once per instance instead of once per vertex.
        glVertexAttribDivisor(6 + k, 1);
    }
}

// The surface keeps its vertex array between draws. Left enabled, these arrays would make its next
// single draw read the instance buffer instead of the constants.
void GlResources::unbind_instances() {
    for (GLuint k = 0; k < 6; ++k) {
        glVertexAttribDivisor(6 + k, 0);
        glDisableVertexAttribArray(6 + k);
    }
}

// Identity transform, white, zero custom data, so one shader serves both single and instanced
// draws. These are read only while arrays 6 to 11 are disabled.
void GlResources::set_single_instance_attributes() {
    glVertexAttrib4f(6, 1, 0, 0, 0);
    glVertexAttrib4f(7, 0, 1, 0, 0);
    glVertexAttrib4f(8, 0, 0, 1, 0);
    glVertexAttrib4f(9, 0, 0, 0, 1);
    glVertexAttrib4f(10, 1, 1, 1, 1);
    glVertexAttrib4f(11, 0, 0, 0, 0);
}

namespace {

// A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, but 96 & 95 is 64.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The mip levels below the bound texture's first, box-filtered here: for a power-of-two picture
// they are what glGenerateMipmap gives, but a software rasteriser generates them with blit
// programs it compiles on first use, tens of milliseconds in the frame that first shows a
// mipmapped texture (the launch's first frame, with the asphalt).
void upload_mip_levels(const Image& base, bool fresh) {
    // Each level is halved from the one before, and the 1x1 level is uploaded before the loop
    // ends, because trilinear sampling needs the full chain. A 64x64 picture gets levels 1 (32x32)
    // to 6 (1x1).
    Image level = base.half_size();
    for (GLint i = 1;; ++i) {
        // The first upload allocates each level. Later ones overwrite it in place, which relies on
        // the picture keeping its size.
        if (fresh)
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width(), level.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data().data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, i, 0, 0, level.width(), level.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            level.data().data());
        if (level.width() == 1 && level.height() == 1) break;
        level = level.half_size();
    }
}

// The alpha of rows [first, end) of `img`, one byte a pixel.
std::vector<uint8_t> alpha_rows(const Image& img, int first, int end) {
    // The + 3 lands on the alpha of the first RGBA pixel. For a width of 4 and rows [2, 3) the
    // source starts at byte 2 * 4 * 4 + 3 = 35 and the bytes read are 35, 39, 43 and 47.
    const size_t w = size_t(img.width());
    std::vector<uint8_t> out(w * size_t(end - first));
    const uint8_t* src = img.data().data() + size_t(first) * w * 4 + 3;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = src[i * 4];
    return out;
}

// A white picture carried by its alpha (Texture::white_alpha) into the bound texture, one channel
// read as white with that alpha: the rows edited since `sent` (a version of `t`), or all of
// them when `fresh` or unknown. A fresh texture filled with one colour since its last change
// anywhere is cleared to it on the GPU and gets only the rows edited since the fill.
void upload_white_alpha(const Texture& t, uint32_t id, bool fresh, uint64_t sent) {
    const Image& img = t.image();
    std::optional<std::pair<int, int>> rows;
    if (fresh) {
        // Red, green and blue read as one and alpha reads the stored channel. The swizzle stays
        // with the texture, so setting it once is enough.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        if (t.whole_fill() && epoxy_has_gl_extension("GL_ARB_clear_texture")) {
            // Storage only, with no pixels sent. It has to exist before it can be cleared.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width(), img.height(), 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
            const uint8_t alpha = t.whole_fill()->a;
            glClearTexImage(id, 0, GL_RED, GL_UNSIGNED_BYTE, &alpha);
            rows = t.rows_changed_since(t.whole_version());
        } else {
            const std::vector<uint8_t> all = alpha_rows(img, 0, img.height());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width(), img.height(), 0, GL_RED, GL_UNSIGNED_BYTE, all.data());
            return;
        }
    } else {
        rows = t.rows_changed_since(sent);
    }
    // No range means the edits since that version are not known, so all rows are sent.
    if (!rows) rows = std::make_pair(0, img.height());
    // An empty range means nothing was edited; after a clear the texture is then already complete.
    if (rows->second <= rows->first) return;
    const std::vector<uint8_t> band = alpha_rows(img, rows->first, rows->second);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows->first, img.width(), rows->second - rows->first, GL_RED, GL_UNSIGNED_BYTE,
                    band.data());
}

} // namespace

// Returns the GL name for `t`, uploading first if its version has moved. A null texture, an empty
// picture or a viewport with no picture yet gives the white pixel, so the result can always be
// bound. An upload changes the active unit's 2D binding but a cached hit binds nothing, so callers
// must bind the result themselves.
uint32_t GlResources::texture(const Texture* t) {
    if (!t) return white_;
    if (t->source_viewport()) {
        // Asked for at each call and not kept here, so the answer follows the viewport if its
        // texture is replaced.
        uint32_t id = viewport_texture ? viewport_texture(t->source_viewport()) : 0;
        return id ? id : white_;
    }
    const Image& img = t->image();
    if (img.empty()) return white_;
    GpuShare& gpu = t->gpu.in(id_);
    // Filter and wrap are applied only past this point, so a change to them shows once the version
    // moves as well.
    if (!gpu.empty() && gpu.version == t->version()) return gpu.objects[0].id;
    bool fresh = gpu.empty();
    if (fresh) {
        GLuint id = 0;
        glGenTextures(1, &id);
        gpu.objects.push_back({GpuKind::TEXTURE, id});
        gpu_note_created(id_, gpu.objects.back());
    }
    glBindTexture(GL_TEXTURE_2D, gpu.objects[0].id);
    // One-byte rows need not be a multiple of four long. With the default alignment of 4, a
    // picture 5 wide would have its second row read from byte 8 instead of byte 5.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Mipmapped textures are kept out because upload_mip_levels() writes RGBA8 levels, which would
    // not match a one-channel level 0.
    if (t->white_alpha && t->filter != TextureFilter::MIPMAPS) {
        upload_white_alpha(*t, gpu.objects[0].id, fresh, gpu.version);
        // Later uploads reuse the same storage, so the memory held is counted only once.
        if (fresh) {
            const int64_t held = int64_t(img.width()) * img.height(); // one byte a pixel
            gpu_note_upload(id_, gpu.objects[0], held);
            if (stats) stats->texture_bytes += held;
        }
    } else if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.data().data());
        gpu_note_upload(id_, gpu.objects[0], int64_t(img.data().size()));
        if (stats) stats->texture_bytes += int64_t(img.data().size());
    } else if (const auto rows = t->rows_changed_since(gpu.version); rows && t->filter != TextureFilter::MIPMAPS) {
        // Only the rows changed since the last upload (the glyph atlas: a 16 MB picture that grows
        // by a few glyphs at a time).
        if (rows->second > rows->first)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows->first, img.width(), rows->second - rows->first, GL_RGBA,
                            GL_UNSIGNED_BYTE, img.data().data() + size_t(rows->first) * size_t(img.width()) * 4);
    } else {
        // Reached when the edits are not known or the texture is mipmapped, whose lower levels are
        // rebuilt below from the whole picture.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width(), img.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        img.data().data());
    }
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    switch (t->filter) {
    case TextureFilter::NEAREST:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        break;
    case TextureFilter::LINEAR:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    case TextureFilter::MIPMAPS:
        // Level 0 must already be uploaded here, as glGenerateMipmap builds the other levels from
        // it.
        if (power_of_two(img.width()) && power_of_two(img.height()))
            upload_mip_levels(img, fresh);
        else
            glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    }
    // Recorded last: the uploads above need the old version to work out which rows have changed.
    gpu.version = t->version();
    return gpu.objects[0].id;
}

// Programs are kept by name alone, so sources that differ need names that differ, or the first one
// built is returned for both. A null result is kept too and not built again. The cache owns the
// program; callers only borrow the pointer.
const GlShader* GlResources::program(const std::string& name, const char* vertex,
                                     std::initializer_list<std::string_view> fragment) {
    auto it = programs_.find(name);
    if (it != programs_.end()) return it->second.get();
    // GLSL wants the version line before everything else, so it is added here and the parts must
    // not bring their own. This also lets a caller pass a #define as the first part.
    const std::string head = "#version 330 core\n";
    std::string fragment_source = head;
    for (std::string_view part : fragment)
        fragment_source += part;
    auto p = GlShader::build(name, head + vertex, fragment_source);
    return (programs_[name] = std::move(p)).get();
}

// Each sample count gets a program of its own, because the count is compiled in: 4 samples give
// "sample_mean 4" with SAMPLES defined as 4.
bool GlResources::draw_sample_mean(uint32_t picture, int samples) {
    const GlShader* mean = program(str_format("sample_mean %d", samples), glsl::FULLSCREEN_VERTEX,
                                   {str_format("#define SAMPLES %d\n", samples), glsl::SAMPLE_MEAN_FRAGMENT});
    return draw_picture(mean, GL_TEXTURE_2D_MULTISAMPLE, picture);
}

bool GlResources::draw_copy(uint32_t picture) {
    // A bound sampler overrides the texture's own filter and wrap, so the picture is read texel by
    // texel without changing its settings. It is taken off unit 0 afterwards, or later textures
    // there would be read the same way.
    glBindSampler(0, nearest_);
    const bool drawn =
        draw_picture(program("copy", glsl::FULLSCREEN_VERTEX, {glsl::COPY_FRAGMENT}), GL_TEXTURE_2D, picture);
    glBindSampler(0, 0);
    return drawn;
}

// Draws three vertices without vertex data into whatever framebuffer and viewport are bound, under
// the caller's blend and depth state. A null shader gives false and touches nothing. Afterwards
// unit 0 is active, with no texture on this target and no vertex array bound.
bool GlResources::draw_picture(const GlShader* shader, uint32_t target, uint32_t picture) {
    if (!shader) return false;
    shader->use();
    shader->set("u_picture", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, picture);
    glBindVertexArray(vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(target, 0);
    return true;
}

} // namespace kv
