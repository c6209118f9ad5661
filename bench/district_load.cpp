// Loading a large district bundle: 50,000 nodes, 70,000 edges, 2,000 street names and
// 500 places, written once into a temporary folder by the test bundle writer.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/log.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "tests/fixtures/bundle_writer.h"

namespace {

// Nodes are numbered row by row as r * COLS + c, so node 251 is row 1, column 1. Edge ends and
// access nodes must stay within 0 to 49,999.
constexpr int COLS = 250;
constexpr int ROWS = 200;
constexpr int EDGES = 70000;
constexpr int NAMES = 2000;
constexpr int PLACES = 500;

// The first call fills the static and later calls return the same writer, so repeated runs load
// the same folder.
const korvane::test::BundleWriter& big_bundle() {
    static std::unique_ptr<korvane::test::BundleWriter> w = [] {
        auto b = std::make_unique<korvane::test::BundleWriter>();
        b->nodes.clear();
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c)
                b->nodes.emplace_back(c * 40.0f, 0.0f, r * 40.0f);
        b->edges.clear();
        auto add = [&](int a, int e) {
            korvane::test::BundleEdge ed;
            ed.a = a;
            ed.b = e;
            ed.cls = uint8_t(b->edges.size() % 7);
            ed.width = uint8_t(b->edges.size() % 30);
            // The size before push_back is this edge's own index. Edge 0 gets -1, edge 1 gets 0,
            // edge 2000 gets 1999, and edge 2001 starts again at -1.
            ed.name = int32_t(b->edges.size() % (NAMES + 1)) - 1;
            b->edges.push_back(ed);
        };
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c + 1 < COLS; ++c)
                add(r * COLS + c, r * COLS + c + 1);
        // The rows give 200 * 249 = 49,800 edges, so 20,200 are left to join a node to the next
        // row. The last one runs from 20,199 to 20,449.
        for (int i = 0; int(b->edges.size()) < EDGES; ++i)
            add(i, i + COLS);
        kv::Json names = kv::Json::array();
        for (int i = 0; i < NAMES; ++i)
            names.push_back("Rue numéro " + std::to_string(i));
        b->manifest["names"] = names;
        kv::Json places = kv::Json::array();
        // The last access node is 499 * 97 = 48,403. More than 516 places would run past the last
        // node.
        for (int i = 0; i < PLACES; ++i)
            places.push_back({{"id", "p" + std::to_string(i)},
                              {"name", i % NAMES},
                              {"kind", "shop"},
                              {"district", "centre"},
                              {"x", i * 10},
                              {"z", i * 5},
                              {"access_node", i * 97}});
        b->manifest["places"] = places;
        b->write();
        return b;
    }();
    return *w;
}

void BM_LoadLargeBundle(benchmark::State& state) {
    // Fetched ahead of the loop, so that writing the bundle is not timed.
    const std::string dir = big_bundle().dir();
    kv::LogCapture quiet;
    for (auto _ : state) {
        // d ends with each pass, so letting go of it counts in the measured time.
        auto d = korvane::DistrictData::load_from(dir);
        if (!d || d->edge_count() != EDGES) state.SkipWithError("the bundle did not load");
        benchmark::DoNotOptimize(d);
    }
    korvane::Strings::unregister_keys(korvane::DistrictData::registered_text_keys());
}
BENCHMARK(BM_LoadLargeBundle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
