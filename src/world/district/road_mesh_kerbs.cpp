// RoadMesh: red and white kerb blocks (runs, roundabout rings, junction corners) and
// galvanised guard rails on bridge approaches and along stretches of trunk roads.

#include <algorithm>
#include <cmath>
#include <limits>

#include "src/world/district/road_mesh.h"

namespace korvane {

namespace {

// Lays out kerb blocks and guard rails along road edges and appends their faces to the chunk's
// detail mesh in ctx. kerb_layout, corner_s and guard_runs work on plain numbers and decide where
// things go; the methods that take a Ctx turn the results into geometry. ring_kerbs_ and
// corner_kerbs_ pick an edge, a side and a stretch, which kerb_run_ builds. Positions along an
// edge are metres from its end a, but kerb_run_ can also count from end b.
constexpr glm::vec3 UP(0.f, 1.f, 0.f);
constexpr double DEG = M_PI / 180.0;

} // namespace

// --- rules ---

std::vector<float> RoadMesh::kerb_layout(float length) {
    // The negated test refuses a NaN length as well as a short one.
    if (!(length >= KERB_MIN_RUN_M)) return {};
    // The blocks are stretched or squeezed to fill the run: one 3.4 blocks long gets 3, each 3.4 /
    // 3 = 1.13 times the nominal length. With n at least 1, a result that is not empty holds two
    // bounds or more.
    const int n = std::max(1, int(std::lround(length / KERB_BLOCK_M)));
    std::vector<float> bounds;
    for (int i = 0; i <= n; ++i)
        bounds.push_back(length * float(i) / float(n));
    return bounds;
}

// Gives the distance from the junction along arm i to where its edge crosses the facing edge of
// arm j, phi being the angle between the arms. With both half widths 4 m, 90 degrees gives 4 m and
// 60 degrees gives (4 + 2) / 0.866 = 6.9 m.
float RoadMesh::corner_s(float hw_i, float hw_j, float phi) {
    const float s = std::sin(phi);
    // Near 0 or 180 degrees the two edges are parallel and do not cross; corner_kerbs_ drops the
    // infinite result.
    if (std::abs(s) < 0.0001f) return std::numeric_limits<float>::infinity();
    return (hw_j + hw_i * std::cos(phi)) / s;
}

std::vector<RoadMesh::GuardRun> RoadMesh::guard_runs(int64_t edge_id, int cls, float length, float s_min, float s_max,
                                                     bool bridge_a, bool bridge_b) {
    const float span = s_max - s_min;
    if (!(span >= GUARD_MIN_RUN_M)) return {};
    // An edge with a bridge end gets no trunk run, even when both approach runs turn out too
    // short. The approach length counts from the edge's own ends, so a large s_min shortens the
    // run or leaves none.
    if (bridge_a || bridge_b) {
        const GuardRun ra{s_min, std::min(s_max, GUARD_APPROACH_M)};
        const GuardRun rb{std::max(s_min, length - GUARD_APPROACH_M), s_max};
        const bool use_a = bridge_a && ra.end - ra.start >= GUARD_MIN_RUN_M;
        const bool use_b = bridge_b && rb.end - rb.start >= GUARD_MIN_RUN_M;
        // On a short edge the two approaches touch or overlap; one merged run avoids doubled posts
        // and rails.
        if (use_a && use_b && ra.end >= rb.start) return {{ra.start, rb.end}};
        std::vector<GuardRun> out;
        if (use_a) out.push_back(ra);
        if (use_b) out.push_back(rb);
        return out;
    }
    if (cls <= 1 && length > GUARD_TRUNK_MIN_EDGE_M && hash01(edge_id, 3, 91) < GUARD_TRUNK_SHARE) {
        // Keeps 4 m free at each end of the span. With a span of 60 and a hash of 0.5, 24 + 33 =
        // 57 m is cut to 52, which leaves no play, so the run starts at s_min + 4. A span under 32
        // m gives no run.
        const float len = std::min(24.f + 66.f * float(hash01(edge_id, 4, 91)), span - 8.f);
        if (len >= 24.f) {
            const float start = s_min + 4.f + (span - 8.f - len) * float(hash01(edge_id, 5, 91));
            return {{start, start + len, true}};
        }
    }
    return {};
}

// --- kerbs ---

void RoadMesh::kerb_run_(Ctx& ctx, int32_t e, float t0, float t1, int side, bool from_b, int phase) {
    const std::vector<float> bounds = kerb_layout(t1 - t0);
    if (bounds.size() < 2) return;
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e], L = seg.length, sg = float(side);
    const float l_in = sg * (hw - KERB_OVERLAP_M), l_out = sg * (hw + KERB_W - KERB_OVERLAP_M);
    constexpr float low = ROAD_Y;
    const glm::vec3 inward = -seg.side * sg;
    const glm::vec3 run_dir = from_b ? -seg.d : seg.d;
    // Bounds count from the end the run starts at: with from_b, L = 50 and t0 = 5, the first lies
    // at s = 45. The side stays in the segment's own frame and does not flip with from_b.
    auto s_of = [&](float t) { return from_b ? L - (t0 + t) : t0 + t; };
    const size_t blocks = bounds.size() - 1;
    for (size_t i = 0; i < blocks; ++i) {
        const float s0 = s_of(bounds[i]), s1 = s_of(bounds[i + 1]);
        ctx.detail.color = kerb_is_red(int(i), phase) ? COL_KERB_RED : COL_KERB_WHITE;
        const glm::vec3 il0 = seg.pt(s0, l_in, low), ih0 = seg.pt(s0, l_in, KERB_TOP_Y);
        const glm::vec3 ol0 = seg.pt(s0, l_out, low), oh0 = seg.pt(s0, l_out, KERB_TOP_Y);
        const glm::vec3 il1 = seg.pt(s1, l_in, low), ih1 = seg.pt(s1, l_in, KERB_TOP_Y);
        const glm::vec3 ol1 = seg.pt(s1, l_out, low), oh1 = seg.pt(s1, l_out, KERB_TOP_Y);
        ctx.detail.quad(ih0, oh0, oh1, ih1, UP);
        ctx.detail.quad(il0, il1, ih1, ih0, inward);
        ctx.detail.quad(ol0, ol1, oh1, oh0, -inward);
        if (i == 0) ctx.detail.quad(il0, ol0, oh0, ih0, -run_dir);
        if (i + 1 == blocks) ctx.detail.quad(il1, ol1, oh1, ih1, run_dir);
        ++ctx.stats["kerb_blocks"];
    }
}

