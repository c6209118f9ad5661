#pragma once
// LayoutReport: what the layout checker measured on one screen: the overlaps between
// unrelated elements, the elements in the road zone and outside the safe area, the smallest
// and largest text as shares of the screen height, the touch targets below the minimum, the
// corner radii above the maximum and how much of the screen each kind of element covers.

#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"

namespace korvane {

class LayoutReport {
public:
    struct Overlap {
        std::string a;
        std::string b;
        kv::Rect2 rect;
    };
    struct Hit {
        std::string id;
        kv::Rect2 rect;
    };
    struct SmallTarget {
        std::string id;
        glm::vec2 size{0.f};
    };
    struct RadiusOver {
        std::string id;
        double radius = 0.0;
    };

    int items = 0;
    std::vector<Overlap> overlaps;
    std::vector<Hit> road_zone_hits;
    std::vector<Hit> outside_safe;
    // Share of the screen area covered by each area kind.
    std::map<std::string, double> area_share;
    double text_min_share = 0.0;
    double text_max_hud_share = 0.0;
    std::vector<SmallTarget> small_targets;
    std::vector<RadiusOver> radius_over;
    double min_target_px = 0.0;
    bool ok = true;

    // "overlaps=%d road_zone=%d outside_safe=%d [clipped_text=%d] hud_share=%.3f
    // worst_text_share=%.4f min_target_px=%d radius_over=%d"; the clipped text count only when
    // one (0 or more) is given.
    std::string summary(int clipped_text = -1) const;
};

} // namespace korvane
