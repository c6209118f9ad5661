/*
 * Draws a canvas as indexed triangles from one vertex and one index buffer, refilled at each draw,
 * with one program per kind of shape and a second set for rounded clips. A draw first obtains
 * programs and textures, then uploads the geometry, then takes the batches in order, setting
 * scissor, clip and texture and cutting each batch into runs of one kind. It notes the program and
 * texture pairs it uses, and the warm-up draws the pairs still missing from that record. All the
 * work, construction and destruction included, needs the GL context to be current.
 */
#include "engine/render/gl_canvas_renderer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include <epoxy/gl.h>

#include "engine/core/clock.h"
#include "engine/render/gl_shader_sources.h"

namespace kv {

GlCanvasRenderer::GlCanvasRenderer(GlResources& resources) : resources_(resources) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // This binding is part of the vertex array's state, so binding vao_ later brings ibo_ back.
    // The GL_ARRAY_BUFFER binding is not, which is why vbo_ is bound again before each upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    GLsizei stride = sizeof(CanvasVertex);
    // Each call also records the buffer bound at that moment, so vbo_ has to be bound first. The
    // locations must agree with the vertex program's inputs.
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

// Deletes only the objects made here; the programs come from resources_ and are left to it.
GlCanvasRenderer::~GlCanvasRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

// Adding a half before the cut absorbs small float errors: 1.9999 still gives 2. Modes 1 and 3
// share a program, and 5 and up are drawn as plain.
GlCanvasRenderer::Kind GlCanvasRenderer::kind_of(float vertex_mode) {
    switch (int(vertex_mode + 0.5f)) {
    case 0:
        return Kind::TEXTURED;
    case 1:
    case 3:
        return Kind::ROUNDED;
    case 2:
        return Kind::LINE;
    case 4:
        return Kind::BORDER;
    default:
        return Kind::PLAIN;
    }
}

// Judges a triangle by its first vertex, so its three corners must share a mode. From index 6, two
// rounded triangles and a line one give {ROUNDED, 6, 6} and {LINE, 12, 3}.
void GlCanvasRenderer::split_runs(const Canvas& canvas, const CanvasBatch& batch, std::vector<Run>& out) {
    out.clear();
    const std::vector<uint32_t>& indices = canvas.indices();
    const std::vector<CanvasVertex>& vertices = canvas.vertices();
    const uint32_t end = std::min<uint32_t>(batch.first_index + batch.index_count, uint32_t(indices.size()));
    // Stays inside the index array and drops an incomplete last triangle: 8 indices from 0 give
    // the triangles at 0 and 3.
    for (uint32_t i = batch.first_index; i + 2 < end; i += 3) {
        const uint32_t v = indices[i];
        const Kind kind = v < vertices.size() ? kind_of(vertices[v].mode) : Kind::PLAIN;
        if (!out.empty() && out.back().kind == kind)
            out.back().index_count += 3;
        else
            out.push_back({kind, i, 3});
    }
}

// Fills only the empty slots, so once a set is built a call costs five tests. After a failure, the
// programs already built stay and the next call tries the rest again.
bool GlCanvasRenderer::build_programs(bool round) {
    // Both tables are indexed by Kind, so their order must follow the enum.
    static const char* const DEFINES[KIND_COUNT] = {"#define KIND_TEXTURED\n", "#define KIND_PLAIN\n",
                                                    "#define KIND_ROUNDED\n", "#define KIND_BORDER\n",
                                                    "#define KIND_LINE\n"};
    static const char* const NAMES[KIND_COUNT] = {"canvas_textured", "canvas_plain", "canvas_rounded", "canvas_border",
                                                  "canvas_line"};
    std::array<const GlShader*, KIND_COUNT>& set = round ? round_programs_ : programs_;
    for (int k = 0; k < KIND_COUNT; ++k) {
        if (set[size_t(k)]) continue;
        set[size_t(k)] = round ? resources_.program(std::string(NAMES[k]) + "_round", glsl::CANVAS_VERTEX,
                                                    {"#define ROUND_CLIP\n", DEFINES[k], glsl::CANVAS_FRAGMENT})
                               : resources_.program(NAMES[k], glsl::CANVAS_VERTEX, {DEFINES[k], glsl::CANVAS_FRAGMENT});
        if (!set[size_t(k)]) return false;
    }
    return true;
}

namespace {

// Multiplying by an odd constant spreads the pointer over all 64 bits before the texture name is
// mixed in. Should two pairs ever share a key, one would merely miss its warm-up.
uint64_t pair_key(const GlShader* program, uint32_t texture) {
    return uint64_t(reinterpret_cast<uintptr_t>(program)) * 0x9e3779b97f4a7c15ull ^ texture;
}

} // namespace

void GlCanvasRenderer::note_drawn(const GlShader* program, uint32_t texture) {
    // A known pair returns here, so the linear search below runs only for new pairs, not at every
    // draw call.
    if (!pairs_drawn_.insert(pair_key(program, texture)).second) return;
    if (std::find(textures_seen_.begin(), textures_seen_.end(), texture) == textures_seen_.end())
        textures_seen_.push_back(texture);
}

// Only the scissor test and the vertex array are reset after drawing; the rest of this state
// stays, so later passes that need depth or culling must turn them on again.
void GlCanvasRenderer::set_draw_state() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target gathers coverage: 0.5 over 0.5 gives 0.5 + 0.5
    // * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
}

