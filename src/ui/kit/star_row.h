#pragma once
// StarRow: a rating drawn as a row of five-pointed stars, filled fractionally from the left
// (4.3 fills four stars and 30 % of the fifth). The result card fills it with a motion, the
// status line shows one star. It draws itself and ignores the pointer.

#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/control.h"
#include "src/ui/kit/shape_mesh.h"

namespace korvane {

class StarRow : public kv::Control {
public:
    static constexpr int POINTS = 5;
    static constexpr float INNER_RATIO = 0.46f;
    static constexpr float OUTLINE_PX = 1.6f;
    static constexpr float FULL_SHARE = 0.999f;

    explicit StarRow(std::string name = "StarRow");

    // Set to 1 before setup for a single star.
    int star_count = 5;
    float star_size = 28.f;
    float gap = 4.f;
    glm::vec4 fill_color{0.f};
    glm::vec4 empty_color{0.f};

    void setup(float size, const glm::vec4& fill, const glm::vec4& empty, float gap_px = 4.f);
    // Stars filled, clamped to 0..star_count.
    void set_value(double v);
    double value() const { return value_; }
    // fill, empty: the colours it paints.
    std::vector<glm::vec4> ui_colors() const { return {fill_color, empty_color}; }

    // The ten corners of a star around `center` (corner 0 is the top tip).
    static std::vector<glm::vec2> star_outline(glm::vec2 center, float outer_radius);
    // The shapes of the current value at the current size.
    ShapeMesh build_mesh() const;

protected:
    void _draw(kv::Canvas& canvas) override;

private:
    double value_ = 0.0;
};

} // namespace korvane
