/*
 * Lays a rotated, warped lattice over the extent and adds each lattice segment that passes a chain
 * of tests as one or more road edges. A flood over 50 m cells, made before the first street is
 * added, limits the streets to the surroundings of the incoming roads. Each survivor is cut where
 * it crosses existing roads, and the pieces are joined to them by snapping or splitting. Random
 * choices come from hashes of lattice indices and the seed, so they don't depend on the order of
 * calls, while names are taken from a shuffled pool in the order streets succeed. The caller's
 * name list grows along with the network.
 */
#include "tools/bundlegen/street_filler.h"

#include <map>
#include <set>

#include "engine/core/pcg32.h"
#include "engine/core/utf8.h"

namespace korvane::bundlegen {
namespace {

struct Look {
    // With false, lines stand 110 m apart instead of 55 m.
    bool every_line = false; // false: every other lattice line (blocks of two pitches)
    double jitter_m = 2.0;
    double drop = 0.05;
    uint8_t width = 12;
};

// Values are lattice density, jitter in metres, share of segments left out and width in half
// metres: popular streets are 5 m wide, business ones 7 m. An unknown character gets the business
// look.
Look look_of(const std::string& character) {
    if (character == "popular") return {true, 9.0, 0.12, 10};
    if (character == "nightlife") return {true, 6.0, 0.10, 12};
    if (character == "residential") return {false, 4.0, 0.08, 12};
    if (character == "administrative") return {false, 2.0, 0.06, 14};
    return {false, 2.0, 0.04, 14}; // business
}

// Gives a repeatable value from 0 up to but not including 1, using the top 53 bits, which a double
// holds exactly. Each use has its own salt, so that jitter, gaps and naming at one lattice index
// don't move together. Negative indices simply wrap to unsigned.
double hash_unit(uint64_t seed, int64_t a, int64_t b, uint64_t salt) {
    uint64_t h = kv::mix_seed(seed ^ salt, uint64_t(a) * 0x9E3779B97F4A7C15ULL + uint64_t(b));
    return double(h >> 11) / double(1ULL << 53);
}

std::vector<std::string> street_name_pool(uint64_t seed) {
    static const char* COMPLEMENTS[] = {"des Manguiers",  "des Palmiers",
                                        "des Cocotiers",  "des Écoles",
                                        "du Marché",      "de la Joie",
                                        "des Pêcheurs",   "des Flamboyants",
                                        "de l'Église",    "des Artisans",
                                        "de la Paix",     "des Tailleurs",
                                        "des Brasseurs",  "des Frangipaniers",
                                        "des Avocatiers", "de la Source",
                                        "des Goyaviers",  "des Bougainvilliers",
                                        "des Menuisiers", "des Potiers",
                                        "de l'Espoir",    "des Lauriers",
                                        "du Bon Accueil", "des Chanteurs",
                                        "Koloko",         "Ngando",
                                        "Ekwalla",        "Dika Akwa",
                                        "Mpondo",         "Ebele",
                                        "Ndoumbe",        "Kotto",
                                        "Priso",          "Elame",
                                        "Essombe",        "Ngosso",
                                        "Moukoko",        "Kribi",
                                        "Foumban",        "Dschang",
                                        "Edéa",           "Nkongsamba",
                                        "Bafang",         "Limbé",
                                        "Tiko",           "Manjo",
                                        "Loum",           "Mbanga",
                                        "Yabassi",        "Ngaoundéré",
                                        "Garoua",         "Maroua",
                                        "Bertoua",        "Ebolowa",
                                        "Mbalmayo",       "Sangmélima",
                                        "Kumba",          "Buea",
                                        "Bafia",          "Batouri"};
    static const char* PREFIXES[] = {"Rue", "Rue", "Rue", "Avenue", "Ruelle"};
    std::vector<std::string> pool;
    std::set<std::string> seen;
    for (const char* c : COMPLEMENTS)
        for (const char* p : PREFIXES) {
            std::string n = std::string(p) + " " + c;
            if (seen.insert(n).second) pool.push_back(n);
        }
    // Shuffled from the seed, so one seed hands out names in one order.
    kv::Pcg32 rng(kv::mix_seed(seed, 0x5A17));
    for (size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[rng.bounded(uint32_t(i))]);
    return pool;
}

} // namespace

int StreetFiller::fill(RoadNetwork& roads, const StreetFillInput& in) {
    const Extent& ex = in.extent;
    // Distance, in 50 m cells, from every cell to the nearest cell holding an artery.
    const double cell = 50.0;
    int cw = int(std::ceil((ex.hi.x - ex.lo.x) / cell)) + 1, ch = int(std::ceil((ex.hi.y - ex.lo.y) / cell)) + 1;
    // The huge start value means unreached; with no roads at all every cell keeps it and no street
    // is added.
    std::vector<int> dist(size_t(cw * ch), 1 << 30);
    std::vector<int> queue;
    auto cell_of = [&](P2 p) {
        int cx = std::clamp(int((p.x - ex.lo.x) / cell), 0, cw - 1),
            cz = std::clamp(int((p.y - ex.lo.y) / cell), 0, ch - 1);
        return cz * cw + cx;
    };
    for (size_t e = 0; e < roads.edges.size(); ++e) {
        P2 a = roads.end_a(int(e)), b = roads.end_b(int(e));
        // Samples lie less than 20 m apart, so a road can't jump over a 50 m cell: 50 m gives 3
        // steps of 16.7 m. Samples outside the extent are clamped to border cells.
        int steps = int(len2(b - a) / 20.0) + 1;
        for (int s = 0; s <= steps; ++s) {
            int c = cell_of(a + (b - a) * (double(s) / steps));
            if (dist[size_t(c)] != 0) {
                dist[size_t(c)] = 0;
                queue.push_back(c);
            }
        }
    }
    // Breadth-first flood; the queue grows while it is read. Steps go to four neighbours, so
    // distance counts along the axes: 3 cells across and 4 up are 7, not 5.
    for (size_t q = 0; q < queue.size(); ++q) {
        int c = queue[q], cx = c % cw, cz = c / cw;
        const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int nx = cx + dx[k], nz = cz + dz[k];
            if (nx < 0 || nz < 0 || nx >= cw || nz >= ch) continue;
            int n = nz * cw + nx;
            if (dist[size_t(n)] > dist[size_t(c)] + 1) {
                dist[size_t(n)] = dist[size_t(c)] + 1;
                queue.push_back(n);
            }
        }
    }
    // 600 m / 50 m = 12 cells.
    const int reach_cells = int(REACH_M / cell);

