/*
 * Checks the loading of a district bundle, from the manifest and graph on disk to the records,
 * texts and chunks that DistrictData serves. A test builds a bundle with BundleWriter, alters the
 * fields or files it cares about, calls write() and passes the folder to load_from. load_from
 * checks the manifest, the graph and the chunk table, while the contents of a chunk file are
 * checked later, when load_chunk reads it. Loading also registers texts in the process-wide
 * Strings table, which the fixture clears after a test.
 */
#include "src/district/district_data.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "src/core/strings.h"
#include "tests/fixtures/bundle_writer.h"

using korvane::ChunkKey;
using korvane::DistrictData;
using korvane::Strings;
using korvane::test::BundleChunk;
using korvane::test::BundleWriter;
using kv::Json;
using kv::LogLevel;

namespace {

// NaN compares false with any number, so a plain "greater than the limit" test would let it
// through; the cases using it need a separate check for finite values.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The folder appears in the message exactly as the caller gave it, so pass the same string that
// went to load_from, trailing slashes included.
std::string cannot_load(const std::string& dir, const std::string& problem) {
    return "DistrictData: cannot load '" + dir + "': " + problem;
}

// The only error logged, or "" when none (or more than one) was.
std::string only_error(const kv::LogCapture& log) {
    std::string found;
    int n = 0;
    for (const auto& e : log.entries())
        if (e.level == LogLevel::ERROR) {
            found = e.text;
            ++n;
        }
    // Comparing the result with an expected message therefore also proves that the failure was
    // reported once. Warnings do not count.
    return n == 1 ? found : "";
}

// A valid chunk that other tests damage one field at a time. Its file has 84 bytes: 20 for the
// header, 16 for the building, 4 x 8 for the corners, 4 for the edge reference and 12 for the
// prop. The size messages further down depend on these numbers.
BundleChunk one_house_chunk() {
    BundleChunk c;
    c.add_square(10, 20, 1250);
    c.edge_refs = {0};
    c.props = {{5.0f, 6.0f, 3, 64}};
    return c;
}

// Strings is shared by the whole process, so keys left by one test would be seen by the next.
// TearDown runs even when an ASSERT ended the test early, and removes the keys recorded by the
// latest load. Keys that a test registers by itself are not on that list, so that test must remove
// them.
class DistrictDataTest : public ::testing::Test {
protected:
    void TearDown() override { Strings::unregister_keys(DistrictData::registered_text_keys()); }
};

} // namespace

