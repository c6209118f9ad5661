/*
 * Draws a round badge with an arrowhead turned to a given angle. The mesh is built unrotated
 * around the origin and cached; each draw only turns its points and moves them to the control's
 * centre, so a new angle costs no rebuild.
 */
#include "src/ui/kit/direction_arrow.h"

#include <algorithm>
#include <cmath>

namespace korvane {

DirectionArrow::DirectionArrow(std::string name) : kv::Control(std::move(name)) {
    mouse_filter = kv::MouseFilter::IGNORE;
}

void DirectionArrow::setup(float diameter, const glm::vec4& badge, const glm::vec4& arrow) {
    set_custom_minimum_size({diameter, diameter});
    badge_color = badge;
    arrow_color = arrow;
    mouse_filter = kv::MouseFilter::IGNORE;
    queue_redraw();
}

void DirectionArrow::set_angle(float radians) {
    // Measured against the last accepted angle, so slow drift still adds up to a redraw. NaN and
    // infinity leave the old angle in place.
    if (!std::isfinite(radians) || std::abs(radians - angle_) <= ANGLE_EPSILON) return;
    angle_ = radians;
    queue_redraw();
}

std::vector<glm::vec4> DirectionArrow::ui_colors() const {
    return {badge_color, arrow_color, mesh_badge_, mesh_arrow_};
}

ShapeMesh DirectionArrow::build_mesh(float radius, const glm::vec4& badge, const glm::vec4& arrow) {
    ShapeMesh m;
    m.add_disc({0.f, 0.f}, radius, badge, BADGE_SEGMENTS);
    // At radius 20, s is 10.4: the tip lies 13 above the centre and the notch 4.68 below it.
    const float s = 0.52f * radius;
    const std::vector<glm::vec2> head = {
        {0.f, -1.25f * s}, {0.95f * s, 0.95f * s}, {0.f, 0.45f * s}, {-0.95f * s, 0.95f * s}};
    m.add_polygon(head, arrow);
    m.add_polyline(head, arrow, OUTLINE_PX, true);
    return m;
}

void DirectionArrow::_draw(kv::Canvas& canvas) {
    const float r = std::min(size().x, size().y) / 2.f;
    // Written as a negation so that NaN is turned away too.
    if (!(r > 0.f)) return;
    // Size and both colours form the cache key; the angle is left out on purpose.
    if (!has_mesh_ || r != mesh_radius_ || badge_color != mesh_badge_ || arrow_color != mesh_arrow_) {
        mesh_ = build_mesh(r, badge_color, arrow_color);
        has_mesh_ = true;
        mesh_radius_ = r;
        mesh_badge_ = badge_color;
        mesh_arrow_ = arrow_color;
        ++builds_;
    }
    const glm::vec2 c = size() / 2.f;
    // At a quarter turn, a tip at (0, -13) lands on (13, 0) and points right.
    const float cs = std::cos(angle_), sn = std::sin(angle_);
    turned_.resize(mesh_.vertices().size());
    for (size_t i = 0; i < turned_.size(); ++i) {
        const glm::vec2 p = mesh_.vertices()[i];
        // y grows downward, so this turns clockwise on screen for a positive angle.
        turned_[i] = c + glm::vec2(p.x * cs - p.y * sn, p.x * sn + p.y * cs);
    }
    canvas.draw_triangles(turned_, mesh_.indices(), badge_color, &mesh_.colors());
}

} // namespace korvane