void RoadMesh::ring_kerbs_(Ctx& ctx, int32_t e) {
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e], L = seg.length;
    float turn[2] = {0.f, 0.f}, angle[2] = {0.f, 0.f};
    for (int k = 0; k < 2; ++k) {
        const int32_t node = k == 0 ? ctx.end_a(e) : ctx.end_b(e);
        int32_t nb = -1;
        // Takes the first other ring edge that is not a bridge. Without one, turn and angle stay 0
        // and this end counts as straight.
        for (int32_t o : ctx.incident[node])
            if (o != e && ctx.is_ring(o) && !ctx.is_bridge(o)) {
                nb = o;
                break;
            }
        if (nb < 0) continue;
        const Seg& ns = ctx.segs[nb];
        // Both directions follow a to b through this edge, whichever way the neighbour is stored,
        // so the sign of turn means the same at both ends.
        glm::vec3 in, out;
        if (k == 0) {
            in = ctx.end_b(nb) == node ? ns.d : -ns.d;
            out = seg.d;
        } else {
            in = seg.d;
            out = ctx.end_a(nb) == node ? ns.d : -ns.d;
        }
        turn[k] = in.x * out.z - in.z * out.x;
        // Rounding can push the dot product just past 1, where acos gives NaN.
        angle[k] = float(std::acos(std::clamp(double(glm::dot(in, out)), -1.0, 1.0)));
    }
    const int phase = kerb_phase(e);
    const float sum = turn[0] + turn[1];
    // Without a net bend there is no inner side, so both sides get kerbs, held back from
    // junctions.
    if (std::abs(sum) < 0.001f) {
        auto t_at = [&](int32_t n) { return ctx.junction.count(n) ? ctx.radius(n) + 0.5f : 0.f; };
        const float ta = t_at(ctx.end_a(e)), tb = t_at(ctx.end_b(e));
        if (L - ta - tb >= 1.f)
            for (int side : {1, -1})
                kerb_run_(ctx, e, ta, L - tb, side, false, phase);
        return;
    }
    const int inner = sum > 0.f ? 1 : -1;
    float trim[2] = {0.f, 0.f};
    for (int k = 0; k < 2; ++k)
        if (turn[k] * float(inner) > 0.0001f) trim[k] = std::min(hw * std::tan(angle[k] * 0.5f), 0.45f * L);
    if (L - trim[0] - trim[1] >= 1.f) kerb_run_(ctx, e, trim[0], L - trim[1], inner, false, phase);
}

