// Path searches over a 50,000-point street grid (224 x 224, links both ways).

#include <benchmark/benchmark.h>

#include "engine/nav/a_star.h"

namespace {

constexpr int SIDE = 224;

// The grid is built once, on the first call, and shared by the benchmarks; each fetches it before
// its timed loop, so building is not measured.
const kv::AStar& grid() {
    static kv::AStar a = [] {
        kv::AStar g;
        // Points go in before any link names them. The last argument cycles through 1.0 to 1.4: x
        // = 1, z = 0 gives 7 % 5 = 2, so 1.2.
        for (int z = 0; z < SIDE; ++z)
            for (int x = 0; x < SIDE; ++x)
                g.add_point(z * SIDE + x, {x * 50.f, 0.f, z * 50.f}, 1.0 + ((x * 7 + z * 3) % 5) * 0.1);
        for (int z = 0; z < SIDE; ++z)
            for (int x = 0; x < SIDE; ++x) {
                // Linking just to the next column and next row makes each pair once; the bounds
                // checks stop a row's end from joining the next row's start.
                if (x + 1 < SIDE) g.connect_points(z * SIDE + x, z * SIDE + x + 1);
                if (z + 1 < SIDE) g.connect_points(z * SIDE + x, (z + 1) * SIDE + x);
            }
        return g;
    }();
    return a;
}

void BM_AStarCornerToCorner(benchmark::State& state) {
    const kv::AStar& a = grid();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.get_id_path(0, SIDE * SIDE - 1));
}
BENCHMARK(BM_AStarCornerToCorner)->Unit(benchmark::kMillisecond);

void BM_AStarShortHop(benchmark::State& state) {
    const kv::AStar& a = grid();
    // Row 112, column 112: id 25200. The target, 27450, is ten rows and ten columns on, still
    // inside the grid.
    int64_t from = (SIDE / 2) * SIDE + SIDE / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.get_id_path(from, from + 10 * SIDE + 10));
}
BENCHMARK(BM_AStarShortHop)->Unit(benchmark::kMicrosecond);

void BM_AStarClosestPoint(benchmark::State& state) {
    const kv::AStar& a = grid();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.get_closest_point({5000.f, 0.f, 3000.f}));
}
BENCHMARK(BM_AStarClosestPoint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
