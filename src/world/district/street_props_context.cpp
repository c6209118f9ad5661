// StreetProps: the street context of a chunk, the district character, the other-road test,
// junction clearances and the hashed parasol.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "src/world/district/road_mesh.h"
#include "src/world/district/street_props.h"

namespace korvane {

namespace {

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// Rounds down rather than toward zero: half a cell below zero gives -1, while a plain cast would
// give 0 and merge the cells on both sides of the origin.
int32_t cell_of(float v) { return int32_t(std::floor(v / StreetProps::CELL_M)); }

// The clamp keeps the nearest point on the segment. For a = (0,0), b = (10,0), p = (13,4), t is
// 1.3 and becomes 1, so the distance is measured to b and is 5. A segment of zero length uses t =
// 0, the distance to a.
float distance_to_segment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    const float t = l2 > 0.f ? std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f) : 0.f;
    return glm::length(p - (a + ab * t));
}

} // namespace

// The obstacle index is limited to the area of the segments, so they must be built first.
// road_cells stores positions in ctx.segs, so that vector must not be reordered afterwards.
StreetProps::StreetContext
StreetProps::context_from_arrays(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                 const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                                 const std::vector<uint8_t>& edge_flags, const std::vector<uint8_t>& edge_width_half,
                                 const std::vector<int32_t>& refs, const std::vector<BuildingRecord>& buildings,
                                 const std::vector<WaterRecord>& water) {
    StreetContext ctx;
    ctx.segs = PropScatter::segments_for(positions, edge_a, edge_b, edge_class, edge_flags, edge_width_half, refs);
    ctx.obstacles = PropScatter::obstacle_index(buildings, water, PropScatter::area_for(ctx.segs));
    for (size_t i = 0; i < ctx.segs.size(); ++i) {
        const Segment& s = ctx.segs[i];
        // near_road looks in a single cell, so a segment is entered in every cell it could matter
        // to. This holds for margins up to ROAD_GRID_EXTRA_M; a caller wanting a larger one needs
        // this value raised.
        const float grow = s.hw + RoadMesh::SIDEWALK_W + ROAD_GRID_EXTRA_M;
        const glm::vec2 lo = glm::min(ground(s.a), ground(s.b)) - glm::vec2(grow);
        const glm::vec2 hi = glm::max(ground(s.a), ground(s.b)) + glm::vec2(grow);
        for (int32_t cz = cell_of(lo.y); cz <= cell_of(hi.y); ++cz)
            for (int32_t cx = cell_of(lo.x); cx <= cell_of(hi.x); ++cx)
                ctx.road_cells[PropScatter::cell_key(cx, cz)].push_back(int32_t(i));
    }
    return ctx;
}

// The nearest label wins, and on an exact tie the earlier one in the list. Labels without finite
// coordinates are ignored; if none is left the result is an empty string.
std::string StreetProps::character_at(const glm::vec2& p, const std::vector<LabelRecord>& labels) {
    const LabelRecord* best = nullptr;
    double best_d2 = INFINITY;
    for (const LabelRecord& l : labels) {
        if (!std::isfinite(l.x) || !std::isfinite(l.z)) continue;
        const double dx = l.x - double(p.x), dz = l.z - double(p.y);
        const double d2 = dx * dx + dz * dz;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = &l;
        }
    }
    return best ? best->character : std::string();
}

// skip is compared with the segment's edge id, not its position in segs. gantry_at passes its own
// road, and kiosk_at passes -1 to test them all.
bool StreetProps::near_road(const StreetContext& ctx, const glm::vec2& p, float margin, int32_t skip) {
    auto it = ctx.road_cells.find(PropScatter::cell_key(cell_of(p.x), cell_of(p.y)));
    if (it == ctx.road_cells.end()) return false;
    for (int32_t i : it->second) {
        const Segment& s = ctx.segs[size_t(i)];
        if (s.e == skip) continue;
        // Classes above SIDEWALK_MAX_CLASS count without a sidewalk, so props may stand closer to
        // them.
        const float reach = s.hw + (s.cls <= RoadMesh::SIDEWALK_MAX_CLASS ? RoadMesh::SIDEWALK_W : 0.f);
        if (distance_to_segment(p, ground(s.a), ground(s.b)) < reach + margin) return true;
    }
    return false;
}

// The byte counts quarter metres, so 14 gives 3.5. Zero means no width was given, and the default
// of the clamped class is used.
float StreetProps::half_width(int cls, int width_byte) {
    if (width_byte != 0) return float(width_byte) * 0.25f;
    return float(RoadMesh::DEFAULT_WIDTH_HALF[std::clamp(cls, 0, RoadMesh::MAX_CLASS)]) * 0.25f;
}

// Only nodes with three or more roads count as junctions; dead ends, plain bends and unknown nodes
// need no clearance.
float StreetProps::clearance(const Segment& s, const std::vector<int32_t>& degree, int32_t node, float extra) {
    if (node < 0 || size_t(node) >= degree.size() || degree[size_t(node)] < 3) return 0.f;
    return std::max(s.hw, JUNCTION_MIN_M) + extra;
}

// Every property draws from its own salt, offsets 0 to 6, so the same a and b rebuild the same
// parasol and changing one property leaves the others alone. A new property needs an offset not
// yet used.
StreetProps::Parasol StreetProps::parasol_at(const glm::vec3& pos, int64_t a, int64_t b, int color) {
    const auto u = [&](int64_t salt) { return PropScatter::unit(a, b, salt); };
    Parasol p;
    p.pos = pos;
    // A negative color asks for a hashed one; the remainder keeps the index in range even for a
    // hash value of 1.
    p.color = color >= 0
                  ? color
                  : int(std::floor(u(SALT_PARASOL) * double(PARASOL_COLORS.size()))) % int(PARASOL_COLORS.size());
    p.yaw = float(glm::two_pi<double>() * u(SALT_PARASOL + 1));
    p.scale = float(PARASOL_SCALE_MIN + (PARASOL_SCALE_MAX - PARASOL_SCALE_MIN) * u(SALT_PARASOL + 2));
    p.height = float(PARASOL_HEIGHT_MIN + (PARASOL_HEIGHT_MAX - PARASOL_HEIGHT_MIN) * u(SALT_PARASOL + 3));
    // Maps 0..1 to a tilt either way: 0.75 gives half of PARASOL_TILT_MAX, 0.25 the same with a
    // minus sign.
    p.tilt.x = float((u(SALT_PARASOL + 4) - 0.5) * 2.0 * PARASOL_TILT_MAX);
    p.tilt.y = float((u(SALT_PARASOL + 5) - 0.5) * 2.0 * PARASOL_TILT_MAX);
    p.stripe = u(SALT_PARASOL + 6) < PARASOL_STRIPE_CHANCE;
    return p;
}

} // namespace korvane
