#pragma once
// Conversions between rings and Clipper's fixed-point paths (scale CLIP_SCALE).

#include <polyclipping/clipper.hpp>

#include "engine/geom/clip.h"

namespace kv {

// An empty path when the ring has a non-finite point or one beyond CLIP_MAX_COORD.
ClipperLib::Path to_clipper_path(const Ring& ring);
// Leaves out the rings that do not convert, and those of fewer than 3 points.
ClipperLib::Paths to_clipper_paths(const std::vector<Ring>& rings);

Ring from_clipper_path(const ClipperLib::Path& path);
// Leaves out paths of fewer than 3 points.
std::vector<Ring> from_clipper_paths(const ClipperLib::Paths& paths);

} // namespace kv
