/*
 * Builds one district in passes whose order matters. Street names are settled first, then the
 * mapped lines become nodes and edges, and the bridge edges give the centre point that the water
 * builder is handed. Landmarks are placed once the water exists, the street filler keeps off their
 * grounds, and places and buildings wait until the road network is final. A pass that cannot go on
 * leaves its reason in error, and the half-built model is dropped.
 */
#include "tools/bundlegen/district_generator.h"

#include <map>

#include "engine/core/format.h"
#include "engine/core/pcg32.h"
#include "engine/core/utf8.h"
#include "tools/bundlegen/building_filler.h"
#include "tools/bundlegen/district_features.h"
#include "tools/bundlegen/street_filler.h"
#include "tools/bundlegen/water_builder.h"

namespace korvane::bundlegen {
namespace {

struct RoadLook {
    uint8_t cls;
    uint8_t width;
};

// The highway tag wins over the name, and the first matching prefix decides: a primary "Avenue"
// gets {1, 24}, one without a listed tag {2, 18}. Callers pass the canonical name, so that
// spelling variants of one street are tested alike.
RoadLook road_look(const MapLine& line, const std::string& name) {
    if (line.highway == "trunk") return {0, 28};
    if (line.highway == "primary") return {1, 24};
    if (line.highway == "secondary") return {2, 20};
    for (const char* p : {"Boulevard", "Axe", "Autoroute", "Auto Route", "Douala-"})
        if (kv::starts_with(name, p)) return {1, 22};
    for (const char* p : {"Avenue", "Route", "Road", "Voie", "Quai"})
        if (kv::starts_with(name, p)) return {2, 18};
    return {3, 14};
}

// Counts the characters that case folding changes. The text is decoded from UTF-8 first, so that a
// multi-byte character is judged whole.
int upper_count(const std::string& s) {
    int n = 0;
    for (char32_t c : kv::utf8_decode(s))
        if (kv::fold_case(c) != c) ++n;
    return n;
}

// Shoelace sum in square degrees, positive for a counter-clockwise ring with north up: (0,0),
// (1,0), (1,1), (0,1) gives 1. A repeated closing vertex adds nothing.
double lonlat_area(const std::vector<P2>& ring) {
    double a = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        a += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return a * 0.5;
}

bool is_bridge_name(const std::string& n) { return kv::starts_with(n, "Pont "); }

} // namespace

// Only a bracket that ends the name is considered. In "Rue Haute (12)" it opens at index 10 of 14
// characters, so inner is the 2 characters from index 11 and the result is "Rue Haute". A bracket
// with other text, such as "(Nord)", stays, and so does a name that is nothing but a bracket.
std::string DistrictGenerator::clean_street_name(const std::string& raw) {
    std::string s(kv::trim(raw));
    size_t open = s.rfind('(');
    if (open != std::string::npos && !s.empty() && s.back() == ')') {
        std::string inner = s.substr(open + 1, s.size() - open - 2);
        bool number = !inner.empty() && ((inner[0] >= '0' && inner[0] <= '9') || kv::starts_with(inner, "N°") ||
                                         kv::starts_with(inner, "Rue "));
        if (number && open > 0) s = std::string(kv::trim(s.substr(0, open)));
    }
    return s;
}

std::optional<DistrictModel> DistrictGenerator::generate(const MapData& map, uint64_t seed, std::string& error) {
    DistrictModel d;
    GeoFrame frame;
    P2 c0 = frame.to_local(LON_MIN, LAT_MAX), c1 = frame.to_local(LON_MAX, LAT_MIN);
    // Local z runs south, so the northern corner has the smaller y. With the default frame the
    // district spans about 4991 m to each side in x and 3892 m in z.
    d.extent = {glm::min(c0, c1), glm::max(c0, c1)};

    // Street names: spelling variants of one name become one entry, the most capitalised.
    std::map<std::string, std::string> canonical;
    for (const MapLine& l : map.roads) {
        if (l.name.empty()) continue;
        std::string n = clean_street_name(l.name);
        std::string key = kv::fold_for_match_utf8(n);
        auto it = canonical.find(key);
        // On a tie the spelling met first stays, so the choice follows the order of the file.
        if (it == canonical.end() || upper_count(n) > upper_count(it->second)) canonical[key] = n;
    }
    std::map<std::string, int> name_index;
    auto name_of = [&](const std::string& raw) {
        if (raw.empty()) return -1;
        // The loop above cleaned and folded the same lines in the same way, so the key is already
        // present and this lookup does not add an entry.
        const std::string& n = canonical[kv::fold_for_match_utf8(clean_street_name(raw))];
        auto it = name_index.find(n);
        if (it != name_index.end()) return it->second;
        d.names.push_back(n);
        name_index[n] = int(d.names.size()) - 1;
        return int(d.names.size()) - 1;
    };

    // The mapped roads: lines meet where they share a vertex.
    std::map<std::pair<double, double>, int> vertex_nodes;
    int bridges = 0;
    for (const MapLine& l : map.roads) {
        int name = name_of(l.name);
        RoadLook look = road_look(l, name >= 0 ? d.names[size_t(name)] : "");
        uint8_t flags = 3;
        // The turn of a ring is judged in lon/lat, because local z runs south and would reverse
        // the sign.
        bool ring = l.lonlat.size() >= 4 && l.lonlat.front() == l.lonlat.back();
        // Tested before the ring case, and it replaces the class and width that the tag gave. A
        // bridge carries the forward flag without the backward one, so the drawing order of its
        // line matters.
        if (is_bridge_name(l.name)) {
            flags = RoadNetwork::FLAG_FORWARD | RoadNetwork::FLAG_BRIDGE;
            look = {1, 16};
        } else if (ring) {
            // Roundabouts turn counter-clockwise on the map.
            flags = RoadNetwork::FLAG_ROUNDABOUT |
                    (lonlat_area(l.lonlat) > 0 ? RoadNetwork::FLAG_FORWARD : RoadNetwork::FLAG_BACKWARD);
            look.width = 16;
        }
        int prev = -1;
        bool gave = false;
        for (const P2& ll : l.lonlat) {
            bool inside = ll.x >= LON_MIN && ll.x <= LON_MAX && ll.y >= LAT_MIN && ll.y <= LAT_MAX;
            // Leaving the district breaks the line instead of clipping it at the border: for
            // vertices in, out, in, in, only the last two are joined.
            if (!inside) {
                prev = -1;
                continue;
            }
            // The exact coordinates are the key, so two mapped lines that cross without a common
            // vertex are not joined here.
            auto key = std::make_pair(ll.x, ll.y);
            auto it = vertex_nodes.find(key);
            int n = it != vertex_nodes.end() ? it->second : -1;
            if (n < 0) {
                n = d.roads.add_node(frame.to_local(ll));
                vertex_nodes[key] = n;
            }
            if (prev >= 0 && d.roads.add_edge(prev, n, look.cls, flags, look.width, name) >= 0) gave = true;
            prev = n;
        }
        if (gave) {
            ++d.map_road_features;
            if (flags & RoadNetwork::FLAG_BRIDGE) ++bridges;
        }
    }
    if (d.roads.edges.empty()) {
        error = "the roads file has no road inside the district";
        return std::nullopt;
    }
    if (bridges == 0) {
        error = "the roads file has no bridge over the Wouri (a line named \"Pont ...\")";
        return std::nullopt;
    }
    P2 bridge_centre(0.0, 0.0);
    int bridge_edges = 0;
    for (size_t e = 0; e < d.roads.edges.size(); ++e)
        if (d.roads.is_bridge(int(e))) {
            bridge_centre += (d.roads.end_a(int(e)) + d.roads.end_b(int(e))) * 0.5;
            ++bridge_edges;
        }
    // At least one edge was added with the bridge flag, or the check above would have returned, so
    // the divisor is not zero.
    bridge_centre /= double(bridge_edges);

    d.quarters = DistrictFeatures::quarters(map, frame, d.extent);
    if (d.quarters.empty()) {
        error = "the communities file has no quarter inside the district";
        return std::nullopt;
    }
    // The water builder needs these points, so they are gathered before it runs. The landmarks'
    // real positions serve here because the landmarks themselves are placed only afterwards.
    std::vector<P2> keep_dry;
    for (const Quarter& q : d.quarters)
        keep_dry.push_back(q.pos);
    for (const P2& p : DistrictFeatures::landmark_targets(frame))
        keep_dry.push_back(p);
    auto water = WaterBuilder::build(map, frame, d.extent, d.roads, bridge_centre, keep_dry, error);
    if (!water) return std::nullopt;
    d.water = std::move(*water);

    DistrictFeatures::place_landmarks(d, frame);
    std::vector<Quad> grounds = DistrictFeatures::landmark_grounds(d);

    StreetFillInput sin;
    sin.extent = d.extent;
    sin.quarters = &d.quarters;
    sin.water = &d.water;
    sin.keep_out = grounds;
    sin.names = &d.names;
    // Streets and buildings each mix their own constant into the seed, so their random sequences
    // differ while both still follow from the one seed.
    sin.seed = kv::mix_seed(seed, 0x57EE7);
    for (const MapLine& r : map.rivers)
        if (r.name == "Wouri") {
            std::vector<P2> line;
            for (const P2& ll : r.lonlat)
                line.push_back(frame.to_local(ll));
            sin.barriers.push_back(line);
        }
    StreetFiller::fill(d.roads, sin);
    // Must come before the places are added, since a place stores the index of its access node.
    d.roads.keep_main_piece();
    // The earlier count covered the bridges as mapped; reducing the network to its main piece may
    // have dropped them since.
    bool bridge_kept = false;
    for (size_t e = 0; e < d.roads.edges.size(); ++e)
        bridge_kept = bridge_kept || d.roads.is_bridge(int(e));
    if (!bridge_kept) {
        error = "the bridges are not part of the main road network";
        return std::nullopt;
    }

    DistrictFeatures::add_places(d, frame, seed);

    BuildingFillInput bin;
    bin.extent = d.extent;
    bin.roads = &d.roads;
    bin.water = &d.water;
    bin.quarters = &d.quarters;
    bin.keep_out = grounds;
    bin.seed = kv::mix_seed(seed, 0xB1D6);
    d.buildings = BuildingFiller::fill(bin);

    DistrictFeatures::add_traffic_records(d);
    return d;
}

} // namespace korvane::bundlegen
