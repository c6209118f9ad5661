#pragma once
// 2D polygon helpers on the ground plane.
//
// Conventions shared by everything in engine/geom:
// - A ring is an open list of points (no repeated closing point); the edge from the
//   last point back to the first closes it.
// - A point's x is the world x and its y the world z (or screen x and y for 2D drawing).
// - Orientation is the sign of the shoelace area, sum of (x_i * y_j - x_j * y_i) / 2.
//   Outer rings are positive (counter-clockwise when y is drawn upward; seen from above
//   the ground, with z toward the viewer's bottom, that is clockwise), holes negative.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace kv {

using Ring = std::vector<glm::vec2>;

// Shoelace area; positive for an outer ring, negative for a hole, 0 below 3 points.
double polygon_area_signed(const Ring& ring);

// The ring in the asked orientation (reversed when needed; a zero-area ring is kept as is).
Ring oriented_ring(const Ring& ring, bool positive);

// Even-odd rule. A point on an edge or a vertex counts as inside. Fewer than 3 points:
// never inside.
bool point_in_polygon(glm::vec2 p, const Ring& ring);

// The point of segment a-b nearest to p (a when the segment has no length).
glm::vec2 closest_point_on_segment(glm::vec2 p, glm::vec2 a, glm::vec2 b);

// The single crossing point of segments a-b and c-d, ends included. Parallel segments
// (also collinear overlapping ones, which share more than one point) give nothing.
std::optional<glm::vec2> segment_intersection(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);

// Whether the two segments share at least one point (touching and collinear overlap count).
bool segments_intersect(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);

// Convex hull by monotone chain: positive orientation, no repeated closing point,
// collinear points left out. Duplicates are merged; all points on one line give the two
// extreme points (one point for a single distinct point, nothing for no points).
// Non-finite points are ignored.
Ring convex_hull(const std::vector<glm::vec2>& points);

} // namespace kv
