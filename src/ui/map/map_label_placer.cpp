/*
 * Works through label requests in the order given and keeps a growing list of taken rectangles,
 * against which each candidate corner is scored. A placed label is never moved again, so request
 * order is priority: earlier labels push later ones aside. The two candidate builders return
 * corner lists in the form a request holds, and list order matters there too, since the first free
 * corner ends the search.
 */
#include "src/ui/map/map_label_placer.h"

#include <algorithm>

namespace korvane {

std::vector<glm::vec2> MapLabelPlacer::candidates_around(const kv::Rect2& anchor, glm::vec2 size,
                                                         const std::vector<Side>& sides, float gap) {
    // The y axis points down. For an anchor at (10, 10) of size 20 x 10, a label of 8 x 4 and a
    // gap of 2, BELOW gives (16, 22) and ABOVE gives (16, 4).
    const glm::vec2 c = anchor.position + anchor.size * 0.5f;
    const glm::vec2 end = anchor.position + anchor.size;
    std::vector<glm::vec2> out;
    for (Side s : sides) {
        switch (s) {
        case Side::BELOW:
            out.emplace_back(c.x - size.x / 2.f, end.y + gap);
            break;
        case Side::ABOVE:
            out.emplace_back(c.x - size.x / 2.f, anchor.position.y - gap - size.y);
            break;
        case Side::RIGHT:
            out.emplace_back(end.x + gap, c.y - size.y / 2.f);
            break;
        case Side::LEFT:
            out.emplace_back(anchor.position.x - gap - size.x, c.y - size.y / 2.f);
            break;
        case Side::CENTRE:
            // The label sits on top of the anchor here, so the gap plays no part.
            out.push_back(c - size * 0.5f);
            break;
        }
    }
    return out;
}

std::vector<glm::vec2> MapLabelPlacer::shifted_candidates(const kv::Rect2& home, const std::vector<float>& shifts) {
    const glm::vec2 o = home.position;
    std::vector<glm::vec2> out{o};
    for (float d : shifts) {
        out.emplace_back(o.x, o.y - d);
        out.emplace_back(o.x, o.y + d);
        out.emplace_back(o.x - d, o.y);
        out.emplace_back(o.x + d, o.y);
    }
    return out;
}

float MapLabelPlacer::overlap_area(const kv::Rect2& a, const kv::Rect2& b) {
    const kv::Rect2 common = a.intersection(b);
    return common.has_area() ? common.size.x * common.size.y : 0.f;
}

float MapLabelPlacer::crowding_cost(const kv::Rect2& rect, const std::vector<kv::Rect2>& taken,
                                    const kv::Rect2& bounds) {
    float cost = 0.f;
    const float area = rect.size.x * rect.size.y;
    const bool inside = rect.position.x >= bounds.position.x && rect.position.y >= bounds.position.y &&
                        rect.end().x <= bounds.end().x && rect.end().y <= bounds.end().y;
    // A 40 x 10 label with 10 px of its width past the right edge costs 400 - 300 = 100. MIN_COST
    // keeps a label that is only a hair outside from rounding to a cost of 0 and passing as free.
    if (!inside) cost += std::max(area - overlap_area(rect, bounds), MIN_COST);
    // Overlaps are summed per rectangle, so a spot covered by two taken rectangles counts twice.
    for (const kv::Rect2& t : taken)
        if (const float a = overlap_area(rect, t); a > 0.f) cost += std::max(a, MIN_COST);
    return cost;
}

std::vector<MapLabelPlacer::Placed> MapLabelPlacer::place_labels(const std::vector<Request>& requests,
                                                                 const std::vector<kv::Rect2>& obstacles,
                                                                 const kv::Rect2& bounds) {
    std::vector<kv::Rect2> taken;
    // Only the taken side is grown, not the candidate, so the gap between neighbours is
    // LABEL_GAP_PX once and not twice.
    for (const kv::Rect2& o : obstacles)
        taken.push_back(o.grown(LABEL_GAP_PX));
    std::vector<Placed> out;
    for (const Request& r : requests) {
        bool found = false;
        float best_cost = 0.f;
        kv::Rect2 best;
        for (glm::vec2 corner : r.candidates) {
            const kv::Rect2 rect(corner, r.size);
            const float cost = crowding_cost(rect, taken, bounds);
            if (!found || cost < best_cost) {
                found = true;
                best_cost = cost;
                best = rect;
            }
            if (cost <= 0.f) break;
        }
        // A request without candidates is dropped even when it is marked keep, as there is no
        // rectangle to place.
        if (!found || (best_cost > 0.f && !r.keep)) continue;
        // A crowded label that is kept also takes its space, so later labels avoid it; the result
        // below holds the rectangle without the margin.
        taken.push_back(best.grown(LABEL_GAP_PX));
        out.push_back({r.kind, r.text, r.px, best, best_cost > 0.f});
    }
    return out;
}

} // namespace korvane