    const double ang = ANGLE_DEG * M_PI / 180.0;
    const P2 ui(std::cos(ang), std::sin(ang)), uj(-std::sin(ang), std::cos(ang));
    const double ph1 = hash_unit(in.seed, 1, 2, 11) * 6.28, ph2 = hash_unit(in.seed, 3, 4, 11) * 6.28;
    auto look_at = [&](P2 p) {
        const Quarter* q = nearest_quarter(*in.quarters, p);
        return look_of(q ? q->character : "popular");
    };
    // Depends on (i, j) and the seed alone, so the segments meeting at a point agree on its place,
    // even across quarters. The warp moves a point by at most 14 m per axis and the jitter by at
    // most jitter_m, 9 m in popular quarters.
    auto lattice_point = [&](int i, int j) {
        P2 base = ui * (i * PITCH_M) + uj * (j * PITCH_M);
        P2 warp(14.0 * std::sin(base.y / 310.0 + ph1) * std::cos(base.x / 420.0 + ph2),
                14.0 * std::sin(base.x / 290.0 + ph2) * std::cos(base.y / 380.0 + ph1));
        P2 p = base + warp;
        double jit = look_at(p).jitter_m;
        return p + P2(hash_unit(in.seed, i, j, 21) - 0.5, hash_unit(in.seed, i, j, 22) - 0.5) * (2.0 * jit);
    };

