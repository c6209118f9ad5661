/*
 * Adds what the road map alone does not give: quarters with a character, landmarks with ground of
 * their own, named places, and the traffic records with the starting position. The steps build on
 * each other through the shared district model. Landmarks need the roads, names and water; places
 * need the landmarks and quarters, and add service roads and names as they go; traffic records
 * read the quarters, landmarks and roads. Fixed tables supply the known sites, and geometric
 * searches move them to where they fit the mapped streets.
 */
#include "tools/bundlegen/district_features.h"

#include <map>
#include <set>

#include "engine/core/format.h"
#include "engine/core/pcg32.h"
#include "engine/core/utf8.h"

namespace korvane::bundlegen {
namespace {

// Keyed by the slug of the mapped name, so an id here must be spelled exactly as slug would
// produce it or the row never matches.
struct QuarterLook {
    const char* id;
    const char* character;
    const char* display; // nullptr: the map's own spelling
};

// Quarters whose look the map does not tell; any other quarter reads as popular.
const QuarterLook QUARTER_LOOKS[] = {
    {"akwa", "business", nullptr},
    {"bonanjo", "administrative", nullptr},
    {"bonapriso", "residential", nullptr},
    {"deido", "nightlife", nullptr},
    {"new_deido", "nightlife", nullptr},
    {"bali", "residential", nullptr},
    {"koumassi", "residential", nullptr},
    {"bonadoumbe", "residential", nullptr},
    {"bonadouma", "residential", nullptr},
    {"ange_raphael", "residential", nullptr},
    {"bonatene", "residential", nullptr},
    {"bonantone", "residential", nullptr},
    {"bonajinje", "residential", nullptr},
    {"bonamoudourou", "residential", nullptr},
    {"bonateki", "residential", nullptr},
    {"bonamouti", "residential", nullptr},
    {"bonewonda", "residential", nullptr},
    {"cite_sic", "residential", nullptr},
    {"makepe", "residential", nullptr},
    {"domaine_universitaire", "residential", nullptr},
    {"bonamoussongo", "residential", nullptr},
    {"bonaberi", "popular", "Bonabéri"},
    {"besseke", "popular", "Besséké"},
    {"bepanda", "popular", nullptr},
    {"new_bell", "popular", nullptr},
    {"bassa", "popular", nullptr},
    {"ndokoti", "popular", nullptr},
};

// A row with zero size is not searched for by coordinates. The Deido roundabout is the one such
// row: its position and size come from the road graph.
struct LandmarkSpec {
    const char* id;
    const char* name;
    const char* model;
    int tier;
    double lon, lat;
    double size_x, size_z, height_m;
    const char* place_kind;
};

const LandmarkSpec LANDMARKS[] = {
    {"lm_stade_reunification", "Stade de la Réunification", "stade", 1, 9.7262, 4.0590, 190, 150, 28, "stadium"},
    {"lm_laquintinie", "Hôpital Laquintinie", "composition:hopital", 1, 9.7045, 4.0575, 120, 90, 0, "hospital"},
    {"lm_rond_point_deido", "Rond-point Deido", "composition:place", 2, 0, 0, 0, 0, 0, "square"},
    {"lm_marche_mboppi", "Marché Mboppi", "composition:marche", 1, 9.7075, 4.0480, 90, 70, 0, "market"},
    {"lm_marche_central", "Marché central", "composition:marche", 1, 9.7010, 4.0455, 110, 80, 0, "market"},
    {"lm_pagode", "La Pagode", "pagode", 1, 9.6900, 4.0470, 36, 28, 16, "monument"},
    {"lm_cathedrale", "Cathédrale Saints-Pierre-et-Paul", "cathedrale", 1, 9.6960, 4.0490, 60, 28, 32, "church"},
    {"lm_port", "Port de Douala", "composition:port", 1, 9.6850, 4.0500, 160, 100, 0, "port"},
    {"lm_gare_bessengue", "Gare de Bessengué", "composition:gare", 1, 9.7090, 4.0545, 80, 50, 0, "station"},
    {"lm_musee_maritime", "Musée maritime", "composition:musee", 1, 9.6885, 4.0500, 50, 40, 0, "museum"},
};

struct PlaceSpec {
    const char* name;
    const char* kind;
    double lon, lat;
};

const PlaceSpec PLACES[] = {
    {"Hôtel Akwa Palace", "hotel", 9.6990, 4.0505},
    {"Pharmacie du Centre", "pharmacy", 9.6975, 4.0520},
    {"Bar La Cigale", "bar", 9.7000, 4.0530},
    {"Hôtel de ville", "office", 9.6885, 4.0440},
    {"Palais des Rois Bell", "monument", 9.6875, 4.0430},
    {"Lycée Joss", "school", 9.6900, 4.0415},
    {"Clinique de Bonapriso", "hospital", 9.6940, 4.0280},
    {"Église Sainte-Anne", "church", 9.6925, 4.0240},
    {"Marché de Deido", "market", 9.7125, 4.0625},
    {"Bar Le Bonheur", "bar", 9.7100, 4.0640},
    {"Église de Deido", "church", 9.7160, 4.0660},
    {"Collège Libermann", "school", 9.6935, 4.0400},
    {"Bar Le Relais", "bar", 9.6950, 4.0380},
    {"Marché de New Bell", "market", 9.7060, 4.0320},
    {"Gare routière de New Bell", "station", 9.7030, 4.0335},
    {"Mosquée de New Bell", "mosque", 9.7080, 4.0300},
    {"Marché de Bépanda", "market", 9.7210, 4.0565},
    {"École publique de Bépanda", "school", 9.7240, 4.0545},
    {"Zone industrielle de Bassa", "industry", 9.7300, 4.0450},
    {"Marché de Bassa", "market", 9.7280, 4.0470},
    {"Carrefour Ndokoti", "square", 9.7437, 4.0434},
    {"Marché de Ndokoti", "market", 9.7420, 4.0420},
    {"Gare routière de Ndokoti", "station", 9.7440, 4.0452},
    {"Marché de Bonabéri", "market", 9.6650, 4.0815},
    {"Gare routière de Bonabéri", "station", 9.6700, 4.0760},
    {"Hôpital de Bonabéri", "hospital", 9.6620, 4.0800},
    {"Église de Bonabéri", "church", 9.6680, 4.0830},
    {"Bar Chez Mama Rose", "bar", 9.6600, 4.0835},
};

// Kinds and names of the places every quarter gets.
const std::pair<const char*, const char*> QUARTER_PLACES[] = {
    {"school", "École publique de %s"},
    {"church", "Église de %s"},
    {"bar", "Bar de %s"},
    {"pharmacy", "Pharmacie de %s"},
};

// Wants 4 m to the edge of each road and to water, and all four corners 5 m inside the extent. The
// circle around the centre only gathers candidate roads; the distance to the quad decides.
bool footprint_clear(const DistrictModel& d, const Quad& q) {
    P2 c = (q[0] + q[2]) * 0.5;
    for (int e : d.roads.edges_near(c, len2(q[2] - q[0]) * 0.5 + 40.0))
        if (segment_quad_distance(d.roads.end_a(e), d.roads.end_b(e), q) < d.roads.half_width_m(e) + 4.0) return false;
    return d.water.quad_clear(q, 4.0) && d.extent.contains(q[0], 5) && d.extent.contains(q[1], 5) &&
           d.extent.contains(q[2], 5) && d.extent.contains(q[3], 5);
}

// Turns position, yaw and size into the footprint. A yaw of 90 degrees makes the x axis (0, -1),
// so size_x then runs along -z.
Quad ground_of(const LandmarkOut& l) {
    double yaw = l.yaw_deg * M_PI / 180.0;
    // Heading 0 faces -z; size_x runs along the landmark's own x axis.
    P2 ux(std::cos(yaw), -std::sin(yaw));
    return oriented_rect(l.pos, ux, l.size_x, l.size_z);
}

// A service road from the nearest street toward a landmark that stands back from it; its
// end node, or -1 when the landmark is close to a street or no clear line leads there.
int service_spur(DistrictModel& d, const LandmarkOut& l, const std::vector<Quad>& grounds) {
    int node = d.roads.nearest_node(l.pos, 600.0, 4);
    if (node < 0 || l.size_x <= 0.0) return -1;
    P2 np = d.roads.nodes[size_t(node)];
    double dist = len2(l.pos - np);
    // A landmark this near to its node needs no spur: add_places can set its place by pulling it
    // toward the node.
    if (dist < DistrictFeatures::ACCESS_REACH_M + 15.0) return -1;
    P2 dir = normalized(l.pos - np);
    // Tries the longest spur first and shortens it by 5 m until one is clear, so the road ends as
    // near the landmark as it can. For a landmark 62 m away the lengths run 62, 57 and so on down
    // to 22.
    for (double len = std::min(dist, 90.0); len >= 20.0; len -= 5.0) {
        P2 end = np + dir * len;
        bool ok = d.water.segment_clear(np, end, 5.0);
        // The landmark's own ground is in this list as well, which makes the road stop at least 3
        // m before it.
        for (const Quad& g : grounds)
            ok = ok && segment_quad_distance(np, end, g) >= 3.0;
        for (int e : d.roads.edges_near((np + end) * 0.5, len * 0.5 + 30.0)) {
            const RoadEdge& ed = d.roads.edges[size_t(e)];
            if (!ok) break;
            // Edges that share the starting node touch the spur there at distance zero, so testing
            // them would reject every length.
            if (ed.a == node || ed.b == node) continue;
            ok = segment_segment_distance(np, end, d.roads.end_a(e), d.roads.end_b(e)) >= d.roads.half_width_m(e) + 6.0;
        }
        if (!ok) continue;
        // The spur becomes a real part of the network, so node and edge counts grow while places
        // are being added.
        int m = d.roads.add_node(end);
        d.roads.add_edge(node, m, RoadNetwork::CLASS_SERVICE, 3, 8, -1);
        return m;
    }
    return -1;
}

// Returns the index of an equal name, or appends it. Edges and places hold such indices, so
// entries must not be removed or reordered.
int name_entry(std::vector<std::string>& names, const std::string& n) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == n) return int(i);
    names.push_back(n);
    return int(names.size()) - 1;
}

} // namespace

