#pragma once
// MapStaticPlan: the still part of the district map at one scale, in pane pixels (the whole
// district with its padding, world x to the right and z downward): water with its islands,
// the closed district outline, the road segments in fourteen lists (seven classes, then the
// same seven for bridges) with their widths at the zoom, the landmark dots and, from
// LANDMARK_NAME_ZOOM on, the landmark names that find a free spot beside their dot. The
// district names are planned too, at their home rectangle, but the overlays place and paint
// them. `paint` draws everything but the district names into a canvas of the pane's size.

#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/rect2.h"
#include "src/core/brand_config.h"

namespace kv {
class Canvas;
class Font;
} // namespace kv

namespace korvane {

class DistrictData;

class MapStaticPlan {
public:
    static constexpr double LANDMARK_NAME_ZOOM = 2.0;
    static constexpr float ROAD_SCALE_AT_1X = 0.45f;
    static constexpr float ROAD_SCALE_PER_ZOOM = 0.2f;
    static constexpr float ROAD_MIN_PX = 1.f;
    static constexpr float DOT_BOX_PX = 12.f;
    static constexpr float NAME_GAP_PX = 9.f;
    static constexpr float NAME_RESERVE_PX = 2.f;
    static constexpr float DISTRICT_RESERVE_PX = 4.f;
    static constexpr float DOT_OUTER_PX = 5.f;
    static constexpr float DOT_INNER_PX = 3.f;
    static constexpr float HALO_ALPHA = 0.92f;
    static constexpr float HALO_PX = 6.f;
    static constexpr float OUTLINE_ALPHA = 0.25f;
    static constexpr float OUTLINE_PX = 1.5f;

    struct Water {
        std::vector<glm::vec2> ring;
        std::vector<std::vector<glm::vec2>> holes;
    };
    struct Text {
        std::string text;
        glm::vec2 origin{0.f}; // baseline start
        int px = 0;
        std::string kind; // "district" or "landmark"
        kv::Rect2 rect;   // a district's home rectangle, a landmark name's own
    };
    struct Segment {
        glm::vec2 a{0.f}, b{0.f};
    };
    // What the plan is made from.
    struct Input {
        const DistrictData* data = nullptr;
        glm::dvec2 extent_origin{0.0}; // the extent's top-left corner in metres
        double px_per_m = 1.0;
        double zoom_level = 1.0;
        glm::vec2 static_size{0.f};
        const kv::Font* font = nullptr; // no texts without one
        int district_px = 11;
        int landmark_px = 11;
    };
    struct Palette {
        glm::vec4 ink{1.f};
        glm::vec4 dark{0.f, 0.f, 0.f, 1.f};
        BrandConfig brand;
    };

    // The road width factor at a zoom level, and a class's width with it.
    static float road_scale(double zoom_level);
    static float road_width(int cls, double zoom_level);

    void build(const Input& in);
    // Paints into a canvas in pane pixels (nothing without data or a font for the names).
    void paint(kv::Canvas& canvas, const Palette& palette, const kv::Font* font) const;

    glm::vec2 size() const { return size_; }
    const std::vector<Water>& water() const { return water_; }
    const std::vector<glm::vec2>& outline() const { return outline_; }
    const std::array<std::vector<Segment>, 14>& slots() const { return slots_; }
    const std::array<float, 7>& widths() const { return widths_; }
    const std::vector<glm::vec2>& dots() const { return dots_; }
    // District labels first, then landmark names.
    const std::vector<Text>& texts() const { return texts_; }

private:
    glm::vec2 project_(double x, double z) const;
    void plan_names_(const Input& in, const std::vector<std::string>& dot_texts, std::vector<kv::Rect2>& reserved);

    glm::dvec2 origin_{0.0};
    double s_ = 1.0;
    glm::vec2 size_{0.f};
    std::vector<Water> water_;
    std::vector<glm::vec2> outline_;
    std::array<std::vector<Segment>, 14> slots_;
    std::array<float, 7> widths_{};
    std::vector<glm::vec2> dots_;
    std::vector<Text> texts_;
};

} // namespace korvane