void RoadMesh::corner_kerbs_(Ctx& ctx, int32_t node) {
    struct Arm {
        int32_t e;
        float angle;
    };
    std::vector<Arm> arms;
    for (int32_t e : ctx.incident[node]) {
        const glm::vec3 u = ctx.end_a(e) == node ? ctx.segs[e].d : -ctx.segs[e].d;
        arms.push_back({e, std::atan2(u.z, u.x)});
    }
    std::stable_sort(arms.begin(), arms.end(), [](const Arm& x, const Arm& y) { return x.angle < y.angle; });
    auto run = [&](int32_t i, int32_t j, float phi, bool faces_next) {
        const float s = corner_s(ctx.half_w[i], ctx.half_w[j], phi);
        if (!std::isfinite(s) || s < 0.f) return;
        const float L = ctx.segs[i].length;
        // Stopping 0.3 m short of the middle keeps the runs from the edge's two junctions apart.
        // With s = 4, a 10 m edge leaves only 4.3 to 4.7, so it gets no run.
        const float t0 = s + 0.3f, t1 = std::min(t0 + CORNER_KERB_LEN_M, L * 0.5f - 0.3f);
        if (t1 - t0 < 1.f) return;
        const bool at_a = ctx.end_a(i) == node;
        // The next arm by angle lies on side 1 of an edge that starts at this node, and on side -1
        // of one that ends here, as its direction points the other way.
        const int side = (faces_next == at_a) ? 1 : -1;
        if (at_a)
            kerb_run_(ctx, i, t0, t1, side, false, 0);
        else
            kerb_run_(ctx, i, t0, t1, side, true, 0);
    };
    const size_t n = arms.size();
    for (size_t k = 0; k < n; ++k) {
        const Arm& p = arms[k];
        const Arm& q = arms[(k + 1) % n];
        double phi = double(q.angle) - double(p.angle);
        // Wraps the last arm round to the first: from 170 to -100 degrees is -270, which becomes
        // 90.
        if (phi <= 0.0) phi += 2.0 * M_PI;
        if (phi < CORNER_MIN_DEG * DEG || phi > CORNER_MAX_DEG * DEG) continue;
        if (std::min(ctx.cls(p.e), ctx.cls(q.e)) > CORNER_MAX_CLASS) continue;
        if (ctx.is_bridge(p.e) || ctx.is_bridge(q.e)) continue;
        // A ring arm gets no run here, but its width still sets where its neighbour's run starts.
        if (!ctx.is_ring(p.e)) run(p.e, q.e, float(phi), true);
        if (!ctx.is_ring(q.e)) run(q.e, p.e, float(phi), false);
    }
}

// --- guard rails ---

void RoadMesh::guard_rails_(Ctx& ctx, int32_t e, bool has_sidewalk, float sw0, float sw1) {
    const Seg& seg = ctx.segs[e];
    const float hw = ctx.half_w[e];
    const bool ba = ctx.deck(ctx.end_a(e)) >= GUARD_APPROACH_MIN_DECK_M;
    const bool bb = ctx.deck(ctx.end_b(e)) >= GUARD_APPROACH_MIN_DECK_M;
    const std::vector<GuardRun> runs = guard_runs(e, ctx.cls(e), seg.length, sw0, sw1, ba, bb);
    const float spacing = GUARD_POST_SPACING_M * (ctx.light ? 2.f : 1.f);
    const float half_post = GUARD_POST_SIZE_M * 0.5f, half_rail = GUARD_RAIL_THICK_M * 0.5f;
    for (const GuardRun& r : runs) {
        const float offset = has_sidewalk ? (r.trunk ? 1.3f : GUARD_KERB_OFFSET_M) : GUARD_EARTH_OFFSET_M;
        const float base = has_sidewalk ? SIDEWALK_H : ROAD_Y;
        // Rounding up keeps posts no further apart than the spacing: 10 m at a spacing of 4 gives
        // 3 panels of 3.33 m and 4 posts.
        const int n = std::max(1, int(std::ceil((r.end - r.start) / spacing)));
        for (int side : {1, -1}) {
            const float sg = float(side);
            const float lp = sg * (hw + offset), lr = sg * (hw + offset - GUARD_RAIL_OFFSET_M);
            ctx.detail.color = COL_GALVA_POST;
            for (int i = 0; i <= n; ++i) {
                const float s = r.start + (r.end - r.start) * float(i) / float(n);
                beam(ctx.detail, seg, s - half_post, s + half_post, lp - half_post, lp + half_post, base,
                     base + GUARD_POST_H, F_TOP | F_SIDE_LOW | F_SIDE_HIGH | F_START | F_END);
                ++ctx.stats["guard_posts"];
            }
            for (int k = 1; k <= n; ++k) {
                const float s0 = r.start + (r.end - r.start) * float(k - 1) / float(n);
                const float s1 = r.start + (r.end - r.start) * float(k) / float(n);
                // The shade varies by edge and panel through a hash, not a random draw, so a
                // rebuilt chunk looks the same.
                ctx.detail.color = glm::vec4(glm::vec3(COL_GALVA) * (0.94f + 0.12f * float(hash01(e, k, 71))), 1.f);
                int faces = F_TOP | F_SIDE_LOW | F_SIDE_HIGH;
                if (k == 1) faces |= F_START;
                if (k == n) faces |= F_END;
                beam(ctx.detail, seg, s0, s1, lr - half_rail, lr + half_rail, base + GUARD_RAIL_LOW,
                     base + GUARD_RAIL_HIGH, faces);
            }
        }
    }
}

} // namespace korvane