TEST_F(DistrictDataTest, ValidBundleLoadsEveryRecordAndRegistersItsTexts) {
    BundleWriter w;
    w.manifest["names"] = {"Rue A", "Boulevard de la Liberté"};
    w.edges[0].name = 1;
    // Widths are stored in half metres, so 15 reads back as 7.5 m.
    w.edges[0].width = 15;
    // The tier is cut to a whole number, not rounded: 1.9 becomes 1.
    w.manifest["landmarks"] = Json::array({{{"id", "tour"}, {"name", "La Tour"}, {"tier", 1.9}, {"x", 3}}});
    // The first entry leaves out peak and min_factor to show their defaults, 0.5 and 1.0; the
    // second shows that a given peak is kept.
    w.manifest["bottlenecks"] =
        Json::array({{{"id", "rp"}, {"radius_m", 80}}, {{"id", "nd"}, {"radius_m", 60}, {"peak", 0.75}}});
    w.manifest["demand_zones"] = Json::array({{{"id", "dz"}, {"radius_m", 50}}});
    w.manifest["water"] = Json::array({{{"ring", {{0, 0}, {1, 0}, {1, 1}}}, {"holes", Json::array()}}});
    w.manifest["flood_zones"] = Json::array({1, 2});
    w.chunks = {one_house_chunk()};
    BundleChunk second;
    // Chunk columns may be negative, and the file may sit in a nested folder.
    second.col = -1;
    second.row = 2;
    second.file = "chunks/deep/c.bin";
    w.chunks.push_back(second);
    w.write();

    kv::LogCapture log;
    auto d = DistrictData::load_from(w.dir());
    ASSERT_TRUE(d) << only_error(log);
    // Flood zones are accepted but not loaded: the bundle still opens, and the warning gives the
    // number of entries ignored.
    EXPECT_TRUE(log.contains(LogLevel::WARNING,
                             "DistrictData: flood zones are not supported yet (2 zone(s) in 'testville' ignored)"));
    EXPECT_EQ(d->district_id, "testville");
    EXPECT_EQ(d->display_name, "testville");
    EXPECT_EQ(d->node_count(), 2);
    EXPECT_EQ(d->edge_count(), 1);
    EXPECT_EQ(d->node_positions[1], glm::vec3(100, 0, 0));
    EXPECT_EQ(d->edge_width_m(0), 7.5);
    EXPECT_EQ(d->edge_name_text(0), "Boulevard de la Liberté");
    ASSERT_EQ(d->places.size(), 1u);
    EXPECT_EQ(d->places[0].name, "Rue A");
    EXPECT_EQ(d->places[0].access_node, 1);
    EXPECT_EQ(d->landmarks.at(0).tier, 1);
    EXPECT_EQ(d->bottlenecks.at(0).peak, 0.5); // a missing peak is the middle of the evening
    EXPECT_EQ(d->bottlenecks.at(0).min_factor, 1.0);
    EXPECT_EQ(d->bottlenecks.at(1).peak, 0.75);
    EXPECT_EQ(d->demand_zones.at(0).max_multiplier, 1.0);
    EXPECT_EQ(d->water.at(0).ring.size(), 3u);
    EXPECT_EQ(d->spawn.yaw_deg, 90.0);
    EXPECT_EQ(d->outline.size(), 3u);
    EXPECT_EQ(d->stats, "{\"nodes\":2}");
    // The keys come in the order of w.chunks, not sorted, or (-1, 2) would stand first.
    EXPECT_EQ(d->chunk_keys(), (std::vector<ChunkKey>{{0, 0}, {-1, 2}}));

    // A text key is a prefix plus the record's id, except for streets, which use the index into
    // names: index 1 gives street.n1.
    EXPECT_EQ(Strings::t("place.gare"), "Rue A");
    EXPECT_EQ(Strings::t("street.n1"), "Boulevard de la Liberté");
    EXPECT_EQ(Strings::t("district.label.centre"), "Centre");
    EXPECT_EQ(Strings::t("landmark.tour"), "La Tour");

    korvane::ChunkRecord c = d->load_chunk(0, 0);
    ASSERT_EQ(c.buildings.size(), 1u);
    EXPECT_EQ(c.buildings[0].ring.size(), 4u);
    // Corner 2 lies opposite the start (10, 20) of a square with sides of 10.
    EXPECT_EQ(c.buildings[0].ring[2], glm::vec2(20, 30));
    EXPECT_DOUBLE_EQ(c.buildings[0].height_m, 12.5);
    // -1 means that the building belongs to no landmark.
    EXPECT_EQ(c.buildings[0].landmark, -1);
    EXPECT_EQ(c.edge_refs, (std::vector<int32_t>{0}));
    ASSERT_EQ(c.props.size(), 1u);
    // A heading is one byte for a full turn: 64 x 360 / 256 = 90 degrees.
    EXPECT_EQ(c.props[0].yaw_deg, 90.0);
    EXPECT_EQ(c.props[0].kind, 3);
    korvane::ChunkRecord empty = d->load_chunk(-1, 2); // the 20-byte header alone
    EXPECT_TRUE(empty.buildings.empty() && empty.edge_refs.empty() && empty.props.empty());
    // Asking for a chunk the bundle does not list is no error: it gives an empty record, and the
    // error count below stays at 0.
    EXPECT_TRUE(d->load_chunk(7, 7).buildings.empty());
    EXPECT_EQ(log.count(LogLevel::ERROR), 0);
}

