// Truncated, bit-flipped and count-stomped bundles: the loader refuses them or loads a
// bundle that keeps every promise of the format; a chunk reads empty or valid. Never a crash.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/pcg32.h"
#include "engine/io/file_io.h"
#include "src/core/strings.h"
#include "src/district/district_binary.h"
#include "src/district/district_data.h"
#include "tests/fixtures/bundle_writer.h"

using korvane::ChunkRecord;
using korvane::DistrictData;
using korvane::test::BundleChunk;
using korvane::test::BundleWriter;
using kv::Json;

namespace {

// Gives the mutations references to break: edges with name indices 0 to 2 or none (-1), a building
// tied to landmark 0, and chunk edge refs up to 4 among five edges.
void fill_rich_bundle(BundleWriter& w) {
    w.nodes = {{0, 0, 0}, {100, 1, 0}, {100, 0, 100}, {0, 2, 100}, {50, 0, 50}};
    w.edges = {{0, 1, 0, 3, 20, 0}, {1, 2, 1, 1, 0, 1}, {2, 3, 5, 2, 8, -1}, {3, 0, 2, 7, 12, 2}, {0, 4, 6, 0, 0, 0}};
    w.manifest["names"] = {"Rue A", "Rue B", "Avenue C"};
    w.manifest["landmarks"] = Json::array({{{"id", "tour"}, {"name", "Tour"}, {"x", 5}, {"z", 5}}});
    w.manifest["water"] =
        Json::array({{{"ring", {{0, 0}, {9, 0}, {9, 9}}}, {"holes", Json::array({{{1, 1}, {2, 1}, {2, 2}}})}}});
    w.manifest["bottlenecks"] = Json::array({{{"id", "b"}, {"x", 4}, {"radius_m", 30}, {"peak", 0.6}}});
    BundleChunk a;
    a.add_square(10, 10);
    a.add_square(30, 30, 3000);
    a.buildings[1].landmark = 0;
    a.edge_refs = {0, 4, 2};
    a.props = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    BundleChunk b = a;
    b.col = 1;
    b.file = "chunks/c_1_0.bin";
    w.chunks = {a, b};
}

// Every promise a loaded bundle makes to its readers.
void expect_consistent(const DistrictData& d) {
    const int64_t n = d.node_count();
    // The lengths are compared first because the loop below indexes all four arrays with the same
    // e. A failed ASSERT returns from this helper only, so the caller has to look at
    // HasFatalFailure() afterwards.
    ASSERT_EQ(d.edge_b.size(), d.edge_a.size());
    ASSERT_EQ(d.edge_class.size(), d.edge_a.size());
    ASSERT_EQ(d.edge_name.size(), d.edge_a.size());
    for (int64_t e = 0; e < d.edge_count(); ++e) {
        ASSERT_TRUE(d.edge_a[e] >= 0 && d.edge_a[e] < n && d.edge_b[e] >= 0 && d.edge_b[e] < n);
        ASSERT_NE(d.edge_a[e], d.edge_b[e]);
        ASSERT_LE(d.edge_class[e], 6);
        ASSERT_TRUE(d.edge_name[e] >= -1 && d.edge_name[e] < int64_t(d.names.size()));
    }
    ASSERT_TRUE(d.spawn.node >= 0 && d.spawn.node < n);
    for (const auto& p : d.places)
        ASSERT_TRUE(p.access_node >= 0 && p.access_node < n);
    for (const auto& wtr : d.water)
        ASSERT_GE(wtr.ring.size(), 3u);
    for (const korvane::ChunkKey& k : d.chunk_keys()) {
        ChunkRecord c = d.load_chunk(k.col, k.row);
        for (const auto& b : c.buildings) {
            ASSERT_TRUE(b.ring.size() >= 3 && b.ring.size() <= 255);
            ASSERT_TRUE(b.height_m >= 1.0 && b.height_m <= 90.0);
            ASSERT_TRUE(b.landmark >= -1 && b.landmark < int64_t(d.landmarks.size()));
        }
        for (int32_t r : c.edge_refs)
            ASSERT_TRUE(r >= 0 && r < d.edge_count());
    }
}

std::string mutate(std::string bytes, kv::Pcg32& rng) {
    // Cases 0 to 2 draw a position from size(), which an empty input lacks. Passing bytes by value
    // keeps the caller's original intact, while rng advances by reference and gives another
    // mutation on the next call.
    if (bytes.empty()) return bytes;
    switch (rng.bounded(4)) {
    case 0: // truncate
        bytes.resize(rng.bounded(uint32_t(bytes.size())));
        break;
    case 1: // flip a few bits
        // One to four flips, each at a freshly drawn byte and bit. Two flips may hit the same bit
        // and cancel, so the result can equal the input.
        for (uint32_t i = 0, k = 1 + rng.bounded(4); i < k; ++i)
            bytes[rng.bounded(uint32_t(bytes.size()))] ^= char(1u << rng.bounded(8));
        break;
    case 2: { // stomp a 32-bit word with an extreme value (counts, indices, floats)
        // Read as int32 the first three are -1, the minimum and the maximum; as IEEE floats the
        // next two are infinity and NaN. 256 is one more than a byte can hold.
        static const uint32_t values[] = {0xffffffffu, 0x80000000u, 0x7fffffffu, 0x7f800000u, 0x7fc00000u, 0, 1, 256};
        // Rounds down to a multiple of four, so 13 becomes 12. In a 14-byte input only bytes 12
        // and 13 are then written, because the loop stops at the end. The low byte goes first: 256
        // becomes 00 01 00 00.
        size_t at = rng.bounded(uint32_t(bytes.size())) & ~size_t(3);
        uint32_t v = values[rng.bounded(8)];
        for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
        break;
    }
    default: // grow by a few bytes
        bytes.append(1 + rng.bounded(7), char(rng.bounded(256)));
        break;
    }
    return bytes;
}

} // namespace

