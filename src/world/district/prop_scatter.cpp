// PropScatter: segments, area, the obstacle index and its blocking test, the road grid,
// junction clearances and the placement of lamps and palms.

#include "src/world/district/prop_scatter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "src/district/district_data.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/road_mesh.h"

namespace korvane {

namespace {

using Segment = PropScatter::Segment;
using Spot = PropScatter::Spot;
using Rect = PropScatter::Rect;

// Chooses where lamps and palms stand beside the roads it is given, with no state kept between
// calls. Edge ids become checked segments, and the segments' surroundings decide which buildings
// and water go into the obstacle index. A grid of the same segments then finds spots that would
// land on another road. Lamps are placed first because palms must keep their distance from them,
// and thinning comes last. The chances, sides, yaws and scales come from a hash of edge id and
// slot, so the same input gives the same spots.
glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// Projects p onto the line and clamps the foot to the segment, so beyond an end the distance is to
// that end. A zero-length segment would divide by zero and is treated as the point a.
float distance_to_segment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    const float t = l2 > 0.f ? std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f) : 0.f;
    return glm::length(p - (a + ab * t));
}

// Even-odd test: each edge that crosses p's height to the right of p flips the result. The strict
// comparison on both ends counts a shared vertex once, and it also rules out a.y == b.y before the
// division. An empty ring never enters the loop, so the wrapped j is not read.
bool inside_ring(const GroundRing& ring, const glm::vec2& p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::vec2 &a = ring[i], &b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Measures to the outline, so a point deep inside also gets a positive distance; callers wanting
// "inside" must test that separately. The modulo closes the ring from last point to first.
float distance_to_ring(const GroundRing& ring, const glm::vec2& p) {
    float best = INFINITY;
    for (size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, distance_to_segment(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Needs at least one point, since front() of an empty ring is undefined; the callers drop rings
// under three points first.
Rect bounds_of(const GroundRing& ring) {
    Rect r{ring.front(), ring.front()};
    for (const glm::vec2& p : ring) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

// Segment indices by 32 m cell, for the other-road test.
struct RoadGrid {
    std::map<uint64_t, std::vector<size_t>> cells;
    // Borrowed, not owned: the segment vector must outlive the grid and stay unchanged, because
    // the cells hold indices into it.
    const std::vector<Segment>* segments = nullptr;

    explicit RoadGrid(const std::vector<Segment>& segs) : segments(&segs) {
        for (size_t i = 0; i < segs.size(); ++i) {
            const Segment& s = segs[i];
            Rect r{glm::min(ground(s.a), ground(s.b)), glm::max(ground(s.a), ground(s.b))};
            // The lookup reads just the one cell a point lies in, so a segment has to be listed in
            // each cell its reach can touch. The extra metre keeps the listing wider than the
            // distance tested in on_other_road.
            r = r.grown(s.hw + PropScatter::OTHER_ROAD_MARGIN_M + 1.0f);
            for (int32_t cz = PropScatter::cell_of(r.min.y); cz <= PropScatter::cell_of(r.max.y); ++cz)
                for (int32_t cx = PropScatter::cell_of(r.min.x); cx <= PropScatter::cell_of(r.max.x); ++cx)
                    cells[PropScatter::cell_key(cx, cz)].push_back(i);
        }
    }

    // Knows just the segments the grid was built from. The spot's own edge is skipped by id, since
    // its sidewalk runs right beside that road.
    bool on_other_road(const glm::vec2& p, int32_t edge) const {
        auto it = cells.find(PropScatter::cell_key(PropScatter::cell_of(p.x), PropScatter::cell_of(p.y)));
        if (it == cells.end()) return false;
        for (size_t i : it->second) {
            const Segment& s = (*segments)[i];
            if (s.e == edge) continue;
            if (distance_to_segment(p, ground(s.a), ground(s.b)) < s.hw + PropScatter::OTHER_ROAD_MARGIN_M) return true;
        }
        return false;
    }
};

// Length to keep free at one end of a road. Nodes with fewer than three edges, such as dead ends
// and bends, need none, and neither does an id outside the degree table. With hw 4 and extra 3.5 a
// junction takes max(4, 6) + 3.5 = 9.5 m.
float clearance(const std::vector<int32_t>& degree, int32_t node, float hw, float extra) {
    if (node < 0 || size_t(node) >= degree.size() || degree[size_t(node)] < 3) return 0.f;
    return std::max(hw, PropScatter::JUNCTION_MIN_M) + extra;
}

// Each end is judged by its own node. A 30 m road with 9.5 m kept free at both ends accepts s from
// 9.5 to 20.5; if the two clearances overlap, no s passes.
bool clear_of_junctions(const Segment& seg, float s, const std::vector<int32_t>& degree, float extra) {
    return s >= clearance(degree, seg.na, seg.hw, extra) && s <= seg.len - clearance(degree, seg.nb, seg.hw, extra);
}

float sidewalk_offset(const Segment& seg) { return seg.hw + RoadMesh::SIDEWALK_W / 2.f; }

std::vector<Spot> place_lamps(const std::vector<Segment>& segs, const PropScatter::ObstacleIndex& index,
                              const RoadGrid& roads, const std::vector<int32_t>& degree) {
    std::vector<Spot> out;
    for (const Segment& seg : segs) {
        if (seg.cls > PropScatter::LAMP_MAX_CLASS) continue;
        if (seg.flags & (PropScatter::FLAG_BRIDGE | PropScatter::FLAG_ROUNDABOUT)) continue;
        if (seg.len < PropScatter::LAMP_MIN_EDGE_M) continue;
        // Rounds to the nearest count, then spreads the lamps evenly: 60 m gives lround(2.4) = 2
        // lamps, at 15 m and 45 m. A 12 m road rounds to 0, and the max still gives it one in the
        // middle.
        const int n = std::max(1, int(std::lround(seg.len / PropScatter::LAMP_SPACING_M)));
        // Becomes 0 or 1 from the edge id alone, so roads differ in which side their first lamp
        // takes, yet each road repeats its choice on every call.
        const int parity = int(std::floor(PropScatter::unit(seg.e, 0, PropScatter::SALT_LAMP_SIDE) * 2.0));
        for (int k = 0; k < n; ++k) {
            const float s = (float(k) + 0.5f) * seg.len / float(n);
            if (!clear_of_junctions(seg, s, degree, PropScatter::LAMP_JUNCTION_EXTRA_M)) continue;
            // Alternates by slot number and not by lamps accepted, so a rejected lamp does not
            // switch the sides of those after it.
            const int side = (k + parity) % 2 == 0 ? 1 : -1;
            Spot spot;
            spot.pos = PropScatter::spot_at(seg, s, side, sidewalk_offset(seg));
            if (PropScatter::is_blocked(index, ground(spot.pos), PropScatter::LAMP_BUILDING_MARGIN_M)) continue;
            if (roads.on_other_road(ground(spot.pos), seg.e)) continue;
            // Points from the spot back to the road's centre line. The yaw below turns a model's
            // local -Z onto it: for a road along +X the right-hand spot lies at +Z, t is (0, 0,
            // -1) and the yaw is 0.
            const glm::vec3 t = -seg.side * float(side);
            spot.yaw = std::atan2(-t.x, -t.z);
            spot.edge = seg.e;
            spot.s = s;
            spot.side = side;
            out.push_back(spot);
        }
    }
    return out;
}

std::vector<Spot> place_palms(const std::vector<Segment>& segs, const PropScatter::ObstacleIndex& index,
                              const RoadGrid& roads, const std::vector<int32_t>& degree,
                              const std::vector<Spot>& lamps) {
    std::vector<Spot> out;
    for (const Segment& seg : segs) {
        if (seg.cls < PropScatter::PALM_MIN_CLASS || seg.cls > PropScatter::PALM_MAX_CLASS) continue;
        if (seg.flags & (PropScatter::FLAG_BRIDGE | PropScatter::FLAG_ROUNDABOUT)) continue;
        // Rounds down so that the step never falls below PALM_STEP_M: 50 m gives 3 slots of 16.7
        // m, with centres at 8.3, 25 and 41.7 m. A road shorter than one step gets no palms.
        const int slots = int(std::floor(seg.len / PropScatter::PALM_STEP_M));
        if (slots < 1) continue;
        const float step = seg.len / float(slots);
        // The class filter above lets through just 3 and 4, so the second value means class 4.
        // Widening the class range would give the new classes that chance too.
        const double chance = seg.cls == 3 ? PropScatter::PALM_CHANCE_CLASS_3 : PropScatter::PALM_CHANCE_CLASS_4;
        for (int j = 0; j < slots; ++j) {
            const float s = (float(j) + 0.5f) * step;
            if (!clear_of_junctions(seg, s, degree, PropScatter::PALM_JUNCTION_EXTRA_M)) continue;
            for (int side : {1, -1}) {
                // Numbers the two sides apart, so j = 2 uses slots 4 and 5 and each side gets its
                // own chance, yaw and scale.
                const int slot = side > 0 ? 2 * j : 2 * j + 1;
                // The draw depends on edge and slot, not on earlier draws, so skipping a slot
                // leaves the numbers of the others unchanged.
                if (PropScatter::unit(seg.e, slot, PropScatter::SALT_PALM_CHANCE) >= chance) continue;
                Spot spot;
                spot.pos = PropScatter::spot_at(seg, s, side, sidewalk_offset(seg));
                const glm::vec2 g = ground(spot.pos);
                if (PropScatter::is_blocked(index, g, PropScatter::PALM_BUILDING_MARGIN_M)) continue;
                if (roads.on_other_road(g, seg.e)) continue;
                const auto near = [&](const std::vector<Spot>& list, float gap) {
                    return std::any_of(list.begin(), list.end(),
                                       [&](const Spot& o) { return glm::length(ground(o.pos) - g) < gap; });
                };
                // The list of palms spans all segments handled so far, so the gap also holds
                // between neighbouring roads. The earlier palm wins, which makes the result depend
                // on the order of the edge ids.
                if (near(lamps, PropScatter::PALM_LAMP_GAP_M) || near(out, PropScatter::PALM_MIN_GAP_M)) continue;
                spot.yaw = float(glm::two_pi<double>() * PropScatter::unit(seg.e, slot, PropScatter::SALT_PALM_YAW));
                // Maps the draw linearly onto the scale range: 0.5 gives 0.9 + 0.3 * 0.5 = 1.05.
                spot.scale = float(PropScatter::PALM_SCALE_MIN +
                                   (PropScatter::PALM_SCALE_MAX - PropScatter::PALM_SCALE_MIN) *
                                       PropScatter::unit(seg.e, slot, PropScatter::SALT_PALM_SCALE));
                spot.edge = seg.e;
                spot.s = s;
                spot.side = side;
                out.push_back(spot);
            }
        }
    }
    return out;
}

struct Placement {
    std::vector<Segment> segments;
    PropScatter::ObstacleIndex index;
};

// Shared first step of the three public placement calls, so that they work from the same segments
// and obstacles.
Placement prepare(const DistrictData& d, const std::vector<int32_t>& refs,
                  const std::vector<BuildingRecord>& buildings) {
    Placement p;
    p.segments = PropScatter::segments_for(d.node_positions, d.edge_a, d.edge_b, d.edge_class, d.edge_flags,
                                           d.edge_width_half, refs);
    // With no segments the area would have no size, which obstacle_index takes as "do not clip",
    // and all buildings and water would be indexed for nothing.
    if (!p.segments.empty())
        p.index = PropScatter::obstacle_index(buildings, d.water, PropScatter::area_for(p.segments));
    return p;
}

} // namespace

// Packs both cell numbers without collisions, negative ones included. The cast of cz to 32 bits
// matters: widened directly, a negative cz would set all the upper bits and wipe out cx.
uint64_t PropScatter::cell_key(int32_t cx, int32_t cz) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cz); }

// Floors instead of truncating, so -5 m falls in cell -1 and 5 m in cell 0. Truncation would put
// both in cell 0 and make it twice as wide.
int32_t PropScatter::cell_of(float v) { return int32_t(std::floor(v / CELL_M)); }

// Hashes the three numbers to a value in [0, 1). The arithmetic is unsigned, so negative input and
// overflow wrap in a defined way. The double holds all 32 bits exactly, where a float would round
// the highest values up to 1. Changing a constant here moves the props everywhere.
double PropScatter::unit(int64_t a, int64_t b, int64_t salt) {
    uint32_t h =
        uint32_t(uint64_t(a) * 73856093ull + uint64_t(b) * 19349663ull + uint64_t(salt) * 83492791ull + 12345ull);
    h = (h ^ (h >> 15)) * 2246822519u;
    h = (h ^ (h >> 13)) * 3266489917u;
    h ^= h >> 16;
    return double(h) / 4294967296.0;
}

std::vector<Segment> PropScatter::segments_for(const std::vector<glm::vec3>& positions,
                                               const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                                               const std::vector<uint8_t>& edge_class,
                                               const std::vector<uint8_t>& edge_flags,
                                               const std::vector<uint8_t>& edge_width_half,
                                               const std::vector<int32_t>& refs) {
    // The shortest array limits the valid ids, so arrays of unequal length are never read past
    // their end.
    const size_t count =
        std::min({edge_a.size(), edge_b.size(), edge_class.size(), edge_flags.size(), edge_width_half.size()});
    std::vector<Segment> out;
    std::unordered_set<int32_t> seen;
    for (int32_t e : refs) {
        // Keeps the first of repeated ids; a second copy of an edge would put its lamps on the
        // same spots again. The order of refs is preserved.
        if (e < 0 || size_t(e) >= count || !seen.insert(e).second) continue;
        const int32_t na = edge_a[size_t(e)], nb = edge_b[size_t(e)];
        if (na < 0 || nb < 0 || size_t(na) >= positions.size() || size_t(nb) >= positions.size() || na == nb) continue;
        const glm::vec3 a = positions[size_t(na)], b = positions[size_t(nb)];
        // One NaN or infinity among the six coordinates makes the sum non-finite, so a single
        // check covers both ends.
        if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) continue;
        const glm::vec2 ab = ground(b) - ground(a);
        const float len = glm::length(ab);
        // The length is horizontal, so a nearly vertical edge is dropped too. This also protects
        // the divisions by len below.
        if (len < MIN_EDGE_M) continue;
        Segment s;
        s.e = e;
        s.a = a;
        s.b = b;
        s.d = glm::vec3(ab.x / len, 0.f, ab.y / len);
        s.side = glm::vec3(-s.d.z, 0.f, s.d.x);
        s.len = len;
        // The cap keeps the class a valid index into the default widths read below.
        s.cls = std::min(int(edge_class[size_t(e)]), RoadMesh::MAX_CLASS);
        const int stored = edge_width_half[size_t(e)];
        // Widths are stored as half widths in quarter metres, and 0 means use the default of the
        // class. A stored 14 gives 3.5 m.
        s.hw = float(stored != 0 ? stored : RoadMesh::DEFAULT_WIDTH_HALF[s.cls]) * 0.25f;
        s.flags = edge_flags[size_t(e)];
        s.na = na;
        s.nb = nb;
        out.push_back(s);
    }
    return out;
}

// Bounds of both ends of each segment plus a margin, so that obstacles beside the roads are
// included. An empty list returns a rectangle without size.
Rect PropScatter::area_for(const std::vector<Segment>& segments) {
    if (segments.empty()) return Rect{};
    Rect r{ground(segments.front().a), ground(segments.front().a)};
    for (const Segment& s : segments)
        for (const glm::vec2 p : {ground(s.a), ground(s.b)}) {
            r.min = glm::min(r.min, p);
            r.max = glm::max(r.max, p);
        }
    return r.grown(AREA_MARGIN_M);
}

// Binary search, which relies on the grid being sorted by key. Null means that no building box
// touches the cell; the pointer is valid while the index is unchanged.
const std::vector<int32_t>* PropScatter::ObstacleIndex::cell(int32_t cx, int32_t cz) const {
    const uint64_t key = cell_key(cx, cz);
    auto it = std::lower_bound(grid.begin(), grid.end(), key, [](const auto& e, uint64_t k) { return e.first < k; });
    return it != grid.end() && it->first == key ? &it->second : nullptr;
}

PropScatter::ObstacleIndex PropScatter::obstacle_index(const std::vector<BuildingRecord>& buildings,
                                                       const std::vector<WaterRecord>& water, const Rect& area) {
    ObstacleIndex index;
    // A rectangle without size switches clipping off, which is how the overload without an area
    // gets everything.
    const bool clip = area.has_size();
    std::map<uint64_t, std::vector<int32_t>> grid;
    for (const BuildingRecord& b : buildings) {
        if (b.ring.size() < 3) continue;
        const Rect box = bounds_of(b.ring);
        if (clip && !box.meets(area)) continue;
        // Numbers the buildings that were kept, not those passed in. Rings and boxes must grow
        // together, since the grid uses this one number for both.
        const int32_t i = int32_t(index.rings.size());
        index.rings.push_back(b.ring);
        index.boxes.push_back(box);
        // Lists the building under each cell its plain box touches. No margin is added here,
        // because is_blocked widens its own search instead.
        for (int32_t cz = cell_of(box.min.y); cz <= cell_of(box.max.y); ++cz)
            for (int32_t cx = cell_of(box.min.x); cx <= cell_of(box.max.x); ++cx)
                grid[cell_key(cx, cz)].push_back(i);
    }
    // The map iterates in key order, which gives the sorted list that cell() searches.
    index.grid.assign(grid.begin(), grid.end());
    const Rect edge_area = area.grown(2.f * WATER_MARGIN_M);
    for (const WaterRecord& w : water) {
        if (w.ring.size() < 3) continue;
        WaterEntry entry;
        entry.box = bounds_of(w.ring).grown(WATER_MARGIN_M);
        if (clip && !entry.box.meets(area.grown(WATER_MARGIN_M))) continue;
        entry.ring = w.ring;
        // The bands take the whole ring even when clipping: the inside test counts crossings, and
        // a missing far edge would flip its answer.
        entry.ring_bands = RingBands::of(w.ring);
        for (const GroundRing& h : w.holes)
            if (h.size() >= 3) {
                entry.holes.push_back(h);
                entry.hole_bands.push_back(RingBands::of(h));
            }
        const auto add_edges = [&](const GroundRing& r) {
            for (size_t i = 0; i < r.size(); ++i) {
                const glm::vec2 a = r[i], b = r[(i + 1) % r.size()];
                const Rect eb{glm::min(a, b), glm::max(a, b)};
                // These edges serve the shore distance alone, so far ones can be left out. An edge
                // within WATER_MARGIN_M of a point in the area still meets the grown rectangle.
                if (!clip || eb.meets(edge_area)) entry.edges.emplace_back(a, b);
            }
        };
        add_edges(entry.ring);
        for (const GroundRing& h : entry.holes)
            add_edges(h);
        index.water.push_back(std::move(entry));
    }
    return index;
}

PropScatter::ObstacleIndex PropScatter::obstacle_index(const std::vector<BuildingRecord>& buildings,
                                                       const std::vector<WaterRecord>& water) {
    return obstacle_index(buildings, water, Rect{});
}

PropScatter::RingBands PropScatter::RingBands::of(const GroundRing& ring) {
    RingBands bands;
    if (ring.size() < 3) return bands;
    const Rect box = bounds_of(ring);
    bands.z0 = box.min.y;
    // One row per started band: a ring 40 m deep gets floor(2.5) + 1 = 3 rows. Rings under three
    // points keep no rows and contain nothing.
    bands.rows.resize(size_t(std::floor((box.max.y - bands.z0) / BAND_M)) + 1);
    // The same edge pairs, in the same order of ends, as the plain ring test.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::vec2 &a = ring[i], &b = ring[j];
        const size_t lo = size_t(std::floor((std::min(a.y, b.y) - bands.z0) / BAND_M));
        const size_t hi = std::min(bands.rows.size() - 1, size_t(std::floor((std::max(a.y, b.y) - bands.z0) / BAND_M)));
        // An edge goes into each band it touches, so one reaching from 10 to 35 m above z0 is in
        // rows 0, 1 and 2. Any edge crossing a point's height is therefore found once in that
        // point's row, and the parity matches the full ring's.
        for (size_t r = lo; r <= hi; ++r)
            bands.rows[r].emplace_back(a, b);
    }
    return bands;
}

