// StreetProps: the bundle's street index (the edges at each node and the gantry nodes), the
// billboard gantries over the big roads and the kiosks on junction corners.

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "src/world/district/street_props.h"

namespace korvane {

namespace {

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

double u(int64_t a, int64_t b, int64_t salt) { return PropScatter::unit(a, b, salt); }

bool finite(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Short arrays are allowed: a missing flag byte reads as no flags, and a missing width as 0, which
// half_width turns into the class default.
uint8_t at_or_zero(const std::vector<uint8_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

// The far end of edge e seen from `node`, when both ends are known nodes.
bool other_end(int32_t node, size_t e, const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
               const std::vector<glm::vec3>& positions, glm::vec3& out) {
    if (e >= edge_a.size() || e >= edge_b.size()) return false;
    // For an edge that starts and ends at node this yields the node itself; callers drop it
    // through their minimum length of 1.
    const int32_t other = edge_a[e] == node ? edge_b[e] : edge_a[e];
    if (other < 0 || size_t(other) >= positions.size() || !finite(positions[size_t(other)])) return false;
    out = positions[size_t(other)];
    return true;
}

// The mask is applied with different force: in gantry_nodes and kiosk_at one such edge rules out
// the whole node, while gantry_at only passes over that edge.
constexpr uint8_t NO_DRESSING = StreetProps::FLAG_BRIDGE | StreetProps::FLAG_ROUNDABOUT;

} // namespace

// The result is indexed by node, with edge ids in ascending order. An edge with one invalid end is
// still listed at its valid end, and a loop is listed twice at its node.
std::vector<std::vector<int32_t>> StreetProps::node_edges(const std::vector<int32_t>& edge_a,
                                                          const std::vector<int32_t>& edge_b, size_t node_count) {
    std::vector<std::vector<int32_t>> out(node_count);
    const size_t count = std::min(edge_a.size(), edge_b.size());
    for (size_t e = 0; e < count; ++e)
        for (int32_t n : {edge_a[e], edge_b[e]})
            if (n >= 0 && size_t(n) < node_count) out[size_t(n)].push_back(int32_t(e));
    return out;
}

// Counts the big roads at each node, ranks the nodes that qualify, then keeps them greedily so
// that no two stand closer than GANTRY_SPACING_M in plan.
std::vector<int32_t> StreetProps::gantry_nodes(const std::vector<glm::vec3>& positions,
                                               const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                                               const std::vector<uint8_t>& edge_class,
                                               const std::vector<uint8_t>& edge_flags) {
    const size_t nodes = positions.size();
    std::vector<int> big(nodes, 0);
    std::vector<bool> bad(nodes, false);
    // edge_flags is left out of the limit because its missing entries read as zero.
    const size_t count = std::min({edge_a.size(), edge_b.size(), edge_class.size()});
    for (size_t e = 0; e < count; ++e)
        for (int32_t n : {edge_a[e], edge_b[e]}) {
            if (n < 0 || size_t(n) >= nodes) continue;
            // Tested before the class, so a flagged edge of any size bars the node however many
            // big roads meet there.
            if (at_or_zero(edge_flags, e) & NO_DRESSING)
                bad[size_t(n)] = true;
            else if (edge_class[e] <= GANTRY_MAX_CLASS)
                ++big[size_t(n)];
        }
    struct Candidate {
        int32_t node;
        int roads;
        double order;
    };
    std::vector<Candidate> candidates;
    for (size_t n = 0; n < nodes; ++n)
        if (big[n] >= GANTRY_MIN_ROADS && !bad[n] && finite(positions[n]))
            candidates.push_back({int32_t(n), big[n], u(int64_t(n), 0, SALT_GANTRY)});
    // The rank decides who survives the spacing pass: more roads first, then the hash, then the
    // id. The id settles equal hashes, so the outcome does not depend on how the sort treats ties.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.roads != b.roads) return a.roads > b.roads;
        if (a.order != b.order) return a.order < b.order;
        return a.node < b.node;
    });
    // Greedy spacing over a grid of GANTRY_SPACING_M cells.
    std::map<std::pair<int64_t, int64_t>, std::vector<glm::vec2>> kept_cells;
    std::vector<int32_t> kept;
    for (const Candidate& c : candidates) {
        const glm::vec2 p = ground(positions[size_t(c.node)]);
        // With cells as wide as the spacing, any kept point that is too close lies in the same
        // cell or one of its eight neighbours, so nine lookups are enough.
        const int64_t cx = int64_t(std::floor(p.x / GANTRY_SPACING_M)),
                      cz = int64_t(std::floor(p.y / GANTRY_SPACING_M));
        bool crowded = false;
        for (int64_t dz = -1; dz <= 1 && !crowded; ++dz)
            for (int64_t dx = -1; dx <= 1 && !crowded; ++dx) {
                auto it = kept_cells.find({cx + dx, cz + dz});
                if (it == kept_cells.end()) continue;
                crowded = std::any_of(it->second.begin(), it->second.end(),
                                      [&](const glm::vec2& k) { return glm::length(k - p) < GANTRY_SPACING_M; });
            }
        if (crowded) continue;
        // Only kept nodes enter the grid, so a rejected candidate never blocks a later one.
        kept_cells[{cx, cz}].push_back(p);
        kept.push_back(c.node);
    }
    // Returns to ascending ids; the ranking is no longer needed once the choice is made.
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Holds node and edge ids, so it is valid only with the same position and edge arrays it was built
// from; rebuild it when they change.
StreetProps::StreetIndex StreetProps::street_index(const std::vector<glm::vec3>& positions,
                                                   const std::vector<int32_t>& edge_a,
                                                   const std::vector<int32_t>& edge_b,
                                                   const std::vector<uint8_t>& edge_class,
                                                   const std::vector<uint8_t>& edge_flags) {
    StreetIndex index;
    index.edges = node_edges(edge_a, edge_b, positions.size());
    index.gantry = gantry_nodes(positions, edge_a, edge_b, edge_class, edge_flags);
    return index;
}

// Tries the big roads at the node in order of preference and returns the first spot where both
// posts are clear, or nothing. It does not check that node is in index.gantry; for_chunk takes its
// nodes from there.
std::optional<StreetProps::Gantry>
StreetProps::gantry_at(int32_t node, const StreetIndex& index, const std::vector<glm::vec3>& positions,
                       const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b,
                       const std::vector<uint8_t>& edge_class, const std::vector<uint8_t>& edge_flags,
                       const std::vector<uint8_t>& edge_width_half, const StreetContext& ctx) {
    if (node < 0 || size_t(node) >= index.edges.size() || size_t(node) >= positions.size()) return std::nullopt;
    const glm::vec3 at = positions[size_t(node)];
    if (!finite(at)) return std::nullopt;
    struct Option {
        int32_t edge;
        glm::vec3 dir;
        float len, hw;
        int cls;
    };
    float junction_hw = JUNCTION_MIN_M;
    std::vector<Option> options;
    for (int32_t e : index.edges[size_t(node)]) {
        if (size_t(e) >= edge_class.size()) continue;
        const int cls = edge_class[size_t(e)];
        const float hw = half_width(cls, at_or_zero(edge_width_half, size_t(e)));
        // Done before the filters below, so small and flagged roads also widen the junction that
        // the gantry has to stand clear of.
        junction_hw = std::max(junction_hw, hw);
        glm::vec3 far;
        if (cls > GANTRY_MAX_CLASS || (at_or_zero(edge_flags, size_t(e)) & NO_DRESSING)) continue;
        if (!other_end(node, size_t(e), edge_a, edge_b, positions, far)) continue;
        const glm::vec2 d = ground(far) - ground(at);
        const float len = glm::length(d);
        // Also prevents a division by a length near zero when the direction is normalised.
        if (len < 1.f) continue;
        options.push_back({e, glm::vec3(d.x / len, 0.f, d.y / len), len, hw, cls});
    }
    // Smaller class first, then the longer road, then the smaller edge id (an insertion sort:
    // lengths within 1 cm count as equal, which is no strict order for std::sort).
    const auto before = [](const Option& a, const Option& b) {
        if (a.cls != b.cls) return a.cls < b.cls;
        // Why this is no strict order: 50.000 equals 50.008 and 50.008 equals 50.016, yet 50.016
        // beats 50.000.
        if (std::fabs(a.len - b.len) > 0.01f) return a.len > b.len;
        return a.edge < b.edge;
    };
    for (size_t i = 1; i < options.size(); ++i)
        for (size_t j = i; j > 0 && before(options[j], options[j - 1]); --j)
            std::swap(options[j], options[j - 1]);

    // The widest road sets the distance: a half width of 6 asks for 7.5 plus GANTRY_NODE_EXTRA_M,
    // unless the fixed minimum is larger.
    const float dist = std::max(GANTRY_MIN_FROM_NODE_M, junction_hw + 1.5f + GANTRY_NODE_EXTRA_M);
    for (const Option& o : options) {
        // The road must run on past the gantry by at least GANTRY_NODE_EXTRA_M, or it would crowd
        // the next node.
        if (o.len < dist + GANTRY_NODE_EXTRA_M) continue;
        // Widens the model until its posts stand 1.6 outside the half width: for a road of 6 they
        // aim at 7.6 from the centre line. It is never shrunk below its own size, and growth stops
        // at GANTRY_SCALE_MAX.
        const float scale = std::clamp((o.hw + 1.6f) / GANTRY_POST_X, 1.f, GANTRY_SCALE_MAX);
        const glm::vec3 pos = at + o.dir * dist;
        const glm::vec3 across(-o.dir.z, 0.f, o.dir.x);
        bool clear = true;
        for (float s : {1.f, -1.f}) {
            const glm::vec2 post = ground(pos + across * (s * GANTRY_POST_X * scale));
            // The gantry's own road is skipped because the posts belong right beside it; other
            // roads and obstacles rule the spot out.
            if (PropScatter::is_blocked(ctx.obstacles, post, GANTRY_POST_MARGIN_M) ||
                near_road(ctx, post, 0.3f, o.edge))
                clear = false;
        }
        if (!clear) continue;
        Gantry g;
        g.pos = pos;
        // Turns local +z back toward the node. Local x then falls on across, so the post positions
        // tested above match those of the placed model.
        g.yaw = std::atan2(-o.dir.x, -o.dir.z);
        g.scale = scale;
        // Gives 1 to 3, the numbering build_nodes expects: a hash of 0.5 becomes 1.5, rounds down
        // to 1 and yields design 2.
        g.design = 1 + int(std::floor(u(node, 1, SALT_GANTRY + 1) * 3.0)) % 3;
        g.node = node;
        g.edge = o.edge;
        return g;
    }
    return std::nullopt;
}

// Sorts the roads around the node by angle, treats each wide enough gap between neighbours as a
// corner, and returns the first corner, in hashed order, that is free of buildings, water and
// roads.
std::optional<StreetProps::Kiosk> StreetProps::kiosk_at(
    int32_t node, const std::vector<std::vector<int32_t>>& node_edges_of, const std::vector<glm::vec3>& positions,
    const std::vector<int32_t>& edge_a, const std::vector<int32_t>& edge_b, const std::vector<uint8_t>& edge_class,
    const std::vector<uint8_t>& edge_flags, const std::vector<uint8_t>& edge_width_half, const StreetContext& ctx) {
    if (node < 0 || size_t(node) >= node_edges_of.size() || size_t(node) >= positions.size()) return std::nullopt;
    const std::vector<int32_t>& edges = node_edges_of[size_t(node)];
    // The draw depends only on the node id, so a junction gets the same answer on every build.
    if (edges.size() < 3 || u(node, 0, SALT_KIOSK) >= KIOSK_CHANCE) return std::nullopt;
    const glm::vec3 at = positions[size_t(node)];
    if (!finite(at)) return std::nullopt;
    struct Spoke {
        float angle, hw;
    };
    std::vector<Spoke> spokes;
    for (int32_t e : edges) {
        // Comes before the class test, so even a road too small to count as a spoke bars the
        // junction when flagged.
        if (at_or_zero(edge_flags, size_t(e)) & NO_DRESSING) return std::nullopt;
        if (size_t(e) >= edge_class.size() || edge_class[size_t(e)] > KIOSK_MAX_CLASS) continue;
        glm::vec3 far;
        if (!other_end(node, size_t(e), edge_a, edge_b, positions, far)) continue;
        const glm::vec2 d = ground(far) - ground(at);
        if (glm::length(d) < 1.f) continue;
        spokes.push_back(
            {std::atan2(d.y, d.x), half_width(edge_class[size_t(e)], at_or_zero(edge_width_half, size_t(e)))});
    }
    // Counted again because the filters may have removed roads from the three or more found at
    // first.
    if (spokes.size() < 3) return std::nullopt;
    std::stable_sort(spokes.begin(), spokes.end(), [](const Spoke& a, const Spoke& b) { return a.angle < b.angle; });

    struct Corner {
        float angle, gap, hw;
        int i;
        double order;
    };
    std::vector<Corner> corners;
    const float min_gap = glm::radians(KIOSK_MIN_GAP_DEG);
    for (size_t i = 0; i < spokes.size(); ++i) {
        const bool wraps = i + 1 == spokes.size();
        const Spoke& next = spokes[wraps ? 0 : i + 1];
        float gap = next.angle - spokes[i].angle;
        // Closes the circle from the last spoke to the first: from 170 to -170 degrees the
        // difference is -340, and a full turn makes it 20.
        if (wraps && gap <= 0.f) gap += glm::two_pi<float>();
        if (gap < min_gap) continue; // also two roads leaving the same way
        // The corner lies on the bisector and takes the wider of its two roads. Its angle may pass
        // half a turn, which sine and cosine accept.
        corners.push_back({spokes[i].angle + gap / 2.f, gap, std::max(spokes[i].hw, next.hw), int(i),
                           u(node, int64_t(i), SALT_KIOSK + 1)});
    }
    std::stable_sort(corners.begin(), corners.end(),
                     [](const Corner& a, const Corner& b) { return a.order < b.order; });
    for (const Corner& c : corners) {
        // A point d along the bisector is d * sin(gap / 2) from each road's centre line, hence the
        // division: at 90 degrees the wanted offset grows by about 1.41. The floor of 0.3 and
        // KIOSK_MAX_M keep narrow gaps, and gaps near a full turn, from pushing the kiosk far
        // away.
        const float d = std::min((c.hw + 1.5f + KIOSK_SETBACK_M) / std::max(std::sin(c.gap / 2.f), 0.3f), KIOSK_MAX_M);
        const glm::vec3 pos = at + glm::vec3(std::cos(c.angle), 0.f, std::sin(c.angle)) * d;
        if (PropScatter::is_blocked(ctx.obstacles, ground(pos), KIOSK_BUILDING_MARGIN_M)) continue;
        // Tests the corner's own two roads as well, since the cap above may have pulled the kiosk
        // closer to them.
        if (near_road(ctx, ground(pos), 1.0f, -1)) continue;
        Kiosk k;
        k.pos = pos;
        k.yaw = std::atan2(std::cos(c.angle), std::sin(c.angle)); // local -z toward the node
        k.node = node;
        return k;
    }
    return std::nullopt;
}

} // namespace korvane
