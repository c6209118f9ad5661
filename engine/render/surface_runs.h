#pragma once
// Which parts of a large surface a software rasteriser is given. Such a rasteriser runs the
// vertex programs, the clipping and the binning of triangles into screen tiles on the
// calling thread, and it has no guard band: a call with any vertex off the screen goes
// through its clipper, at a cost that grows with the square of the call's length. A large
// surface is therefore tested in runs of RUN indices, each with its box (Surface::run_bounds):
// a run whose box is out of the view is left out, a run wholly inside it is merged with the
// inside runs next to it into one call, and a run across the view's edge is drawn alone.
// The instances of a multimesh are culled by their boxes the same way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"

namespace kv {

// Where a run's box lies against a view.
enum class RunSide { OUTSIDE, ACROSS, INSIDE };

// `count` indices (or vertices) from `first`.
struct DrawRange {
    uint32_t first = 0;
    uint32_t count = 0;
    bool operator==(const DrawRange&) const = default;
};

class SurfaceRuns {
public:
    // The length of the runs whose boxes are tested, a multiple of 2 and 3 so that a run holds
    // whole lines and whole triangles: short, so that a run across the view's edge costs the
    // clipper little and a run just out of view is left out.
    static constexpr uint32_t RUN = 96;
    // Surfaces of at most this many indices are drawn in one call: their boxes would spare
    // little. Larger ones drawn with no test go in runs of this length.
    static constexpr uint32_t PLAIN_RUN = 768;

    // The ranges to draw of a surface of `count` indices whose runs of RUN have the boxes
    // `boxes`, in order; `side_of(box)` places a box against the view. Empty: nothing to draw.
    // Returns how many runs were left out.
    template <class SideOf>
    static size_t select(const std::vector<Aabb>& boxes, size_t count, SideOf&& side_of, std::vector<DrawRange>& out) {
        out.clear();
        size_t left_out = 0;
        bool merging = false; // the last range holds inside runs only
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint32_t first = uint32_t(i * RUN);
            if (first >= count) break;
            const uint32_t n = uint32_t(std::min<size_t>(RUN, count - first));
            const RunSide side = boxes[i].valid ? side_of(boxes[i]) : RunSide::OUTSIDE;
            if (side == RunSide::OUTSIDE) {
                ++left_out;
                merging = false;
                continue;
            }
            if (side == RunSide::INSIDE && merging) {
                out.back().count += n;
                continue;
            }
            out.push_back({first, n});
            merging = side == RunSide::INSIDE;
        }
        return left_out;
    }
    // A multimesh of fewer drawn instances is drawn whole.
    static constexpr size_t MIN_TESTED_INSTANCES = 8;
    // Instances left out between two kept ones are drawn anyway when they hold fewer
    // triangles than this: a call of its own costs more.
    static constexpr size_t GAP_TRIANGLES = 256;

    // The ranges of instances to draw of a multimesh whose drawn instances have the boxes
    // `boxes`, in order: those `keep(box)` accepts, and the gaps between them of at most
    // `gap` instances. Returns how many instances were left out.
    template <class Keep>
    static size_t select_instances(const std::vector<Aabb>& boxes, Keep&& keep, size_t gap,
                                   std::vector<DrawRange>& out) {
        out.clear();
        size_t drawn = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i].valid || !keep(boxes[i])) continue;
            const size_t end = out.empty() ? 0 : size_t(out.back().first) + out.back().count;
            if (!out.empty() && i - end <= gap) {
                drawn += i + 1 - end;
                out.back().count = uint32_t(i + 1 - out.back().first);
            } else {
                ++drawn;
                out.push_back({uint32_t(i), 1});
            }
        }
        return boxes.size() - drawn;
    }
    // Plain runs of PLAIN_RUN over `count` indices, with no test.
    static void split(size_t count, std::vector<DrawRange>& out);

    // The runs are ordered near to far in blocks of this many.
    static constexpr uint32_t ORDER_RUNS = 4;
    // `ranges` (of select, over runs of RUN with the boxes `boxes`) cut into blocks of
    // ORDER_RUNS runs and put in the order of their boxes' nearest points to `eye`, nearest
    // first, the pieces of one range that stay next to each other joined again: what lies in
    // front is drawn first, so the depth test spares the pixels it hides. Ranges are never
    // joined to others (a run across the view's edge stays alone).
    static void order_near_first(const std::vector<Aabb>& boxes, const glm::vec3& eye, std::vector<DrawRange>& ranges);
};

} // namespace kv
