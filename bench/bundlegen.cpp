// The district generator's run time on the Douala map data, and the load time of the
// bundle it writes (manifest and graph, then every chunk). Prints the bundle's node,
// edge, chunk and building counts. Skips when the generator or the map data is missing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/core/log.h"
#include "src/district/district_data.h"

namespace {

namespace fs = std::filesystem;

fs::path tool() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "korvane_bundlegen";
}

// KORVANE_SOURCE_DIR when set, else the folder above the build folder.
std::string source_dir() {
    const char* s = std::getenv("KORVANE_SOURCE_DIR");
    return s ? s : tool().parent_path().parent_path().string();
}

fs::path out_dir() { return fs::temp_directory_path() / ("korvane_bench_bundle_" + std::to_string(getpid())); }

int run_tool() {
    std::string cmd = "'" + tool().string() + "' --map-data='" + source_dir() + "/data/douala' --out='" +
                      out_dir().string() + "' >/dev/null";
    return std::system(cmd.c_str());
}

void BM_GenerateDouala(benchmark::State& state) {
    if (!fs::exists(tool())) {
        state.SkipWithError("korvane_bundlegen is not built beside the benchmark");
        return;
    }
    for (auto _ : state)
        if (run_tool() != 0) {
            state.SkipWithError("korvane_bundlegen failed");
            return;
        }
}
BENCHMARK(BM_GenerateDouala)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDouala(benchmark::State& state) {
    if (!fs::exists(out_dir() / "manifest.json") && (!fs::exists(tool()) || run_tool() != 0)) {
        state.SkipWithError("no bundle to load");
        return;
    }
    kv::LogCapture quiet;
    int64_t buildings = 0;
    std::shared_ptr<const korvane::DistrictData> d;
    for (auto _ : state) {
        d = korvane::DistrictData::load_from(out_dir().string());
        if (!d) {
            state.SkipWithError("the bundle does not load");
            return;
        }
        buildings = 0;
        for (const auto& k : d->chunk_keys())
            buildings += int64_t(d->load_chunk(k.col, k.row).buildings.size());
    }
    state.counters["nodes"] = double(d->node_count());
    state.counters["edges"] = double(d->edge_count());
    state.counters["chunks"] = double(d->chunk_keys().size());
    state.counters["buildings"] = double(buildings);
    static bool printed = false;
    if (!printed && (printed = true))
        std::printf("douala_b: %lld nodes, %lld edges, %zu chunks, %lld buildings\n", (long long)d->node_count(),
                    (long long)d->edge_count(), d->chunk_keys().size(), (long long)buildings);
}
BENCHMARK(BM_LoadDouala)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(out_dir(), ec);
    return 0;
}
