/*
 * Scales the zone's fractions to a screen size and tests rectangles against the result.
 */
#include "src/ui/kit/road_zone.h"

#include "src/ui/kit/ui_tunables.h"

namespace korvane {

kv::Rect2 RoadZone::rect(glm::vec2 screen) {
    const float x0 = static_cast<float>(UiTunables::ROAD_ZONE_X0) * screen.x;
    const float x1 = static_cast<float>(UiTunables::ROAD_ZONE_X1) * screen.x;
    const float y0 = static_cast<float>(UiTunables::ROAD_ZONE_Y0) * screen.y;
    // With the shares the header gives, a 1000 x 500 screen yields position (300, 100) and size
    // (400, 400).
    return kv::Rect2(x0, y0, x1 - x0, screen.y - y0);
}

bool RoadZone::overlap(const kv::Rect2& a, const kv::Rect2& b) { return a.has_area() && b.has_area() && a.overlaps(b); }

bool RoadZone::intersects(const kv::Rect2& r, glm::vec2 screen) { return overlap(r, rect(screen)); }

} // namespace korvane
