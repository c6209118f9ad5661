#pragma once
// MapLabelPlacer: where the district map's overlay labels go. Each label request lists the
// top-left corners it may take, in order; a candidate costs the area it spends outside the
// bounds plus the area it shares with space already taken (obstacles and placed labels, each
// grown by LABEL_GAP_PX). The first candidate of cost 0 wins, else the cheapest (the earlier
// on a tie); a label that only finds crowded spots is dropped unless it is kept, and then it
// is marked crowded. Stateless.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"

namespace korvane {

class MapLabelPlacer {
public:
    static constexpr float LABEL_GAP_PX = 3.f;
    static constexpr float MIN_COST = 0.01f;

    enum class Side { BELOW, ABOVE, RIGHT, LEFT, CENTRE };

    struct Request {
        std::string kind;
        std::string text;
        int px = 0;
        glm::vec2 size{0.f};
        std::vector<glm::vec2> candidates;
        bool keep = false;
    };
    struct Placed {
        std::string kind;
        std::string text;
        int px = 0;
        kv::Rect2 rect;
        bool crowded = false;
    };

    // One corner per side, in the order given, for a label of `size` beside `anchor`.
    static std::vector<glm::vec2> candidates_around(const kv::Rect2& anchor, glm::vec2 size,
                                                    const std::vector<Side>& sides, float gap);
    // The home corner, then for each shift d: d up, d down, d left, d right.
    static std::vector<glm::vec2> shifted_candidates(const kv::Rect2& home, const std::vector<float>& shifts);
    static std::vector<Placed> place_labels(const std::vector<Request>& requests,
                                            const std::vector<kv::Rect2>& obstacles, const kv::Rect2& bounds);
    static float crowding_cost(const kv::Rect2& rect, const std::vector<kv::Rect2>& taken, const kv::Rect2& bounds);
    // The area two rectangles share (0 when they only touch).
    static float overlap_area(const kv::Rect2& a, const kv::Rect2& b);
};

} // namespace korvane