TEST_F(DistrictDataTest, LenientValuesLoadAsTheFormatSays) {
    struct Case {
        const char* what;
        std::function<void(BundleWriter&)> edit;
        std::function<void(const DistrictData&)> check;
    };
    const std::vector<Case> cases = {
        {"version 1.5", [](BundleWriter& w) { w.manifest["format_version"] = 1.5; }, [](const DistrictData&) {}},
        {"name index 2.9 truncates",
         [](BundleWriter& w) {
             // Three names are needed so that index 2, which 2.9 is cut to, is in range and
             // differs from the rounded 3.
             w.manifest["names"] = {"a", "b", "c"};
             w.manifest["places"][0]["name"] = 2.9;
         },
         [](const DistrictData& d) { EXPECT_EQ(d.places[0].name, "c"); }},
        {"name index -0.5 truncates to 0", [](BundleWriter& w) { w.manifest["places"][0]["name"] = -0.5; },
         [](const DistrictData& d) { EXPECT_EQ(d.places[0].name, "Rue A"); }},
        {"non-object entries and odd points",
         [](BundleWriter& w) {
             // A coordinate that is missing or not a number reads as 0, and extra ones are
             // ignored: "x" gives (0, 0), {1, "y"} gives (1, 0) and {2, 3, 4} gives (2, 3).
             w.manifest["outline_local"] = Json::array({"x", {1, "y"}, {2, 3, 4}});
             w.manifest["bottlenecks"] = Json::array({"x"});
         },
         [](const DistrictData& d) {
             EXPECT_EQ(d.outline, (std::vector<glm::vec2>{{0, 0}, {1, 0}, {2, 3}}));
             EXPECT_EQ(d.bottlenecks.at(0).peak, 0.5);
         }},
        {"empty chunk table", [](BundleWriter& w) { w.manifest["chunks"] = Json::array(); },
         [](const DistrictData& d) { EXPECT_TRUE(d.chunk_keys().empty()); }},
        {"display name from the text table", [](BundleWriter& w) { w.manifest["display_name_key"] = "place.gare"; },
         [](const DistrictData& d) { EXPECT_EQ(d.display_name, "Rue A"); }},
        {"chunk of bytes 0 and buildings -1",
         [](BundleWriter& w) {
             w.chunks = {one_house_chunk()};
             // In the chunk table, 0 bytes and -1 buildings mean "not stated", so the file is not
             // compared with them. A building count of 0 is a real claim and is checked.
             w.chunks[0].table_bytes = 0;
             w.chunks[0].table_buildings = -1;
         },
         [](const DistrictData& d) { EXPECT_EQ(d.load_chunk(0, 0).buildings.size(), 1u); }},
        {"prop heading 255",
         [](BundleWriter& w) {
             w.chunks = {one_house_chunk()};
             // The largest heading stays just under a full turn: 255 x 360 / 256 = 358.59375. A
             // double holds this value exactly, so EXPECT_EQ is fine.
             w.chunks[0].props[0].heading = 255;
         },
         [](const DistrictData& d) { EXPECT_EQ(d.load_chunk(0, 0).props.at(0).yaw_deg, 358.59375); }},
    };
    for (const Case& c : cases) {
        BundleWriter w;
        c.edit(w);
        w.write();
        kv::LogCapture log;
        auto d = DistrictData::load_from(w.dir());
        // Stops the test here if the bundle was refused, because the check below dereferences d.
        ASSERT_TRUE(d) << c.what << ": " << only_error(log);
        c.check(*d);
        EXPECT_EQ(log.count(LogLevel::ERROR), 0) << c.what;
    }
}

