/*
 * Draws a rating by layering shapes for each star: an empty star, then a full or clipped fill,
 * then an outline. setup fixes the size and colours, set_value the amount, and both ask for a
 * redraw. _draw rebuilds the mesh from the current fields, so nothing is cached between draws.
 */
#include "src/ui/kit/star_row.h"

#include <algorithm>
#include <cmath>

#include "engine/geom/clip.h"

namespace korvane {

StarRow::StarRow(std::string name) : kv::Control(std::move(name)) { mouse_filter = kv::MouseFilter::IGNORE; }

void StarRow::setup(float size, const glm::vec4& fill, const glm::vec4& empty, float gap_px) {
    star_size = size;
    fill_color = fill;
    empty_color = empty;
    gap = gap_px;
    const int n = std::max(star_count, 1);
    // Five stars of 28 px with gaps of 4 ask for 5 * 28 + 4 * 4 = 156 px. The count is read here,
    // so a later change to star_count does not update the minimum size.
    set_custom_minimum_size({float(n) * size + float(n - 1) * gap_px, size});
    mouse_filter = kv::MouseFilter::IGNORE;
    queue_redraw();
}

void StarRow::set_value(double v) {
    // clamp would let a NaN through, so it becomes 0 first; infinities also become 0 rather than a
    // full row.
    if (!std::isfinite(v)) v = 0.0;
    value_ = std::clamp(v, 0.0, double(std::max(star_count, 0)));
    queue_redraw();
}

std::vector<glm::vec2> StarRow::star_outline(glm::vec2 center, float outer_radius) {
    constexpr double PI = 3.14159265358979323846;
    std::vector<glm::vec2> pts;
    pts.reserve(POINTS * 2);
    for (int i = 0; i < POINTS * 2; ++i) {
        // With y pointing down, -90 degrees is the top tip. Corners follow every 36 degrees, even
        // ones at the outer radius and odd ones at INNER_RATIO of it.
        const double a = -PI / 2.0 + double(i) * PI / double(POINTS);
        const double r = (i % 2 == 0) ? outer_radius : outer_radius * INNER_RATIO;
        pts.emplace_back(center.x + float(std::cos(a) * r), center.y + float(std::sin(a) * r));
    }
    return pts;
}

ShapeMesh StarRow::build_mesh() const {
    ShapeMesh mesh;
    const float radius = star_size / 2.f;
    const float height = size().y;
    for (int i = 0; i < star_count; ++i) {
        const float left = float(i) * (star_size + gap);
        // A star reaches a full radius above its centre but only about 0.81 below, so the centre
        // sits slightly under the middle.
        const glm::vec2 center(left + radius, height / 2.f + 0.06f * radius);
        const std::vector<glm::vec2> star = star_outline(center, radius);
        mesh.add_polygon(star, empty_color);
        // A value of 4.3 gives 1 for stars 0 to 3 and 0.3 for star 4.
        const float f = float(std::clamp(value_ - double(i), 0.0, 1.0));
        if (f >= FULL_SHARE) {
            mesh.add_polygon(star, fill_color);
            mesh.add_polyline(star, fill_color, OUTLINE_PX, true);
        } else if (f > 0.f) {
            // The share is of the star's box width, not its area: 0.3 of a 28 px star cuts 8.4 px
            // from its left.
            const float right = left + star_size * f;
            const kv::Ring clip = {{left, 0.f}, {right, 0.f}, {right, height}, {left, height}};
            for (const kv::Ring& piece : kv::polygon_intersection({star}, {clip}))
                mesh.add_polygon(piece, fill_color);
            mesh.add_polyline(star, empty_color, OUTLINE_PX, true);
        } else {
            mesh.add_polyline(star, empty_color, OUTLINE_PX, true);
        }
    }
    return mesh;
}

void StarRow::_draw(kv::Canvas& canvas) {
    const ShapeMesh mesh = build_mesh();
    if (mesh.is_empty()) return;
    canvas.draw_triangles(mesh.vertices(), mesh.indices(), fill_color, &mesh.colors());
}

} // namespace korvane
