/*
 * Lines streets with building footprints by walking along both sides of each eligible road edge
 * and trying one rectangle after another. The character of the nearest quarter picks a row of
 * sizes and floor counts. A candidate is kept only if it passes the tests against the extent,
 * roads, water, kept-out quads and the buildings accepted so far. Accepted ones go into both the
 * result list and a spatial index, so earlier edges claim ground first and edge order shapes the
 * outcome.
 */
#include "tools/bundlegen/building_filler.h"

#include "engine/core/pcg32.h"

namespace korvane::bundlegen {
namespace {

struct Look {
    double front_lo, front_hi, depth_lo, depth_hi, gap_lo, gap_hi, setback;
    int floors_lo, floors_hi;
    double tall_power; // > 1 makes tall buildings rarer
    bool second_row;
};

// A character that matches no row gets the popular look, so a new one needs its own line here to
// differ.
Look look_of(const std::string& c) {
    if (c == "business") return {16, 30, 14, 26, 2, 5, 3, 3, 20, 2.2, false};
    if (c == "administrative") return {18, 32, 16, 26, 3, 7, 5, 2, 14, 1.8, false};
    if (c == "residential") return {13, 20, 11, 16, 4, 9, 4, 1, 4, 1.6, false};
    if (c == "nightlife") return {10, 16, 10, 16, 1.5, 4, 2, 1, 5, 1.8, true};
    return {9, 14, 8, 14, 1.2, 3.5, 1.5, 1, 3, 2.5, true}; // popular
}

} // namespace

// The search circle is the quad's half diagonal plus 40 m, because a road's width and clearance
// reach beyond its centre line. The exact test then measures from centre line to footprint.
bool BuildingFiller::clear_of_roads(const RoadNetwork& roads, const Quad& q) {
    P2 c = (q[0] + q[2]) * 0.5;
    double r = len2(q[2] - q[0]) * 0.5 + 40.0;
    for (int e : roads.edges_near(c, r))
        if (segment_quad_distance(roads.end_a(e), roads.end_b(e), q) < roads.half_width_m(e) + ROAD_CLEAR_M)
            return false;
    return true;
}

std::vector<Building> BuildingFiller::fill(const BuildingFillInput& in) {
    const RoadNetwork& roads = *in.roads;
    std::vector<Building> out;
    CellIndex placed(50.0);
    auto fits = [&](const Quad& q) {
        for (const P2& p : q)
            if (!in.extent.contains(p, 2.0)) return false;
        if (!clear_of_roads(roads, q)) return false;
        if (!in.water->quad_clear(q, WATER_CLEAR_M)) return false;
        for (const Quad& k : in.keep_out)
            if (quads_overlap(q, k, 2.0)) return false;
        P2 lo = glm::min(glm::min(q[0], q[1]), glm::min(q[2], q[3])),
           hi = glm::max(glm::max(q[0], q[1]), glm::max(q[2], q[3]));
        // Ids in the index are positions in the output list, so add must store both together. The
        // box query only narrows the field; the quad test decides.
        for (int id : placed.query(lo, hi))
            if (quads_overlap(q, out[size_t(id)].ring, BUILDING_GAP_M)) return false;
        return true;
    };
    auto add = [&](const Quad& q, const Look& look, const std::string& character, const std::string& quarter_id,
                   const RoadEdge& ed, kv::Pcg32& rng) {
        Building b;
        b.ring = q;
        // A power above 1 pushes the draw toward the low end: for business, 0.5 becomes about
        // 0.218, times 18 is 3.9, floored to 3, which gives 6 floors.
        int floors = look.floors_lo +
                     int(std::floor(std::pow(rng.randf(), look.tall_power) * (look.floors_hi - look.floors_lo + 1)));
        if (ed.cls <= 1 && character != "popular") floors += int(rng.randi_range(0, 2));
        // Capping after the bonus for low road classes keeps a tall draw within the quarter's
        // range.
        floors = std::min(floors, look.floors_hi);
        double u = rng.randf();
        bool industrial = quarter_id == "bassa" && u < 0.4;
        if (industrial) floors = 1 + int(rng.randi_range(0, 1));
        double h = floors * rng.randf_range(2.9, 3.3) + rng.randf_range(0.2, 1.0);
        b.height_cm = uint16_t(std::clamp(int(std::lround(h * 100.0)), 250, 9000));
        double k = rng.randf();
        if (industrial)
            b.kind = 4;
        else if (character == "business")
            b.kind = (floors <= 4 && k < 0.4) ? 1 : 2;
        else if (character == "administrative")
            b.kind = k < 0.45 ? 3 : 2;
        else if (character == "residential")
            b.kind = floors >= 3 ? 2 : (k < 0.15 ? 1 : 0);
        else if (character == "nightlife")
            b.kind = k < 0.55 ? 1 : (floors >= 3 ? 2 : 0);
        else
            b.kind = (ed.name >= 0 || ed.cls <= 3) && k < 0.5 ? 1 : 0;
        double r = rng.randf();
        if (industrial)
            b.roof = 1;
        else if (floors >= 3)
            b.roof = 0;
        else if (character == "popular")
            b.roof = r < 0.85 ? 1 : 0;
        else if (character == "residential")
            b.roof = r < 0.4 ? 2 : (r < 0.75 ? 1 : 0);
        else
            b.roof = r < 0.6 ? 1 : 0;
        b.color_seed = uint8_t(rng.bounded(256));
        int id = int(out.size());
        out.push_back(b);
        P2 lo = glm::min(glm::min(q[0], q[1]), glm::min(q[2], q[3])),
           hi = glm::max(glm::max(q[0], q[1]), glm::max(q[2], q[3]));
        placed.insert_box(id, lo, hi);
    };

    for (size_t e = 0; e < roads.edges.size(); ++e) {
        const RoadEdge& ed = roads.edges[e];
        if (!ed.alive || (ed.flags & (RoadNetwork::FLAG_BRIDGE | RoadNetwork::FLAG_ROUNDABOUT))) continue;
        P2 a = roads.end_a(int(e)), b = roads.end_b(int(e));
        double len = len2(b - a);
        if (len < 12.0) continue;
        P2 u = (b - a) / len;
        const Quarter* q = nearest_quarter(*in.quarters, (a + b) * 0.5);
        std::string character = q ? q->character : "popular";
        std::string quarter_id = q ? q->id : "";
        Look look = look_of(character);
        double hw = roads.half_width_m(int(e));
        for (int side = 0; side < 2; ++side) {
            // Each side of each edge has its own random stream (edge 7 uses 14 and 15), so a
            // rejected footprint on one frontage does not shift the draws on another.
            kv::Pcg32 rng(kv::mix_seed(in.seed, e * 2 + uint64_t(side)));
            P2 n = perp_left(u) * (side == 0 ? 1.0 : -1.0);
            double t = rng.randf_range(2.0, 6.0);
            while (t < len - 4.0) {
                // The last front is cut to what is left of the edge: on a 40 m business street, a
                // front of 18 m at 4 m and a gap of 3 m leave 15 m for the next one. A remainder
                // under 5 m ends the side.
                double f = std::min(rng.randf_range(look.front_lo, look.front_hi), len - t);
                double d = rng.randf_range(look.depth_lo, look.depth_hi);
                if (f < 5.0) break;
                double off = hw + look.setback + rng.randf_range(0.0, 1.5);
                Quad rect = oriented_rect(a + u * (t + f * 0.5) + n * (off + d * 0.5), u, f, d);
                if (fits(rect)) {
                    add(rect, look, character, quarter_id, ed, rng);
                    if (look.second_row && rng.randf() < SECOND_ROW_SHARE) {
                        double d2 = rng.randf_range(look.depth_lo, look.depth_hi);
                        double f2 = f * rng.randf_range(0.7, 1.0);
                        Quad back = oriented_rect(a + u * (t + f * 0.5) + n * (off + d + 1.5 + d2 * 0.5), u, f2, d2);
                        if (fits(back)) add(back, look, character, quarter_id, ed, rng);
                    }
                    t += f + rng.randf_range(look.gap_lo, look.gap_hi);
                } else {
                    // A short step after a miss lets the next try slip past a local obstacle, with
                    // freshly drawn sizes.
                    t += 3.0;
                }
            }
        }
    }
    return out;
}

} // namespace korvane::bundlegen