// Starts from a valid bundle and breaks one rule per case. The loader must refuse it and log a
// single error with the exact text, so rewording a message or adding a second error fails here.
TEST_F(DistrictDataTest, EachBrokenRuleRefusesTheBundleWithItsMessage) {
    struct Case {
        std::function<void(BundleWriter&)> edit;
        std::string message;
    };
    // The helpers return the edit to run later. The inner lambda captures by copy because key and
    // value are gone once the helper returns; the key pointer stays valid as long as callers pass
    // string literals.
    auto set = [](const char* key, Json value) { return [=](BundleWriter& w) { w.manifest[key] = value; }; };
    auto erase = [](const char* key) { return [=](BundleWriter& w) { w.manifest.erase(key); }; };
    auto place = [](const char* key, Json value) {
        return [=](BundleWriter& w) { w.manifest["places"][0][key] = value; };
    };
    // Writes a valid empty chunk at chunks/a.bin first, so that the entry under test is the one
    // thing wrong with the bundle.
    auto chunk_entry = [](Json entry) {
        return [=](BundleWriter& w) {
            w.write_raw("chunks/a.bin", BundleWriter::chunk_bytes(BundleChunk{}));
            w.manifest["chunks"] = Json::array({entry});
        };
    };
    // A file of `bytes` that costs no disk (sparse), a named pipe and a folder in place of a file.
    auto sized = [](const char* file, uintmax_t bytes) {
        return [=](BundleWriter& w) {
            w.write_raw(file, "");
            std::filesystem::resize_file(w.dir() + "/" + file, bytes);
        };
    };
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a loader
    // that did so would hang. The ASSERT leaves just this lambda, not the whole test, when it
    // fails.
    auto pipe = [](const char* file) {
        return [=](BundleWriter& w) { ASSERT_EQ(::mkfifo((w.dir() + "/" + file).c_str(), 0600), 0); };
    };
    // One byte more than a name may have: 257 against the limit of 256.
    const std::string long_name(DistrictData::MAX_NAME_BYTES + 1, 'a');
    // The unedited bundle has 2 nodes, 1 edge and 1 name, so node 2 and name 1 are the first
    // indexes out of range. An edge from a node to itself is refused with the same message as a
    // bad index, as (1, 1) shows. For chunk files, two dots in a row are refused anywhere in the
    // path, even inside a file name such as a..bin.
    const std::vector<Case> cases = {
        {[](BundleWriter& w) { w.write_manifest = false; }, "manifest.json is missing"},
        {[&](BundleWriter& w) {
             // The edit runs before w.write(), so the writer must be told to leave this file out;
             // otherwise it would write to the pipe. It also means that the bundle folder has to
             // exist as soon as the BundleWriter does.
             w.write_manifest = false;
             pipe("manifest.json")(w);
         },
         "manifest.json is not a regular file"},
        {[&](BundleWriter& w) {
             w.write_manifest = false;
             // The messages give the limits as plain numbers, here 32 MiB, so they must be updated
             // together with the constants.
             sized("manifest.json", DistrictData::MAX_MANIFEST_BYTES + 1)(w);
         },
         "manifest.json is larger than 33554432 bytes"},
        {set("names", {long_name}), "names holds an entry longer than 256 bytes"},
        {[&](BundleWriter& w) { w.manifest["labels"][0]["name"] = long_name; },
         "label centre has a name longer than 256 bytes"},
        {set("landmarks", Json::array({{{"id", "t"}, {"name", long_name}}})),
         "landmark t has a name longer than 256 bytes"},
        {[&](BundleWriter& w) {
             w.write_graph = false;
             pipe("graph.bin")(w);
         },
         "graph.bin is not a regular file"},
        {[&](BundleWriter& w) {
             w.write_graph = false;
             // A folder named graph.bin exists but cannot be read as a file, so it is reported
             // differently from a missing one.
             std::filesystem::create_directory(w.dir() + "/graph.bin");
         },
         "graph.bin is not a regular file"},
        {[&](BundleWriter& w) {
             w.write_graph = false;
             sized("graph.bin", DistrictData::MAX_GRAPH_BYTES + 1)(w);
         },
         "graph.bin is larger than 67108864 bytes"},
        {[](BundleWriter& w) { w.manifest_text = "[1]"; }, "manifest.json is not a JSON object"},
        {erase("format_version"), "manifest.json has no format_version"},
        {set("format_version", "1"), "manifest.json has no format_version"},
        {set("format_version", 2), "unsupported format_version 2 (this build reads version 1)"},
        {set("format_version", 0.5), "unsupported format_version 0.5 (this build reads version 1)"},
        {erase("district_id"), "manifest.json has no district_id"},
        {set("district_id", ""), "manifest.json has no district_id"},
        {set("chunk_size_m", 0), "chunk_size_m must be positive"},
        {set("chunk_size_m", "400"), "chunk_size_m must be positive"},
        {set("chunk_origin", {{"ix0", 0}}), "chunk_origin must be {ix0, iz0}"},
        {set("chunk_origin", {{"ix0", 0}, {"iz0", 1e12}}), "chunk_origin must be {ix0, iz0}"},
        {set("outline_local", "x"), "outline_local must be a list"},
        {set("outline_local", Json::array({{2e6, 0}})),
         "outline_local has a coordinate that is not finite or beyond 1000000 m"},
        {erase("names"), "names must be a list"},
        {set("names", {"a", 1}), "names holds an entry that is not text"},
        {[](BundleWriter& w) { w.write_graph = false; }, "graph.bin is missing"},
        {[](BundleWriter& w) { w.graph_resize_to = 11; }, "graph.bin is truncated (11 bytes)"},
        {[](BundleWriter& w) { w.graph_magic = "KGR2"; }, "graph.bin has a bad magic (expected KGR1)"},
        {[](BundleWriter& w) { w.graph_resize_to = 51; },
         "graph.bin has 51 bytes but its header (2 nodes, 1 edges) announces 52"},
        {[](BundleWriter& w) { w.graph_resize_to = 53; },
         "graph.bin has 53 bytes but its header (2 nodes, 1 edges) announces 52"},
        {[](BundleWriter& w) {
             // Both counts at the 32-bit maximum check that the size is added up in 64 bits. A
             // node takes 12 bytes and an edge 8 + 3 + 4, with the 3-byte parts padded together to
             // a multiple of 4. With the 12-byte header this makes 115964116980, which would wrap
             // in 32 bits.
             w.graph_node_count = 0xffffffffu;
             w.graph_edge_count = 0xffffffffu;
         },
         "graph.bin has 52 bytes but its header (4294967295 nodes, 4294967295 edges) announces 115964116980"},
        {[](BundleWriter& w) { w.nodes[1].x = NaN; }, "node 1 has a position that is not finite or beyond 1000000 m"},
        {[](BundleWriter& w) { w.nodes[0].y = -1.5e6f; },
         "node 0 has a position that is not finite or beyond 1000000 m"},
        {[](BundleWriter& w) { w.edges[0].b = 2; }, "edge 0 has an end out of range (0, 2) for 2 nodes"},
        {[](BundleWriter& w) { w.edges[0].a = 1; }, "edge 0 has an end out of range (1, 1) for 2 nodes"},
        {[](BundleWriter& w) { w.edges[0].a = -1; }, "edge 0 has an end out of range (-1, 1) for 2 nodes"},
        {[](BundleWriter& w) { w.edges[0].cls = 7; }, "edge 0 has an unknown class 7"},
        {[](BundleWriter& w) { w.edges[0].name = 1; }, "edge 0 has a name index 1 out of range (1 names)"},
        {[](BundleWriter& w) { w.edges[0].name = -2; }, "edge 0 has a name index -2 out of range (1 names)"},
        {[](BundleWriter& w) { w.manifest["labels"].push_back(w.manifest["labels"][0]); },
         "label id 'centre' is empty or repeated"},
        {[](BundleWriter& w) { w.manifest["labels"][0].erase("id"); }, "label id '' is empty or repeated"},
        {[](BundleWriter& w) { w.manifest["labels"][0]["z"] = -1000001; },
         "label centre has a coordinate that is not finite or beyond 1000000 m"},
        {place("id", ""), "place id '' is empty or repeated"},
        {[](BundleWriter& w) { w.manifest["places"].push_back(w.manifest["places"][0]); },
         "place id 'gare' is empty or repeated"},
        {place("name", 1), "place gare has a name index out of range (1 names)"},
        {place("name", "0"), "place gare has a name index out of range (1 names)"},
        {place("name", 1e300), "place gare has a name index out of range (1 names)"},
        {place("access_node", 2), "place gare has an access_node out of range (2 nodes)"},
        {place("access_node", -1), "place gare has an access_node out of range (2 nodes)"},
        {place("x", 1e7), "place gare has a coordinate that is not finite or beyond 1000000 m"},
        {set("landmarks", Json::array({{{"id", "t"}}, {{"id", "t"}}})), "landmark id 't' is empty or repeated"},
        {set("water", Json::array({{{"ring", {{0, 0}, {1, 1}}}}})), "a water ring has fewer than 3 points"},
        {set("water", Json::array({7})), "a water ring has fewer than 3 points"},
        {set("water", Json::array({{{"ring", {{0, 0}, {1, 0}, {1, 1}}}, {"holes", {{{0, 0}}}}}})),
         "a water hole has fewer than 3 points"},
        {erase("spawn"), "the spawn node is out of range (2 nodes)"},
        {set("spawn", {{"node", 2}}), "the spawn node is out of range (2 nodes)"},
        {set("spawn", {{"node", "0"}}), "the spawn node is out of range (2 nodes)"},
        {[](BundleWriter& w) {
             w.manifest.erase("chunks");
             w.chunk_table = false;
         },
         "chunks must be a list"},
        {[](BundleWriter& w) { w.manifest["chunks"] = "x"; }, "chunks must be a list"},
        {chunk_entry({{"col", 0}, {"row", 0}}), "a chunk entry needs col, row and file"},
        {chunk_entry({{"col", "0"}, {"row", 0}, {"file", "chunks/a.bin"}}), "a chunk entry needs col, row and file"},
        {chunk_entry({{"col", 1e10}, {"row", 0}, {"file", "chunks/a.bin"}}), "a chunk entry needs col, row and file"},
        {chunk_entry(Json("x")), "a chunk entry needs col, row and file"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", ""}}), "chunk file '' is not a relative path inside the bundle"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", "/etc/passwd"}}),
         "chunk file '/etc/passwd' is not a relative path inside the bundle"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", "chunks/../chunks/a.bin"}}),
         "chunk file 'chunks/../chunks/a.bin' is not a relative path inside the bundle"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", "chunks/a..bin"}}),
         "chunk file 'chunks/a..bin' is not a relative path inside the bundle"},
        {[](BundleWriter& w) {
             // Repeats are looked for after cutting toward zero: 0.7 and -0.2 both become 0.
             // Rounding down would turn -0.2 into -1 and miss the repeat.
             w.manifest["chunks"] = Json::array({{{"col", 0}, {"row", 0}, {"file", "chunks/a.bin"}},
                                                 {{"col", 0.7}, {"row", -0.2}, {"file", "chunks/a.bin"}}});
             // The file exists, so neither entry can fail as missing before the repeat is noticed.
             w.write_raw("chunks/a.bin", BundleWriter::chunk_bytes(BundleChunk{}));
         },
         "chunk (0, 0) is listed twice"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", "chunks/b.bin"}}), "chunk file chunks/b.bin is missing"},
        {chunk_entry({{"col", 0}, {"row", 0}, {"file", "chunks"}}), "chunk file chunks is missing"},
    };
    for (const Case& c : cases) {
        BundleWriter w;
        c.edit(w);
        w.write();
        kv::LogCapture log;
        EXPECT_FALSE(DistrictData::load_from(w.dir())) << c.message;
        EXPECT_EQ(only_error(log), cannot_load(w.dir(), c.message));
    }
}