    std::vector<std::string> pool = street_name_pool(in.seed);
    std::set<std::string> taken;
    // Names are compared in folded form, so a pool name that matches an existing one after folding
    // is passed over.
    for (const std::string& n : *in.names)
        taken.insert(kv::fold_for_match_utf8(n));
    size_t next_name = 0;
    std::map<std::tuple<int, int, std::string>, int> line_names;
    auto line_name = [&](int dir, int index, const Quarter* q) {
        // The quarter is part of the key, so one lattice line may change its name, or lose it, at
        // a quarter's border. A result of -1 is remembered too, which keeps an unnamed line
        // unnamed within that quarter.
        auto key = std::make_tuple(dir, index, q ? q->id : std::string());
        auto it = line_names.find(key);
        if (it != line_names.end()) return it->second;
        int name = -1;
        // The offset of 100000 keeps the two directions apart as long as line indices stay below
        // 50000 in size.
        if (hash_unit(in.seed, dir * 100000 + index, std::hash<std::string>{}(std::get<2>(key)) & 0xffff, 31) <
            NAMED_SHARE) {
            while (next_name < pool.size() && taken.count(kv::fold_for_match_utf8(pool[next_name])))
                ++next_name;
            // Once the pool runs out, further lines stay unnamed.
            if (next_name < pool.size()) {
                taken.insert(kv::fold_for_match_utf8(pool[next_name]));
                in.names->push_back(pool[next_name++]);
                name = int(in.names->size()) - 1;
            }
        }
        line_names[key] = name;
        return name;
    };

    std::map<std::pair<int, int>, int> lattice_nodes;
    // Nodes are made on first use, so lattice points no street reaches leave no stray nodes
    // behind.
    auto lattice_node = [&](int i, int j, P2 p) {
        auto it = lattice_nodes.find({i, j});
        if (it != lattice_nodes.end()) return it->second;
        int n = roads.add_node(p);
        lattice_nodes[{i, j}] = n;
        return n;
    };
    // Where a lattice street meets edge e at x: an end of e when one is near, else a new junction.
    auto junction = [&](int e, P2 x) {
        // This reference must not be used after split_edge, which grows the vector it points into.
        const RoadEdge& ed = roads.edges[size_t(e)];
        double da = len2(roads.nodes[size_t(ed.a)] - x), db = len2(roads.nodes[size_t(ed.b)] - x);
        if (std::min(da, db) <= SNAP_M) return da <= db ? ed.a : ed.b;
        return roads.split_edge(e, x);
    };