TEST(DistrictFuzzTest, MutatedBundlesAreRefusedOrConsistent) {
    BundleWriter w;
    fill_rich_bundle(w);
    w.write();
    const std::string files[] = {"manifest.json", "graph.bin", "chunks/c_0_0.bin"};
    std::string originals[3];
    for (int i = 0; i < 3; ++i)
        originals[i] = kv::read_file(w.dir() + "/" + files[i]).value();
    {
        // The undamaged bundle must load without an error, or later refusals would say nothing
        // about the damage.
        kv::LogCapture log;
        auto d = DistrictData::load_from(w.dir());
        ASSERT_TRUE(d);
        expect_consistent(*d);
        ASSERT_EQ(log.count(kv::LogLevel::ERROR), 0);
    }

    kv::Pcg32 rng(20261106);
    int loaded = 0;
    for (int i = 0; i < 1500; ++i) {
        const int f = int(rng.bounded(3));
        const std::string bytes = mutate(originals[f], rng);
        w.write_raw(files[f], bytes);
        // A fresh capture per round, opened just before the load, so the count below holds this
        // round's errors alone.
        kv::LogCapture log;
        auto d = DistrictData::load_from(w.dir());
        if (d) {
            ++loaded;
            expect_consistent(*d);
        } else {
            ASSERT_EQ(log.count(kv::LogLevel::ERROR), 1) << "a refusal logs exactly one error";
        }
        if (HasFatalFailure()) FAIL() << "mutation " << i << " of " << files[f];
        // Puts the file back so that the next round again has exactly one damaged file.
        w.write_raw(files[f], originals[f]);
    }
    EXPECT_GT(loaded, 0); // some mutations are harmless (chunk files, string bytes)
    korvane::Strings::unregister_keys(DistrictData::registered_text_keys());
}

TEST(DistrictFuzzTest, MutatedBinaryFilesDecodeOrFailCleanly) {
    BundleWriter w;
    fill_rich_bundle(w);
    const std::string graph = w.graph_bytes();
    const std::string chunk = BundleWriter::chunk_bytes(w.chunks[0]);
    kv::Pcg32 rng(7);
    for (int i = 0; i < 4000; ++i) {
        std::string error;
        if (i % 2 == 0) {
            korvane::GraphArrays g;
            // A decode that fails must give a reason and leave its output empty, so no half-read
            // graph reaches the caller. The 3 equals the number of names in the rich bundle.
            if (korvane::DistrictBinary::decode_graph(mutate(graph, rng), 3, g, error)) {
                ASSERT_EQ(g.edge_name.size(), g.edge_a.size());
            } else {
                ASSERT_FALSE(error.empty());
                ASSERT_TRUE(g.node_positions.empty());
            }
        } else {
            ChunkRecord c;
            // The 1 and the 5 equal the rich bundle's landmark and edge counts.
            korvane::ChunkLimits limits{0, -1, 1, 5};
            if (korvane::DistrictBinary::decode_chunk(mutate(chunk, rng), limits, c, error)) {
                for (const auto& b : c.buildings)
                    ASSERT_TRUE(b.ring.size() >= 3 && b.ring.size() <= 255);
            } else {
                ASSERT_FALSE(error.empty());
                ASSERT_TRUE(c.buildings.empty() && c.edge_refs.empty() && c.props.empty());
            }
        }
    }
}