TEST_F(DistrictDataTest, ManifestSyntaxAndNestingErrorsNameTheLine) {
    for (auto [text, start] : std::vector<std::pair<std::string, std::string>>{
             {"{\n\"format_version\": 1,\n\"x\": }", "manifest.json is not valid JSON (line 3: "},
             {std::string(200, '[') + std::string(200, ']'), "manifest.json is not valid JSON (line 1: "},
             {"{\"format_version\": 1, \"x\": 1e400}", "manifest.json is not valid JSON (line "}}) {
        BundleWriter w;
        w.manifest_text = text;
        w.write();
        kv::LogCapture log;
        EXPECT_FALSE(DistrictData::load_from(w.dir()));
        // rfind with position 0 can match at the very start only, so this tests for a prefix. What
        // follows the line number is the parser's own wording and is left open.
        EXPECT_EQ(only_error(log).rfind(cannot_load(w.dir(), start), 0), 0u) << only_error(log);
    }
}

TEST_F(DistrictDataTest, FolderPathIsCleanedButReportedAsGiven) {
    BundleWriter w;
    w.write();
    EXPECT_TRUE(DistrictData::load_from(w.dir() + "/"));
    auto d = DistrictData::load_from(w.dir() + "//");
    ASSERT_TRUE(d);
    // Trailing slashes are removed from the stored folder, so paths built from it do not depend on
    // how the caller wrote it.
    EXPECT_EQ(d->directory(), w.dir());

    // A path of blanks counts as empty, yet the message still shows the blanks as they were given.
    for (std::string dir : {std::string(" \t"), std::string()}) {
        kv::LogCapture log;
        EXPECT_FALSE(DistrictData::load_from(dir));
        EXPECT_EQ(only_error(log), cannot_load(dir, "the directory path is empty"));
    }
    kv::LogCapture log;
    // The error must keep both slashes, although the loader cleans the path for its own use.
    EXPECT_FALSE(DistrictData::load_from(w.dir() + "/nowhere//"));
    EXPECT_EQ(only_error(log), cannot_load(w.dir() + "/nowhere//", "manifest.json is missing"));
}

