// Checks of the generated default district "douala_b" (written by korvane_bundlegen at
// set-up) and of the generator's handling of bad map data.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <set>
#include <unistd.h>

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/geom/polygon.h"
#include "src/district/district_data.h"
#include "tests/support/douala_bundle.h"

using korvane::DistrictData;
using kv::LogLevel;
namespace fs = std::filesystem;

namespace {

// The variable may be unset, and building a std::string from a null pointer is undefined, so an
// empty string is returned instead. map_source() then yields "/data/douala", and the generator
// tests stop at their check that the map data exists.
std::string source_dir() {
    const char* s = std::getenv("KORVANE_SOURCE_DIR");
    return s ? s : "";
}

// The function-local static loads the bundle on the first call and shares it between the tests of
// this process. A failed load is kept as well, so each test that uses REQUIRE_BUNDLE then stops at
// its ASSERT_TRUE.
std::shared_ptr<const DistrictData> load_bundle() {
    static std::shared_ptr<const DistrictData> data = DistrictData::load_from(korvane::test::douala_bundle_dir());
    return data;
}

// This has to be a macro: ASSERT_TRUE returns from the function it is written in, so inside a
// helper it would end only the helper. It also declares `d` in the test body, so use it once per
// scope.
#define REQUIRE_BUNDLE()                                                                                               \
    REQUIRE_DOUALA_BUNDLE();                                                                                           \
    auto d = load_bundle();                                                                                            \
    ASSERT_TRUE(d)

// Even-odd test over a ring and its holes.
bool in_water(const korvane::WaterRecord& w, glm::vec2 p) {
    // Points are on the ground plane, with world z held in the vec2's y. A point inside a hole
    // counts as land, so an island in the river is not water.
    if (!kv::point_in_polygon(p, w.ring)) return false;
    for (const auto& h : w.holes)
        if (kv::point_in_polygon(p, h)) return false;
    return true;
}

// Cells of 50 m listing the edges whose bounding box touches them.
struct EdgeGrid {
    std::map<std::pair<int, int>, std::vector<int>> cells;
    // floor keeps the cells equally wide across zero: -10 falls in cell -1 and 10 in cell 0. Plain
    // truncation would put both in cell 0.
    static int c(float v) { return int(std::floor(v / 50.0f)); }
    // An edge is listed in every cell its bounding box covers, including cells that a diagonal
    // edge never crosses. One from (10, 10) to (120, 60) covers x cells 0 to 2 and z cells 0 to 1,
    // six in all. The lists therefore give candidates, and callers must still test the geometry.
    explicit EdgeGrid(const DistrictData& d) {
        for (int64_t e = 0; e < d.edge_count(); ++e) {
            glm::vec3 a = d.node_positions[size_t(d.edge_a[size_t(e)])],
                      b = d.node_positions[size_t(d.edge_b[size_t(e)])];
            for (int x = c(std::min(a.x, b.x)); x <= c(std::max(a.x, b.x)); ++x)
                for (int z = c(std::min(a.z, b.z)); z <= c(std::max(a.z, b.z)); ++z)
                    cells[{x, z}].push_back(int(e));
        }
    }
    // Collects the candidates for a box given as ground-plane corners, where lo.y and hi.y are
    // world z. A set is used because an edge listed in several cells would otherwise be returned,
    // and counted by the caller, more than once.
    std::set<int> near(glm::vec2 lo, glm::vec2 hi) const {
        std::set<int> out;
        for (int x = c(lo.x); x <= c(hi.x); ++x)
            for (int z = c(lo.y); z <= c(hi.y); ++z) {
                auto it = cells.find({x, z});
                if (it != cells.end()) out.insert(it->second.begin(), it->second.end());
            }
        return out;
    }
};

// Nodes reached from `start` over the edges that `use` accepts, ignoring directions.
std::vector<bool> reach(const DistrictData& d, int64_t start, bool with_bridges) {
    // Each edge is entered at both of its ends, which makes one-way streets passable both ways.
    // The result speaks of physical connection, not of legal routes.
    std::vector<std::vector<int>> adj(size_t(d.node_count()));
    for (int64_t e = 0; e < d.edge_count(); ++e) {
        // Flag value 4 marks a bridge edge. Leaving these out shows which nodes can be reached by
        // streets alone.
        if (!with_bridges && (d.edge_flags[size_t(e)] & 4)) continue;
        adj[size_t(d.edge_a[size_t(e)])].push_back(d.edge_b[size_t(e)]);
        adj[size_t(d.edge_b[size_t(e)])].push_back(d.edge_a[size_t(e)]);
    }
    std::vector<bool> seen(size_t(d.node_count()), false);
    std::queue<int64_t> q;
    q.push(start);
    // Nodes are marked when they are queued, not when they are taken out, so a node with several
    // neighbours enters the queue only once.
    seen[size_t(start)] = true;
    while (!q.empty()) {
        int64_t n = q.front();
        q.pop();
        for (int m : adj[size_t(n)])
            if (!seen[size_t(m)]) seen[size_t(m)] = true, q.push(m);
    }
    return seen;
}

// Linear scan by ground distance, ignoring height. The strict comparison keeps the lowest index on
// a tie. The graph needs at least one node, since index 0 is the starting answer.
int64_t nearest_node(const DistrictData& d, glm::vec2 p) {
    int64_t best = 0;
    for (int64_t n = 1; n < d.node_count(); ++n) {
        auto dist = [&](int64_t k) {
            glm::vec3 q = d.node_positions[size_t(k)];
            return std::hypot(q.x - p.x, q.z - p.y);
        };
        if (dist(n) < dist(best)) best = n;
    }
    return best;
}

TEST(DoualaBundle, LoadsWithoutWarningAndEveryChunkReadsCleanly) {
    REQUIRE_DOUALA_BUNDLE();
    // The capture must exist before the load. For the same reason this test loads its own copy:
    // load_bundle() may already have run in an earlier test, and its messages would be missed
    // here.
    kv::LogCapture log;
    auto d = DistrictData::load_from(korvane::test::douala_bundle_dir());
    ASSERT_TRUE(d);
    int64_t buildings = 0;
    // Every chunk is read while the capture is still alive, so errors and warnings from chunk
    // loading enter the counts below as well.
    for (const auto& k : d->chunk_keys())
        buildings += int64_t(d->load_chunk(k.col, k.row).buildings.size());
    EXPECT_EQ(log.count(LogLevel::ERROR), 0);
    EXPECT_EQ(log.count(LogLevel::WARNING), 0);
    EXPECT_EQ(d->district_id, "douala_b");
    EXPECT_GT(buildings, 10000);
    EXPECT_NE(d->stats.find("OpenStreetMap"), std::string::npos);
}

TEST(DoualaBundle, HoldsTheLandmarksAndPlacesTheGameNames) {
    REQUIRE_BUNDLE();
    std::set<std::string> landmarks, labels;
    std::map<std::string, korvane::PlaceRecord> places;
    for (const auto& l : d->landmarks)
        landmarks.insert(l.id);
    for (const auto& p : d->places)
        places[p.id] = p;
    for (const auto& l : d->labels) {
        labels.insert(l.id);
        EXPECT_TRUE(std::set<std::string>({"business", "administrative", "residential", "popular", "nightlife"})
                        .count(l.character))
            << l.id << " has character " << l.character;
    }
    for (const char* id : {"lm_stade_reunification", "lm_laquintinie", "lm_rond_point_deido", "lm_marche_mboppi",
                           "lm_pagode", "lm_cathedrale", "lm_port", "lm_marche_central"}) {
        EXPECT_TRUE(landmarks.count(id)) << id;
        // Must be an ASSERT: operator[] on the map would insert an empty record for a missing id,
        // and the next line would report a wrong landmark instead of a missing place.
        ASSERT_TRUE(places.count(id)) << id;
        EXPECT_EQ(places[id].landmark, id);
    }
    EXPECT_EQ(places["lm_marche_mboppi"].kind, "market");
    EXPECT_TRUE(labels.count("bonaberi"));
    bool bonaberi_place = false;
    for (const auto& [id, p] : places)
        bonaberi_place = bonaberi_place || p.district == "bonaberi";
    EXPECT_TRUE(bonaberi_place);
    EXPECT_FALSE(d->bottlenecks.empty());
    EXPECT_FALSE(d->demand_zones.empty());
}

TEST(DoualaBundle, EveryPlaceIsWithin60mOfItsAccessNode) {
    REQUIRE_BUNDLE();
    for (const auto& p : d->places) {
        // Both range checks are ASSERTs because the node id is used as an index right after them.
        ASSERT_GE(p.access_node, 0);
        ASSERT_LT(p.access_node, d->node_count());
        glm::vec3 n = d->node_positions[size_t(p.access_node)];
        EXPECT_LE(std::hypot(n.x - p.x, n.z - p.z), 60.0) << p.id;
    }
}

TEST(DoualaBundle, SpawnsOnANamedStreetInAkwa) {
    REQUIRE_BUNDLE();
    bool named = false;
    // Looks at the edges that touch the spawn node at either end. One named edge is enough;
    // unnamed side streets at the same node do no harm.
    for (int64_t e = 0; e < d->edge_count(); ++e)
        if (d->edge_a[size_t(e)] == d->spawn.node || d->edge_b[size_t(e)] == d->spawn.node)
            named = named || !d->edge_name_text(e).empty();
    EXPECT_TRUE(named);
    // Stays null when the bundle has no labels, which the ASSERT below reports before the pointer
    // is used.
    const korvane::LabelRecord* nearest = nullptr;
    for (const auto& l : d->labels)
        if (!nearest || std::hypot(l.x - d->spawn.x, l.z - d->spawn.z) <
                            std::hypot(nearest->x - d->spawn.x, nearest->z - d->spawn.z))
            nearest = &l;
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->id, "akwa");
}

