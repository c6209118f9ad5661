// RoadMesh: triangle buffers, segment frames, the chunk's road build, discs, joins and dashes.

#include "src/world/district/road_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"

namespace korvane {

namespace {

// Turns a chunk's road edges into meshes for road, sidewalk, marking, bridge and detail, and hands
// out the deck and parapet faces as bare vertex lists. build() takes in the edges, settles
// junctions and tones, builds along the edges and finishes at the nodes. Each pass reads what
// earlier ones left in the shared Ctx, so their order matters. Ctx points into the caller's
// arrays, which have to outlive the call. Shapes are written through Buf, which winds its
// triangles to face a wanted direction.
constexpr glm::vec3 UP(0.f, 1.f, 0.f);
constexpr double DEG = M_PI / 180.0;

bool finite3(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

// --- buffer ---

void RoadMesh::Buf::push_(const glm::vec3& p, const glm::vec3& n, const glm::vec4& c) {
    verts.push_back(p);
    normals.push_back(n);
    // Texture coordinates come from x and z alone, so the pattern runs on across neighbouring
    // strips and discs. The flags have to be set before the first vertex, or these lists would
    // fall out of step with verts.
    if (use_uv) uvs.emplace_back(p.x / UV_SCALE, p.z / UV_SCALE);
    if (use_color) colors.push_back(c);
}

void RoadMesh::Buf::tri(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& hint) {
    tri_c(a, b, c, hint, color, color, color);
}

void RoadMesh::Buf::tri_c(glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec3& hint, glm::vec4 ca, glm::vec4 cb,
                          glm::vec4 cc) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // Drops triangles without area, which have no normal. Written as a negated test it also
    // catches a NaN length, for which every comparison is false.
    if (!(len >= 1e-9f)) return;
    n /= len;
    // The hint only chooses the side; the normal still comes from the corners. Colours are swapped
    // along with their corners so that each stays in place. A hint at a right angle to the normal
    // leaves the order as given.
    if (glm::dot(n, hint) < 0.f) {
        std::swap(b, c);
        std::swap(cb, cc);
        n = -n;
    }
    push_(a, n, ca);
    push_(b, n, cb);
    push_(c, n, cc);
}

void RoadMesh::Buf::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                         const glm::vec3& hint) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (!(len >= 1e-9f)) {
        // The first corner collapsed: the second triangle may still stand.
        tri_c(a, b, c, hint, color, color, color);
        tri_c(a, c, d, hint, color, color, color);
        return;
    }
    n /= len;
    // One normal and one side test serve both triangles, so the four corners should lie in a
    // plane. The order is a b c, a c d, or a c b, a d c when flipped.
    const bool flip = glm::dot(n, hint) < 0.f;
    if (flip) n = -n;
    const glm::vec3 order[6] = {a, flip ? c : b, flip ? b : c, a, flip ? d : c, flip ? c : d};
    for (const glm::vec3& p : order)
        push_(p, n, color);
}

void RoadMesh::Buf::quad_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                           const glm::vec3& hint, const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc,
                           const glm::vec4& cd) {
    // Each half gets its own normal and side test here, so a quad that is not plane is shaded as
    // two facets.
    tri_c(a, b, c, hint, ca, cb, cc);
    tri_c(a, c, d, hint, ca, cc, cd);
}

void RoadMesh::Buf::quad_up_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                              const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc, const glm::vec4& cd) {
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The first three corners decide for the whole quad: without area there, nothing is written.
    if (!(len >= 1e-9f)) return;
    n /= len;
    // The sign of n.y stands in for a dot product with UP. A vertical quad, with n.y at 0, keeps
    // its given order.
    if (n.y >= 0.f) {
        push_(a, n, ca), push_(b, n, cb), push_(c, n, cc);
        push_(a, n, ca), push_(c, n, cc), push_(d, n, cd);
    } else {
        n = -n;
        push_(a, n, ca), push_(c, n, cc), push_(b, n, cb);
        push_(a, n, ca), push_(d, n, cd), push_(c, n, cc);
    }
}

void RoadMesh::Buf::tri_up_c(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& ca,
                             const glm::vec4& cb, const glm::vec4& cc) {
    tri_c(a, b, c, UP, ca, cb, cc);
}

