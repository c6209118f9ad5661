// Road build time of the densest chunk of the default district (assets/districts/douala_b):
// the chunk that refers to the most road edges is built by RoadMesh at the normal and at the
// light detail level, with the deck heights of the whole graph, as the district builder does
// in the frame in which the chunk becomes visible (its budget is 5 ms a frame). Counters: the
// chunk's edges and the triangles of its road, detail, sidewalk, marking and bridge meshes.
//
//   ./build/bench_district_roads

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/io/paths.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh.h"

namespace {

using korvane::ChunkKey;
using korvane::ChunkRecord;
using korvane::DistrictBuilder;
using korvane::DistrictData;
using korvane::RoadMesh;

struct DenseChunk {
    std::shared_ptr<const DistrictData> data;
    ChunkRecord chunk;
    std::vector<int32_t> extra;
    RoadMesh::NodeHeights heights;
};

const DenseChunk* dense_chunk() {
    static std::unique_ptr<DenseChunk> dc = []() -> std::unique_ptr<DenseChunk> {
        auto out = std::make_unique<DenseChunk>();
        out->data = DistrictData::load_from(kv::resource_path("assets/districts/douala_b"));
        if (!out->data) return nullptr;
        const DistrictData& d = *out->data;
        for (const ChunkKey& k : d.chunk_keys()) {
            ChunkRecord c = d.load_chunk(k.col, k.row);
            if (c.edge_refs.size() > out->chunk.edge_refs.size()) out->chunk = std::move(c);
        }
        const std::vector<int32_t> degrees = DistrictBuilder::node_degrees(d.edge_a, d.edge_b, d.node_count());
        out->extra = DistrictBuilder::extra_junction_nodes(d.edge_a, d.edge_b, degrees, out->chunk.edge_refs);
        out->heights = RoadMesh::bridge_node_heights(d.node_positions, d.edge_a, d.edge_b, d.edge_flags);
        return out;
    }();
    return dc.get();
}

void build_roads(benchmark::State& state, bool light) {
    const DenseChunk* dc = dense_chunk();
    if (!dc) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    const DistrictData& d = *dc->data;
    RoadMesh::Result r;
    for (auto _ : state) {
        r = RoadMesh::build(d.node_positions, d.edge_a, d.edge_b, d.edge_class, d.edge_flags, d.edge_width_half,
                            dc->chunk.edge_refs, dc->extra, dc->heights, light);
        benchmark::DoNotOptimize(r.road);
    }
    state.counters["edges"] = double(dc->chunk.edge_refs.size());
    for (const char* k :
         {"road_triangles", "detail_triangles", "sidewalk_triangles", "marking_triangles", "bridge_triangles"})
        state.counters[k] = double(r.stat(k));
}

void BM_DenseChunkRoads(benchmark::State& state) { build_roads(state, false); }
void BM_DenseChunkRoadsLight(benchmark::State& state) { build_roads(state, true); }

} // namespace

BENCHMARK(BM_DenseChunkRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseChunkRoadsLight)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