TEST(DoualaBundle, NoBuildingCrossesARoadOrTheWater) {
    REQUIRE_BUNDLE();
    EdgeGrid grid(*d);
    // Hits are counted as building and edge, or building and water, pairs and checked once at the
    // end. A building may count several times, which does not matter because the only accepted
    // total is zero.
    int bad_road = 0, bad_water = 0;
    for (const auto& k : d->chunk_keys())
        for (const auto& b : d->load_chunk(k.col, k.row).buildings) {
            glm::vec2 lo = b.ring[0], hi = b.ring[0];
            for (auto p : b.ring)
                lo = glm::min(lo, p), hi = glm::max(hi, p);
            // The grid narrows the search to edges near the building's bounding box; the exact
            // tests follow.
            for (int e : grid.near(lo, hi)) {
                glm::vec3 a3 = d->node_positions[size_t(d->edge_a[size_t(e)])];
                glm::vec3 b3 = d->node_positions[size_t(d->edge_b[size_t(e)])];
                glm::vec2 a(a3.x, a3.z), c(b3.x, b3.z);
                // The endpoint test finds a road that lies wholly inside the outline and so
                // crosses no wall. The loop below finds a road that passes through, with the
                // modulo closing the ring from its last corner to the first.
                bool hit = kv::point_in_polygon(a, b.ring) || kv::point_in_polygon(c, b.ring);
                for (size_t i = 0; i < b.ring.size() && !hit; ++i)
                    hit = kv::segments_intersect(a, c, b.ring[i], b.ring[(i + 1) % b.ring.size()]);
                bad_road += hit ? 1 : 0;
            }
            for (const auto& w : d->water) {
                bool hit = false;
                // A wet corner finds a building standing in the water. The shore loop below is
                // still needed for a bank that cuts through a wall between two dry corners.
                for (auto p : b.ring)
                    hit = hit || in_water(w, p);
                for (size_t i = 0; i < w.ring.size() && !hit; ++i) {
                    glm::vec2 a = w.ring[i], c = w.ring[(i + 1) % w.ring.size()];
                    // Cheap rejection of shore segments whose bounding box lies wholly to one side
                    // of the building's box. The comparisons are strict, so boxes that merely
                    // touch still get the exact test.
                    if (std::max(a.x, c.x) < lo.x || std::min(a.x, c.x) > hi.x || std::max(a.y, c.y) < lo.y ||
                        std::min(a.y, c.y) > hi.y)
                        continue;
                    for (size_t j = 0; j < b.ring.size() && !hit; ++j)
                        hit = kv::segments_intersect(a, c, b.ring[j], b.ring[(j + 1) % b.ring.size()]);
                }
                bad_water += hit ? 1 : 0;
            }
        }
    EXPECT_EQ(bad_road, 0);
    EXPECT_EQ(bad_water, 0);
}

