#pragma once
// ShapeMesh: vector shapes (polygons, discs, rectangles, rectangular frames, rings and
// polylines) built into one triangle list with a colour per vertex, in 2D px (y down), so a
// view draws all its shapes at once. Rings and polylines get an anti-aliased edge made of
// geometry: a FEATHER_PX band on each side fading to the shape's colour at alpha 0.
// Shapes are appended and drawn in call order (later ones over earlier ones).
//
//   ShapeMesh m;
//   m.add_ring({50, 50}, 40, 4, accent);
//   canvas.draw_triangles(m.vertices(), m.indices(), accent, &m.colors());

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"
#include "engine/render/rect2.h"

namespace korvane {

class ShapeMesh {
public:
    static constexpr float FEATHER_PX = 0.8f;
    static constexpr float AA_GROW_PX = 0.25f;
    static constexpr float MITER_LIMIT = 3.4f;
    static constexpr float MIN_SEGMENT_PX = 0.0001f;
    static constexpr float MIN_AREA = 0.0001f;

    void clear();
    bool is_empty() const { return indices_.empty(); }
    size_t vertex_count() const { return vertices_.size(); }
    size_t triangle_count() const { return indices_.size() / 3; }
    const std::vector<glm::vec2>& vertices() const { return vertices_; }
    const std::vector<glm::vec4>& colors() const { return colors_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    void add_polygon(const std::vector<glm::vec2>& points, const glm::vec4& color);
    void add_disc(glm::vec2 center, float radius, const glm::vec4& color, int segments = 48);
    void add_rect(const kv::Rect2& rect, const glm::vec4& color);
    void add_rect_frame(const kv::Rect2& outer, float width, const glm::vec4& color);
    void add_ring(glm::vec2 center, float mid_radius, float width, const glm::vec4& color, int segments = 64,
                  float feather = FEATHER_PX, float grow = AA_GROW_PX);
    void add_polyline(const std::vector<glm::vec2>& points, const glm::vec4& color, float width, bool closed = false,
                      float feather = FEATHER_PX, float grow = AA_GROW_PX);

    // One triangle surface with positions (z 0) and vertex colours; empty when nothing was added.
    std::shared_ptr<kv::Mesh> build() const;

    // The corner offset of point i of a cleaned line (see add_polyline), for tests.
    static glm::vec2 corner_offset(const std::vector<glm::vec2>& pts, size_t i, bool closed);

private:
    uint32_t push(glm::vec2 p, const glm::vec4& c);
    // Rows of four vertices joined: three quads per pair of rows.
    void join_rows(uint32_t first, size_t rows, bool wrap);

    std::vector<glm::vec2> vertices_;
    std::vector<glm::vec4> colors_;
    std::vector<uint32_t> indices_;
};

} // namespace korvane