std::shared_ptr<kv::Mesh> RoadMesh::Buf::to_mesh() const {
    // An empty buffer yields no mesh, so the mesh pointers of a Result can be null.
    if (verts.empty()) return nullptr;
    kv::Surface s;
    s.positions = verts;
    s.normals = normals;
    if (use_uv) s.uvs = uvs;
    if (use_color) {
        s.colors.reserve(colors.size());
        // Colours stay in sRGB while the geometry is built and are converted once, here.
        // Converting earlier would apply it twice.
        for (const glm::vec4& c : colors)
            s.colors.push_back(kv::StandardMaterial::from_srgb(c));
    }
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->add_surface(std::move(s));
    return mesh;
}

// --- segment frame and boxes ---

RoadMesh::Seg::Seg(const glm::vec3& a_, const glm::vec3& b_) : a(a_), b(b_) {
    // Length is measured in plan, without height: an edge that runs 4 m and climbs 3 m has length
    // 4, not 5.
    const glm::vec2 g(b.x - a.x, b.z - a.z);
    length = glm::length(g);
    // Ends directly above one another have no plan direction, so the x axis is used to avoid
    // dividing by zero.
    const glm::vec2 u = length > 0.f ? g / length : glm::vec2(1.f, 0.f);
    d = {u.x, 0.f, u.y};
    // A quarter turn of d in plan: a segment along +x has its side along +z.
    side = {-d.z, 0.f, d.x};
}

void RoadMesh::beam(Buf& buf, const Seg& seg, float s0, float s1, float l0, float l1, float dy0, float dy1, int faces) {
    auto p = [&](float s, float l, float dy) { return seg.pt(s, l, dy); };
    // The hints point out of the box, so the corner order of these quads does not matter. It does
    // need s0 < s1, l0 < l1 and dy0 < dy1; with a pair reversed, the faces at its two ends would
    // look inward.
    if (faces & F_TOP) buf.quad(p(s0, l0, dy1), p(s0, l1, dy1), p(s1, l1, dy1), p(s1, l0, dy1), UP);
    if (faces & F_BOTTOM) buf.quad(p(s0, l0, dy0), p(s0, l1, dy0), p(s1, l1, dy0), p(s1, l0, dy0), -UP);
    if (faces & F_SIDE_LOW) buf.quad(p(s0, l0, dy0), p(s1, l0, dy0), p(s1, l0, dy1), p(s0, l0, dy1), -seg.side);
    if (faces & F_SIDE_HIGH) buf.quad(p(s0, l1, dy0), p(s1, l1, dy0), p(s1, l1, dy1), p(s0, l1, dy1), seg.side);
    if (faces & F_START) buf.quad(p(s0, l0, dy0), p(s0, l1, dy0), p(s0, l1, dy1), p(s0, l0, dy1), -seg.d);
    if (faces & F_END) buf.quad(p(s1, l0, dy0), p(s1, l1, dy0), p(s1, l1, dy1), p(s1, l0, dy1), seg.d);
}

void RoadMesh::flat(Buf& buf, const Seg& seg, float s0, float s1, float l0, float l1, float dy) {
    buf.quad(seg.pt(s0, l0, dy), seg.pt(s0, l1, dy), seg.pt(s1, l1, dy), seg.pt(s1, l0, dy), UP);
}

// --- context ---

float RoadMesh::Ctx::radius(int32_t n) const {
    // Looked up with find, since indexing would add an entry for an unknown node and is not
    // possible on a const map.
    auto it = node_radius.find(n);
    return it == node_radius.end() ? 0.f : it->second;
}

float RoadMesh::Ctx::deck(int32_t n) const {
    auto it = bridge_h.find(n);
    return it == bridge_h.end() ? 0.f : it->second;
}

size_t RoadMesh::Ctx::degree(int32_t n) const {
    auto it = incident.find(n);
    return it == incident.end() ? 0 : it->second.size();
}

