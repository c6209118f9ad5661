// One district offer on a 50,000-node town (224 x 224 junctions 50 m apart, a place at
// every fourth junction, street spots along the named streets), on the calling thread:
// the shift windows, and the service windows with their planned routes.

#include <benchmark/benchmark.h>

#include <memory>

#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_offer_generator.h"
#include "src/district/place_catalog.h"
#include "src/district/route_planner.h"
#include "tests/fixtures/district_town.h"

namespace {

using namespace korvane;

struct World {
    test::BundleWriter writer;
    std::shared_ptr<DistrictGraph> graph;
    std::shared_ptr<PlaceCatalog> catalog;
    std::shared_ptr<CongestionModel> congestion;
    glm::vec3 centre{0.f};
};

const World& world() {
    static std::unique_ptr<World> w = [] {
        auto out = std::make_unique<World>();
        test::DistrictTown town;
        town.cols = town.rows = 224;
        town.place_every = 4;
        town.demand_zones = {{{"id", "z1"}, {"x", 5600}, {"z", 5600}, {"radius_m", 600}, {"max_multiplier", 1.4}},
                             {{"id", "z2"}, {"x", 4000}, {"z", 6000}, {"radius_m", 500}, {"max_multiplier", 1.3}},
                             {{"id", "z3"}, {"x", 7000}, {"z", 5000}, {"radius_m", 500}, {"max_multiplier", 1.2}}};
        town.bottlenecks = {{{"id", "b1"}, {"x", 5500}, {"z", 5500}, {"radius_m", 800}, {"min_factor", 0.4}}};
        town.write_into(out->writer);
        auto data = DistrictData::load_from(out->writer.write());
        out->graph = DistrictGraph::from_data(data);
        out->catalog = PlaceCatalog::from_graph(out->graph);
        out->congestion = CongestionModel::from_data(data);
        out->centre = out->graph->positions[size_t(data->spawn.node)];
        const auto ids = out->graph->node_ids();
        RoutePlanner::plan(out->graph, ids[0], ids[1]); // the planner's tables, as set_world builds them
        return out;
    }();
    return *w;
}

void run(benchmark::State& state, bool service) {
    const World& w = world();
    auto demand = DemandZones::from_data(w.graph->district, 7, 1.5, service ? 300.0 : 45.0);
    DistrictOfferGenerator gen(w.graph, w.catalog, TariffConfig{}, 20261106, w.congestion, demand,
                               service ? std::optional(ServiceRanges::service()) : std::nullopt);
    int64_t made = 0;
    int k = 0;
    for (auto _ : state) {
        // Move the car a little between calls, as a driving car does.
        const glm::vec3 car = w.centre + glm::vec3(float((k * 37) % 400), 0.f, float((k * 53) % 400));
        ++k;
        auto offer = gen.generate(car, 0.5);
        made += offer != nullptr;
        benchmark::DoNotOptimize(offer);
    }
    state.counters["offers"] = benchmark::Counter(double(made), benchmark::Counter::kAvgIterations);
}

void BM_DistrictOfferShift(benchmark::State& state) { run(state, false); }
void BM_DistrictOfferService(benchmark::State& state) { run(state, true); }

} // namespace

BENCHMARK(BM_DistrictOfferShift)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistrictOfferService)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