    const double diag = len2(ex.hi - ex.lo);
    // No point of the extent is farther from an origin inside it than the diagonal, so this range
    // covers it at any rotation. A diagonal of 1100 m gives 22, so lines -22 to 22.
    const int range = int(diag / PITCH_M) + 2;
    int added = 0;
    for (int dir = 0; dir < 2; ++dir)
        for (int j = -range; j <= range; ++j)
            for (int i = -range; i <= range; ++i) {
                // Direction 0 runs from (i, j) to (i+1, j) along line j, direction 1 to (i, j+1)
                // along line i.
                int i2 = dir == 0 ? i + 1 : i, j2 = dir == 0 ? j : j + 1;
                P2 base = ui * (i * PITCH_M) + uj * (j * PITCH_M);
                // A cheap test on the unbent point, before the costly lattice_point calls.
                if (!ex.contains(base, -100.0)) continue;
                P2 a = lattice_point(i, j), b = lattice_point(i2, j2);
                if (!ex.contains(a, 30.0) || !ex.contains(b, 30.0)) continue;
                P2 mid = (a + b) * 0.5;
                if (dist[size_t(cell_of(mid))] > reach_cells) continue;
                const Quarter* q = nearest_quarter(*in.quarters, mid);
                Look look = look_of(q ? q->character : "popular");
                int line = dir == 0 ? j : i;
                // Comparing with 0 also catches negative odd lines, as -3 % 2 is -1. The look
                // belongs to the midpoint's quarter, so a line can thin out where it leaves a
                // popular one.
                if (!look.every_line && (line % 2 != 0)) continue;
                // i * 2 + dir gives the two segments that start at one point separate draws.
                if (hash_unit(in.seed, i * 2 + dir, j, 41) < look.drop) continue;
                if (!in.water->segment_clear(a, b, 10.0)) continue;
                bool ok = true;
                for (const Quad& k : in.keep_out)
                    if (segment_quad_distance(a, b, k) < 6.0) ok = false;
                for (const auto& bar : in.barriers)
                    for (size_t s = 1; ok && s < bar.size(); ++s)
                        if (segments_cross(a, b, bar[s - 1], bar[s])) ok = false;
                if (!ok) continue;
                // Crossings with the roads already there.
                std::vector<std::pair<double, int>> cuts;
                std::vector<double> close_at;
                // The box reaches 40 m past half the street's length, enough for roads with a
                // half-width up to 32 m plus the gap. Streets added earlier in this loop are found
                // too, including neighbours that share a lattice node.
                for (int e : roads.edges_near(mid, len2(b - a) * 0.5 + 40.0)) {
                    P2 ea = roads.end_a(e), eb = roads.end_b(e);
                    double gap = roads.half_width_m(e) + ROAD_GAP_M;
                    if (segment_segment_distance(a, b, ea, eb) >= gap) continue;
                    const RoadEdge& ed = roads.edges[size_t(e)];
                    // One bridge or roundabout edge within the gap rejects the whole street, not
                    // just a piece.
                    if (ed.flags & (RoadNetwork::FLAG_BRIDGE | RoadNetwork::FLAG_ROUNDABOUT)) {
                        ok = false;
                        break;
                    }
                    double t = crossing_t(a, b, ea, eb);
                    if (t >= 0.0) {
                        cuts.push_back({t, e});
                    } else {
                        // The nearest place of a-b to that road, as a parameter.
                        double best_t = 0.0, best_d = 1e300;
                        // Tries 21 evenly spaced places, and the first wins a tie.
                        for (int s = 0; s <= 20; ++s) {
                            double d = point_segment_distance(a + (b - a) * (s / 20.0), ea, eb);
                            if (d < best_d) best_d = d, best_t = s / 20.0;
                        }
                        close_at.push_back(best_t);
                    }
                }
                if (!ok) continue;
                std::sort(cuts.begin(), cuts.end());
                double seg_len = len2(b - a);
                // Closeness without a crossing is accepted only within 25 m of a cut, as with the
                // next edge of a road being crossed. On a 55 m street with a cut at 0.5, a close
                // place at 0.9 is 22 m away and passes, while one at 0.0 is 27.5 m away and
                // rejects the street.
                for (double t : close_at) {
                    bool near_cut = false;
                    for (auto& c : cuts)
                        if (std::fabs(c.first - t) * seg_len < 25.0) near_cut = true;
                    if (!near_cut) ok = false;
                }
                if (!ok) continue;
                // Asked for only after the tests above, so rejected streets don't use up names.
                int name = line_name(dir, line, q);
                uint8_t cls = name >= 0 ? 3 : 4;
                // Pieces between the lattice ends and the crossings.
                std::vector<double> ts = {0.0};
                for (auto& c : cuts)
                    ts.push_back(c.first);
                ts.push_back(1.0);
                // Runs parallel to ts: entry 0 is the start, the last is the end, and entry k
                // between them belongs to cuts[k - 1].
                std::vector<int> ends(ts.size(), -1);
                for (size_t k = 0; k + 1 < ts.size(); ++k) {
                    // Avoids short stubs. A 55 m street cut at 0.3 has pieces of 16.5 m and 38.5
                    // m; only the second is built, starting at the junction.
                    if ((ts[k + 1] - ts[k]) * seg_len < MIN_PIECE_M) continue;
                    auto end_node = [&](size_t idx) {
                        // The pieces on both sides of a cut share its node, so the road is split
                        // there only once.
                        if (ends[idx] >= 0) return ends[idx];
                        if (idx == 0)
                            ends[idx] = lattice_node(i, j, a);
                        else if (idx == ts.size() - 1)
                            ends[idx] = lattice_node(i2, j2, b);
                        else {
                            // The stored number stays valid, as splitting only appends edges, but
                            // after a split it names just the first part.
                            int e = cuts[idx - 1].second;
                            P2 x = a + (b - a) * ts[idx];
                            // The edge may have been split by an earlier piece: find the part that holds x.
                            int part = roads.nearest_edge(x, 1.0);
                            ends[idx] = junction(part >= 0 ? part : e, x);
                        }
                        return ends[idx];
                    };
                    int na = end_node(k), nb = end_node(k + 1);
                    // add_edge refuses a piece whose ends snapped to one node or are already
                    // joined, so only real additions count. Edges made by splitting a road aren't
                    // counted. Flags 3 open the street both ways.
                    if (roads.add_edge(na, nb, cls, 3, look.width, name) >= 0) ++added;
                }
            }
    return added;
}

} // namespace korvane::bundlegen
