#pragma once
// Ear-clipping triangulation of a simple polygon with holes.

#include <vector>

#include "engine/geom/polygon.h"

namespace kv {

// Triangulates `outer` less `holes`. Either orientation is accepted for every ring.
// The result holds three corner indices per triangle into the points of `outer` followed
// by the points of each hole in order (hole k starts at outer.size() + the sizes of the
// holes before it). Every triangle is positive (the orientation of an outer ring).
//
// Holes are joined to the outer ring by bridges, rightmost hole first. Repeated points,
// collinear points and holes of no area are tolerated; a hole that lies outside the
// outer ring is ignored. The result is empty when the polygon cannot be triangulated:
// fewer than 3 distinct points, no area, a non-finite point, or a ring that crosses
// itself or another (the triangles must cover exactly the polygon's area).
std::vector<int> triangulate_polygon(const Ring& outer, const std::vector<Ring>& holes = {});

} // namespace kv