TEST(DoualaBundle, GraphIsOneConnectedPieceAndTheBanksMeetOnlyOnTheBridges) {
    REQUIRE_BUNDLE();
    auto all = reach(*d, d->spawn.node, true);
    EXPECT_EQ(std::count(all.begin(), all.end(), false), 0);
    const korvane::LabelRecord* bonaberi = nullptr;
    for (const auto& l : d->labels)
        if (l.id == "bonaberi") bonaberi = &l;
    ASSERT_TRUE(bonaberi);
    // With bridges every node was reached; without them the node nearest the Bonaberi label must
    // not be. Together these mean that any way from the spawn to that node uses at least one
    // bridge edge.
    auto east = reach(*d, d->spawn.node, false);
    EXPECT_FALSE(east[size_t(nearest_node(*d, {float(bonaberi->x), float(bonaberi->z)}))]);
    int bridges = 0;
    for (uint8_t f : d->edge_flags)
        bridges += (f & 4) ? 1 : 0;
    EXPECT_GT(bridges, 0);
}

TEST(DoualaBundle, StreetsLieOnTheGroundAndBridgesRampUpToTheirDeck) {
    REQUIRE_BUNDLE();
    // The generator's deck height and ramp grade (tools/bundlegen/bridge_profile.h).
    constexpr float DECK_M = 8.0f, GRADE = 0.06f;
    // Marks nodes touched by at least one edge that is not a bridge. A bridge head belongs to both
    // kinds and is therefore held to height zero, so a ramp has to start level with the street.
    std::vector<bool> on_street(size_t(d->node_count()), false);
    for (int64_t e = 0; e < d->edge_count(); ++e)
        if (!(d->edge_flags[size_t(e)] & 4))
            on_street[size_t(d->edge_a[size_t(e)])] = on_street[size_t(d->edge_b[size_t(e)])] = true;
    float top = 0.f;
    for (int64_t n = 0; n < d->node_count(); ++n) {
        const float y = d->node_positions[size_t(n)].y;
        if (on_street[size_t(n)]) {
            EXPECT_EQ(y, 0.f) << "node " << n; // bridge heads too
        }
        EXPECT_GE(y, 0.f);
        EXPECT_LE(y, DECK_M + 0.005f);
        top = std::max(top, y);
    }
    // Without this check a bundle with flat bridges would pass all the bounds above.
    EXPECT_NEAR(top, DECK_M, 0.005f);
    for (int64_t e = 0; e < d->edge_count(); ++e) {
        if (!(d->edge_flags[size_t(e)] & 4)) continue;
        const glm::vec3 a = d->node_positions[size_t(d->edge_a[size_t(e)])],
                        b = d->node_positions[size_t(d->edge_b[size_t(e)])];
        const float ground = std::hypot(b.x - a.x, b.z - a.z);
        // A bridge edge 50 m long on the ground may rise by at most 0.06 * 50 + 0.01 = 3.01 m. At
        // this grade a ramp needs about 133 m to reach the 8 m deck.
        EXPECT_LE(std::abs(b.y - a.y), GRADE * ground + 0.01f) << "bridge edge " << e;
    }
}

