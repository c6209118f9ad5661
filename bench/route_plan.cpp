// One route plan across a district bundle of 50,000 nodes and 70,000 edges (a jittered
// 250 x 200 street grid with every east-west street and 20,200 random north-south links,
// a fifth of the edges one-way), written with the test bundle writer and loaded back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/core/pcg32.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/route_planner.h"
#include "tests/fixtures/bundle_writer.h"

namespace {

constexpr int COLS = 250;
constexpr int ROWS = 200;
constexpr int EDGES = 70000;
constexpr float SPACING_M = 40.f;

std::shared_ptr<const korvane::DistrictGraph> district() {
    static std::shared_ptr<const korvane::DistrictGraph> graph = [] {
        korvane::test::BundleWriter w;
        kv::Pcg32 rng(20261106);
        w.nodes.clear();
        w.edges.clear();
        for (int j = 0; j < ROWS; ++j)
            for (int i = 0; i < COLS; ++i)
                w.nodes.emplace_back(float(i) * SPACING_M + float(rng.randf_range(-8, 8)), 0.f,
                                     float(j) * SPACING_M + float(rng.randf_range(-8, 8)));
        auto add = [&](int a, int b) {
            korvane::test::BundleEdge e;
            e.a = a;
            e.b = b;
            e.flags = rng.randi_range(0, 4) == 0 ? 1 : 3;
            e.width = uint8_t(rng.randi_range(10, 30));
            w.edges.push_back(e);
        };
        for (int j = 0; j < ROWS; ++j)
            for (int i = 0; i + 1 < COLS; ++i)
                add(j * COLS + i, j * COLS + i + 1);
        std::vector<char> used(size_t(COLS * (ROWS - 1)), 0);
        while (int(w.edges.size()) < EDGES) {
            const int i = int(rng.randi_range(0, COLS - 1)), j = int(rng.randi_range(0, ROWS - 2));
            if (used[size_t(j * COLS + i)]) continue;
            used[size_t(j * COLS + i)] = 1;
            add(j * COLS + i, (j + 1) * COLS + i);
        }
        auto data = korvane::DistrictData::load_from(w.write());
        if (!data) {
            std::fprintf(stderr, "route_plan: the generated bundle did not load\n");
            return std::shared_ptr<const korvane::DistrictGraph>();
        }
        return std::shared_ptr<const korvane::DistrictGraph>(korvane::DistrictGraph::from_data(data));
    }();
    return graph;
}

// Mean time of one plan between random node pairs across the whole district.
void BM_RoutePlanAcrossDistrict(benchmark::State& state) {
    auto graph = district();
    if (!graph) {
        state.SkipWithError("no graph");
        return;
    }
    std::shared_ptr<const korvane::RoadGraph> g = graph;
    korvane::RoutePlanner::plan(g, 0, 1); // builds the graph's net outside the timing
    kv::Pcg32 rng(7);
    const int64_t n = graph->node_count();
    size_t found = 0;
    for (auto _ : state) {
        const int64_t from = rng.randi_range(0, n - 1), to = rng.randi_range(0, n - 1);
        auto route = korvane::RoutePlanner::plan(g, from, to);
        found += route.empty() ? 0 : 1;
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RoutePlanAcrossDistrict)->Unit(benchmark::kMillisecond);

// A trip of a few hundred metres, as the offer search and the route guide mostly ask.
void BM_RoutePlanShortTrip(benchmark::State& state) {
    auto graph = district();
    if (!graph) {
        state.SkipWithError("no graph");
        return;
    }
    std::shared_ptr<const korvane::RoadGraph> g = graph;
    const int64_t from = (ROWS / 2) * COLS + COLS / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(korvane::RoutePlanner::plan(g, from, from + 8 * COLS + 8));
}
BENCHMARK(BM_RoutePlanShortTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
