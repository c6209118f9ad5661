// BuildingMesh: ring clean-up, colours, ridge frames, walls, roofs and collision faces.

#include "src/world/district/building_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/core/hex_color.h"
#include "engine/geom/polygon.h"
#include "engine/geom/triangulate.h"
#include "engine/render/mesh.h"
#include "src/world/district/facade_layout.h"

namespace korvane {

namespace {

using Palette = std::vector<glm::vec3>;

// Builds one mesh and a list of collision triangles from building footprints. build passes each
// record through clean_ring, picks colours by kind, seed and nearest label, chooses a ridge or
// flat roof, and emits walls and roof into a shared Buf whose surface becomes the mesh after the
// last building. Buf::tri and Buf::face drop slivers and settle the winding from a direction hint,
// so callers need not order corners themselves. Colour alpha and the second UV set carry
// per-building data alongside the geometry.
Palette palette(std::initializer_list<const char*> codes) {
    Palette p;
    for (const char* code : codes)
        if (std::optional<kv::HexColor> c = kv::HexColor::parse(code))
            p.emplace_back(c->r / 255.f, c->g / 255.f, c->b / 255.f);
    return p;
}

// Wall and roof rows are indexed by building kind 0 to 4, the range color_for enforces. A row in
// use must not be empty, because the hash is reduced modulo its size.
struct Palettes {
    std::array<Palette, 5> wall;
    std::array<Palette, 5> roof;
    std::array<Palette, 6> character_wall; // by character id; row 0 unused
};

const Palettes& palettes() {
    // Built on the first call and then reused, so the hex codes are parsed once.
    static const Palettes p = [] {
        Palettes t;
        t.wall = {palette({"#b9694c", "#c99a55", "#d8c4a0", "#c4806a", "#a9563f", "#d1b27a"}),
                  palette({"#e0b24a", "#d9604a", "#4f9a8c", "#e8dcc4", "#6c8fc4", "#e58a3a"}),
                  palette({"#cfcac0", "#bfbab0", "#d8d4ca", "#c4c0b8", "#b6b2a8", "#dcd8cf"}),
                  palette({"#ece6d6", "#e2d3a8", "#d9b873", "#f0ebe0", "#d6c08a", "#e6dcc2"}),
                  palette({"#8f9296", "#7c8084", "#a1a4a6", "#6e7378", "#92908a", "#868a8c"})};
        t.roof = {palette({"#8c9094", "#9ba0a4", "#7b8084", "#a47552", "#868a8e"}),
                  palette({"#7f8488", "#9a6a4c", "#6f7479", "#8c9094"}),
                  palette({"#8a8780", "#9a9790", "#77746e", "#85827c"}),
                  palette({"#b5683f", "#a0a4a8", "#c9c3b5", "#a65f3a"}),
                  palette({"#6a6e72", "#7a7e82", "#5e6266", "#70747a"})};
        t.character_wall = {
            Palette{},
            palette({"#d8d5ce", "#cbc8c0", "#e2e0d9", "#c2bfb7", "#bcd0d8", "#a9c9c6", "#c6d6dc", "#b3c6d2"}),
            palette({"#f4f1e8", "#d9bb86", "#c9a672", "#efe3c2", "#e0c58a", "#faf8f0", "#cdab78", "#e8d29c"}),
            palette({"#b98671", "#c39080", "#a8745f", "#c99a82", "#9a9ea2", "#b0b4b6", "#8a8f93", "#a4a8ab"}),
            palette({"#d2bfa6", "#d9a3a0", "#9fcfb4", "#b2b3b5", "#c27f68", "#9db9d4", "#e0cd92", "#b9aecb"}),
            palette({"#cfa58a", "#c98f8a", "#d2b894", "#bf7f74", "#d4c08f", "#8f7fb0", "#6fa6a3", "#c9b2a6"})};
        return t;
    }();
    return p;
}

// Uses the low 24 bits of the seed and unsigned arithmetic, where overflow wraps by definition.
// The salt gives wall and roof separate hashes for the same seed and row. Changing a constant
// recolours existing buildings.
uint32_t palette_hash(int seed, int row, uint32_t salt) {
    uint32_t h = (uint32_t(seed) & 0xFFFFFFu) * 73856093u ^ uint32_t(row) * 19349663u ^ salt * 83492791u;
    h ^= h >> 15;
    h *= 668265263u;
    h ^= h >> 13;
    return h;
}

// Four hash bits vary the brightness in 16 steps from 0.9 to 1.08, so buildings sharing a palette
// entry can still differ. A bit value of 5 gives 0.96; the cap at 1 stops light colours
// overflowing.
glm::vec4 shade(const glm::vec3& c, uint32_t h) {
    const float k = 0.9f + (float((h >> 11) & 15u) / 15.f) * 0.18f;
    return glm::vec4(std::min(c.r * k, 1.f), std::min(c.g * k, 1.f), std::min(c.b * k, 1.f), 1.f);
}

double cross2(const glm::dvec2& a, const glm::dvec2& b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum whose sign tells the winding: (0,0), (4,0), (4,3), (0,3) gives 12, and the same
// ring reversed gives -12.
double signed_area(const std::vector<glm::dvec2>& r) {
    double s = 0.0;
    for (size_t i = 0; i < r.size(); ++i)
        s += cross2(r[i], r[(i + 1) % r.size()]);
    return s / 2.0;
}

// Multiplying by the winding sign makes one test serve both directions. The small tolerance lets
// collinear corners pass as convex.
bool is_convex(const std::vector<glm::dvec2>& r, double sign) {
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 &a = r[i], &b = r[(i + 1) % n], &c = r[(i + 2) % n];
        if (cross2(b - a, c - b) * sign < -0.000001) return false;
    }
    return true;
}

// The ridge line of a pitched roof over the smallest bounding rectangle.
struct RidgeFrame {
    glm::dvec2 across;
    glm::dvec2 along;
    // Position of the ridge measured along `across`. Since `across` has unit length, offset
    // returns a signed distance from the ridge.
    double line = 0.0;
    double half = 0.0;
    double rise = 0.0;