// Both paths look harmless as text: they are relative and have no dots to climb out with. They are
// refused because the real location, once links are followed, lies outside the bundle. One case
// links the file itself, the other a folder on the way to it.
TEST_F(DistrictDataTest, ChunkFileLinkedOutsideTheBundleIsRefused) {
    BundleWriter outside;
    outside.write_raw("c.bin", BundleWriter::chunk_bytes(BundleChunk{}));
    BundleWriter w;
    std::filesystem::create_directories(w.dir() + "/chunks");
    std::filesystem::create_symlink(outside.dir() + "/c.bin", w.dir() + "/chunks/link.bin");
    std::filesystem::create_directory_symlink(outside.dir(), w.dir() + "/out");
    for (const char* file : {"chunks/link.bin", "out/c.bin"}) {
        // The same bundle is written again for the second path, with the new entry replacing the
        // old one.
        w.manifest["chunks"] = Json::array({{{"col", 0}, {"row", 0}, {"file", file}}});
        w.write();
        kv::LogCapture log;
        EXPECT_FALSE(DistrictData::load_from(w.dir())) << file;
        EXPECT_EQ(only_error(log), cannot_load(w.dir(), std::string("chunk file '") + file +
                                                            "' is not a relative path inside the bundle"));
    }
}

TEST_F(DistrictDataTest, GraphSizesFollowTheirPadding) {
    BundleWriter w;
    // The graph takes 12 bytes for the header, 24 for two nodes, 8 for the edge's ends, 3 for its
    // small fields, 1 of padding and 4 for its name index: 52 in all.
    std::string bytes = w.graph_bytes();
    ASSERT_EQ(bytes.size(), 52u);
    // The padding byte: the small fields fill bytes 44 to 46, and the name index must start at a
    // multiple of 4.
    EXPECT_EQ(bytes[47], '\0');
    w.nodes = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    w.edges = {{0, 1}, {1, 2}, {0, 2}, {1, 0}}; // 3e = 12: no padding; the repeated pair still counts
    EXPECT_EQ(w.graph_bytes().size(), 12u + 36u + 32u + 12u + 16u);
    w.write();
    auto d = DistrictData::load_from(w.dir());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->edge_count(), 4);
}

