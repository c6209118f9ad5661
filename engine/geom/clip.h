#pragma once
// Boolean operations and offsets of polygons, on top of the Clipper library.
//
// Inputs are lists of rings filled by the non-zero winding rule, so a positive outer ring
// with negative holes inside it reads as one polygon with holes, overlapping rings of the
// same orientation merge, and rings of opposite orientation cancel where they overlap. Results are lists of rings:
// outer rings positive, holes negative (see engine/geom/polygon.h), in no particular order, with no repeated closing
// point and no collinear points. Rings of fewer than 3 points, or with a point that is
// not finite or lies beyond CLIP_MAX_COORD, are left out of the inputs.
//
// Coordinates go through fixed point: each is multiplied by CLIP_SCALE and rounded to a
// 64-bit integer, so results are exact to 1 / CLIP_SCALE (about a micrometre per metre).

#include <vector>

#include "engine/geom/polygon.h"

namespace kv {

inline constexpr double CLIP_SCALE = 1048576.0; // 2^20 fixed-point units per world unit
inline constexpr double CLIP_MAX_COORD = 1e9;   // in world units

enum class ClipJoin { SQUARE, ROUND, MITER };

std::vector<Ring> polygon_union(const std::vector<Ring>& subject, const std::vector<Ring>& clip = {});
std::vector<Ring> polygon_difference(const std::vector<Ring>& subject, const std::vector<Ring>& clip);
std::vector<Ring> polygon_intersection(const std::vector<Ring>& subject, const std::vector<Ring>& clip);

// Grows the polygons by `delta` world units (shrinks them when negative): outer rings move
// outward and holes inward. Corners are joined square, round or mitred; a mitre reaching
// farther than miter_limit x |delta| (at least 2) is squared off. Round joins deviate from the true arc by at
// most arc_tolerance (0 or less: 1 % of |delta|). Parts that shrink away disappear.
std::vector<Ring> offset_polygons(const std::vector<Ring>& rings, double delta, ClipJoin join = ClipJoin::MITER,
                                  double miter_limit = 2.0, double arc_tolerance = 0.0);

} // namespace kv
