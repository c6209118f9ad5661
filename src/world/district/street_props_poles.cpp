// StreetProps: utility poles along the streets, the links between them (along an edge and
// across a junction) and the sagging wires of the links.

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"
#include "src/world/district/street_props.h"

namespace korvane {

namespace {

using Pole = StreetProps::Pole;

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// Tests distance in plan only, so height plays no part. The comparison is strict: a point exactly
// gap away passes as clear, and an empty list gives false.
bool within(const glm::vec2& p, const std::vector<glm::vec3>& list, float gap) {
    return std::any_of(list.begin(), list.end(), [&](const glm::vec3& o) { return glm::length(ground(o) - p) < gap; });
}

float plan_distance(const Pole& a, const Pole& b) { return glm::length(ground(a.pos) - ground(b.pos)); }

// The rotation acts first, about the pole's own axis, and the translation then moves the turned
// port to the pole's place. port indexes WIRE_PORTS unchecked, so it must be in range.
glm::vec3 port_at(const Pole& p, int port) {
    const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.f), p.pos), p.yaw, glm::vec3(0.f, 1.f, 0.f));
    return glm::vec3(t * glm::vec4(StreetProps::WIRE_PORTS[size_t(port)], 1.f));
}

// Two crossed ribbons from p to q.
void add_piece(kv::Surface& s, const glm::vec3& p, const glm::vec3& q) {
    const glm::vec3 up(0.f, 1.f, 0.f);
    // p and q must differ, since normalising a zero vector gives NaN; wire_mesh skips the tiny
    // pieces before calling here.
    const glm::vec3 dir = glm::normalize(q - p);
    glm::vec3 across = glm::cross(dir, up);
    // For a vertical piece the cross product with up vanishes and can't be normalised, so world x
    // stands in as the sideways direction.
    across = glm::length(across) > 1e-6f ? glm::normalize(across) : glm::vec3(1.f, 0.f, 0.f);
    const float h = StreetProps::WIRE_WIDTH_M / 2.f;
    const auto ribbon = [&](const glm::vec3& offset, const glm::vec3& normal) {
        // Taken before the four vertices go in, so the indices below point at this ribbon and not
        // at one added earlier to the same surface.
        const uint32_t base = uint32_t(s.positions.size());
        for (const glm::vec3& v : {p - offset, p + offset, q + offset, q - offset}) {
            s.positions.push_back(v);
            s.normals.push_back(normal);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            s.indices.push_back(base + i);
    };
    ribbon(up * h, across);
    ribbon(across * h, up);
}

} // namespace