bool PropScatter::RingBands::contains(const glm::vec2& p) const {
    const float band = std::floor((p.y - z0) / BAND_M);
    // Checked as a float before the cast, since a negative value cannot be converted to an index.
    // The negated comparison also turns NaN away.
    if (!(band >= 0.f) || band >= float(rows.size())) return false;
    bool in = false;
    for (const auto& [a, b] : rows[size_t(band)])
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    return in;
}

// The caller's margin applies to buildings; water uses its own fixed WATER_MARGIN_M.
bool PropScatter::is_blocked(const ObstacleIndex& index, const glm::vec2& p, float margin) {
    if (!index.grid.empty()) {
        // Searches all cells within the margin: at x = 31 with margin 2 it spans 29 to 33 and
        // reads cells 0 and 1, so a wall at 32.5 is not missed.
        const glm::vec2 lo = p - glm::vec2(margin), hi = p + glm::vec2(margin);
        for (int32_t cz = cell_of(lo.y); cz <= cell_of(hi.y); ++cz)
            for (int32_t cx = cell_of(lo.x); cx <= cell_of(hi.x); ++cx) {
                const std::vector<int32_t>* list = index.cell(cx, cz);
                if (!list) continue;
                for (int32_t i : *list) {
                    if (!index.boxes[size_t(i)].grown(margin).contains(p)) continue;
                    const GroundRing& ring = index.rings[size_t(i)];
                    if (inside_ring(ring, p)) return true;
                    // With a margin of 0, standing inside is what blocks; otherwise a point
                    // outside but closer than the margin does too.
                    if (margin > 0.f && distance_to_ring(ring, p) < margin) return true;
                }
            }
    }
    for (const WaterEntry& w : index.water) {
        if (!w.box.contains(p)) continue;
        // A point in a hole is on land and passes this test, but the edge loop below includes the
        // holes' shores and still blocks it close to the water.
        if (w.ring_bands.contains(p) &&
            std::none_of(w.hole_bands.begin(), w.hole_bands.end(), [&](const RingBands& h) { return h.contains(p); }))
            return true;
        for (const auto& [a, b] : w.edges)
            if (distance_to_segment(p, a, b) < WATER_MARGIN_M) return true;
    }
    return false;
}

