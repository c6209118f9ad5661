#pragma once
// Draws a Canvas into the bound framebuffer. GL backend only.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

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
    // Draws one triangle, inside an empty scissor box, with each program (plain and with the
    // rounded clip) and each texture the canvases have drawn with, in pairs no draw has used
    // yet: the software rasteriser builds its code for a pair at its first draw (some 5 ms),
    // so that the first frame of a new screen (the driving HUD's lines and rounded clips after
    // the menu) finds it ready. One pair at a time while `fits` says the frame can afford it,
    // `drawn` told each one's milliseconds. Into the bound framebuffer, whose kind of target
    // the pairs are then ready for. How many it drew.
    int warm_up(const std::function<bool()>& fits, const std::function<void(double)>& drawn);

    // The kinds of shape, each drawn by a program of its own.
    enum class Kind { TEXTURED, PLAIN, ROUNDED, BORDER, LINE };
    static constexpr int KIND_COUNT = 5;
    static Kind kind_of(float vertex_mode);
    // A stretch of one batch's indices whose triangles are all of one kind.
    struct Run {
        Kind kind = Kind::PLAIN;
        uint32_t first_index = 0;
        uint32_t index_count = 0;
    };
    // The batch's triangles cut where the kind changes, in drawing order.
    static void split_runs(const Canvas& canvas, const CanvasBatch& batch, std::vector<Run>& out);

private:
    GlResources& resources_;
    std::array<const GlShader*, KIND_COUNT> programs_{};
    // The same programs with the rounded clip mask, for batches clipped to a disc.
    std::array<const GlShader*, KIND_COUNT> round_programs_{};
    std::vector<Run> runs_;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    // The (program, texture) pairs drawn with, and the textures drawn with, in first use order.
    std::unordered_set<uint64_t> pairs_drawn_;
    std::vector<uint32_t> textures_seen_;
    bool build_programs(bool round);
    void note_drawn(const GlShader* program, uint32_t texture);
    // Blending over the target, no depth, both faces, texture unit 0: what every draw uses.
    static void set_draw_state();
};

} // namespace kv
