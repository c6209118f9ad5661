#pragma once
// MapStyle: the one look and the selection rules of the district maps (the HUD minimap and
// the city map views): road widths and colours by class, bridges, water, congestion tints,
// demand discs and the route, which landmarks get a label, which bottleneck gets the jam
// label, which demand zones show, and how the route is cut to the map's disc. Stateless.
//
// Colours are linear 0..1 components as the brand record gives them. Mixing toward another
// colour by w interpolates every component (alpha too); lightening by w moves red, green and
// blue toward 1 by w; darkening by w scales them by 1 - w (alpha kept).
//
// The selections work in a heading-up frame around the car: for a point at rel = (x, z) -
// car, its pixel offset from the view centre is (rel.right, -rel.forward) x px_per_m, so that
// ahead is up (with heading (0, 0, -1) that is (rel.x, rel.z) x px_per_m, north-up).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "src/core/brand_config.h"
#include "src/district/district_records.h"

namespace korvane {

class CongestionModel;

class MapStyle {
public:
    static constexpr std::array<float, 7> ROAD_WIDTH_PX = {4.5f, 4.5f, 3.5f, 3.5f, 2.5f, 1.5f, 2.5f};
    static constexpr std::array<int, 7> DRAW_ORDER = {5, 6, 4, 3, 2, 1, 0};
    static constexpr int BRIDGE_SLOT_OFFSET = 7;
    static constexpr int SLOT_COUNT = 14;
    static constexpr float ROAD_SHARE_MAJOR = 0.7f;
    static constexpr float ROAD_SHARE_MINOR = 0.55f;
    static constexpr float ROAD_SHARE_SERVICE = 0.4f;
    static constexpr float ROAD_LIGHT_DARKEN = 0.25f;
    static constexpr float WATER_TINT = 0.6f;
    static constexpr glm::vec4 NO_BACKGROUND{0.f, 0.f, 0.f, 0.f};
    static constexpr glm::vec4 CONGESTED_COLOR{0.96f, 0.34f, 0.13f, 1.f};
    static constexpr float CONGESTION_LABEL_LIGHTEN = 0.35f;
    static constexpr double CONGESTION_LABEL_LEVEL = 0.3;
    static constexpr float DEMAND_DISC_ALPHA = 0.2f;
    static constexpr float DEMAND_RIM_ALPHA = 0.75f;
    static constexpr float DEMAND_RIM_WIDTH_PX = 1.5f;
    static constexpr int DEMAND_RIM_SEGMENTS = 64;
    static constexpr float ROUTE_LINE_PX = 6.f;
    static constexpr float ROUTE_OUTLINE_PX = 2.f;

    struct LandmarkLabel {
        int index = -1; // position in the input list
        std::string id;
        std::string text;
        glm::vec2 offset{0.f};
    };
    struct CongestionLabel {
        int index = -1; // -1: none
        std::string id;
        double level = 0.0;
        std::string text;
        glm::vec2 offset{0.f};
        bool empty() const { return index < 0; }
    };
    struct DemandDisc {
        int index = -1;
        std::string id;
        double x = 0.0;
        double z = 0.0;
        glm::vec2 offset{0.f};
        float radius_px = 0.f;
        bool centre_in_window = false;
    };

    static glm::vec4 mix(const glm::vec4& a, const glm::vec4& b, float w);
    static glm::vec4 lighten(const glm::vec4& c, float w);
    static glm::vec4 darken(const glm::vec4& c, float w);
    static glm::vec4 color_of(const BrandColor& c, float alpha = 1.f);

    // The class's width; a class outside 0..6 gets the service road's 1.5 px.
    static float road_width_px(int cls);
    // A bridge is the brand's light colour; a plain road mixes the opaque base (the background
    // when it has alpha, else the brand's dark colour) toward the light colour darkened by
    // 0.25, by 0.7 (classes 0, 1), 0.4 (class 5) or 0.55 (the others).
    static glm::vec4 road_color_of(const BrandConfig& brand, int cls, bool bridge,
                                   const glm::vec4& background = NO_BACKGROUND);
    static glm::vec4 water_color_of(const BrandConfig& brand, const glm::vec4& background = NO_BACKGROUND);
    static glm::vec4 route_color_of(const BrandConfig& brand);
    static glm::vec4 route_outline_color_of(const BrandConfig& brand);
    // base mixed toward CONGESTED_COLOR by min(level, 1), base's alpha kept; base itself for a
    // level that is not finite or not above 0.
    static glm::vec4 congestion_tint(const glm::vec4& base, double level);

    // The pixel offset of a ground point from the view centre (see the header comment).
    static glm::vec2 view_offset(double x, double z, const glm::vec3& car_pos, const glm::vec3& heading,
                                 double px_per_m);

    // Landmarks within radius_m of the car with a text (the "landmark.<id>" entry, else the
    // name), in list order, each kept unless closer than min_gap_px to one kept before it.
    static std::vector<LandmarkLabel> select_labels(const std::vector<LandmarkRecord>& landmarks,
                                                    const glm::vec3& car_pos, const glm::vec3& heading, double radius_m,
                                                    double min_gap_px, double px_per_m);
    // The bottleneck in the window jammed worst above CONGESTION_LABEL_LEVEL (the first on a tie).
    static CongestionLabel select_congestion_label(const std::vector<BottleneckRecord>& bottlenecks,
                                                   const CongestionModel* model, double shift_fraction,
                                                   const glm::vec3& car_pos, const glm::vec3& heading, double radius_m,
                                                   double px_per_m);
    // Zones whose disc reaches into the window (a disc only touching it is left out).
    static std::vector<DemandDisc> select_demand_discs(const std::vector<DemandZoneRecord>& zones,
                                                       const glm::vec3& car_pos, const glm::vec3& heading,
                                                       double radius_m, double px_per_m);
    // The pieces (2 points or more each) of a polyline inside a disc of the ground plane.
    static std::vector<std::vector<glm::vec3>> clip_polyline_to_disc(const std::vector<glm::vec3>& points,
                                                                     const glm::vec3& center, double radius_m);
    // At least 3 points, a signed area above 0.005 m2 and a triangulation.
    static bool is_fillable(const std::vector<glm::vec2>& ring);
};

} // namespace korvane
