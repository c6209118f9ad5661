/*
 * Cuts a polygon with holes into triangles by ear clipping and reports them as corner indices,
 * counted through the outer ring and then the holes in order. Rings become circular linked loops
 * with the interior on their left; holes inside the outer loop are then joined to it by bridges,
 * leaving one loop from which ears are clipped. Bad input is caught in stages: non-finite or flat
 * outer rings first, crossing edges before bridging, and finally a comparison of the triangles'
 * area with the polygon's. Each of these ends in an empty result.
 */
#include "engine/geom/triangulate.h"

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

namespace kv {

namespace {

using D2 = glm::dvec2;

// Positive when o, a, b turn left with y upward; the sign decides the convexity, ear and
// containment tests below.
double cross(D2 o, D2 a, D2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Doubled signed area of a ring.
double area2(const Ring& ring) { return 2.0 * polygon_area_signed(ring); }

struct Node {
    int index = 0; // corner index reported to the caller
    D2 p;
    int prev = -1;
    int next = -1;
    bool removed = false;
};

class EarClipper {
public:
    std::vector<Node> nodes;
    int count = 0; // nodes in the main loop

    // Links the ring's points into a loop with the asked orientation, skipping repeats.
    // Returns the first node, or -1 when fewer than 3 distinct points remain.
    int add_loop(const Ring& ring, int base, bool positive) {
        const int n = static_cast<int>(ring.size());
        // A ring already in the asked orientation is walked forward, another one backward, while
        // index still names the caller's corner.
        const bool reverse = (area2(ring) > 0.0) != positive;
        const int first = static_cast<int>(nodes.size());
        for (int k = 0; k < n; ++k) {
            const int i = reverse ? n - 1 - k : k;
            const D2 p(ring[i].x, ring[i].y);
            if (static_cast<int>(nodes.size()) > first && nodes.back().p == p) continue;
            Node node;
            node.index = base + i;
            node.p = p;
            nodes.push_back(node);
        }
        while (static_cast<int>(nodes.size()) > first + 1 && nodes.back().p == nodes[first].p)
            nodes.pop_back();
        const int last = static_cast<int>(nodes.size()) - 1;
        if (last - first + 1 < 3) {
            // Discards the partial loop so that later passes over every node do not meet unlinked
            // ones.
            nodes.resize(first);
            return -1;
        }
        for (int i = first; i <= last; ++i) {
            nodes[i].prev = i == first ? last : i - 1;
            nodes[i].next = i == last ? first : i + 1;
        }
        return first;
    }

    // Positive at a convex corner, zero on a straight run or a spike, negative at a reflex one.
    // This holds for hole corners too, because holes are linked the opposite way round.
    double corner(int i) const { return cross(nodes[nodes[i].prev].p, nodes[i].p, nodes[nodes[i].next].p); }

    // Whether q lies in the interior wedge of the loop at node i.
    bool locally_inside(int i, D2 q) const {
        const D2 a = nodes[nodes[i].prev].p, b = nodes[i].p, c = nodes[nodes[i].next].p;
        const bool left_ab = cross(a, b, q) >= 0.0, left_bc = cross(b, c, q) >= 0.0;
        // At a convex corner q must be left of both edges; at a reflex one, where the interior
        // spans more than half a turn, left of either is enough.
        return cross(a, b, c) >= 0.0 ? (left_ab && left_bc) : (left_ab || left_bc);
    }

    // Joins the hole loop starting at `hole` to the main loop through `start`.
    // Returns false when no bridge was found (the hole is outside).
    bool bridge(int start, int hole) {
        // The rightmost hole point (lowest y on ties) has no point of its own hole farther right,
        // so a ray toward +x leaves the hole at once.
        int m = hole;
        for (int i = nodes[hole].next; i != hole; i = nodes[i].next)
            if (nodes[i].p.x > nodes[m].p.x || (nodes[i].p.x == nodes[m].p.x && nodes[i].p.y < nodes[m].p.y)) m = i;
        const D2 mp = nodes[m].p;

        // Nearest edge hit by the ray from m toward +x, among edges leaving the interior.
        int hit = -1;
        double hit_x = INFINITY;
        int i = start;
        for (int steps = 0; steps < count; ++steps, i = nodes[i].next) {
            const D2 u = nodes[i].p, v = nodes[nodes[i].next].p;
            // With the interior on the left, the edges that close it off toward +x run upward in
            // y. Horizontal edges fail u.y < v.y, so the division below has a non-zero divisor.
            if (!(u.y <= mp.y && mp.y <= v.y && u.y < v.y)) continue;
            // Takes an end's own x at its height, so that the comparisons with ip below match
            // exactly.
            const double x = mp.y == u.y ? u.x : mp.y == v.y ? v.x : u.x + (mp.y - u.y) * (v.x - u.x) / (v.y - u.y);
            if (x >= mp.x && x < hit_x) {
                hit_x = x;
                hit = i;
            }
        }
        if (hit < 0) return false;
        const D2 ip(hit_x, mp.y);
        int p = nodes[hit].p.x >= nodes[nodes[hit].next].p.x ? hit : nodes[hit].next;
        if (nodes[hit].p == ip)
            p = hit;
        else if (nodes[nodes[hit].next].p == ip)
            p = nodes[hit].next;
        else if (cross(mp, ip, nodes[p].p) != 0.0) {
            // A reflex corner inside the triangle (m, hit point, p) hides p: take the one
            // seen at the smallest angle from the ray.
            const D2 pp = nodes[p].p;
            double best_tan = INFINITY, best_dist = INFINITY;
            int best = -1;
            i = start;
            for (int steps = 0; steps < count; ++steps, i = nodes[i].next) {
                const D2 r = nodes[i].p;
                if (i == p || r.x < mp.x || corner(i) > 0.0) continue;
                // Each product asks whether r and the opposite corner are on the same side of an
                // edge, which works for either orientation of the triangle.
                const bool inside = cross(mp, ip, r) * cross(mp, ip, pp) >= 0.0 &&
                                    cross(ip, pp, r) * cross(ip, pp, mp) >= 0.0 &&
                                    cross(pp, mp, r) * cross(pp, mp, ip) >= 0.0;
                if (!inside || r.x == mp.x || !locally_inside(i, mp)) continue;
                // The smallest slope from the ray wins; on equal slopes the nearer corner does,
                // since it would block the farther one.
                const double tan = std::abs(r.y - mp.y) / (r.x - mp.x);
                const double dist = r.x - mp.x;
                if (tan < best_tan || (tan == best_tan && dist < best_dist)) {
                    best_tan = tan;
                    best_dist = dist;
                    best = i;
                }
            }
            if (best >= 0) p = best;
        }
        // Earlier bridges repeat points: use the copy whose wedge faces m.
        i = start;
        for (int steps = 0; steps < count; ++steps, i = nodes[i].next)
            if (nodes[i].p == nodes[p].p && locally_inside(i, mp)) {
                p = i;
                break;
            }

        int hole_size = 1;
        for (int j = nodes[hole].next; j != hole; j = nodes[j].next)
            ++hole_size;
        // Both bridge ends are doubled so the loop can go in and come back: p, m, around the hole,
        // m2, p2, p_next.
        const int m2 = static_cast<int>(nodes.size());
        nodes.push_back(nodes[m]);
        const int p2 = static_cast<int>(nodes.size());
        nodes.push_back(nodes[p]);
        const int p_next = nodes[p].next, m_prev = nodes[m].prev;
        nodes[p].next = m;
        nodes[m].prev = p;
        nodes[m_prev].next = m2;
        nodes[m2].prev = m_prev;
        nodes[m2].next = p2;
        nodes[p2].prev = m2;
        nodes[p2].next = p_next;
        nodes[p_next].prev = p2;
        // A square with a square hole gives 4 + 4 + 2 = 10 corners and so 8 triangles.
        count += hole_size + 2;
        return true;
    }

    void unlink(int i) {
        nodes[nodes[i].prev].next = nodes[i].next;
        nodes[nodes[i].next].prev = nodes[i].prev;
        nodes[i].removed = true;
        --count;
    }

    bool is_ear(int b, bool strict) const {
        const int a = nodes[b].prev, c = nodes[b].next;
        const D2 pa = nodes[a].p, pb = nodes[b].p, pc = nodes[c].p;
        if (!(cross(pa, pb, pc) > 0.0)) return false;
        const double min_x = std::min({pa.x, pb.x, pc.x}), max_x = std::max({pa.x, pb.x, pc.x});
        const double min_y = std::min({pa.y, pb.y, pc.y}), max_y = std::max({pa.y, pb.y, pc.y});
        for (int v = nodes[c].next; v != a; v = nodes[v].next) {
            const D2 q = nodes[v].p;
            if (q.x < min_x || q.x > max_x || q.y < min_y || q.y > max_y) continue;
            if (q == pa || q == pb || q == pc) {
                // A repeat of a corner (a bridge end or a pinch) blocks only when one of
                // its edges runs into the triangle.
                const D2 x = q == pa ? pa : q == pb ? pb : pc;
                // y and z follow x in the triangle's own order, so the test below finds a
                // neighbour whose direction is strictly inside the angle at x.
                const D2 y = q == pa ? pb : q == pb ? pc : pa;
                const D2 z = q == pa ? pc : q == pb ? pa : pb;
                for (const D2 w : {nodes[nodes[v].prev].p, nodes[nodes[v].next].p})
                    if (cross(x, y, w) > 0.0 && cross(x, z, w) < 0.0) return false;
                continue;
            }
            // If corners of the loop lie inside the triangle, at least one of them is reflex, so
            // convex ones can be skipped.
            if (corner(v) > 0.0) continue;
            const double d1 = cross(pa, pb, q), d2 = cross(pb, pc, q), d3 = cross(pc, pa, q);
            // Strict mode ignores points on the triangle's border; normal mode lets them block the
            // ear.
            if (strict ? (d1 > 0.0 && d2 > 0.0 && d3 > 0.0) : (d1 >= 0.0 && d2 >= 0.0 && d3 >= 0.0)) return false;
        }
        return true;
    }

    // Drops corners of no area (repeats, straight runs, zero-width spikes).
    int drop_flat_corners(int start) {
        int i = start;
        for (int steps = 0, limit = 2 * count + 2; steps < limit && count > 2; ++steps) {
            if (corner(i) == 0.0) {
                const int prev = nodes[i].prev;
                unlink(i);
                // Steps back, because removing a corner can make its predecessor flat.
                i = prev;
            } else {
                i = nodes[i].next;
            }
        }
        return i;
    }

    // Drops the flat corners next to a clipped ear; returns a live node.
    int drop_flat_near(int prev, int next) {
        for (int guard = 0; guard < 2 * count + 2 && count > 3; ++guard) {
            if (corner(prev) == 0.0) {
                const int p = nodes[prev].prev;
                // When both names refer to the same node, the other one is moved off it before the
                // unlinking, so the returned index stays in the loop.
                if (next == prev) next = nodes[prev].next;
                unlink(prev);
                prev = p;
            } else if (corner(next) == 0.0) {
                const int n = nodes[next].next;
                if (prev == next) prev = nodes[next].prev;
                unlink(next);
                next = n;
            } else {
                break;
            }
        }
        return next;
    }

    // Clips ears from the main loop; false when it gets stuck (the rings cross).
    bool clip(int start, std::vector<int>& out) {
        int cur = drop_flat_corners(start);
        int stall = 0;
        bool strict = false;
        // Worked out once from the starting count, as an upper bound on the loop: 10 corners give
        // 8 x 100 + 64 = 864.
        const long long cap = 8LL * count * count + 64;
        for (long long guard = 0; count > 3; ++guard) {
            if (guard > cap) return false;
            const int prev = nodes[cur].prev, next = nodes[cur].next;
            if (is_ear(cur, strict)) {
                out.insert(out.end(), {nodes[prev].index, nodes[cur].index, nodes[next].index});
                unlink(cur);
                cur = drop_flat_near(prev, next);
                // Clipping changes the neighbours, so corners rejected earlier get a fresh turn
                // under the normal rule.
                stall = 0;
                strict = false;
                continue;
            }
            cur = next;
            if (++stall < count) continue;
            // A whole turn without an ear: retry letting points on an ear's edge through.
            if (strict) return false;
            stall = 0;
            strict = true;
        }
        if (count == 3 && corner(cur) > 0.0)
            out.insert(out.end(), {nodes[nodes[cur].prev].index, nodes[cur].index, nodes[nodes[cur].next].index});
        return true;
    }
};

// Whether two edges of the loops cross each other properly (touching is allowed).
bool loops_cross(const std::vector<Node>& nodes) {
    struct Edge {
        D2 a, b;
        double min_x, max_x;
    };
    std::vector<Edge> edges;
    edges.reserve(nodes.size());
    for (const Node& n : nodes) {
        const D2 b = nodes[n.next].p;
        edges.push_back({n.p, b, std::min(n.p.x, b.x), std::max(n.p.x, b.x)});
    }
    // Sorting by left end lets the inner loop stop at the first edge that starts beyond e's right
    // end, since later ones start no earlier.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.min_x < r.min_x; });
    // A zero on either side counts as no crossing, so neighbours sharing an end and edges that
    // merely touch pass.
    auto opposite = [](double u, double v) { return (u > 0.0 && v < 0.0) || (u < 0.0 && v > 0.0); };
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        for (size_t j = i + 1; j < edges.size() && edges[j].min_x <= e.max_x; ++j) {
            const Edge& f = edges[j];
            if (std::max(e.a.y, e.b.y) < std::min(f.a.y, f.b.y) || std::max(f.a.y, f.b.y) < std::min(e.a.y, e.b.y))
                continue;
            if (opposite(cross(f.a, f.b, e.a), cross(f.a, f.b, e.b)) &&
                opposite(cross(e.a, e.b, f.a), cross(e.a, e.b, f.b)))
                return true;
        }
    }
    return false;
}

bool finite_ring(const Ring& ring) {
    return std::all_of(ring.begin(), ring.end(), [](glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

} // namespace

std::vector<int> triangulate_polygon(const Ring& outer, const std::vector<Ring>& holes) {
    if (outer.size() < 3 || !finite_ring(outer)) return {};
    for (const Ring& h : holes)
        if (!finite_ring(h)) return {};

    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (glm::vec2 p : outer) {
        min_x = std::min(min_x, double(p.x));
        max_x = std::max(max_x, double(p.x));
        min_y = std::min(min_y, double(p.y));
        max_y = std::max(max_y, double(p.y));
    }
    const double extent = std::max(max_x - min_x, max_y - min_y);
    // Scales with the polygon's size: for an extent of 100 the limit is 1e-8.
    const double flat_area = 1e-12 * extent * extent;
    const double outer_area = std::abs(polygon_area_signed(outer));
    if (!(outer_area > flat_area)) return {};

    EarClipper ec;
    const int start = ec.add_loop(outer, 0, true);
    if (start < 0) return {};
    // At this point nodes holds just the outer loop; bridge adds each joined hole's share later.
    ec.count = static_cast<int>(ec.nodes.size());

    // Holes, rightmost first.
    struct HoleLoop {
        int first;
        double max_x;
        double area;
    };
    std::vector<HoleLoop> loops;
    int base = static_cast<int>(outer.size());
    for (const Ring& h : holes) {
        const double area = std::abs(polygon_area_signed(h));
        if (area > flat_area) {
            const int first = ec.add_loop(h, base, false);
            if (first >= 0) {
                double mx = -INFINITY;
                for (glm::vec2 p : h)
                    mx = std::max(mx, double(p.x));
                loops.push_back({first, mx, area});
            }
        }
        // Advances for skipped holes too, so indices match the caller's numbering: after 4 outer
        // points and a flat hole of 3, the next hole starts at 7.
        base += static_cast<int>(h.size());
    }
    if (loops_cross(ec.nodes)) return {};
    // A hole's ray can meet holes farther right, so these must already be part of the main loop.
    std::stable_sort(loops.begin(), loops.end(),
                     [](const HoleLoop& a, const HoleLoop& b) { return a.max_x > b.max_x; });
    double expected = outer_area;
    for (const HoleLoop& h : loops) {
        // A hole that finds no edge to its right stays out of the loop, and its area is not
        // subtracted.
        if (ec.bridge(start, h.first)) {
            expected -= h.area;
        } else {
            int i = h.first;
            do {
                ec.nodes[i].removed = true;
                i = ec.nodes[i].next;
            } while (i != h.first);
        }
    }

    std::vector<int> out;
    out.reserve(static_cast<size_t>(ec.count) * 3);
    if (!ec.clip(start, out)) return {};

    // The triangles must tile the polygon exactly; crossing rings leave gaps or overlaps.
    std::vector<D2> pts(static_cast<size_t>(base));
    // Bridge copies share their original's index and position, so the repeated writes agree.
    for (const Node& n : ec.nodes)
        pts[n.index] = n.p;
    double covered = 0.0;
    for (size_t t = 0; t + 2 < out.size(); t += 3)
        covered += 0.5 * cross(pts[out[t]], pts[out[t + 1]], pts[out[t + 2]]);
    // For a 10 x 10 square the allowance is 1e-4 + 1e-7.
    if (std::abs(covered - expected) > 1e-6 * expected + 1e-9 * extent * extent) return {};
    return out;
}

} // namespace kv