// Cuts each accepted street into equal slots and tries one pole at the middle of each. A slot that
// fails a test is left empty, not moved, so k can have gaps in the result.
std::vector<Pole> StreetProps::pole_points(const StreetContext& ctx, const std::vector<int32_t>& degree,
                                           const std::vector<glm::vec3>& lamps, const std::vector<glm::vec3>& palms) {
    std::vector<Pole> out;
    for (const Segment& seg : ctx.segs) {
        if (seg.cls < POLE_MIN_CLASS || seg.cls > POLE_MAX_CLASS) continue;
        if (seg.flags & (FLAG_BRIDGE | FLAG_ROUNDABOUT)) continue;
        if (seg.len < POLE_MIN_EDGE_M) continue;
        // Rounding picks the slot count and step then stretches to fill the edge: a length of 2.4
        // spacings gives 2 slots of 1.2 spacings. The minimum of 1 keeps the division below from
        // hitting zero on short edges.
        const int n = std::max(1, int(std::lround(seg.len / POLE_SPACING_M)));
        const float step = seg.len / float(n);
        // Drawn once per edge, so the whole line shares it. Parity 0 puts slots 0 and 1 on side 1,
        // slots 2 and 3 on side -1, then back again; parity 1 swaps the sides.
        const int parity = int(std::floor(PropScatter::unit(seg.e, 0, SALT_POLE_SIDE) * 2.0));
        const float clear_a = clearance(seg, degree, seg.na, POLE_JUNCTION_EXTRA_M);
        const float clear_b = clearance(seg, degree, seg.nb, POLE_JUNCTION_EXTRA_M);
        for (int k = 0; k < n; ++k) {
            const float along = (float(k) + 0.5f) * step;
            if (along < clear_a || along > seg.len - clear_b) continue;
            // Two slots on one side, then the line crosses the road.
            const int side = (k / 2 + parity) % 2 == 0 ? 1 : -1;
            Pole p;
            p.pos = PropScatter::spot_at(seg, along, side, seg.hw + POLE_LATERAL_M);
            const glm::vec2 g = ground(p.pos);
            if (PropScatter::is_blocked(ctx.obstacles, g, POLE_BUILDING_MARGIN_M)) continue;
            if (near_road(ctx, g, POLE_ROAD_MARGIN_M, seg.e)) continue;
            if (within(g, lamps, POLE_LAMP_GAP_M) || within(g, palms, POLE_PALM_GAP_M)) continue;
            const glm::vec3 to_road = -seg.side * float(side);
            // Turns local -z towards the road. With the road in direction (1, 0, 0) the yaw is -90
            // degrees. Poles on opposite sides of a street therefore face opposite ways, which
            // wire_ends has to allow for.
            p.yaw = std::atan2(-to_road.x, -to_road.z);
            // The pole carries its edge's data along, so pole_links and wire_mesh can work from
            // the poles alone, without the segments.
            p.edge = seg.e;
            p.k = k;
            p.n = n;
            p.side = side;
            p.s = along;
            p.cls = seg.cls;
            p.na = seg.na;
            p.nb = seg.nb;
            p.len = seg.len;
            p.dir = seg.d;
            out.push_back(p);
        }
    }
    return out;
}

// Links neighbours along an edge first, then joins edges across their shared nodes. A link holds
// two indices into poles, so the vector must keep its order until wire_mesh has used them.
std::vector<StreetProps::Link> StreetProps::pole_links(const std::vector<Pole>& poles,
                                                       const std::vector<int32_t>& degree) {
    std::vector<Link> links;
    std::map<int32_t, std::vector<int>> by_edge;
    for (int i = 0; i < int(poles.size()); ++i)
        by_edge[poles[size_t(i)].edge].push_back(i);

    struct End {
        int pole;
        glm::vec3 out; // from the node into the edge
    };
    std::map<int32_t, std::vector<End>> ends;
    for (auto& [edge, list] : by_edge) {
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b) { return poles[size_t(a)].k < poles[size_t(b)].k; });
        // Tests consecutive survivors only. Where dropped slots leave more than LINK_MAX_M between
        // two poles, the line simply breaks there.
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (plan_distance(poles[size_t(list[i])], poles[size_t(list[i + 1])]) <= LINK_MAX_M)
                links.emplace_back(list[i], list[i + 1]);
        const Pole& first = poles[size_t(list.front())];
        const Pole& last = poles[size_t(list.back())];
        // Offers an edge's outermost poles to its end nodes if they stand near enough. An edge
        // with a single pole can offer the same one at both ends. The direction is negated at nb
        // so that it points into the edge there too.
        if (first.s <= LINK_MAX_M) ends[first.na].push_back({list.front(), first.dir});
        if (last.len - last.s <= LINK_MAX_M) ends[last.nb].push_back({list.back(), -last.dir});
    }
    for (const auto& [node, list] : ends) {
        if (list.size() < 2 || node < 0 || size_t(node) >= degree.size()) continue;
        // Where only two edges meet, the line may follow a bend of any angle; from three edges up,
        // a pair must run nearly straight through to be linked.
        const bool junction = degree[size_t(node)] >= 3;
        int best_a = -1, best_b = -1;
        float best_dot = INFINITY;
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j) {
                const Pole &a = poles[size_t(list[i].pole)], &b = poles[size_t(list[j].pole)];
                // The first test matters for an edge that starts and ends at the same node, where
                // both of its ends land in one list.
                if (a.edge == b.edge || plan_distance(a, b) > LINK_MAX_M) continue;
                // For unit directions pointing away from the node, -1 means straight across, 0 a
                // right angle and 1 the same way, so the smallest value marks the straightest
                // pair.
                const float dot = glm::dot(list[i].out, list[j].out);
                if (junction && dot > LINK_STRAIGHT_DOT) continue;
                // Strict, so the earlier pair wins a tie. A node gets at most one link, however
                // many edges meet there.
                if (dot < best_dot) {
                    best_dot = dot;
                    best_a = list[i].pole;
                    best_b = list[j].pole;
                }
            }
        if (best_a >= 0) links.emplace_back(best_a, best_b);
    }
    return links;
}