    double offset(const glm::dvec2& p) const { return glm::dot(p, across) - line; }
    // Full rise on the ridge, falling linearly to zero at distance `half`: with half 3 and rise 2,
    // a point 1.5 away is raised by 1. The clamp absorbs rounding at the eaves.
    double rise_at(const glm::dvec2& p) const { return rise * std::clamp(1.0 - std::abs(offset(p)) / half, 0.0, 1.0); }
};

// Tries each edge direction as a rectangle axis, which is enough because the smallest rectangle
// around a convex polygon shares a direction with one of its edges. The ridge runs along the
// longer side, and the rise is the shorter side times the pitch: 10 by 6 at pitch 0.5 rises 3.
std::optional<RidgeFrame> ridge_frame(const std::vector<glm::dvec2>& r, double pitch) {
    bool found = false;
    double best_area = 0.0, best_eu = 0.0, best_ev = 0.0, best_min_u = 0.0, best_min_v = 0.0;
    glm::dvec2 best_u, best_v;
    for (size_t i = 0; i < r.size(); ++i) {
        const glm::dvec2 d = r[(i + 1) % r.size()] - r[i];
        const double len_sq = glm::dot(d, d);
        if (len_sq < 1e-12) continue;
        const glm::dvec2 u = d / std::sqrt(len_sq);
        const glm::dvec2 v(-u.y, u.x);
        double min_u = INFINITY, max_u = -INFINITY, min_v = INFINITY, max_v = -INFINITY;
        for (const glm::dvec2& p : r) {
            min_u = std::min(min_u, glm::dot(p, u));
            max_u = std::max(max_u, glm::dot(p, u));
            min_v = std::min(min_v, glm::dot(p, v));
            max_v = std::max(max_v, glm::dot(p, v));
        }
        const double eu = max_u - min_u, ev = max_v - min_v;
        // The margin keeps the earliest edge on a tie, so rounding noise does not decide the
        // direction. In a rectangle all edges tie and the first usable one wins.
        if (!found || eu * ev < best_area - 1e-9) {
            found = true;
            best_area = eu * ev;
            best_eu = eu;
            best_ev = ev;
            best_min_u = min_u;
            best_min_v = min_v;
            best_u = u;
            best_v = v;
        }
    }
    if (!found) return std::nullopt;
    RidgeFrame f;
    double width = 0.0;
    if (best_eu >= best_ev) {
        f.across = best_v;
        width = best_ev;
        f.line = best_min_v + best_ev / 2.0;
    } else {
        f.across = best_u;
        width = best_eu;
        f.line = best_min_u + best_eu / 2.0;
    }
    // A footprint this narrow gets no frame, and build then gives it a flat roof.
    if (width < BuildingMesh::MIN_RIDGE_WIDTH_M) return std::nullopt;
    f.along = glm::dvec2(-f.across.y, f.across.x);
    f.half = width / 2.0;
    f.rise = width * pitch;
    return f;
}

// The batch's triangle buffer and collision faces.
struct Buf {
    kv::Surface s;
    std::vector<glm::vec3>* faces = nullptr;

