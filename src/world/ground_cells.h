#pragma once
// GroundCells: the square cells of the ground (x, z) into which the worlds cut what they
// draw, so that what lies out of view, or beyond a draw distance, is left out a cell at a
// time. A cell is named by its column along x and its row along z.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/glm.hpp>

namespace korvane {

class GroundCells {
public:
    GroundCells() = delete;

    // The column (or row) of coordinate `v` in cells of `cell_m` (positive and finite):
    // floor(v / cell_m), worked out in T; a coordinate that is not finite lies in cell 0, and
    // no index lies beyond a million cells either way.
    template <class T> static int index(T v, T cell_m) {
        if (!std::isfinite(v)) return 0;
        return int(std::clamp(std::floor(v / cell_m), T(-1e6), T(1e6)));
    }
    // The cell of a point's x and z.
    static glm::ivec2 of(const glm::vec3& p, float cell_m) { return {index(p.x, cell_m), index(p.z, cell_m)}; }
    // The middle of a cell, at height 0.
    static glm::vec3 centre(glm::ivec2 cell, float cell_m) {
        return {(float(cell.x) + 0.5f) * cell_m, 0.f, (float(cell.y) + 0.5f) * cell_m};
    }
    // A key that puts cells in order row by row and every other row backwards (the odd rows
    // towards -x), so that cells next to each other in the order touch.
    static std::pair<int64_t, int64_t> serpentine_key(glm::ivec2 cell) {
        return {cell.y, cell.y % 2 == 0 ? cell.x : -cell.x};
    }
};

} // namespace korvane
