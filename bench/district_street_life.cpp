// Street life of the default district (assets/districts/douala_b): the lists (poles, links,
// stalls, markets, trees, pedestrians, kiosks, gantries) and the "StreetLife" node of its
// densest chunk, the chunk with the most street-life items at the normal preset. Counters:
// that chunk's items, the milliseconds of its lists and of its node, and the slowest whole
// street-life build over every chunk of the district (against the builder's 5 ms frame
// budget). Headless: no GL.
//
//   ./build/bench_district_street_life

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/landmark_compositions.h"
#include "src/world/district/prop_scatter.h"
#include "src/world/district/quality_settings.h"
#include "src/world/district/street_props.h"

namespace {

using korvane::StreetProps;

std::string bundle_dir() { return kv::resource_path("assets/districts/douala_b"); }

// What the builder hands the street life of one chunk.
struct ChunkInput {
    korvane::ChunkKey key;
    korvane::ChunkRecord chunk;
    std::vector<glm::vec3> lamps, palms;
};

// Holds what is worked out once for the whole district (degree, index) beside the inputs of each
// chunk. The benchmark keeps a pointer into chunks, so the vector must not change once district()
// has filled it.
struct District {
    std::shared_ptr<const korvane::DistrictData> data;
    std::vector<int32_t> degree;
    StreetProps::StreetIndex index;
    std::vector<ChunkInput> chunks;
};

const District* district() {
    static std::unique_ptr<District> d;
    if (d) return d.get();
    // Tested before d is made, so a missing bundle leaves d null and a later call looks for it
    // again.
    if (!kv::file_exists(kv::path_join(bundle_dir(), "manifest.json"))) return nullptr;
    d = std::make_unique<District>();
    d->data = korvane::DistrictData::load_from(bundle_dir());
    if (!d->data) return nullptr;
    const korvane::DistrictData& data = *d->data;
    // Degrees and the street index come from the edges of the whole graph, not of one chunk. The
    // degrees must be ready before the loop, because PropScatter reads them for every chunk.
    d->degree = korvane::DistrictBuilder::node_degrees(data.edge_a, data.edge_b, data.node_count());
    d->index =
        StreetProps::street_index(data.node_positions, data.edge_a, data.edge_b, data.edge_class, data.edge_flags);
    for (const korvane::ChunkKey& key : data.chunk_keys()) {
        ChunkInput in{key, data.load_chunk(key.col, key.row), {}, {}};
        const auto spots = korvane::PropScatter::for_chunk(data, in.chunk, d->degree);
        // Only the positions of the lamps and palms are kept, as that is all lists_of passes on.
        for (const auto& s : spots.lamps)
            in.lamps.push_back(s.pos);
        for (const auto& s : spots.palms)
            in.palms.push_back(s.pos);
        d->chunks.push_back(std::move(in));
    }
    return d.get();
}

// Both the search for the densest chunk and the timed loop go through here, so they build a chunk
// from the same inputs and preset.
StreetProps::Lists lists_of(const District& d, const ChunkInput& c) {
    return StreetProps::for_chunk(*d.data, c.chunk, c.key, d.degree, d.index, c.lamps, c.palms,
                                  korvane::QualitySettings::normal());
}

// This sum alone decides which chunk is densest. A list added to the street life has no say in
// that choice until it is added here.
size_t items(const StreetProps::Lists& l) {
    return l.poles.size() + l.parasols.size() + l.carts.size() + l.trees.size() + l.kiosks.size() + l.gantries.size() +
           l.people.size();
}

// The triangles a "StreetLife" node draws, and each kind's share as a counter.
double triangles_of(const kv::Node& life, benchmark::State& state) {
    double total = 0.0;
    // Only direct children are counted. A multimesh counts its mesh once per instance, so 40
    // instances of a 12-triangle mesh give 480; a child of neither kind, or without a mesh, adds
    // 0.
    for (const auto& c : life.children()) {
        double n = 0.0;
        if (auto* mm = dynamic_cast<const kv::MultiMeshInstance3D*>(c.get()); mm && mm->multimesh()->mesh)
            n = double(mm->multimesh()->instance_count()) *
                double(korvane::LandmarkCompositions::triangles_of(*mm->multimesh()->mesh));
        else if (auto* mi = dynamic_cast<const kv::MeshInstance3D*>(c.get()); mi && mi->mesh())
            n = double(korvane::LandmarkCompositions::triangles_of(*mi->mesh()));
        // The named kinds also get a counter of their own, while the total takes in the other
        // children too.
        if (c->name() == "Poles" || c->name() == "Trees" || c->name() == "Crowd" || c->name() == "ParasolCanopies" ||
            c->name() == "Handcarts" || c->name() == "Wires")
            state.counters["tris_" + c->name()] = n;
        total += n;
    }
    return total;
}

// Takes a start time in microseconds from kv::ticks_usec: a start 2,500 ticks ago gives 2.5.
double ms_since(uint64_t usec) { return double(kv::ticks_usec() - usec) / 1000.0; }

void BM_DoualaDensestChunkStreetLife(benchmark::State& state) {
    const District* d = district();
    if (!d) {
        state.SkipWithError("no douala_b bundle (run ./setup.sh)");
        return;
    }
    // The densest chunk, and the slowest build of all, each chunk's lists and node once.
    const ChunkInput* densest = nullptr;
    size_t most = 0;
    double slowest = 0.0;
    for (const ChunkInput& c : d->chunks) {
        const uint64_t start = kv::ticks_usec();
        const StreetProps::Lists l = lists_of(*d, c);
        const std::unique_ptr<kv::Node3D> node = StreetProps::build_nodes(l, {});
        // Read before the items are counted and while the node still exists, so neither the
        // counting nor the node's destruction is in the figure. It is one sample per chunk, not a
        // mean.
        slowest = std::max(slowest, ms_since(start));
        // The strict comparison keeps the first of two equal chunks and never picks one with 0
        // items. If all are empty, densest stays null and the run is skipped below.
        if (items(l) > most) {
            most = items(l);
            densest = &c;
        }
    }
    if (!densest) {
        state.SkipWithError("no street life in douala_b");
        return;
    }
    double lists_ms = 0.0, node_ms = 0.0;
    // Declared outside the loop because the counters after it read the sizes of the last lists
    // built.
    StreetProps::Lists l;
    double triangles = 0.0;
    for (auto _ : state) {
        const uint64_t start = kv::ticks_usec();
        l = lists_of(*d, *densest);
        // Splits the pass in two: the time up to here goes to lists_ms, the time after it to
        // node_ms.
        const uint64_t made = kv::ticks_usec();
        std::unique_ptr<kv::Node3D> node = StreetProps::build_nodes(l, {});
        benchmark::DoNotOptimize(node.get());
        if (triangles == 0.0 && node) triangles = triangles_of(*node, state);
        lists_ms += double(made - start) / 1000.0;
        node_ms += ms_since(made);
    }
    // The two sums cover all passes, so dividing by their number gives means: 30 ms over 10 passes
    // is reported as 3 ms.
    const double n = double(state.iterations());
    state.counters["lists_ms"] = lists_ms / n;
    state.counters["node_ms"] = node_ms / n;
    state.counters["items"] = double(most);
    state.counters["poles"] = double(l.poles.size());
    state.counters["parasols"] = double(l.parasols.size());
    state.counters["people"] = double(l.people.size());
    state.counters["trees"] = double(l.trees.size());
    // This comes from the search over all chunks, so it may belong to another chunk than the one
    // in the label. The budget is reported for comparison only; going over it does not fail the
    // run.
    state.counters["slowest_chunk_ms"] = slowest;
    state.counters["triangles"] = triangles;
    state.counters["budget_ms"] = korvane::DistrictBuilder::FRAME_BUDGET_MS;
    state.SetLabel("chunk " + std::to_string(densest->key.col) + "," + std::to_string(densest->key.row));
}

BENCHMARK(BM_DoualaDensestChunkStreetLife)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