    void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc, const glm::vec2& uv2,
             const glm::vec4& colour, const glm::vec3& hint) {
        glm::vec3 n = glm::cross(b - a, c - a);
        const float sq = glm::dot(n, n);
        // Written as a negation so that NaN is rejected too. It also keeps a zero length out of
        // the division below.
        if (!(double(sq) >= BuildingMesh::DEGENERATE_SQ)) return;
        n /= std::sqrt(sq);
        if (glm::dot(n, hint) < 0.f) {
            // Corners and their UVs must swap together, or the texture coordinates would land on
            // the wrong vertices.
            std::swap(b, c);
            std::swap(ub, uc);
            n = -n;
        }
        const glm::vec3 p[3] = {a, b, c};
        const glm::vec2 uv[3] = {ua, ub, uc};
        // Each triangle gets its own three vertices, which gives flat shading and lets build count
        // triangles as positions divided by 3.
        for (int i = 0; i < 3; ++i) {
            s.positions.push_back(p[i]);
            s.normals.push_back(n);
            s.colors.push_back(colour);
            s.uvs.push_back(uv[i]);
            s.uv2s.push_back(uv2);
        }
    }

    // Applies the same sliver test and winding rule as tri, but writes to the collision list.
    // `faces` must be set beforehand, as build does before its loop.
    void face(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& hint) {
        glm::vec3 n = glm::cross(b - a, c - a);
        if (!(double(glm::dot(n, n)) >= BuildingMesh::DEGENERATE_SQ)) return;
        if (glm::dot(n, hint) < 0.f) std::swap(b, c);
        faces->insert(faces->end(), {a, b, c});
    }
};

// Footprints are flat x/y pairs; their y becomes the world's z, and the separate argument is the
// height.
glm::vec3 at(const glm::dvec2& p, double y) { return glm::vec3(float(p.x), float(y), float(p.y)); }

// One wall quad from p (top tp) to q (top tq), u running from s0 to s1.
void wall_quad(Buf& buf, const glm::dvec2& p, const glm::dvec2& q, double tp, double tq, double s0, double s1,
               const glm::vec2& uv2, const glm::vec4& colour, const glm::vec3& out) {
    // U follows the distance along the wall and v equals the height above the base, so both stay
    // in the same units as the positions. The two top heights may differ, which forms the slope of
    // a gable.
    const glm::vec3 p0 = at(p, 0.0), q0 = at(q, 0.0), qt = at(q, tq), pt = at(p, tp);
    const glm::vec2 up0{float(s0), 0.f}, uq0{float(s1), 0.f}, uqt{float(s1), float(tq)}, upt{float(s0), float(tp)};
    buf.tri(p0, q0, qt, up0, uq0, uqt, uv2, colour, out);
    buf.tri(p0, qt, pt, up0, uqt, upt, uv2, colour, out);
}

// Fanning from the first point covers the outline correctly if it is convex, so concave roofs are
// triangulated before they get here.
void fan(Buf& buf, const std::vector<glm::vec3>& pts, const std::vector<glm::vec2>& uvs, const glm::vec2& uv2,
         const glm::vec4& colour) {
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        buf.tri(pts[0], pts[i], pts[i + 1], uvs[0], uvs[i], uvs[i + 1], uv2, colour, glm::vec3(0.f, 1.f, 0.f));
}

// Cuts the footprint along the ridge into two polygons and raises each as one slope. The ring must
// be convex, so that both halves are convex too and can be fanned.
void ridge_roof(Buf& buf, const std::vector<glm::dvec2>& r, const RidgeFrame& f, double h, int roof,
                const glm::vec2& uv2, const glm::vec4& colour) {
    std::vector<glm::dvec2> low, high;
    const double w = BuildingMesh::WELD_M;
    for (size_t i = 0; i < r.size(); ++i) {
        const glm::dvec2 &p = r[i], &q = r[(i + 1) % r.size()];
        const double tp = f.offset(p), tq = f.offset(q);
        // A corner on the ridge belongs to both slopes; putting it in one alone would leave a gap.
        if (std::abs(tp) <= w) {
            low.push_back(p);
            high.push_back(p);
        } else {
            (tp < 0.0 ? low : high).push_back(p);
        }
        if ((tp < -w && tq > w) || (tp > w && tq < -w)) {
            // The offset changes linearly along the edge, so this ratio lands on the ridge:
            // offsets -2 and 6 give 0.25, a quarter of the way from p to q.
            const glm::dvec2 m = p + (q - p) * (tp / (tp - tq));
            low.push_back(m);
            high.push_back(m);
        }
    }
    // Sloped roofs carry their type as a negative v, for example -3 for roof type 2, while wall v
    // starts at 0.
    const float v = -1.f - float(roof);
    for (const std::vector<glm::dvec2>* half : {&low, &high}) {
        if (half->size() < 3) continue;
        std::vector<glm::vec3> pts;
        std::vector<glm::vec2> uvs;
        for (const glm::dvec2& p : *half) {
            pts.push_back(at(p, h + f.rise_at(p)));
            uvs.emplace_back(float(glm::dot(p, f.along)), v);
        }
        fan(buf, pts, uvs, uv2, colour);
    }
}

// Returns true when the concave roof fell back to the convex hull.
bool flat_roof(Buf& buf, const std::vector<glm::dvec2>& r, bool convex, double h, const glm::vec2& uv2,
               const glm::vec4& colour) {
    auto corner = [&](const glm::dvec2& p, std::vector<glm::vec3>& pts, std::vector<glm::vec2>& uvs) {
        pts.push_back(at(p, h));
        uvs.emplace_back(float(p.x), BuildingMesh::ROOF_V_FLAT);
    };
    std::vector<glm::vec3> pts;
    std::vector<glm::vec2> uvs;
    if (convex) {
        for (const glm::dvec2& p : r)
            corner(p, pts, uvs);
        fan(buf, pts, uvs, uv2, colour);
        return false;
    }
    kv::Ring ring;
    for (const glm::dvec2& p : r)
        ring.emplace_back(float(p.x), float(p.y));
    const std::vector<int> idx = kv::triangulate_polygon(ring);
    // The indices refer to r, which the ring copies in the same order. A result that is not whole
    // triples is discarded for the hull below, which closes the roof but also covers the
    // footprint's notches.
    if (idx.size() >= 3 && idx.size() % 3 == 0) {
        for (size_t i = 0; i < idx.size(); i += 3) {
            pts.clear();
            uvs.clear();
            for (size_t k = 0; k < 3; ++k)
                corner(r[size_t(idx[i + k])], pts, uvs);
            fan(buf, pts, uvs, uv2, colour);
        }
        return false;
    }
    for (const glm::vec2& p : kv::convex_hull(ring))
        corner(glm::dvec2(p), pts, uvs);
    fan(buf, pts, uvs, uv2, colour);
    return true;
}

} // namespace

