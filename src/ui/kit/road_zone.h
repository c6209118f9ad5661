#pragma once
// The road ahead on screen: from 30 % to 70 % of the width and from 20 % of the height down
// to the bottom edge. Interface elements keep clear of it.

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"

namespace korvane {

class RoadZone {
public:
    RoadZone() = delete;

    static kv::Rect2 rect(glm::vec2 screen);
    // False for a rectangle of no width or height; else whether it overlaps the zone with a
    // positive area (touching edges do not count).
    static bool intersects(const kv::Rect2& r, glm::vec2 screen);
    // Overlap with a positive area of two rectangles.
    static bool overlap(const kv::Rect2& a, const kv::Rect2& b);
};

} // namespace korvane