// Both directions are horizontal, so the height is set separately by interpolating between the
// ends: from 2 m to 4 m over 50 m, s = 12.5 gives 2.5 m plus the kerb height. A positive side is
// to the right going from a to b.
glm::vec3 PropScatter::spot_at(const Segment& seg, float s, int side, float lateral) {
    const float t = seg.len > 0.f ? s / seg.len : 0.f;
    glm::vec3 p = seg.a + seg.d * s + seg.side * (lateral * float(side));
    p.y = seg.a.y + (seg.b.y - seg.a.y) * t + RoadMesh::SIDEWALK_H;
    return p;
}

std::vector<glm::vec3> PropScatter::positions(const std::vector<Spot>& spots) {
    std::vector<glm::vec3> out;
    out.reserve(spots.size());
    for (const Spot& s : spots)
        out.push_back(s.pos);
    return out;
}

PropScatter::ChunkSpots PropScatter::for_chunk(const DistrictData& data, const ChunkRecord& chunk,
                                               const std::vector<int32_t>& degree, int stride) {
    ChunkSpots out;
    const Placement p = prepare(data, chunk.edge_refs, chunk.buildings);
    if (p.segments.empty()) return out;
    const RoadGrid roads(p.segments);
    const std::vector<Spot> lamps = place_lamps(p.segments, p.index, roads, degree);
    // Palms are checked against the full lamp list, before thinning, so the stride does not affect
    // where palms are placed.
    const std::vector<Spot> palms = place_palms(p.segments, p.index, roads, degree, lamps);
    out.lamps = QualitySettings::thin(lamps, stride);
    out.palms = QualitySettings::thin(palms, stride);
    return out;
}

std::vector<Spot> PropScatter::streetlight_points(const DistrictData& data, const std::vector<int32_t>& refs,
                                                  const std::vector<int32_t>& degree,
                                                  const std::vector<BuildingRecord>& buildings) {
    const Placement p = prepare(data, refs, buildings);
    if (p.segments.empty()) return {};
    // The temporary grid lives until the call returns, and the segments it points to are held by
    // p.
    return place_lamps(p.segments, p.index, RoadGrid(p.segments), degree);
}

std::vector<Spot> PropScatter::palm_points(const DistrictData& data, const std::vector<int32_t>& refs,
                                           const std::vector<int32_t>& degree,
                                           const std::vector<BuildingRecord>& buildings) {
    const Placement p = prepare(data, refs, buildings);
    if (p.segments.empty()) return {};
    const RoadGrid roads(p.segments);
    // Places the lamps again just to keep palms away from them. To match for_chunk before
    // thinning, the refs must come in the same order and with the same buildings.
    return place_palms(p.segments, p.index, roads, degree, place_lamps(p.segments, p.index, roads, degree));
}

} // namespace korvane
