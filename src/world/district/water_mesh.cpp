// WaterMesh: ring clean-up, the cutting of polygons with holes into hole-free pieces, the
// water surfaces, the banks and their walls, and the ground minus the water.

#include "src/world/district/water_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/geom/clip.h"
#include "engine/geom/triangulate.h"
#include "engine/render/mesh.h"

namespace korvane {

namespace {

// Triangles gathered with one normal each, wound to face along a hint direction.
struct Soup {
    // Upright faces would collapse to a line in (x, z) texture space, so this switch maps u to x +
    // z and v to the height; a bank from -1.5 to 0 then spans 0.375 in v.
    bool vertical_uv = false;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;

    // The corners come by value because b and c may be swapped here. A ring with positive area in
    // (x, z), such as (0,0), (1,0), (0,1), gives a normal pointing down, so with an upward hint it
    // is turned round; callers need not care about the winding.
    void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& hint) {
        glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // The length is twice the triangle's area. Written as a negated test, it drops NaN corners
        // as well as slivers, and keeps the division below away from zero.
        if (!(len >= 1e-9f)) return;
        if (glm::dot(n, hint) < 0.f) {
            std::swap(b, c);
            n = -n;
        }
        n /= len;
        for (const glm::vec3& p : {a, b, c}) {
            positions.push_back(p);
            normals.push_back(n);
            uvs.push_back(vertical_uv ? glm::vec2(p.x + p.z, p.y) / WaterMesh::UV_SCALE
                                      : glm::vec2(p.x, p.z) / WaterMesh::UV_SCALE);
        }
    }
    void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec3& hint) {
        triangle(a, b, c, hint);
        triangle(a, c, d, hint);
    }
    size_t triangle_count() const { return positions.size() / 3; }
    // Copies the arrays, so the soup stays usable; nothing is indexed, each triangle has its own
    // three vertices.
    std::shared_ptr<kv::Mesh> mesh(const char* name) const {
        if (positions.empty()) return nullptr;
        kv::Surface s;
        s.positions = positions;
        s.normals = normals;
        s.uvs = uvs;
        auto m = std::make_shared<kv::Mesh>();
        m->name = name;
        m->add_surface(std::move(s));
        return m;
    }
};

constexpr glm::vec3 UP{0.f, 1.f, 0.f};

// Triangulates a hole-free polygon at height y, facing up; false when it cannot be.
bool emit_flat(Soup& soup, const kv::Ring& poly, float y) {
    // The result holds index triples into the polygon; an empty one is the only failure reported,
    // and the soup is untouched then.
    const std::vector<int> tri = kv::triangulate_polygon(poly);
    if (tri.empty()) return false;
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        // A ring point's y is the world z, hence a.y in the third place below.
        const glm::vec2 &a = poly[size_t(tri[i])], &b = poly[size_t(tri[i + 1])], &c = poly[size_t(tri[i + 2])];
        soup.triangle({a.x, y, a.y}, {b.x, y, b.y}, {c.x, y, c.y}, UP);
    }
    return true;
}

// With x0 < x1 and z0 < z1 this corner order has a positive area, the orientation of an outer
// ring.
kv::Ring rect_ring(double x0, double z0, double x1, double z1) {
    return {{float(x0), float(z0)}, {float(x1), float(z0)}, {float(x1), float(z1)}, {float(x0), float(z1)}};
}