// A damaged chunk must not stop the district from opening. load_from succeeds, and load_chunk then
// returns an empty record instead of a partly filled one.
TEST_F(DistrictDataTest, EachBrokenChunkRuleReadsAsAnEmptyChunkWithItsMessage) {
    struct Case {
        std::function<void(BundleChunk&)> edit;
        std::string message;
    };
    // The sizes follow from the 84 bytes of one_house_chunk. A second building would add 16,
    // giving 100; 4294967295 corners of 8 bytes plus the other 52 give 34359738412. A ring
    // starting at 4294967295 with 4 corners would wrap to 3 in 32 bits and seem to fit, so its end
    // must be worked out in a wider type.
    const std::vector<Case> cases = {
        {[](BundleChunk& c) { c.resize_to = 19; }, "the file is truncated (19 bytes)"},
        {[](BundleChunk& c) { c.magic = "KCH0"; }, "bad magic (expected KCH1)"},
        {[](BundleChunk& c) { c.header_buildings = 2; }, "the file has 84 bytes but its header announces 100"},
        {[](BundleChunk& c) { c.header_vertices = 0xffffffffu; },
         "the file has 84 bytes but its header announces 34359738412"},
        {[](BundleChunk& c) { c.table_bytes = 100; }, "the file has 84 bytes, the manifest says 100"},
        {[](BundleChunk& c) { c.table_buildings = 0; }, "the file has 1 buildings, the manifest says 0"},
        {[](BundleChunk& c) { c.buildings[0].count = 2; }, "building 0 has an invalid ring (start 0, 2 vertices of 4)"},
        {[](BundleChunk& c) { c.buildings[0].count = 256; },
         "building 0 has an invalid ring (start 0, 256 vertices of 4)"},
        {[](BundleChunk& c) { c.buildings[0].first = 0xffffffffu; },
         "building 0 has an invalid ring (start 4294967295, 4 vertices of 4)"},
        {[](BundleChunk& c) { c.buildings[0].height_cm = 99; }, "building 0 has an invalid height (99 cm)"},
        {[](BundleChunk& c) { c.buildings[0].height_cm = 9001; }, "building 0 has an invalid height (9001 cm)"},
        {[](BundleChunk& c) { c.buildings[0].landmark = 0; }, "building 0 has a landmark index 0 out of range"},
        {[](BundleChunk& c) { c.buildings[0].landmark = -2; }, "building 0 has a landmark index -2 out of range"},
        {[](BundleChunk& c) {
             // Reference 0 is valid and 1 is not, which shows that the check goes past the first
             // entry.
             c.edge_refs = {0, 1};
         },
         "an edge reference (1) is out of range (1 edges)"},
        {[](BundleChunk& c) { c.edge_refs = {-1}; }, "an edge reference (-1) is out of range (1 edges)"},
        {[](BundleChunk& c) { c.vertices[3].y = NaN; }, "vertex 3 is not finite or beyond 1000000 m"},
        {[](BundleChunk& c) { c.props[0].x = 2e6f; }, "prop 0 has a position that is not finite or beyond 1000000 m"},
    };
    for (const Case& k : cases) {
        BundleWriter w;
        w.chunks = {one_house_chunk()};
        k.edit(w.chunks[0]);
        w.write();
        auto d = DistrictData::load_from(w.dir());
        ASSERT_TRUE(d) << k.message;
        // Captured from here on, after load_from, so the error found is the one from reading the
        // chunk.
        kv::LogCapture log;
        korvane::ChunkRecord c = d->load_chunk(0, 0);
        EXPECT_TRUE(c.buildings.empty() && c.edge_refs.empty() && c.props.empty()) << k.message;
        EXPECT_EQ(only_error(log), "DistrictData: chunk (0, 0) of 'testville' is invalid: " + k.message);
    }
}

// Chunk files are read on request and not kept from load_from, so a file can vanish in between. It
// is then reported as having 0 bytes.
TEST_F(DistrictDataTest, ChunkFileRemovedAfterLoadingReadsAsTruncated) {
    BundleWriter w;
    w.chunks = {one_house_chunk()};
    w.write();
    auto d = DistrictData::load_from(w.dir());
    ASSERT_TRUE(d);
    std::filesystem::remove(w.dir() + "/" + w.chunks[0].file);
    kv::LogCapture log;
    EXPECT_TRUE(d->load_chunk(0, 0).buildings.empty());
    EXPECT_EQ(only_error(log), "DistrictData: chunk (0, 0) of 'testville' is invalid: the file is truncated (0 bytes)");
}

// The file is swapped after loading, so the checks made by load_from have already passed and
// load_chunk has to repeat its own.
TEST_F(DistrictDataTest, ChunkFileThatMayNotBeReadSaysWhy) {
    struct Case {
        std::function<void(const std::string&)> replace;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "the file is not a regular file"},
        {[](const std::string& path) { std::filesystem::create_directory(path); }, "the file is not a regular file"},
        {[](const std::string& path) {
             { std::ofstream(path.c_str()); }
             // The c_str() above matters: std::ofstream(path) as a statement would declare a new
             // variable called path and create no file. The size is one byte over 16 MiB.
             std::filesystem::resize_file(path, DistrictData::MAX_CHUNK_BYTES + 1);
         },
         "the file is larger than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        BundleWriter w;
        w.chunks = {one_house_chunk()};
        w.write();
        auto d = DistrictData::load_from(w.dir());
        ASSERT_TRUE(d) << c.message;
        const std::string path = w.dir() + "/" + w.chunks[0].file;
        // The old file has to go first, because mkfifo and create_directory fail when the name is
        // taken.
        std::filesystem::remove(path);
        c.replace(path);
        kv::LogCapture log;
        EXPECT_TRUE(d->load_chunk(0, 0).buildings.empty()); // a pipe must not hang the game
        EXPECT_EQ(only_error(log), "DistrictData: chunk (0, 0) of 'testville' is invalid: " + c.message);
    }
}