int GlCanvasRenderer::warm_up(const std::function<bool()>& fits, const std::function<void(double)>& drawn) {
    if (textures_seen_.empty()) return 0; // nothing drawn yet
    // Both sets are built first, so every program in the list of pairs below can be used without a
    // null test.
    if (!build_programs(false) || !build_programs(true)) return 0;
    // A texture freed since it was drawn with is no texture to bind.
    std::erase_if(textures_seen_, [](uint32_t t) { return t != 0 && glIsTexture(t) == GL_FALSE; });
    // Ten programs for each texture, less the pairs already drawn: three textures give at most 30.
    // Name 0 is spared by the filter above because glIsTexture() answers false for it, though it
    // can be bound.
    std::vector<std::pair<const GlShader*, uint32_t>> cold;
    for (const auto* set : {&programs_, &round_programs_})
        for (const GlShader* shader : *set)
            for (uint32_t texture : textures_seen_)
                if (!pairs_drawn_.count(pair_key(shader, texture))) cold.emplace_back(shader, texture);
    int warmed = 0;
    for (const auto& [shader, texture] : cold) {
        // Pairs left over when time runs out are not recorded, so the next call finds them again.
        if (!fits()) break;
        const uint64_t since = ticks_usec();
        // Set up only once a pair is sure to be drawn. The clock is already running, so the first
        // pair's time includes this.
        if (warmed == 0) {
            // The state of draw(), and one triangle's vertices in the buffer.
            const CanvasVertex three[3] = {};
            glBindVertexArray(vao_);
            glBindBuffer(GL_ARRAY_BUFFER, vbo_);
            glBufferData(GL_ARRAY_BUFFER, sizeof three, three, GL_STREAM_DRAW);
            set_draw_state();
            glEnable(GL_SCISSOR_TEST);
            // No pixel passes an empty scissor box, so the target is unchanged and the other
            // uniforms can keep whatever they hold.
            glScissor(0, 0, 0, 0);
        }
        shader->use();
        shader->set("u_texture", 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        pairs_drawn_.insert(pair_key(shader, texture));
        ++warmed;
        // Microseconds to milliseconds: 5200 gives 5.2.
        drawn(double(ticks_usec() - since) / 1000.0);
    }
    if (warmed > 0) {
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }
    return warmed;
}

int GlCanvasRenderer::draw(const Canvas& canvas, glm::ivec2 target_size, bool flip) {
    if (canvas.empty()) return 0;
    std::array<const GlShader*, KIND_COUNT>& programs = programs_;
    if (!build_programs(false)) return 0;
    // The rounded set is built only when a batch needs it. A failed build returns before anything
    // is uploaded or drawn.
    const bool any_round = std::any_of(canvas.batches().begin(), canvas.batches().end(),
                                       [](const CanvasBatch& b) { return b.clipped && b.round_radius > 0.f; });
    if (any_round && !build_programs(true)) return 0;
    // Textures first: uploading binds other objects.
    std::vector<uint32_t> textures;
    // One entry per batch, skipped ones too, so that textures[i] belongs to batch i.
    textures.reserve(canvas.batches().size());
    for (const CanvasBatch& b : canvas.batches())
        textures.push_back(resources_.texture(b.texture.get()));

    // Uniforms belong to each program, so every one gets the target's size and direction. The
    // rounded slots are null until a batch first needs them.
    for (const auto* set : {&programs_, &round_programs_})
        for (const GlShader* shader : *set) {
            if (!shader) continue;
            shader->use();
            shader->set("u_target_size", glm::vec2(target_size));
            shader->set("u_flip", flip ? -1.f : 1.f);
            shader->set("u_texture", 0);
        }
    const GlShader* bound = programs.back();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(canvas.vertices().size() * sizeof(CanvasVertex)), canvas.vertices().data(),
                 GL_STREAM_DRAW);
    // Goes to ibo_ only because vao_ was bound above.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(canvas.indices().size() * sizeof(uint32_t)),
                 canvas.indices().data(), GL_STREAM_DRAW);
    set_draw_state();
    int draws = 0;
    bool scissor = false;
    // Brings GL in line with the local flag, whatever ran before.
    glDisable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < canvas.batches().size(); ++i) {
        const CanvasBatch& b = canvas.batches()[i];
        if (b.index_count == 0) continue;
        if (b.clipped) {
            // A clip without area would hide the whole batch.
            if (!b.clip.has_area()) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            // Sizes round up to whole pixels: 10.2 gives 11, and 10.0 stays 10.
            int x = int(b.clip.position.x), w = int(b.clip.size.x + 0.999f), h = int(b.clip.size.y + 0.999f);
            // GL counts scissor rows from the bottom. In a target 720 high, a clip at y 100 with
            // height 50 starts at 720 - 100 - 50 = 570; in a flipped target it starts at 100.
            int y = flip ? int(b.clip.position.y) : target_size.y - int(b.clip.position.y) - h;
            glScissor(x, y, w, h);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        const bool round = b.clipped && b.round_radius > 0.f;
        if (round) {
            // The batch's runs may need any of the five programs, so all of them get this clip.
            for (const GlShader* shader : round_programs_) {
                shader->use();
                shader->set("u_round_radius", b.round_radius);
                shader->set("u_round_clip", glm::vec4(b.round_clip.position, b.round_clip.size));
            }
            bound = round_programs_.back();
        }
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        // Runs keep the canvas order. With blending and no depth test, later triangles cover
        // earlier ones, so grouping by kind to save program switches would change the picture.
        split_runs(canvas, b, runs_);
        for (const Run& run : runs_) {
            const GlShader* shader = (round ? round_programs_ : programs)[size_t(run.kind)];
            if (shader != bound) {
                shader->use();
                bound = shader;
            }
            // With an element buffer bound, the last argument is a byte offset into it, not an
            // address: index 12 gives 48.
            glDrawElements(GL_TRIANGLES, GLsizei(run.index_count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(run.first_index) * sizeof(uint32_t)));
            note_drawn(shader, textures[i]);
            ++draws;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    // Unbound so that buffer bindings made elsewhere cannot alter this vertex array.
    glBindVertexArray(0);
    return draws;
}

} // namespace kv