glm::vec4 RoadMesh::Ctx::tone_at(int32_t e, float s) const {
    // at() throws for an unknown edge, so this works only for edges taken in by build(), and only
    // once the node tones are set.
    const Seg& seg = segs.at(e);
    // Places before or beyond the edge take the tone of the nearer end.
    const float t = seg.length > 0.f ? std::clamp(s / seg.length, 0.f, 1.f) : 0.f;
    return glm::mix(node_tone.at(end_a(e)), node_tone.at(end_b(e)), t);
}

int64_t RoadMesh::Result::stat(const std::string& key) const {
    auto it = stats.find(key);
    return it == stats.end() ? 0 : it->second;
}

// --- build ---

RoadMesh::Result RoadMesh::build(const std::vector<glm::vec3>& positions, const std::vector<int32_t>& edge_a,
                                 const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
                                 const std::vector<uint8_t>& edge_flags, const std::vector<uint8_t>& edge_width_half,
                                 const std::vector<int32_t>& edge_refs,
                                 const std::vector<int32_t>& extra_junction_nodes, const NodeHeights& bridge_nodes,
                                 bool light) {
    Ctx ctx;
    ctx.positions = &positions;
    ctx.edge_a = &edge_a;
    ctx.edge_b = &edge_b;
    ctx.edge_class = &edge_class;
    ctx.edge_flags = &edge_flags;
    // Set before any vertex is pushed, because push_ decides per vertex which lists to fill.
    ctx.road.use_color = ctx.detail.use_color = true;
    ctx.deck_faces.use_uv = ctx.parapet_faces.use_uv = false;
    // The caller's heights are the starting point; bridge edges met during intake can only raise
    // them.
    ctx.bridge_h = bridge_nodes;
    ctx.light = light;
    // Every counter starts at 0, so the stats list these keys even when nothing of a kind was
    // built.
    for (const char* k :
         {"edges_built", "edges_skipped", "junction_discs", "join_discs", "sidewalk_strips", "dashes", "bridge_edges",
          "piers", "road_triangles", "sidewalk_triangles", "marking_triangles", "bridge_triangles", "detail_triangles",
          "edge_strips", "patches", "blotches", "kerb_blocks", "guard_posts", "shoulder_strips"})
        ctx.stats[k] = 0;
    // The shortest array sets the limit, so an accepted index is valid in all five.
    const size_t edge_count =
        std::min({edge_a.size(), edge_b.size(), edge_class.size(), edge_flags.size(), edge_width_half.size()});

    // Intake of the chunk's edges.
    std::unordered_set<int32_t> seen;
    for (int32_t e : edge_refs) {
        // A repeated reference is passed over without counting as skipped; a bad one counts once.
        if (!seen.insert(e).second) continue;
        if (e < 0 || size_t(e) >= edge_count) {
            ++ctx.stats["edges_skipped"];
            continue;
        }
        const int32_t a = edge_a[size_t(e)], b = edge_b[size_t(e)];
        // Later passes index positions without checking, so both ends must be in range here.
        // Distinct ends also keep an edge from being listed twice at one node.
        if (a < 0 || b < 0 || size_t(a) >= positions.size() || size_t(b) >= positions.size() || a == b ||
            !finite3(positions[size_t(a)]) || !finite3(positions[size_t(b)])) {
            ++ctx.stats["edges_skipped"];
            continue;
        }
        const Seg seg(positions[size_t(a)], positions[size_t(b)]);
        if (!(seg.length >= MIN_EDGE_M)) {
            ++ctx.stats["edges_skipped"];
            continue;
        }
        const int c = clamp_class(edge_class[size_t(e)]);
        // The stored number is the half width in quarter metres: 14 gives 3.5 m to each side, a 7
        // m road. Zero selects the default of the class.
        const int quarters = edge_width_half[size_t(e)] != 0 ? edge_width_half[size_t(e)] : DEFAULT_WIDTH_HALF[c];
        const float hw = float(quarters) * 0.25f;
        ctx.edges.push_back(e);
        ctx.segs[e] = seg;
        ctx.half_w[e] = hw;
        const bool bridge = (edge_flags[size_t(e)] & FLAG_BRIDGE) != 0;
        for (int32_t n : {a, b}) {
            std::vector<int32_t>& inc = ctx.incident[n];
            // An empty list means the node is new, so node_order holds it once, in the order met.
            // The later passes follow that order, which ties the output to edge_refs.
            if (inc.empty()) ctx.node_order.push_back(n);
            inc.push_back(e);
            // The widest edge sets the radius, so a disc at the node spans all the roads that meet
            // there.
            ctx.node_radius[n] = std::max(ctx.node_radius[n], hw);
            ctx.node_amp[n] = std::max(ctx.node_amp[n], wear_amplitude(c));
            if (bridge) {
                float& h = ctx.bridge_h[n];
                // Takes the higher end of the whole edge for both nodes: ends at 2 and 5 raise
                // each node to at least 5.
                h = std::max(h, std::max(seg.a.y, seg.b.y));
            }
        }
    }

    // Junctions and tones.
    for (int32_t n : ctx.node_order)
        if (ctx.degree(n) >= 3) ctx.junction.insert(n);
    // The caller can make a junction of a node that has fewer than three edges here. Without any
    // built edge it is ignored, as it has no radius or tone.
    for (int32_t n : extra_junction_nodes)
        if (ctx.degree(n) >= 1) {
            ctx.junction.insert(n);
            ctx.extra.insert(n);
        }
    // Has to wait for the whole intake, because the last edge of a node may still raise its
    // amplitude.
    for (int32_t n : ctx.node_order)
        ctx.node_tone[n] = road_tone(n, ctx.node_amp[n]);

    // Edges.
    for (int32_t e : ctx.edges) {
        ++ctx.stats["edges_built"];
        const Seg& seg = ctx.segs[e];
        const float hw = ctx.half_w[e], L = seg.length;
        const int32_t a = ctx.end_a(e), b = ctx.end_b(e);
        const int c = ctx.cls(e);
        const bool bridge = ctx.is_bridge(e);
        const glm::vec4 ta = ctx.node_tone[a], tb = ctx.node_tone[b];
        // Each end carries the tone of its node, so edges meeting there share a colour and show no
        // step between them.
        ctx.road.quad_c(seg.pt(0.f, -hw, ROAD_Y), seg.pt(0.f, hw, ROAD_Y), seg.pt(L, hw, ROAD_Y),
                        seg.pt(L, -hw, ROAD_Y), UP, ta, ta, tb, tb);
        const bool ja = ctx.junction.count(a) > 0, jb = ctx.junction.count(b) > 0;
        // Sidewalks hold back from a junction by the radius of its disc plus their own width,
        // which keeps them off the crossing roads. At other nodes they run right up to the end.
        const float sw0 = ja ? ctx.radius(a) + SIDEWALK_W : 0.f;
        const float sw1 = L - (jb ? ctx.radius(b) + SIDEWALK_W : 0.f);
        bool has_sidewalk = false;
        if (bridge) {
            build_bridge_(ctx, e);
        } else if (c <= SIDEWALK_MAX_CLASS && sw1 - sw0 >= 1.0f) {
            has_sidewalk = true;
            ++ctx.stats["sidewalk_strips"];
            // The bottom face is left out, as it lies at road node height under the strip.
            constexpr int faces = F_TOP | F_SIDE_LOW | F_SIDE_HIGH | F_START | F_END;
            beam(ctx.sidewalk, seg, sw0, sw1, hw, hw + SIDEWALK_W, 0.f, SIDEWALK_H, faces);
            beam(ctx.sidewalk, seg, sw0, sw1, -hw - SIDEWALK_W, -hw, 0.f, SIDEWALK_H, faces);
        }
        // The whole mask has to match, not just some bit of it.
        if ((edge_flags[size_t(e)] & FLAG_TWO_WAY) == FLAG_TWO_WAY && c <= DASH_MAX_CLASS && L > DASH_MIN_EDGE_M) {
            // At a junction the dashes start outside the disc. On a short edge "from" may pass
            // "to", which dashes_ turns away.
            const float from = ja ? ctx.radius(a) + DASH_JUNCTION_MARGIN_M : DASH_END_MARGIN_M;
            const float to = L - (jb ? ctx.radius(b) + DASH_JUNCTION_MARGIN_M : DASH_END_MARGIN_M);
            dashes_(ctx, seg, from, to);
        }
        if (!bridge) edge_details_(ctx, e, has_sidewalk, sw0, sw1);
    }

    // Nodes.
    for (int32_t n : ctx.node_order) {
        const size_t deg = ctx.degree(n);
        if (ctx.junction.count(n)) {
            disc_(ctx, n, ctx.radius(n));
            ++ctx.stats["junction_discs"];
            // Nodes named by the caller get no corner kerbs, even with three or more edges.
            if (!ctx.extra.count(n) && deg >= 3) corner_kerbs_(ctx, n);
        } else if (deg == 2) {
            // join_ reads exactly two incident edges, which the degree test ensures. A dead end
            // that is no junction gets nothing.
            join_(ctx, n);
        }
    }

    Result r;
    ctx.stats["road_triangles"] = int64_t(ctx.road.triangle_count());
    ctx.stats["sidewalk_triangles"] = int64_t(ctx.sidewalk.triangle_count());
    ctx.stats["marking_triangles"] = int64_t(ctx.marking.triangle_count());
    ctx.stats["bridge_triangles"] = int64_t(ctx.bridge.triangle_count());
    ctx.stats["detail_triangles"] = int64_t(ctx.detail.triangle_count());
    r.road = ctx.road.to_mesh();
    r.sidewalk = ctx.sidewalk.to_mesh();
    r.marking = ctx.marking.to_mesh();
    r.bridge = ctx.bridge.to_mesh();
    r.detail = ctx.detail.to_mesh();
    // These buffers never become meshes, so their vertices are moved out whole, three to a
    // triangle.
    r.bridge_faces = std::move(ctx.deck_faces.verts);
    r.parapet_faces = std::move(ctx.parapet_faces.verts);
    // Moved last, since the triangle counts above are still written into it.
    r.stats = std::move(ctx.stats);
    return r;
}