// Keeps letters a to z and digits of the folded text, and turns each run of other characters into
// one underscore, with none at either end: "new - deido!" becomes "new_deido". Text with no such
// letters or digits gives an empty slug, which callers have to handle.
std::string DistrictFeatures::slug(const std::string& text) {
    std::string out;
    for (char32_t c : kv::fold_for_match(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(char(c));
        else if (!out.empty() && out.back() != '_')
            out.push_back('_');
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

// Keeps one quarter per slug, the first in map order. A point outside the extent is dropped before
// its slug is recorded, so it cannot block a later point of the same name inside.
std::vector<Quarter> DistrictFeatures::quarters(const MapData& map, const GeoFrame& frame, const Extent& extent) {
    std::vector<Quarter> out;
    std::set<std::string> ids;
    for (const MapPoint& p : map.communities) {
        if (p.place == "city" || p.name.empty()) continue;
        P2 pos = frame.to_local(p.lonlat);
        if (!extent.contains(pos)) continue;
        Quarter q;
        q.id = slug(p.name);
        if (q.id.empty() || !ids.insert(q.id).second) continue;
        q.name = p.name;
        q.character = "popular";
        q.pos = pos;
        // The display spelling replaces only the shown name; the id stays the slug of the map's
        // spelling.
        for (const QuarterLook& l : QUARTER_LOOKS)
            if (q.id == l.id) {
                q.character = l.character;
                if (l.display) q.name = l.display;
            }
        out.push_back(q);
    }
    return out;
}

// Each row is added once, in table order, with one exception: the Deido square is left out when no
// roundabout edge carries that name.
void DistrictFeatures::place_landmarks(DistrictModel& d, const GeoFrame& frame) {
    for (const LandmarkSpec& s : LANDMARKS) {
        LandmarkOut l;
        l.id = s.id;
        l.name = s.name;
        l.model = s.model;
        l.tier = s.tier;
        l.place_kind = s.place_kind;
        l.height_m = s.height_m;
        P2 target = frame.to_local(s.lon, s.lat);
        double sx = s.size_x, sz = s.size_z;
        if (l.id == "lm_rond_point_deido") {
            // The square in the middle of the mapped roundabout named after Deido.
            std::vector<int> ring;
            for (size_t e = 0; e < d.roads.edges.size(); ++e) {
                const RoadEdge& ed = d.roads.edges[e];
                if ((ed.flags & RoadNetwork::FLAG_ROUNDABOUT) && ed.name >= 0 &&
                    kv::fold_for_match_utf8(d.names[size_t(ed.name)]).find("deido") != std::string::npos)
                    ring.push_back(int(e));
            }
            if (ring.empty()) continue;
            P2 c(0, 0);
            // Summing only the start of each edge counts each node of a closed one-way ring once,
            // so the mean is its centre.
            for (int e : ring)
                c += d.roads.end_a(e);
            c /= double(ring.size());
            // The nearest point of the ring limits the square, so a ring that is not round still
            // leaves room on its narrow side.
            double r = 1e9;
            for (int e : ring)
                r = std::min(r, point_segment_distance(c, d.roads.end_a(e), d.roads.end_b(e)));
            // The factor 1.4 stays just under the square root of 2, so the square's corners fit in
            // the free circle. With r at 20 and a half width of 4, 13 m are free, the side is 18.2
            // and the half diagonal about 12.9. Under 8 m the square gets no ground.
            double side = std::max(0.0, (r - d.roads.half_width_m(ring[0]) - 3.0) * 1.4);
            l.pos = c;
            l.size_x = l.size_z = side >= 8.0 ? side : 0.0;
            d.landmarks.push_back(l);
            continue;
        }
        // Spiral search for clear ground, shrinking the footprint when none is found.
        bool found = false;
        // Distance is used up before size: all rings out to 450 m are tried at full scale before
        // the footprint shrinks by a tenth. The bound of 0.49 lets the 0.5 pass run despite
        // rounding in the repeated subtraction.
        for (double scale = 1.0; scale >= 0.49 && !found; scale -= 0.1) {
            for (double r = 0.0; r <= 450.0 && !found; r += 15.0) {
                // Spaces the tries about 15 m apart on every ring: at 30 m that makes 12 points.
                // The centre would give zero steps, hence its single try.
                int steps = r == 0.0 ? 1 : int(2.0 * M_PI * r / 15.0);
                for (int k = 0; k < steps && !found; ++k) {
                    double a = 2.0 * M_PI * k / steps;
                    P2 p = target + P2(std::cos(a), std::sin(a)) * r;
                    for (double yaw : {0.0, 28.0, -28.0, 62.0}) {
                        // Works on a copy, so a landmark that finds no spot still has its unscaled
                        // row values when the fallback below sets it.
                        LandmarkOut t = l;
                        t.pos = p;
                        t.yaw_deg = yaw;
                        t.size_x = sx * scale;
                        t.size_z = sz * scale;
                        if (footprint_clear(d, ground_of(t))) {
                            l = t;
                            found = true;
                            break;
                        }
                    }
                }
            }
        }
        if (!found) {
            l.pos = target; // shown on the maps, without ground of its own
            l.size_x = l.size_z = 0.0;
        }
        d.landmarks.push_back(l);
    }
}

// Gives the table's own coordinates, not the spots the search settles on, so it needs no model and
// can be called before landmarks are placed.
std::vector<P2> DistrictFeatures::landmark_targets(const GeoFrame& frame) {
    std::vector<P2> out;
    for (const LandmarkSpec& s : LANDMARKS)
        if (s.size_x > 0.0) out.push_back(frame.to_local(s.lon, s.lat));
    return out;
}

// Landmarks without ground are left out, so an index in this list does not match one in
// d.landmarks.
std::vector<Quad> DistrictFeatures::landmark_grounds(const DistrictModel& d) {
    std::vector<Quad> out;
    for (const LandmarkOut& l : d.landmarks)
        if (l.size_x > 0.0 && l.size_z > 0.0) out.push_back(ground_of(l));
    return out;
}

// Works in three passes: landmarks, fixed places, then four generated places per quarter. The
// order matters for ids, because the first to claim one keeps it plain and later ones get a
// suffix.
void DistrictFeatures::add_places(DistrictModel& d, const GeoFrame& frame, uint64_t seed) {
    std::set<std::string> ids;
    auto add = [&](const std::string& base_id, const std::string& name, const std::string& kind, P2 target,
                   const std::string& landmark, int node = -1) {
        // A given node is used as it is; otherwise the nearest one is looked up, and a place with
        // no node in reach is dropped without an error.
        if (node < 0) node = d.roads.nearest_node(target, 600.0, 4);
        if (node < 0) return;
        P2 np = d.roads.nodes[size_t(node)];
        P2 pos = target;
        double dist = len2(target - np);
        // Pulls a distant target back along the straight line to its node, so the place stays
        // within reach of the street: at three times the reach it lands a third of the way out.
        if (dist > ACCESS_REACH_M) pos = np + (target - np) * (ACCESS_REACH_M / dist);
        // Runs after the pull because the shortened position may itself lie in water; the node is
        // the fallback.
        if (d.water.in_water(pos)) pos = np;
        std::string id = base_id;
        // Counts up from 2 until the id is free, so a second "pl_x" becomes "pl_x_2".
        for (int k = 2; ids.count(id); ++k)
            id = kv::str_format("%s_%d", base_id.c_str(), k);
        ids.insert(id);
        PlaceOut p;
        p.id = id;
        p.name = name_entry(d.names, name);
        p.kind = kind;
        // Uses the adjusted position, so a place can belong to another quarter than its original
        // target.
        const Quarter* q = nearest_quarter(d.quarters, pos);
        p.district = q ? q->id : "";
        p.pos = pos;
        p.access_node = node;
        p.landmark = landmark;
        d.places.push_back(p);
    };
    // Landmarks set back from the street get a service road to their gate.
    std::vector<Quad> grounds = landmark_grounds(d);
    for (const LandmarkOut& l : d.landmarks) {
        int gate = service_spur(d, l, grounds);
        // With a spur, the place lies 10 m beyond its end toward the landmark. Without one, the
        // landmark's centre is the target and is pulled toward the street like any other.
        P2 at =
            gate >= 0 ? d.roads.nodes[size_t(gate)] + normalized(l.pos - d.roads.nodes[size_t(gate)]) * 10.0 : l.pos;
        add(l.id, l.name, l.place_kind, at, l.id, gate);
    }
    for (const PlaceSpec& s : PLACES)
        add("pl_" + slug(s.name), s.name, s.kind, frame.to_local(s.lon, s.lat), "", -1);
    for (const Quarter& q : d.quarters) {
        // The generator is seeded from the quarter's own id, so adding or dropping another quarter
        // does not change the angles and distances drawn here.
        kv::Pcg32 rng(kv::mix_seed(seed, std::hash<std::string>{}(q.id) & 0xffffffff));
        for (const auto& [kind, pattern] : QUARTER_PLACES) {
            double a = rng.randf() * 2.0 * M_PI, r = rng.randf_range(60.0, 320.0);
            std::string name = kv::str_format(pattern, q.name.c_str());
            add("pl_" + slug(name), name, kind, q.pos + P2(std::cos(a), std::sin(a)) * r, "", -1);
        }
    }
}

// Run it after the quarters, landmarks and roads are final, since it stores positions and a node
// index. A record whose quarter, landmark or bridge is absent is left out.
void DistrictFeatures::add_traffic_records(DistrictModel& d) {
    const RoadNetwork& roads = d.roads;
    auto node_pos = [&](int n) { return roads.nodes[size_t(n)]; };
    const Quarter* akwa = nullptr;
    const Quarter* ndokoti = nullptr;
    for (const Quarter& q : d.quarters) {
        if (q.id == "akwa") akwa = &q;
        if (q.id == "ndokoti") ndokoti = &q;
    }
    // Bridge heads: the bridge nodes farthest east and farthest west.
    int east = -1, west = -1;
    for (size_t e = 0; e < roads.edges.size(); ++e)
        if (roads.is_bridge(int(e)))
            for (int n : {roads.edges[e].a, roads.edges[e].b}) {
                if (east < 0 || node_pos(n).x > node_pos(east).x) east = n;
                if (west < 0 || node_pos(n).x < node_pos(west).x) west = n;
            }
    // Looks for the nearest node where at least three edges of class 2 or lower meet, so small
    // side streets do not count. If there is none, the point itself is returned and the record
    // still gets a position.
    auto junction_near = [&](P2 p) {
        auto ne = roads.node_edges();
        int best = -1;
        double best_d = 1e300;
        for (size_t n = 0; n < roads.nodes.size(); ++n) {
            int arteries = 0;
            for (int e : ne[n])
                arteries += roads.edges[size_t(e)].cls <= 2 ? 1 : 0;
            double dd = len2(roads.nodes[n] - p);
            if (arteries >= 3 && dd < best_d) best_d = dd, best = int(n);
        }
        return best >= 0 ? roads.nodes[size_t(best)] : p;
    };
    if (east >= 0)
        d.bottlenecks.push_back({"bn_tete_pont_deido", "Tête du pont, côté Deido", node_pos(east), 260, 0.45, 0.35});
    if (west >= 0)
        d.bottlenecks.push_back(
            {"bn_tete_pont_bonaberi", "Tête du pont, côté Bonabéri", node_pos(west), 260, 0.55, 0.4});
    for (const LandmarkOut& l : d.landmarks)
        if (l.id == "lm_rond_point_deido")
            d.bottlenecks.push_back({"bn_rond_point_deido", "Rond-point Deido", l.pos, 220, 0.5, 0.4});
    if (ndokoti)
        d.bottlenecks.push_back({"bn_ndokoti", "Carrefour Ndokoti", junction_near(ndokoti->pos), 300, 0.6, 0.35});
    if (akwa)
        d.bottlenecks.push_back({"bn_carrefour_akwa", "Carrefour d'Akwa", junction_near(akwa->pos), 200, 0.4, 0.45});

    // Adds nothing when the quarter is not on the map; the zone sits on the quarter's point, not
    // on a junction.
    auto zone_at_quarter = [&](const char* qid, double r, double m) {
        for (const Quarter& q : d.quarters)
            if (q.id == qid) d.demand_zones.push_back({"dz_" + q.id, q.pos, r, m});
    };
    zone_at_quarter("akwa", 450, 1.5);
    zone_at_quarter("bonanjo", 400, 1.3);
    zone_at_quarter("deido", 400, 1.4);
    zone_at_quarter("bonaberi", 400, 1.3);
    zone_at_quarter("ndokoti", 350, 1.4);
    for (const LandmarkOut& l : d.landmarks) {
        if (l.id == "lm_marche_central") d.demand_zones.push_back({"dz_marche_central", l.pos, 350, 1.5});
        if (l.id == "lm_stade_reunification") d.demand_zones.push_back({"dz_stade", l.pos, 400, 1.35});
    }

    // The car starts on a named street in Akwa.
    P2 target = akwa ? akwa->pos : P2(0, 0);
    int best = -1;
    double best_d = 1e300;
    // Only named, non-bridge, non-roundabout edges of class 3 or lower with flags of exactly 3 and
    // at least 15 m of length qualify. Among them the one whose first end lies nearest the target
    // wins, because the car is put on that end.
    for (size_t e = 0; e < roads.edges.size(); ++e) {
        const RoadEdge& ed = roads.edges[e];
        if (ed.name < 0 || ed.cls > 3 || (ed.flags & (RoadNetwork::FLAG_BRIDGE | RoadNetwork::FLAG_ROUNDABOUT)) ||
            ed.flags != 3 || len2(roads.end_b(int(e)) - roads.end_a(int(e))) < 15.0)
            continue;
        double dd = len2(roads.end_a(int(e)) - target);
        if (dd < best_d) best_d = dd, best = int(e);
    }
    // Falls back to the first edge when none qualifies, so the network must hold at least one
    // edge.
    if (best < 0) best = 0;
    const RoadEdge& ed = roads.edges[size_t(best)];
    P2 dir = roads.end_b(best) - roads.end_a(best);
    d.spawn_node = ed.a;
    d.spawn_pos = roads.end_a(best);
    // Points the car along the edge from its first end to its second, with heading 0 toward -z: a
    // direction of (0, -1) gives 0 degrees and (1, 0) gives -90.
    d.spawn_yaw_deg = std::atan2(-dir.x, -dir.y) * 180.0 / M_PI;
}

} // namespace korvane::bundlegen