std::vector<std::pair<glm::vec3, glm::vec3>> StreetProps::wire_ends(const Pole& a, const Pole& b, int count) {
    static constexpr int PORTS_3[3] = {1, 2, 0};
    std::vector<std::pair<glm::vec3, glm::vec3>> out;
    // Poles on opposite sides are turned to face each other, so the same port number lies on the
    // other hand; PORT_MIRROR picks the matching port for b.
    const bool mirrored = a.side != b.side;
    // Ports are used in the order 1, 2, 0: one wire takes port 1, two take 1 and 2. Counts outside
    // 0 to 3 are clamped.
    for (int w = 0; w < std::clamp(count, 0, 3); ++w) {
        const int port = PORTS_3[w];
        out.emplace_back(port_at(a, port), port_at(b, mirrored ? PORT_MIRROR[size_t(port)] : port));
    }
    return out;
}

// Lowers the straight line by a parabola that is 0 at both ends and equals sag at the middle. With
// three segments the inner points hang 8/9 of sag. The array has four places, so WIRE_SEGMENTS
// can't exceed 3.
std::array<glm::vec3, 4> StreetProps::wire_points(const glm::vec3& a, const glm::vec3& b, float sag) {
    std::array<glm::vec3, 4> out;
    for (int i = 0; i <= WIRE_SEGMENTS; ++i) {
        const float t = float(i) / float(WIRE_SEGMENTS);
        out[size_t(i)] = a + (b - a) * t - glm::vec3(0.f, sag * 4.f * t * (1.f - t), 0.f);
    }
    return out;
}

std::shared_ptr<kv::Mesh> StreetProps::wire_mesh(const std::vector<Pole>& poles, const std::vector<Link>& links) {
    if (links.empty()) return nullptr;
    kv::Surface s;
    for (const auto& [ia, ib] : links) {
        const Pole &a = poles[size_t(ia)], &b = poles[size_t(ib)];
        // The lower class number of the two poles sets the wire count, which settles links between
        // streets of different classes.
        const auto ends = wire_ends(a, b, wire_count(std::min(a.cls, b.cls)));
        for (size_t w = 0; w < ends.size(); ++w) {
            const float span = glm::length(ends[w].second - ends[w].first);
            // Keyed by the first pole and the wire's index, so a rebuild from the same poles gives
            // the same sag while neighbouring wires differ. Draws from 0 to 1 scale the sag by 0.8
            // to 1.2.
            const double jitter = PropScatter::unit(int64_t(a.edge) * 31 + a.k, int64_t(w), SALT_SAG);
            const float sag = SAG_FRACTION * span * float(0.8 + 0.4 * jitter);
            const auto pts = wire_points(ends[w].first, ends[w].second, sag);
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                if (glm::length(pts[i + 1] - pts[i]) > 1e-4f) add_piece(s, pts[i], pts[i + 1]);
        }
    }
    if (s.positions.empty()) return nullptr;
    s.material = wire_material();
    auto mesh = std::make_shared<kv::Mesh>();
    mesh->name = "street_wires";
    mesh->add_surface(std::move(s));
    return mesh;
}

std::shared_ptr<kv::Material> StreetProps::wire_material() {
    static std::shared_ptr<kv::StandardMaterial> shared;
    if (!shared) {
        shared = std::make_shared<kv::StandardMaterial>();
        shared->name = "street_wire";
        shared->albedo = kv::StandardMaterial::from_hex(WIRE_COLOR);
        shared->roughness = 1.0f;
        // The ribbons are single layers of triangles, so with culling on they would vanish when
        // seen from behind.
        shared->cull = kv::CullMode::DISABLED;
    }
    return shared;
}

} // namespace korvane