TEST_F(DistrictDataTest, ChunkIndexAndEdgeNameLookups) {
    BundleWriter w;
    w.write();
    auto d = DistrictData::load_from(w.dir());
    ASSERT_TRUE(d);
    // Positions are divided by the chunk size of 400 m and rounded down. Cutting toward zero would
    // put -0.1 in column 0 together with the positions to its right.
    EXPECT_EQ(d->chunk_index_of(-0.1, 399.9), (ChunkKey{-1, 0}));
    EXPECT_EQ(d->chunk_index_of(400, 0), (ChunkKey{1, 0}));
    // Values beyond the 32-bit range stop at its ends; converting such a double to int directly is
    // undefined in C++.
    EXPECT_EQ(d->chunk_index_of(1e300, -1e300), (ChunkKey{INT32_MAX, INT32_MIN}));
    // An edge index outside the graph gives an empty name, so callers need not check it first.
    EXPECT_EQ(d->edge_name_text(-1), "");
    EXPECT_EQ(d->edge_name_text(d->edge_count()), "");
    EXPECT_EQ(d->edge_name_text(0), ""); // name index -1
    EXPECT_EQ(d->edge_width_m(0), 0.0);

    BundleWriter shifted;
    shifted.manifest["chunk_origin"] = {{"ix0", -3}, {"iz0", 2}};
    shifted.write();
    auto s = DistrictData::load_from(shifted.dir());
    ASSERT_TRUE(s);
    // The origin is subtracted from the grid index: 0 - (-3) = 3 and 0 - 2 = -2.
    EXPECT_EQ(s->chunk_index_of(0, 0), (ChunkKey{3, -2}));
    EXPECT_EQ(s->chunk_origin(), (ChunkKey{-3, 2}));
}

TEST_F(DistrictDataTest, NextBundleReplacesTheTextsUnlessItFailsEarlier) {
    kv::LogCapture log;
    BundleWriter a;
    a.write();
    // The returned district is dropped at once, but its texts stay: they belong to the Strings
    // table and not to the object.
    ASSERT_TRUE(DistrictData::load_from(a.dir()));
    ASSERT_TRUE(Strings::has_key("place.gare"));

    BundleWriter broken;
    // A new id, so that a key from the failed load could be told apart from those of A.
    broken.manifest["places"][0]["id"] = "marche";
    // Leaves the 12-byte header alone, so the graph is refused for its size.
    broken.graph_resize_to = 12;
    broken.write();
    ASSERT_FALSE(DistrictData::load_from(broken.dir()));
    EXPECT_TRUE(Strings::has_key("place.gare")); // failed before registering: A's keys stay

    BundleWriter b;
    b.manifest["places"][0]["id"] = "marche";
    b.manifest["labels"][0]["id"] = "bord";
    b.write();
    ASSERT_TRUE(DistrictData::load_from(b.dir()));
    EXPECT_FALSE(Strings::has_key("place.gare"));
    EXPECT_FALSE(Strings::has_key("district.label.centre"));
    EXPECT_TRUE(Strings::has_key("place.marche"));
    // Street keys come from indexes, so A and B share street.n0. The old keys must be removed
    // before the new ones are added, or this one would be refused as a duplicate.
    EXPECT_TRUE(Strings::has_key("street.n0"));
}

TEST_F(DistrictDataTest, RefusedTextTableRemovesEveryKeyOfTheLoad) {
    // Takes the key outside the loader, so the landmark from the bundle clashes with it.
    ASSERT_TRUE(Strings::register_table("landmark", {{"tour", "Ailleurs"}}));
    BundleWriter w;
    w.manifest["landmarks"] = Json::array({{{"id", "tour"}, {"name", "La Tour"}}});
    w.write();
    kv::LogCapture log;
    EXPECT_FALSE(DistrictData::load_from(w.dir()));
    EXPECT_TRUE(log.contains(LogLevel::ERROR, cannot_load(w.dir(), "the landmark.* strings could not be registered "
                                                                   "(duplicate key, see the error above)")));
    // A load that fails while registering takes back the tables already added, so no
    // half-registered district is left.
    EXPECT_FALSE(Strings::has_key("place.gare"));
    EXPECT_FALSE(Strings::has_key("street.n0"));
    // The list is empty too, so a later clean-up cannot remove keys that are no longer the
    // loader's.
    EXPECT_TRUE(DistrictData::registered_text_keys().empty());
    // Taking back the keys must spare the entry that was there before the load.
    EXPECT_EQ(Strings::t("landmark.tour"), "Ailleurs");
    // The loader did not record this key, so TearDown would leave it for the next test.
    Strings::unregister_keys({"landmark.tour"});
}
