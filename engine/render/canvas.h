#pragma once
// A 2D draw list: rectangles (rounded, anti-aliased), gradients, polygons, triangles,
// lines with width, discs, arcs, textured quads and shaped text, batched by texture and
// clip. Pixels, y down. It is plain data: the GL backend draws it, a headless run only
// records it, and tests read its commands and batches.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/font.h"
#include "engine/render/rect2.h"
#include "engine/render/texture.h"

namespace kv {

struct CanvasVertex {
    glm::vec2 position{0.f};
    glm::vec2 uv{0.f};
    glm::vec4 color{1.f};
    glm::vec2 local{0.f}; // rounded rects: position from the centre; lines: (along, across)
    glm::vec2 half{0.f};  // rounded rects: half size; lines: (length, half width)
    glm::vec4 radii{0.f}; // corner radii: top-left, top-right, bottom-right, bottom-left
    float mode = 0.f;     // 0 plain/textured, 1 rounded rect, 2 anti-aliased line
};

struct CanvasBatch {
    std::shared_ptr<Texture> texture; // null: plain colour
    bool clipped = false;
    Rect2 clip;
    // A round mask inside the clip (rounded rectangle, canvas pixels): radius 0 for none.
    Rect2 round_clip;
    float round_radius = 0.f;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
};

enum class CanvasCommandType { RECT, ROUNDED_RECT, GRADIENT_RECT, POLYGON, TRIANGLES, POLYLINE, TEXTURE_RECT, TEXT };

// What was asked for, for tests and the harness.
struct CanvasCommand {
    CanvasCommandType type = CanvasCommandType::RECT;
    Rect2 rect; // bounds, in canvas pixels after the transform
    glm::vec4 color{1.f};
    std::string text; // TEXT only
};

class Canvas {
public:
    // Rounded rectangles and borders whose inside is at least this wide and high (after an
    // inset of their largest radius and PIECE_EDGE_PX) are drawn in pieces (draw_in_pieces).
    static constexpr float PIECE_EDGE_PX = 2.f;
    static constexpr float PIECE_MIN_INSIDE_PX = 32.f;

    void clear();

    // --- state ---
    // A 2D affine transform applied to everything drawn after it (3x3, column-major).
    void set_transform(const glm::mat3& t) { transform_ = t; }
    const glm::mat3& transform() const { return transform_; }
    // Draws inside the rectangle only (in the current transform's space, as its bounds);
    // nested clips intersect. With corner_radius > 0 the clip is also a rounded rectangle
    // (a disc when the radius is half the shorter side), anti-aliased; a nested clip without
    // corners keeps its parent's rounded mask.
    void push_clip(const Rect2& rect, float corner_radius = 0.f);
    void pop_clip();
    // Multiplies every colour drawn after it.
    void set_modulate(const glm::vec4& m) { modulate_ = m; }
    const glm::vec4& modulate() const { return modulate_; }

    // --- shapes ---
    void draw_rect(const Rect2& r, const glm::vec4& color);
    // Rounded corners (top-left, top-right, bottom-right, bottom-left), anti-aliased edges.
    void draw_rounded_rect(const Rect2& r, const glm::vec4& color, const std::array<float, 4>& radii,
                           bool anti_aliased = true);
    // A border `width` wide inside the rectangle, following the same corners.
    void draw_rounded_border(const Rect2& r, const glm::vec4& color, const std::array<float, 4>& radii, float width);
    // Colours at the top-left, top-right, bottom-right and bottom-left corners.
    void draw_gradient_rect(const Rect2& r, const std::array<glm::vec4, 4>& colors);
    void draw_disc(const glm::vec2& center, float radius, const glm::vec4& color);
    // A simple polygon (no self-crossing), either winding.
    void draw_polygon(const std::vector<glm::vec2>& points, const glm::vec4& color);
    // Triangles already made (for example polygons with holes): indices into `points`.
    void draw_triangles(const std::vector<glm::vec2>& points, const std::vector<uint32_t>& indices,
                        const glm::vec4& color, const std::vector<glm::vec4>* colors = nullptr);
    void draw_line(const glm::vec2& a, const glm::vec2& b, const glm::vec4& color, float width = 1.f);
    void draw_polyline(const std::vector<glm::vec2>& points, const glm::vec4& color, float width = 1.f,
                       bool closed = false);
    // An arc of a circle from `start_rad` to `end_rad` (0 = +x, increasing clockwise on screen).
    void draw_arc(const glm::vec2& center, float radius, float start_rad, float end_rad, const glm::vec4& color,
                  float width = 1.f, int segments = 32);
    void draw_texture_rect(const std::shared_ptr<Texture>& texture, const Rect2& r,
                           const glm::vec4& modulate = glm::vec4(1.f), const Rect2& uv = Rect2(0, 0, 1, 1));

    // Four corners (in order around the quad) with a texture coordinate each: a picture
    // sampled at any rotation.
    void draw_texture_quad(const std::shared_ptr<Texture>& texture, const std::array<glm::vec2, 4>& corners,
                           const std::array<glm::vec2, 4>& uvs, const glm::vec4& modulate = glm::vec4(1.f));

    // --- text ---
    // Draws shaped text with its baseline starting at `baseline_left`; returns the advance.
    int draw_text(const Font& font, std::string_view text, int size, const glm::vec2& baseline_left,
                  const glm::vec4& color, float outline_px = 0.f);
    void draw_shaped(const Font& font, const ShapedText& run, const glm::vec2& baseline_left, const glm::vec4& color,
                     float outline_px = 0.f, std::string_view label = {});

    // --- results ---
    const std::vector<CanvasVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<CanvasBatch>& batches() const { return batches_; }
    const std::vector<CanvasCommand>& commands() const { return commands_; }
    bool empty() const { return indices_.empty(); }

private:
    CanvasBatch& batch_for(const std::shared_ptr<Texture>& texture);
    uint32_t add_vertex(CanvasVertex v);
    void add_index(uint32_t i);
    void record(CanvasCommandType type, const Rect2& local_bounds, const glm::vec4& color, std::string text = {});
    void quad(const Rect2& r, const std::array<glm::vec4, 4>& colors, const Rect2& uv, float mode,
              const glm::vec4& radii, float grow);
    glm::vec2 apply(const glm::vec2& p) const;
    // One rectangle `part` of the shape `shape` (its distance field's coordinates kept), with
    // its corners' colours and uvs (top left, top right, bottom right, bottom left).
    void piece(const Rect2& shape, const Rect2& part, const std::array<glm::vec4, 4>& colors,
               const std::array<glm::vec2, 4>& uvs, float mode, const glm::vec4& radii);
    // A large rounded shape as the band along its edge (`inset` deep, plus the shader's
    // anti-aliased pixel) in four pieces, and its inside as a plain piece when `fill_inside`:
    // on a software rasteriser the distance field is then paid only where it shapes a pixel.
    // False, with nothing drawn, for a shape too small to gain or under a rotating transform.
    bool draw_in_pieces(const Rect2& r, float grow, float inset, const glm::vec4& color, glm::vec2 uv, float mode,
                        const glm::vec4& radii, bool fill_inside);

    std::vector<CanvasVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<CanvasBatch> batches_;
    std::vector<CanvasCommand> commands_;
    struct Clip {
        Rect2 rect;
        Rect2 round;
        float radius = 0.f;
    };
    std::vector<Clip> clips_;
    glm::mat3 transform_{1.f};
    glm::vec4 modulate_{1.f};
};

} // namespace kv