// One non-finite point empties the whole ring, which build then counts as invalid. Points within
// the weld distance of the last kept point are dropped.
std::vector<glm::dvec2> BuildingMesh::clean_ring(const GroundRing& ring) {
    std::vector<glm::dvec2> out;
    for (const glm::vec2& p : ring) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        const glm::dvec2 d(p);
        if (out.empty() || glm::length(d - out.back()) > BuildingMesh::WELD_M) out.push_back(d);
    }
    // Handles rings that repeat their first point at the end. It loops because several trailing
    // points may lie close to the start.
    while (out.size() > 1 && glm::length(out.back() - out.front()) <= BuildingMesh::WELD_M)
        out.pop_back();
    return out;
}

bool BuildingMesh::is_known_character(const std::string& character) {
    return FacadeLayout::character_id(character) != 0;
}

// Compares squared distances, with the point's y matched against the label's z. On a tie the
// earlier label wins; with no finite label the result is an empty string.
std::string BuildingMesh::nearest_character(const glm::dvec2& point, const std::vector<LabelRecord>& labels) {
    const LabelRecord* best = nullptr;
    double best_sq = 0.0;
    for (const LabelRecord& l : labels) {
        if (!std::isfinite(l.x) || !std::isfinite(l.z)) continue;
        const double dx = l.x - point.x, dz = l.z - point.y;
        const double sq = dx * dx + dz * dz;
        if (!best || sq < best_sq) {
            best = &l;
            best_sq = sq;
        }
    }
    return best ? best->character : std::string();
}