// The box starts inside out, so the first point sets both corners; an empty ring leaves it
// infinite and inverted.
struct Bounds {
    glm::vec2 lo{INFINITY}, hi{-INFINITY};
    explicit Bounds(const kv::Ring& r) {
        for (const glm::vec2& p : r) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
};

// A wall piece from s0 to s1 along the edge p + t d: a box without a bottom, collision only.
void add_wall(std::vector<glm::vec3>& faces, glm::dvec2 p, glm::dvec2 d, glm::dvec2 n, double s0, double s1,
              bool extend_start, bool extend_end) {
    const double h = WaterMesh::WALL_THICKNESS_M * 0.5;
    // Half a thickness more at a corner makes the walls of two meeting edges overlap and closes
    // the notch between them. A 10 m edge runs from -0.15 to 10.15. At a road gap the flags are
    // false, so the gap keeps its full width.
    if (extend_start) s0 -= h;
    if (extend_end) s1 += h;
    const float y0 = WaterMesh::WALL_BASE_Y, y1 = WaterMesh::WALL_BASE_Y + WaterMesh::WALL_HEIGHT_M;
    auto at = [&](double s, double side, float y) {
        const glm::dvec2 q = p + d * s + n * (side * h);
        return glm::vec3(float(q.x), y, float(q.y));
    };
    Soup soup;
    const glm::vec3 nn(float(n.x), 0.f, float(n.y)), dd(float(d.x), 0.f, float(d.y));
    // Top, both long sides and both ends; each hint points out of the box, so the faces are wound
    // outwards.
    soup.quad(at(s0, 1, y1), at(s1, 1, y1), at(s1, -1, y1), at(s0, -1, y1), UP);
    soup.quad(at(s0, 1, y0), at(s1, 1, y0), at(s1, 1, y1), at(s0, 1, y1), nn);
    soup.quad(at(s0, -1, y0), at(s1, -1, y0), at(s1, -1, y1), at(s0, -1, y1), -nn);
    soup.quad(at(s0, 1, y0), at(s0, -1, y0), at(s0, -1, y1), at(s0, 1, y1), -dd);
    soup.quad(at(s1, 1, y0), at(s1, -1, y0), at(s1, -1, y1), at(s1, 1, y1), dd);
    // Only the corners are kept: five quads, ten triangles, 30 points per piece. Normals and uvs
    // are dropped with the local soup.
    faces.insert(faces.end(), soup.positions.begin(), soup.positions.end());
}

// Banks along one oriented ring: walls with road gaps, and the bank face towards the water.
void add_banks(const kv::Ring& ring, WaterMesh::RoadIndex* roads, Soup& bank, std::vector<glm::vec3>& walls,
               WaterMesh::Stats& stats) {
    for (size_t i = 0; i < ring.size(); ++i) {
        // The modulo joins the last point to the first, so the ring must not repeat its first
        // point at the end.
        const glm::dvec2 p(ring[i]), q(ring[(i + 1) % ring.size()]);
        const double len = glm::length(q - p);
        if (!(len >= WaterMesh::SAME_POINT_M)) continue;
        ++stats.bank_segments;
        const glm::dvec2 d = (q - p) / len;
        // This quarter turn leads inside a positive ring and outside a negative one: along the
        // edge (1,0) it gives (0,1). Outer rings must therefore come in positive and islands
        // negative, or the banks would face the land.
        const glm::dvec2 n(-d.y, d.x); // into the water
        std::vector<WaterMesh::Span> gaps;
        if (roads) gaps = roads->gaps_along(p, d, len);
        if (gaps.empty()) {
            add_wall(walls, p, d, n, 0.0, len, true, true);
        } else {
            // The count gathers in the index over all rings; build copies it to the stats at the
            // end.
            roads->gap_count += int64_t(gaps.size());
            // The walls are what the sorted, merged gaps leave over. On a 20 m edge with a gap
            // from 5 to 9 the pieces are 0 to 5 and 9 to 20.
            double cursor = 0.0;
            auto piece = [&](double s0, double s1) {
                // Also swallows the empty piece that arises when a gap begins at 0 or ends at the
                // full length.
                if (s1 - s0 < WaterMesh::MIN_WALL_PIECE_M) return;
                // Only an end that lies on a ring corner is lengthened; an end beside a road is
                // not.
                add_wall(walls, p, d, n, s0, s1, s0 <= 0.0, s1 >= len);
            };
            for (const WaterMesh::Span& g : gaps) {
                piece(cursor, g.start);
                cursor = std::max(cursor, g.end);
            }
            piece(cursor, len);
        }
        // The visible bank face covers the whole edge even where the wall has a gap, since the
        // ground stands above the water there too.
        const glm::vec3 hint(float(n.x), 0.f, float(n.y));
        bank.quad({float(p.x), WaterMesh::WATER_Y, float(p.y)}, {float(q.x), WaterMesh::WATER_Y, float(q.y)},
                  {float(q.x), WaterMesh::GROUND_Y, float(q.y)}, {float(p.x), WaterMesh::GROUND_Y, float(p.y)}, hint);
    }
}

} // namespace

