#pragma once
// DirectionArrow: a round badge with an arrowhead turned toward the way ahead. Angle 0
// points straight up; positive angles turn it clockwise (to the right). The guidance strip
// turns it every frame; the main menu draws it as its brand mark. The shapes are kept
// between frames and built again only when the radius or a colour changes.

#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/control.h"
#include "src/ui/kit/shape_mesh.h"

namespace korvane {

class DirectionArrow : public kv::Control {
public:
    static constexpr int BADGE_SEGMENTS = 40;
    static constexpr float OUTLINE_PX = 2.f;
    static constexpr float ANGLE_EPSILON = 0.00001f;

    explicit DirectionArrow(std::string name = "DirectionArrow");

    glm::vec4 badge_color{0.f};
    glm::vec4 arrow_color{0.f};

    void setup(float diameter, const glm::vec4& badge, const glm::vec4& arrow);
    // An angle approximately equal to the current one changes nothing.
    void set_angle(float radians);
    float angle() const { return angle_; }
    // The two colours, then the two the kept shapes were built with.
    std::vector<glm::vec4> ui_colors() const;

    // The badge and arrow about the origin, unrotated, for a radius.
    static ShapeMesh build_mesh(float radius, const glm::vec4& badge, const glm::vec4& arrow);
    // How many times the shapes were built (they are kept between frames).
    int mesh_builds() const { return builds_; }

protected:
    void _draw(kv::Canvas& canvas) override;

private:
    float angle_ = 0.f;
    ShapeMesh mesh_;
    bool has_mesh_ = false;
    float mesh_radius_ = -1.f;
    glm::vec4 mesh_badge_{0.f};
    glm::vec4 mesh_arrow_{0.f};
    int builds_ = 0;
    std::vector<glm::vec2> turned_;
};

} // namespace korvane