// ---- the generator itself ----

std::string tool_path() {
    // On Linux this link names the running test binary, and the tool is looked for in the same
    // folder, whatever the working directory. On failure the path is empty, does not exist, and
    // the generator tests are skipped.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : (exe.parent_path() / "korvane_bundlegen").string();
}

// A scratch folder that lasts as long as the object. The process id separates test processes
// running at the same time, and the counter separates folders within one process.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("korvane_bundlegen_test_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

std::string map_source() { return source_dir() + "/data/douala"; }

// Runs the tool through the shell, drops its standard output and keeps standard error in err_file.
// The wait status is decoded to the exit code, or -1 if the shell did not exit normally. A command
// the shell cannot find gives 127, which the tests can tell from the tool's own failure code 1.
int run_tool(const fs::path& map_dir, const fs::path& out, const fs::path& err_file) {
    std::string cmd = "'" + tool_path() + "' --map-data='" + map_dir.string() + "' --out='" + out.string() +
                      "' >/dev/null 2>'" + err_file.string() + "'";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binary mode keeps the bytes as they are, which the byte comparison needs. A file that cannot be
// opened reads as empty text.
std::string read_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(DoualaBundleGenerator, BadMapDataFailsWithAMessageAndLeavesTheOldBundle) {
    if (!fs::exists(tool_path())) GTEST_SKIP() << "korvane_bundlegen is not built beside the tests";
    ASSERT_TRUE(fs::exists(map_source())) << "no map data in " << map_source();
    struct Case {
        const char* what;
        const char* file; // replaced (nullptr: removed)
        const char* text;
        const char* message;
    };
    // Each message is a fragment that must occur somewhere in standard error. The last case is
    // valid JSON and a valid collection, so it must fail on its content, not on its form.
    const Case cases[] = {
        {"missing roads", "cm_douala_roads.json", nullptr, "is missing"},
        {"roads not JSON", "cm_douala_roads.json", "{\"type\": \"FeatureCollection\", ", "is not valid JSON"},
        {"rivers not a collection", "cm_douala_rivers.json", "[1, 2]", "FeatureCollection"},
        {"bad position", "cm_douala_communities.json",
         "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
         "\"geometry\":{\"type\":\"Point\",\"coordinates\":[\"x\",4]}}]}",
         "feature 0"},
        {"no Wouri", "cm_douala_rivers.json", "{\"type\":\"FeatureCollection\",\"features\":[]}", "Wouri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        fs::path map = tmp.path / "map", out = tmp.path / "out";
        fs::create_directories(map);
        // Each case starts from a complete good copy and damages one file, so the failure can only
        // come from that file.
        for (const char* f : {"cm_douala_roads.json", "cm_douala_rivers.json", "cm_douala_communities.json"})
            fs::copy_file(map_source() + "/" + f, map / f);
        fs::remove(map / c.file);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool reads it.
        if (c.text) std::ofstream(map / c.file) << c.text;
        fs::create_directories(out);
        // Stands in for an earlier bundle; a failed run must leave it untouched.
        std::ofstream(out / "manifest.json") << "old";
        EXPECT_EQ(run_tool(map, out, tmp.path / "err.txt"), 1);
        EXPECT_NE(read_text(tmp.path / "err.txt").find(c.message), std::string::npos)
            << read_text(tmp.path / "err.txt");
        EXPECT_EQ(read_text(out / "manifest.json"), "old");
        int entries = 0;
        // Apart from err.txt only "map" and "out" may be here. A third entry would be a work
        // folder the tool created beside its output and did not remove.
        for (auto& e : fs::directory_iterator(tmp.path))
            entries += e.path().filename() != "err.txt" ? 1 : 0;
        EXPECT_EQ(entries, 2) << "a temporary folder was left behind";
    }
}

TEST(DoualaBundleGenerator, SameMapDataGivesByteIdenticalBundles) {
    if (!fs::exists(tool_path())) GTEST_SKIP() << "korvane_bundlegen is not built beside the tests";
    ASSERT_TRUE(fs::exists(map_source())) << "no map data in " << map_source();
    TempDir tmp;
    ASSERT_EQ(run_tool(map_source(), tmp.path / "a", tmp.path / "err_a.txt"), 0);
    ASSERT_EQ(run_tool(map_source(), tmp.path / "b", tmp.path / "err_b.txt"), 0);
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(tmp.path / "a")) {
        if (!e.is_regular_file()) continue;
        ++files;
        // The path relative to "a" finds the counterpart in "b", also in subfolders.
        fs::path rel = fs::relative(e.path(), tmp.path / "a");
        EXPECT_EQ(read_text(e.path()), read_text(tmp.path / "b" / rel)) << rel;
    }
    // Guards against an empty output folder, for which the loop above would compare nothing and
    // pass.
    EXPECT_GT(files, 2);
}

} // namespace