kv::Ring WaterMesh::clean_ring(const kv::Ring& ring, bool positive) {
    kv::Ring out;
    out.reserve(ring.size());
    for (const glm::vec2& p : ring) {
        // One non-finite point rejects the whole ring, as leaving it out would change the shape.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        // The distance is taken to the last point kept, not the last one read, so a run of tiny
        // steps still yields a point once it has moved far enough.
        if (!out.empty() && glm::length(glm::dvec2(p) - glm::dvec2(out.back())) < SAME_POINT_M) continue;
        out.push_back(p);
    }
    // Takes off a closing copy of the first point, which would otherwise become an edge of no
    // length.
    while (out.size() > 1 && glm::length(glm::dvec2(out.back()) - glm::dvec2(out.front())) < SAME_POINT_M)
        out.pop_back();
    if (out.size() < 3 || std::abs(kv::polygon_area_signed(out)) < MIN_AREA_M2) return {};
    return kv::oriented_ring(out, positive);
}

// Pieces are appended and nothing is cleared, which lets split_pieces gather several polygons in
// one list.
bool WaterMesh::decompose(const kv::Ring& polygon, const std::vector<kv::Ring>& holes, std::vector<kv::Ring>& pieces) {
    struct Pending {
        kv::Ring polygon;
        std::vector<kv::Ring> holes;
        int depth = 0;
    };
    std::vector<Pending> pending;
    pending.push_back({polygon, holes, 0});
    bool ok = true;
    // Every level of cutting opens at least the hole it cuts through, so no branch needs to
    // go deeper than the holes there are; the margin covers holes that merge or vanish.
    const int max_depth = int(holes.size()) + 4;
    while (!pending.empty()) {
        Pending job = std::move(pending.back());
        pending.pop_back();
        if (job.holes.empty()) {
            pieces.push_back(std::move(job.polygon));
            continue;
        }
        // Giving up drops only this part; the other pending jobs are still worked off. With three
        // holes the limit is depth 7.
        if (job.depth > max_depth) {
            ok = false;
            continue;
        }
        // All holes at once: the same pieces as one hole after another, in one clipping pass.
        std::vector<kv::Ring> cutters;
        // Holes arrive with negative area; here they are turned positive to serve as solid shapes
        // to subtract.
        for (const kv::Ring& hole : job.holes)
            cutters.push_back(kv::oriented_ring(hole, true));
        std::vector<kv::Ring> current, inner;
        // Negative rings in the result are holes still enclosed by a piece; a hole that reached
        // the border has become part of an outline instead.
        for (kv::Ring& r : kv::polygon_difference({job.polygon}, cutters))
            (kv::polygon_area_signed(r) < 0.0 ? inner : current).push_back(std::move(r));
        // Later pieces go deeper in the list first, so pieces come out in their found order.
        std::vector<Pending> found;
        for (kv::Ring& piece : current) {
            std::vector<kv::Ring> own;
            // One point of the hole is enough for the test, because the rings of a clipping result
            // do not cross each other.
            for (const kv::Ring& h : inner)
                if (!h.empty() && kv::point_in_polygon(h.front(), piece)) own.push_back(h);
            if (own.empty()) {
                found.push_back({std::move(piece), {}, job.depth + 1});
                continue;
            }
            const Bounds b(piece), hb(own.front());
            // The cut runs through the middle of the first hole: one from x = 10 to 20 is cut at
            // 15, so in each half it touches the border and the next subtraction leaves it open.
            const double cut = (double(hb.lo.x) + double(hb.hi.x)) * 0.5;
            // One metre beyond the piece on every side, so that only the cut itself trims it.
            const double z0 = double(b.lo.y) - 1.0, z1 = double(b.hi.y) + 1.0;
            // The halves are taken from the outline alone, and both get the full hole list to
            // subtract in the next round; a hole lying wholly in the other half changes nothing
            // there.
            for (const kv::Ring& half :
                 {rect_ring(double(b.lo.x) - 1.0, z0, cut, z1), rect_ring(cut, z0, double(b.hi.x) + 1.0, z1)})
                for (kv::Ring& r : kv::polygon_intersection({piece}, {half}))
                    if (kv::polygon_area_signed(r) > 0.0) found.push_back({std::move(r), own, job.depth + 1});
        }
        // The list is used as a stack, so pushing in reverse makes the first piece found the next
        // one handled.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    return ok;
}

bool WaterMesh::split_pieces(const std::vector<kv::Ring>& results, std::vector<kv::Ring>& pieces) {
    std::vector<kv::Ring> outer, holes;
    for (const kv::Ring& r : results) {
        // Rings of exactly zero area go to neither list and vanish.
        const double a = kv::polygon_area_signed(r);
        if (a > 0.0)
            outer.push_back(r);
        else if (a < 0.0)
            holes.push_back(r);
    }
    bool ok = true;
    for (const kv::Ring& o : outer) {
        std::vector<kv::Ring> own;
        for (const kv::Ring& h : holes)
            if (!h.empty() && kv::point_in_polygon(h.front(), o)) own.push_back(h);
        // decompose stands before the && so that it still runs after an earlier failure.
        ok = decompose(o, own, pieces) && ok;
    }
    return ok;
}

WaterMesh::Result WaterMesh::build(const std::vector<WaterRecord>& water, const std::vector<Road>& roads) {
    Result result;
    Soup surface, bank;
    bank.vertical_uv = true;
    std::vector<glm::vec3> walls;
    RoadIndex index = RoadIndex::from_roads(roads);
    // Null means no roads, and add_banks then builds unbroken walls.
    RoadIndex* road_index = index.empty() ? nullptr : &index;
    for (const WaterRecord& item : water) {
        const kv::Ring ring = clean_ring(item.ring, true);
        if (ring.empty()) {
            ++result.stats.failed;
            continue;
        }
        std::vector<kv::Ring> holes;
        // An island that does not survive cleaning is left out and its place filled with water;
        // the item does not count as failed for it.
        for (const GroundRing& h : item.holes)
            if (kv::Ring c = clean_ring(h, false); !c.empty()) holes.push_back(std::move(c));
        std::vector<kv::Ring> pieces;
        bool whole = decompose(ring, holes, pieces);
        size_t built = 0;
        for (const kv::Ring& piece : pieces) {
            if (emit_flat(surface, piece, WATER_Y))
                ++built;
            else
                whole = false;
        }
        // Without any surface the item gets no banks either, so no wall surrounds water that is
        // not there.
        if (built == 0) {
            ++result.stats.failed;
            continue;
        }
        // An item with four of five pieces built counts as failed, yet keeps its partial surface
        // and its banks.
        if (whole)
            ++result.stats.polygons;
        else
            ++result.stats.failed;
        // Banks follow the original rings, not the pieces, whose cut edges run through open water.
        add_banks(ring, road_index, bank, walls, result.stats);
        for (const kv::Ring& h : holes)
            add_banks(h, road_index, bank, walls, result.stats);
    }
    result.stats.wall_gaps = road_index ? road_index->gap_count : 0;
    result.stats.triangles = int64_t(surface.triangle_count());
    result.surface = surface.mesh("water");
    result.bank = bank.mesh("bank_faces");
    result.bank_faces = std::move(walls);
    return result;
}

std::vector<kv::Ring> WaterMesh::ground_with_holes(const std::vector<kv::Ring>& start,
                                                   const std::vector<WaterRecord>& water) {
    std::vector<kv::Ring> pieces;
    for (const kv::Ring& r : start)
        if (kv::Ring c = clean_ring(r, true); !c.empty()) pieces.push_back(std::move(c));
    // Each item is cut from what the earlier ones left, so the order of the list matters where
    // waters overlap.
    for (const WaterRecord& item : water) {
        const kv::Ring ring = clean_ring(item.ring, true);
        if (ring.empty()) continue;
        std::vector<kv::Ring> cut, islands;
        for (const kv::Ring& piece : pieces) {
            for (kv::Ring& r : kv::polygon_difference({piece}, {ring}))
                cut.push_back(std::move(r));
            for (const GroundRing& h : item.holes) {
                // Positive here, unlike in build, because the island serves as a clipping shape
                // and not as a hole.
                const kv::Ring hole = clean_ring(h, true);
                if (hole.empty()) continue;
                // Clipped against the piece before the water was cut from it, so an island appears
                // only where there was ground.
                for (kv::Ring& r : kv::polygon_intersection({piece}, {hole}))
                    islands.push_back(std::move(r));
            }
        }
        // Both new lists are complete by now, so the old pieces can go.
        pieces.clear();
        split_pieces(cut, pieces);
        split_pieces(islands, pieces);
    }
    return pieces;
}

std::shared_ptr<kv::Mesh> WaterMesh::flat_mesh(const std::vector<kv::Ring>& polygons, float y) {
    Soup soup;
    for (const kv::Ring& p : polygons)
        emit_flat(soup, p, y);
    return soup.mesh("ground");
}

} // namespace korvane