// --- discs, joins, dashes ---

void RoadMesh::disc_(Ctx& ctx, int32_t node, float radius) {
    const glm::vec3 p = (*ctx.positions)[size_t(node)];
    const glm::vec3 centre(p.x, p.y + ROAD_Y, p.z);
    // tri() paints with the buffer's current colour, which stays set after this call.
    ctx.road.color = ctx.node_tone[node];
    for (int k = 0; k < DISC_SEGMENTS; ++k) {
        // The end angle of one wedge is computed just as the start of the next, so their rims meet
        // without a crack.
        const double a0 = 2.0 * M_PI * k / DISC_SEGMENTS, a1 = 2.0 * M_PI * (k + 1) / DISC_SEGMENTS;
        const glm::vec3 q0(p.x + radius * float(std::cos(a0)), centre.y, p.z + radius * float(std::sin(a0)));
        const glm::vec3 q1(p.x + radius * float(std::cos(a1)), centre.y, p.z + radius * float(std::sin(a1)));
        ctx.road.tri(centre, q0, q1, UP);
    }
}

void RoadMesh::join_(Ctx& ctx, int32_t node) {
    const std::vector<int32_t>& inc = ctx.incident[node];
    const int32_t e1 = inc[0], e2 = inc[1];
    const Seg &s1 = ctx.segs[e1], &s2 = ctx.segs[e2];
    // Each direction is turned to follow travel through the node, whichever way the edges are
    // stored. A straight road then gives u equal to v and a bend of 0.
    const glm::vec3 u = ctx.end_b(e1) == node ? s1.d : -s1.d; // arriving along e1
    const glm::vec3 v = ctx.end_a(e2) == node ? s2.d : -s2.d; // leaving along e2
    // Rounding can push the dot product slightly past 1, where acos would return NaN.
    const double bend = std::acos(std::clamp(double(glm::dot(u, v)), -1.0, 1.0));
    if (bend < JOIN_MIN_TURN_DEG * DEG) return;
    const bool b1 = ctx.is_bridge(e1), b2 = ctx.is_bridge(e2);
    auto sloped = [](const Seg& s) { return std::abs(s.b.y - s.a.y) > FLAT_DECK_DY_M; };
    // A disc is level, so it would not lie flush with a sloping deck.
    if (b1 && b2 && (sloped(s1) || sloped(s2))) return;
    disc_(ctx, node, ctx.radius(node));
    ++ctx.stats["join_discs"];
    if (b1 || b2 || ctx.cls(e1) > SIDEWALK_MAX_CLASS || ctx.cls(e2) > SIDEWALK_MAX_CLASS) return;

    // Sidewalk wedge on the outer side of the bend.
    const float cr = u.x * v.z - u.z * v.x;
    // Nearly parallel directions leave no clear outer side, both for a straight run and for a full
    // turn back.
    if (std::abs(cr) < 0.001f) return;
    // With u along +x and v along +z, cr is 1 and the sign -1, so n1 points to -z and n2 to +x:
    // the outside of the bend.
    const float sign = cr > 0.f ? -1.f : 1.f;
    const glm::vec3 n1 = glm::vec3(-u.z, 0.f, u.x) * sign, n2 = glm::vec3(-v.z, 0.f, v.x) * sign;
    // A hair below a whole number of 15 degree steps stays that number.
    const int steps = std::max(1, int(std::ceil(bend / (15.0 * DEG) - 1e-6)));
    const double omega = std::acos(std::clamp(double(glm::dot(n1, n2)), -1.0, 1.0));
    auto dir = [&](double t) {
        // Below this angle the division by the sine would break down, and both normals are
        // practically the same. Otherwise the direction turns by an equal angle per step.
        if (omega < 1e-6) return n1;
        const double so = std::sin(omega);
        return glm::normalize(n1 * float(std::sin((1.0 - t) * omega) / so) + n2 * float(std::sin(t * omega) / so));
    };
    const float hw1 = ctx.half_w[e1], hw2 = ctx.half_w[e2];
    const glm::vec3 p = (*ctx.positions)[size_t(node)];
    const glm::vec3 base(p.x, p.y, p.z), top(p.x, p.y + SIDEWALK_H, p.z);
    for (int k = 0; k < steps; ++k) {
        const double t0 = double(k) / steps, t1 = double(k + 1) / steps;
        const glm::vec3 d0 = dir(t0), d1 = dir(t1);
        // The radius slides from one half width to the other, so the wedge meets both sidewalks:
        // from 3 to 4 m it is 3.5 m halfway.
        const float r0 = hw1 + (hw2 - hw1) * float(t0), r1 = hw1 + (hw2 - hw1) * float(t1);
        const float o0 = r0 + SIDEWALK_W, o1 = r1 + SIDEWALK_W;
        // Points outward between the two spokes; it faces the outer wall, and negated the kerb
        // towards the road.
        const glm::vec3 mid = glm::normalize(d0 + d1);
        ctx.sidewalk.quad(top + d0 * r0, top + d0 * o0, top + d1 * o1, top + d1 * r1, UP);
        ctx.sidewalk.quad(base + d0 * o0, base + d1 * o1, top + d1 * o1, top + d0 * o0, mid);
        ctx.sidewalk.quad(base + d0 * r0, base + d1 * r1, top + d1 * r1, top + d0 * r0, -mid);
    }
}

void RoadMesh::dashes_(Ctx& ctx, const Seg& seg, float from, float to) {
    const float span = to - from;
    // The negated test turns away spans that are too short, negative or NaN.
    if (!(span >= DASH_LEN_M)) return;
    // There is one gap fewer than dashes, so a gap is added to the span before dividing. Were a
    // dash 3 m and a gap 5 m, a 20 m span would give 25 / 8, so 3 dashes using 19 m, the first
    // starting 0.5 m in.
    const int n = int(std::floor((span + DASH_GAP_M) / (DASH_LEN_M + DASH_GAP_M)));
    const float used = DASH_LEN_M * float(n) + DASH_GAP_M * float(n - 1);
    const float first = from + (span - used) * 0.5f;
    for (int k = 0; k < n; ++k) {
        const float s0 = first + float(k) * (DASH_LEN_M + DASH_GAP_M);
        flat(ctx.marking, seg, s0, s0 + DASH_LEN_M, -DASH_WIDTH_M * 0.5f, DASH_WIDTH_M * 0.5f, MARK_Y);
    }
    ctx.stats["dashes"] += n;
}

} // namespace korvane