// An unknown kind uses the KIND_BLOCK row. A known character replaces the wall palette, while the
// roof still follows the kind.
BuildingMesh::Colors BuildingMesh::color_for(int kind, int color_seed, const std::string& character) {
    const Palettes& p = palettes();
    const int row = kind >= 0 && kind <= 4 ? kind : KIND_BLOCK;
    const int cid = FacadeLayout::character_id(character);
    const Palette& wall = cid != 0 ? p.character_wall[size_t(cid)] : p.wall[size_t(row)];
    const Palette& roof = p.roof[size_t(row)];
    const uint32_t hw = palette_hash(color_seed, row, 1), hr = palette_hash(color_seed, row, 2);
    return Colors{shade(wall[hw % wall.size()], hw), shade(roof[hr % roof.size()], hr)};
}

BuildingMesh::Result BuildingMesh::build(const std::vector<BuildingRecord>& buildings,
                                         const std::vector<LabelRecord>& labels) {
    Result out;
    Buf buf;
    buf.faces = &out.collision_faces;
    for (const BuildingRecord& b : buildings) {
        if (b.flags & FLAG_LANDMARK_SWAP) {
            ++out.stats.skipped_swap;
            continue;
        }
        const std::vector<glm::dvec2> r = clean_ring(b.ring);
        const double area = r.size() >= 3 ? signed_area(r) : 0.0;
        const double h = b.height_m;
        if (r.size() < 3 || !std::isfinite(h) || h <= 0.0 || std::abs(area) < MIN_AREA_M2) {
            ++out.stats.skipped_invalid;
            continue;
        }
        ++out.stats.buildings;

        std::string character;
        if (!labels.empty()) {
            glm::dvec2 centre(0.0);
            for (const glm::dvec2& p : r)
                centre += p;
            character = nearest_character(centre / double(r.size()), labels);
        }
        Colors colours = color_for(b.kind, b.color_seed, character);
        const double sign = area > 0.0 ? 1.0 : -1.0;
        const bool convex = is_convex(r, sign);
        const double pitch = b.roof == ROOF_TIN ? TIN_PITCH : b.roof == ROOF_GABLE ? GABLE_PITCH : 0.0;
        std::optional<RidgeFrame> frame;
        // ridge_roof fans its two halves, so a concave footprint has to take the flat path.
        if (pitch > 0.0 && convex && int(r.size()) <= MAX_PITCHED_VERTICES) frame = ridge_frame(r, pitch);
        // When no frame was made the type falls back to flat, so the packed code matches the
        // geometry actually built.
        const int roof = frame ? b.roof : ROOF_FLAT;

        const int code = FacadeLayout::pack_code(b.kind, FacadeLayout::character_id(character), roof);
        // The facade shader takes its colours in linear light: converted here once a building.
        colours.wall = FacadeLayout::linear(colours.wall);
        colours.roof = FacadeLayout::linear(colours.roof);
        // The building code travels in alpha as a fraction of 255. The added 0.25 guards against
        // rounding: code 40 comes back as 40.25, and both truncating and rounding give 40.
        colours.wall.a = colours.roof.a = (float(code) + 0.25f) / 255.f;
        // Height and the seed's low byte share one float; seed 300 adds 44 strides. The two can be
        // separated again as long as the height stays below one stride.
        const double meta = h + FacadeLayout::SEED_STRIDE * double(b.color_seed & 255);

        for (size_t i = 0; i < r.size(); ++i) {
            const glm::dvec2 &p = r[i], &q = r[(i + 1) % r.size()];
            const glm::dvec2 along = q - p;
            const double len = glm::length(along);
            if (len <= 0.0) continue;
            // Outward normal of the edge for either winding. With positive area, the edge (0,0) to
            // (4,0) gives (0,-1), away from the interior.
            const glm::dvec2 o = glm::dvec2(along.y, -along.x) / len * sign;
            const glm::vec3 out_dir(float(o.x), 0.f, float(o.y));
            const glm::vec2 uv2{float(len), float(meta)};
            if (!frame) {
                wall_quad(buf, p, q, h, h, 0.0, len, uv2, colours.wall, out_dir);
            } else {
                const double tp = frame->offset(p), tq = frame->offset(q);
                const double top_p = h + frame->rise_at(p), top_q = h + frame->rise_at(q);
                // The wall crosses under the ridge, so it needs an extra top point there; a single
                // quad would leave a triangular hole below the roof. U continues at len * k across
                // the split, and both parts carry the full wall length in uv2.
                if ((tp < -WELD_M && tq > WELD_M) || (tp > WELD_M && tq < -WELD_M)) {
                    const double k = tp / (tp - tq);
                    const glm::dvec2 m = p + along * k;
                    wall_quad(buf, p, m, top_p, h + frame->rise, 0.0, len * k, uv2, colours.wall, out_dir);
                    wall_quad(buf, m, q, h + frame->rise, top_q, len * k, len, uv2, colours.wall, out_dir);
                } else {
                    wall_quad(buf, p, q, top_p, top_q, 0.0, len, uv2, colours.wall, out_dir);
                }
            }
            // Collision covers the walls up to h; gable tops and roofs add no collision faces.
            buf.face(at(p, 0.0), at(q, 0.0), at(q, h), out_dir);
            buf.face(at(p, 0.0), at(q, h), at(p, h), out_dir);
        }

        const glm::vec2 roof_uv2(0.f, float(meta));
        if (frame)
            ridge_roof(buf, r, *frame, h, roof, roof_uv2, colours.roof);
        else if (flat_roof(buf, r, convex, h, roof_uv2, colours.roof))
            ++out.stats.roof_fallbacks;
    }
    // Count before the surface is moved into the mesh. When nothing was built the mesh stays null,
    // so callers must check for it.
    out.stats.triangles = int64_t(buf.s.positions.size() / 3);
    if (!buf.s.positions.empty()) {
        out.mesh = std::make_shared<kv::Mesh>();
        out.mesh->name = "buildings";
        out.mesh->add_surface(std::move(buf.s));
    }
    return out;
}

} // namespace korvane
