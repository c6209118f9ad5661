/*
 * Serialises a district into binary graph and chunk files plus a JSON manifest, then swaps the
 * result into place. Buildings and edges are first sorted into square grid cells, and each
 * occupied cell becomes one chunk file and one row of the manifest's chunk table. Chunks refer to
 * edges by their index in the road list, which is also their order in the graph file, so the two
 * must come from the same unchanged model. The manifest is written last because it carries that
 * table, and the final renames run only after every file has been written.
 */
#include "tools/bundlegen/bundle_output.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "src/district/bundle_layout.h"
#include "tools/bundlegen/bridge_profile.h"

namespace korvane::bundlegen {
namespace {

namespace fs = std::filesystem;
using OJson = nlohmann::ordered_json;

// Rounds to two decimals, which is whole centimetres for metre values: 12.3456 becomes 12.35.
// Angles go through it too.
double cm(double v) { return std::round(v * 100.0) / 100.0; }

using L = BundleLayout;

void put_u32(std::string& b, uint32_t v) { L::put_u32(b, v); }
void put_f32(std::string& b, double v) { L::put_f32(b, float(v)); }

// The stream is tested once, after closing, so a failed open, a short write and a failed flush all
// end in the same error. A folder that could not be created shows up as a failed open.
bool write_bytes(const fs::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();
    if (!f) {
        error = kv::str_format("cannot write %s", path.string().c_str());
        return false;
    }
    return true;
}

OJson point(P2 p) { return OJson::array({cm(p.x), cm(p.y)}); }

OJson ring_json(const std::vector<P2>& r) {
    OJson a = OJson::array();
    for (const P2& p : r)
        a.push_back(point(p));
    return a;
}

// Layout: magic, node count, edge count, then x, height and y for each node, then endpoint pairs.
// After these the edge attributes follow as whole columns, one attribute for all edges before the
// next. A reader depends on this order and on the two counts, so a new column changes the format.
std::string graph_bytes(const RoadNetwork& roads) {
    std::string b;
    L::put_magic(b, L::GRAPH_MAGIC);
    uint32_t n = uint32_t(roads.nodes.size()), e = uint32_t(roads.edges.size());
    put_u32(b, n);
    put_u32(b, e);
    const std::vector<double> heights = BridgeProfile::node_heights(roads);
    for (size_t i = 0; i < roads.nodes.size(); ++i) {
        put_f32(b, cm(roads.nodes[i].x));
        put_f32(b, cm(heights[i]));
        put_f32(b, cm(roads.nodes[i].y));
    }
    for (const RoadEdge& ed : roads.edges) {
        put_u32(b, uint32_t(ed.a));
        put_u32(b, uint32_t(ed.b));
    }
    for (const RoadEdge& ed : roads.edges)
        L::put_u8(b, uint8_t(ed.cls));
    for (const RoadEdge& ed : roads.edges)
        L::put_u8(b, uint8_t(ed.flags));
    for (const RoadEdge& ed : roads.edges)
        L::put_u8(b, uint8_t(ed.width));
    // The three byte columns take three bytes per edge, 15 for five edges, so their end need not
    // fall on a four-byte boundary before the 32-bit names start.
    L::pad(b);
    // An unnamed edge holds a negative index, and -1 goes out as 0xFFFFFFFF.
    for (const RoadEdge& ed : roads.edges)
        put_u32(b, uint32_t(ed.name));
    return b;
}

// What one grid cell holds, as indices into the model's building and edge lists; nothing is copied
// until the bytes are written.
struct ChunkContent {
    std::vector<int> buildings;
    std::vector<int> edges;
};

// The header gives the counts of buildings, corners and edges, then a zero word. Fixed-size
// building records come next, then all corners in one run, then the edge indices. Corners must be
// written in the same building order as the records, since a record finds its own by position.
std::string chunk_bytes(const DistrictModel& d, const ChunkContent& c) {
    std::string b;
    L::put_magic(b, L::CHUNK_MAGIC);
    put_u32(b, uint32_t(c.buildings.size()));
    put_u32(b, uint32_t(c.buildings.size() * 4));
    put_u32(b, uint32_t(c.edges.size()));
    put_u32(b, 0);
    for (size_t i = 0; i < c.buildings.size(); ++i) {
        const Building& bd = d.buildings[size_t(c.buildings[i])];
        // Index of the building's first corner in the shared run, followed by its corner count:
        // the third building starts at corner 8.
        put_u32(b, uint32_t(i * 4));
        L::put_u16(b, 4);
        L::put_u16(b, bd.height_cm);
        L::put_u8(b, uint8_t(bd.kind));
        L::put_u8(b, uint8_t(bd.roof));
        L::put_u8(b, uint8_t(bd.color_seed));
        L::put_u8(b, 0);   // flags
        L::put_s32(b, -1); // no landmark
    }
    for (int id : c.buildings)
        for (const P2& p : d.buildings[size_t(id)].ring) {
            put_f32(b, cm(p.x));
            put_f32(b, cm(p.y));
        }
    for (int e : c.edges)
        put_u32(b, uint32_t(e));
    return b;
}

} // namespace

bool BundleOutput::write(const DistrictModel& d, const std::string& out_dir, BundleSummary& summary,
                         std::string& error) {
    const double size = DistrictModel::CHUNK_SIZE_M;
    // Cells are counted from the one that holds the extent's low corner. Floor, unlike a plain
    // cast, also rounds negative coordinates down: if the extent starts at -0.4 cell widths, ix0
    // is -1 and a point at 0.2 widths falls in column 1.
    const int ix0 = int(std::floor(d.extent.lo.x / size)), iz0 = int(std::floor(d.extent.lo.y / size));
    auto chunk_of = [&](P2 p) {
        return std::make_pair(int(std::floor(p.x / size)) - ix0, int(std::floor(p.y / size)) - iz0);
    };
    // Keyed (row, col) so that the table lists chunks by row, then column.
    std::map<std::pair<int, int>, ChunkContent> chunks;
    for (size_t i = 0; i < d.buildings.size(); ++i) {
        const Quad& q = d.buildings[i].ring;
        // The mean of the corners decides, so a building that straddles a border is stored in
        // exactly one chunk, though its walls may reach into the next. Edges go by their midpoint
        // in the same way.
        auto [c, r] = chunk_of((q[0] + q[1] + q[2] + q[3]) * 0.25);
        chunks[{r, c}].buildings.push_back(int(i));
    }
    for (size_t e = 0; e < d.roads.edges.size(); ++e) {
        auto [c, r] = chunk_of((d.roads.end_a(int(e)) + d.roads.end_b(int(e))) * 0.5);
        chunks[{r, c}].edges.push_back(int(e));
    }

    fs::path target(out_dir);
    // A path with a trailing slash has an empty file name, and the suffix below would then name
    // something inside the target instead of a sibling.
    if (target.filename().empty()) target = target.parent_path();
    fs::path tmp = target;
    tmp += kv::str_format(".tmp-%d", int(getpid()));
    std::error_code ec;
    // Clears leftovers of an earlier run that had the same process id.
    fs::remove_all(tmp, ec);
    fs::create_directories(tmp, ec);
    if (ec) {
        error = kv::str_format("cannot create %s: %s", tmp.string().c_str(), ec.message().c_str());
        return false;
    }
    // From here on every failure has to return through this, so that the temporary folder is
    // removed along with it.
    auto fail = [&](const std::string& why) {
        error = why;
        std::error_code ignore;
        fs::remove_all(tmp, ignore);
        return false;
    };

    std::string graph = graph_bytes(d.roads);
    if (!write_bytes(tmp / "graph.bin", graph, error)) return fail(error);
    int64_t total = int64_t(graph.size());
    OJson table = OJson::array();
    for (const auto& [key, content] : chunks) {
        // The key is (row, column) but the file name puts the column first.
        std::string file = kv::str_format("chunks/c_%d_%d.bin", key.second, key.first);
        std::string bytes = chunk_bytes(d, content);
        if (!write_bytes(tmp / file, bytes, error)) return fail(error);
        total += int64_t(bytes.size());
        table.push_back({{"col", key.second},
                         {"row", key.first},
                         {"file", file},
                         {"bytes", bytes.size()},
                         {"buildings", content.buildings.size()}});
    }

    OJson m;
    m["format_version"] = 1;
    m["district_id"] = DistrictModel::DISTRICT_ID;
    m["display_name_key"] = "district.douala_b.name";
    m["chunk_size_m"] = size;
    m["chunk_origin"] = {{"ix0", ix0}, {"iz0", iz0}};
    m["outline_local"] =
        ring_json({d.extent.lo, {d.extent.hi.x, d.extent.lo.y}, d.extent.hi, {d.extent.lo.x, d.extent.hi.y}});
    m["names"] = d.names;
    double road_m = 0.0;
    for (size_t e = 0; e < d.roads.edges.size(); ++e)
        road_m += len2(d.roads.end_b(int(e)) - d.roads.end_a(int(e)));
    // Road length is rounded to tenths of a kilometre: 12,340 m becomes 123 tenths, so 12.3.
    m["stats"] = {{"nodes", d.roads.nodes.size()},
                  {"edges", d.roads.edges.size()},
                  {"road_km", std::round(road_m / 100.0) / 10.0},
                  {"map_road_lines", d.map_road_features},
                  {"chunks", chunks.size()},
                  {"buildings", d.buildings.size()},
                  {"names", d.names.size()},
                  {"labels", d.quarters.size()},
                  {"places", d.places.size()},
                  {"landmarks", d.landmarks.size()},
                  {"water_bodies", d.water.bodies.size()},
                  {"map_data", {{"credit", MAP_CREDIT}, {"licence", MAP_LICENCE}}}};
    OJson labels = OJson::array();
    for (const Quarter& q : d.quarters)
        labels.push_back(
            {{"id", q.id}, {"name", q.name}, {"x", cm(q.pos.x)}, {"z", cm(q.pos.y)}, {"character", q.character}});
    m["labels"] = labels;
    OJson places = OJson::array();
    for (const PlaceOut& p : d.places)
        places.push_back({{"id", p.id},
                          {"name", p.name},
                          {"kind", p.kind},
                          {"district", p.district},
                          {"x", cm(p.pos.x)},
                          {"z", cm(p.pos.y)},
                          {"access_node", p.access_node},
                          {"landmark", p.landmark}});
    m["places"] = places;
    OJson landmarks = OJson::array();
    for (const LandmarkOut& l : d.landmarks)
        landmarks.push_back({{"id", l.id},
                             {"name", l.name},
                             {"tier", l.tier},
                             {"model", l.model},
                             {"x", cm(l.pos.x)},
                             {"z", cm(l.pos.y)},
                             {"yaw_deg", cm(l.yaw_deg)},
                             {"size_x", cm(l.size_x)},
                             {"size_z", cm(l.size_z)},
                             {"height_m", cm(l.height_m)},
                             {"building", ""}});
    m["landmarks"] = landmarks;
    OJson bottlenecks = OJson::array();
    for (const BottleneckOut& b : d.bottlenecks)
        bottlenecks.push_back({{"id", b.id},
                               {"name", b.name},
                               {"x", cm(b.pos.x)},
                               {"z", cm(b.pos.y)},
                               {"radius_m", b.radius_m},
                               {"peak", b.peak},
                               {"min_factor", b.min_factor}});
    m["bottlenecks"] = bottlenecks;
    OJson zones = OJson::array();
    for (const DemandZoneOut& z : d.demand_zones)
        zones.push_back({{"id", z.id},
                         {"x", cm(z.pos.x)},
                         {"z", cm(z.pos.y)},
                         {"radius_m", z.radius_m},
                         {"max_multiplier", z.max_multiplier}});
    m["demand_zones"] = zones;
    OJson water = OJson::array();
    for (const WaterBody& w : d.water.bodies) {
        OJson holes = OJson::array();
        for (const auto& h : w.holes)
            holes.push_back(ring_json(h));
        water.push_back({{"ring", ring_json(w.ring)}, {"holes", holes}});
    }
    m["water"] = water;
    m["spawn"] = {
        {"x", cm(d.spawn_pos.x)}, {"z", cm(d.spawn_pos.y)}, {"yaw_deg", cm(d.spawn_yaw_deg)}, {"node", d.spawn_node}};
    m["chunks"] = table;
    std::string manifest = m.dump(1) + "\n";
    if (!write_bytes(tmp / "manifest.json", manifest, error)) return fail(error);
    total += int64_t(manifest.size());

    // Swap the finished folder in; the old bundle goes only once the new one is in place.
    fs::path old = target;
    old += kv::str_format(".old-%d", int(getpid()));
    // The old bundle is renamed, not deleted, so that it can be moved back if the second rename
    // fails. Both renames stay within one parent folder.
    bool had_old = fs::exists(target, ec);
    if (had_old) {
        fs::rename(target, old, ec);
        if (ec)
            return fail(
                kv::str_format("cannot move the old %s aside: %s", target.string().c_str(), ec.message().c_str()));
    }
    fs::create_directories(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec);
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code back;
        if (had_old) fs::rename(old, target, back);
        return fail(
            kv::str_format("cannot move the bundle into %s: %s", target.string().c_str(), ec.message().c_str()));
    }
    // The new bundle is already in place, so an error while deleting the old one does not fail the
    // run.
    if (had_old) fs::remove_all(old, ec);

    // The summary is filled only on success; after a failure the caller's values are unchanged.
    summary.nodes = int(d.roads.nodes.size());
    summary.edges = int(d.roads.edges.size());
    summary.chunks = int(chunks.size());
    summary.buildings = int(d.buildings.size());
    summary.bytes = total;
    return true;
}

} // namespace korvane::bundlegen
