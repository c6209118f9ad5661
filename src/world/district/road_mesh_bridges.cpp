// RoadMesh: deck heights per node, and the body of a bridge edge: slab, parapets, piers and
// the one-sided collision faces of the deck and of the parapets' inner sides.

#include <algorithm>

#include "src/world/district/road_mesh.h"

namespace korvane {

// Works in two separate steps: one scans the whole graph for deck heights per node, the other adds
// the body of a single bridge edge to the chunk's context. The height pass gives both ends of a
// bridge the height of its higher end, so one with ends at 2 m and 6 m enters 6 for each. The edge
// step reads the segment, half width, disc radii, junction set and incident edges, so these must
// be filled in first. Visible faces go to one buffer, collision faces to two others.
RoadMesh::NodeHeights RoadMesh::bridge_node_heights(const std::vector<glm::vec3>& positions,
                                                    const std::vector<int32_t>& edge_a,
                                                    const std::vector<int32_t>& edge_b,
                                                    const std::vector<uint8_t>& edge_flags) {
    NodeHeights out;
    // Arrays of unequal length are read only as far as the shortest one.
    const size_t n = std::min({edge_a.size(), edge_b.size(), edge_flags.size()});
    for (size_t e = 0; e < n; ++e) {
        if (!(edge_flags[e] & FLAG_BRIDGE)) continue;
        const int32_t a = edge_a[e], b = edge_b[e];
        if (a < 0 || b < 0 || size_t(a) >= positions.size() || size_t(b) >= positions.size()) continue;
        const float h = std::max(positions[size_t(a)].y, positions[size_t(b)].y);
        for (int32_t node : {a, b}) {
            auto [it, fresh] = out.emplace(node, h);
            // Keeping the maximum makes the result independent of the order of the edges.
            if (!fresh) it->second = std::max(it->second, h);
        }
    }
    return out;
}

void RoadMesh::build_bridge_(Ctx& ctx, int32_t e) {
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e], L = seg.length;
    const float out = hw + PARAPET_THICKNESS_M;

    // The slab hangs below the node line and reaches a parapet's thickness past the carriageway on
    // each side, which gives the parapets their footing.
    beam(ctx.bridge, seg, 0.f, L, -out, out, -SLAB_THICKNESS_M, 0.f, F_BOTTOM | F_SIDE_LOW | F_SIDE_HIGH);
    // Where other roads meet the deck's end (a junction, or a street at a bend), the parapets
    // stop at the node's disc so they never stand across the other carriageway.
    auto open_end = [&](int32_t n) {
        if (ctx.junction.count(n)) return true;
        for (int32_t o : ctx.incident[n])
            if (!ctx.is_bridge(o)) return true;
        return false;
    };
    // The 0.45 cap keeps the parapet's start before its end on short decks: with L = 10 and a
    // radius of 6 at both ends it runs from 4.5 to 5.5.
    const float p0 = open_end(ctx.end_a(e)) ? std::min(ctx.radius(ctx.end_a(e)), 0.45f * L) : 0.f;
    const float p1 = L - (open_end(ctx.end_b(e)) ? std::min(ctx.radius(ctx.end_b(e)), 0.45f * L) : 0.f);
    constexpr int parapet = F_TOP | F_SIDE_LOW | F_SIDE_HIGH | F_START | F_END;
    beam(ctx.bridge, seg, p0, p1, hw, out, 0.f, PARAPET_HEIGHT_M, parapet);
    beam(ctx.bridge, seg, p0, p1, -out, -hw, 0.f, PARAPET_HEIGHT_M, parapet);

    flat(ctx.deck_faces, seg, 0.f, L, -out, out, 0.f);
    ctx.parapet_faces.quad(seg.pt(p0, hw, 0.f), seg.pt(p1, hw, 0.f), seg.pt(p1, hw, PARAPET_HEIGHT_M),
                           seg.pt(p0, hw, PARAPET_HEIGHT_M), -seg.side);
    ctx.parapet_faces.quad(seg.pt(p0, -hw, 0.f), seg.pt(p1, -hw, 0.f), seg.pt(p1, -hw, PARAPET_HEIGHT_M),
                           seg.pt(p0, -hw, PARAPET_HEIGHT_M), seg.side);

    const float half = PIER_SIZE_M * 0.5f;
    // A pier never stands at either end: 100 m gives piers at 40 and 80, and 80 m gives only the
    // one at 40.
    for (float s = PIER_SPACING_M; s < L - 0.001f; s += PIER_SPACING_M) {
        const float line = seg.height(s);
        if (!(line > PIER_MIN_DECK_Y)) continue;
        // The pier ends 0.1 m inside the slab, so no gap shows: a line at 5 m has its underside at
        // 4.4 and the pier top at 4.5.
        const float top = line - SLAB_THICKNESS_M + 0.1f;
        auto p = [&](float ds, float l, float y) {
            glm::vec3 q = seg.pt(s + ds, l, 0.f);
            q.y = y;
            return q;
        };
        ctx.bridge.quad(p(half, -half, PIER_BOTTOM_Y), p(half, half, PIER_BOTTOM_Y), p(half, half, top),
                        p(half, -half, top), seg.d);
        ctx.bridge.quad(p(-half, -half, PIER_BOTTOM_Y), p(-half, half, PIER_BOTTOM_Y), p(-half, half, top),
                        p(-half, -half, top), -seg.d);
        ctx.bridge.quad(p(-half, half, PIER_BOTTOM_Y), p(half, half, PIER_BOTTOM_Y), p(half, half, top),
                        p(-half, half, top), seg.side);
        ctx.bridge.quad(p(-half, -half, PIER_BOTTOM_Y), p(half, -half, PIER_BOTTOM_Y), p(half, -half, top),
                        p(-half, -half, top), -seg.side);
        ++ctx.stats["piers"];
    }
    ++ctx.stats["bridge_edges"];
}

} // namespace korvane
