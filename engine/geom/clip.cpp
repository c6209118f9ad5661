/*
 * Turns rings of float points into fixed-point integer paths, hands them to Clipper and turns the
 * resulting paths back into rings. The three boolean operations share one helper and differ in the
 * clip type they pass; offsetting follows the same route with its own Clipper class. A failure in
 * Clipper comes out as an empty list, just like a result with no area.
 */
#include "engine/geom/clip.h"

#include <cmath>
#include <exception>

#include "engine/geom/clip_convert.h"

namespace kv {

ClipperLib::Path to_clipper_path(const Ring& ring) {
    ClipperLib::Path path;
    path.reserve(ring.size());
    for (glm::vec2 p : ring) {
        const double x = p.x, y = p.y;
        // One bad point rejects the whole ring. The bound also keeps the scaled value in range:
        // 1e9 x 2^20 is about 1.05e15, far below the 64-bit limit of about 9.2e18.
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > CLIP_MAX_COORD || std::abs(y) > CLIP_MAX_COORD)
            return {};
        // Rounds to the nearest fixed-point unit: 1.5 becomes 1572864.
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(x * CLIP_SCALE)),
                          static_cast<ClipperLib::cInt>(std::llround(y * CLIP_SCALE)));
    }
    return path;
}

ClipperLib::Paths to_clipper_paths(const std::vector<Ring>& rings) {
    ClipperLib::Paths paths;
    paths.reserve(rings.size());
    for (const Ring& ring : rings) {
        ClipperLib::Path path = to_clipper_path(ring);
        // Drops rejected rings too, as those come back empty.
        if (path.size() >= 3) paths.push_back(std::move(path));
    }
    return paths;
}

Ring from_clipper_path(const ClipperLib::Path& path) {
    Ring ring;
    ring.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        ring.emplace_back(static_cast<float>(static_cast<double>(p.X) / CLIP_SCALE),
                          static_cast<float>(static_cast<double>(p.Y) / CLIP_SCALE));
    return ring;
}

std::vector<Ring> from_clipper_paths(const ClipperLib::Paths& paths) {
    std::vector<Ring> rings;
    rings.reserve(paths.size());
    for (const ClipperLib::Path& path : paths)
        if (path.size() >= 3) rings.push_back(from_clipper_path(path));
    return rings;
}

namespace {

std::vector<Ring> run(ClipperLib::ClipType type, const std::vector<Ring>& subject, const std::vector<Ring>& clip) {
    const ClipperLib::Paths subject_paths = to_clipper_paths(subject);
    const ClipperLib::Paths clip_paths = to_clipper_paths(clip);
    ClipperLib::Paths result;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject_paths, ClipperLib::ptSubject, true);
        // For a union without clip rings nothing is added here, and overlapping subject rings
        // still merge with each other.
        clipper.AddPaths(clip_paths, ClipperLib::ptClip, true);
        if (!clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return {};
    } catch (const std::exception&) {
        // Out-of-range coordinates are refused above; nothing else is expected to throw.
        return {};
    }
    return from_clipper_paths(result);
}

} // namespace

std::vector<Ring> polygon_union(const std::vector<Ring>& subject, const std::vector<Ring>& clip) {
    return run(ClipperLib::ctUnion, subject, clip);
}

std::vector<Ring> polygon_difference(const std::vector<Ring>& subject, const std::vector<Ring>& clip) {
    return run(ClipperLib::ctDifference, subject, clip);
}

std::vector<Ring> polygon_intersection(const std::vector<Ring>& subject, const std::vector<Ring>& clip) {
    return run(ClipperLib::ctIntersection, subject, clip);
}

std::vector<Ring> offset_polygons(const std::vector<Ring>& rings, double delta, ClipJoin join, double miter_limit,
                                  double arc_tolerance) {
    if (!std::isfinite(delta) || std::abs(delta) > CLIP_MAX_COORD) return {};
    const ClipperLib::Paths paths = to_clipper_paths(rings);
    // The default is a hundredth of the offset distance: a delta of -2 gives 0.02 world units.
    if (!std::isfinite(arc_tolerance) || arc_tolerance <= 0.0) arc_tolerance = 0.01 * std::abs(delta);
    if (!std::isfinite(miter_limit)) miter_limit = 2.0;
    const ClipperLib::JoinType jt = join == ClipJoin::ROUND    ? ClipperLib::jtRound
                                    : join == ClipJoin::SQUARE ? ClipperLib::jtSquare
                                                               : ClipperLib::jtMiter;
    ClipperLib::Paths result;
    try {
        // The mitre limit is a ratio to delta and stays unscaled, while the arc tolerance is a
        // length and needs the same scale as the coordinates.
        ClipperLib::ClipperOffset offset(miter_limit, arc_tolerance * CLIP_SCALE);
        offset.AddPaths(paths, jt, ClipperLib::etClosedPolygon);
        offset.Execute(result, delta * CLIP_SCALE);
    } catch (const std::exception&) {
        return {};
    }
    return from_clipper_paths(result);
}

} // namespace kv
