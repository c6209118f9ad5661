/*
 * Cuts the index range of a large surface into draw calls and puts them near to far. Without run
 * boxes the surface is cut at a fixed length; with them the ranges chosen earlier are cut at block
 * borders, sorted by distance to the eye and partly joined again. Nothing is kept between calls:
 * the caller's vector carries the result.
 */
#include "engine/render/surface_runs.h"

#include <algorithm>

namespace kv {

void SurfaceRuns::split(size_t count, std::vector<DrawRange>& out) {
    out.clear();
    // 1000 indices give {0, 768} and {768, 232}; a count of 0 gives no range.
    for (size_t first = 0; first < count; first += PLAIN_RUN)
        out.push_back({uint32_t(first), uint32_t(std::min<size_t>(PLAIN_RUN, count - first))});
}

void SurfaceRuns::order_near_first(const std::vector<Aabb>& boxes, const glm::vec3& eye,
                                   std::vector<DrawRange>& ranges) {
    constexpr uint32_t BLOCK = RUN * ORDER_RUNS;
    struct Piece {
        float distance;
        size_t range;
        DrawRange r;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const uint32_t end = ranges[i].first + ranges[i].count;
        for (uint32_t at = ranges[i].first; at < end;) {
            const uint32_t block = at / BLOCK;
            // Cuts fall on multiples of BLOCK (384), not at lengths counted from the range's
            // start: {96, 672} becomes {96, 288} and {384, 384}.
            const uint32_t stop = std::min(end, (block + 1) * BLOCK);
            Aabb box;
            for (size_t run = at / RUN; run < boxes.size() && run * RUN < stop; ++run)
                if (boxes[run].valid) {
                    box.expand(boxes[run].min);
                    box.expand(boxes[run].max);
                }
            // An eye inside the box clamps to itself, so its distance is 0; a piece with no valid
            // box also gets 0 and sorts to the front.
            const glm::vec3 d = box.valid ? glm::clamp(eye, box.min, box.max) - eye : glm::vec3(0.f);
            pieces.push_back({glm::dot(d, d), i, {at, stop - at}});
            at = stop;
        }
    }
    if (pieces.size() < 2) return;
    // Stable, so pieces at equal distance keep their index order and can still be joined below.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.distance < b.distance; });
    ranges.clear();
    size_t last_range = 0;
    for (const Piece& p : pieces) {
        if (!ranges.empty() && last_range == p.range && ranges.back().first + ranges.back().count == p.r.first)
            ranges.back().count += p.r.count;
        else
            ranges.push_back(p.r);
        last_range = p.range;
    }
}

} // namespace kv
