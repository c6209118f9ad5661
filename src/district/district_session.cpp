#include "src/district/district_session.h"

#include <cmath>
#include <limits>

#include "engine/core/worker_pool.h"
#include "src/core/service_ranges.h"
#include "src/core/shift_summary.h"
#include "src/core/tunables.h"
#include "src/district/congestion_model.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/district/district_offer_generator.h"
#include "src/district/district_visits.h"
#include "src/district/place_catalog.h"
#include "src/district/route_planner.h"

namespace korvane {

namespace {
constexpr uint64_t DEMAND_SEED_SALT = 0xD3AD; // 54189
} // namespace

// The task owns nothing but its answer: it calls generate() on the session's generator with
// a private copy of the visit order, while the generator's graph, congestion model, tariff
// and its own demand schedule stay unchanged (the main thread uses a schedule of its own).
// The main thread polls the task, waits for it when it has completed (the join orders the
// worker's writes before the main thread reads them) and only then touches the generator.
class DistrictSession::OfferJob {
public:
    std::shared_ptr<DistrictOfferGenerator> generator;
    glm::vec3 car_pos{0.f};
    double fraction = 0.0;
    double demand_time_s = -1.0;
    kv::WorkerPool::TaskId task_id = -1;
    std::shared_ptr<RideOffer> result; // written by the task

    void run() { result = generator->generate(car_pos, fraction, demand_time_s); }
};

DistrictSession::DistrictSession(std::shared_ptr<const DistrictGraph> graph)
    : graph_(std::move(graph)), pool_(std::make_unique<kv::WorkerPool>()) {
    catalog_ = PlaceCatalog::from_graph(graph_);
    congestion_ = CongestionModel::from_data(graph_->district);
    // Builds the planner's tables for this graph here, on the main thread, so that offer
    // tasks only ever read them (the district prefetch may have made them already).
    const std::vector<int32_t> ids = graph_->node_ids();
    if (ids.size() >= 2) RoutePlanner::plan(graph_, ids[0], ids[1]);
}

DistrictSession::~DistrictSession() { discard_offer_task(); }

DistrictLink::Factory DistrictSession::factory() {
    return [](const std::shared_ptr<RoadGraph>& graph) -> std::shared_ptr<DistrictLink> {
        auto district = std::dynamic_pointer_cast<const DistrictGraph>(graph);
        if (!district) return nullptr;
        return std::make_shared<DistrictSession>(std::move(district));
    };
}

void DistrictSession::keep_offers_of(DistrictLink& previous) {
    auto* other = dynamic_cast<DistrictSession*>(&previous);
    if (!other) return;
    other->discard_offer_task();
    generator_ = other->generator_;
    service_ = other->service_;
}

std::shared_ptr<const DistrictData> DistrictSession::district() const { return graph_->district; }

void DistrictSession::start_session(const SessionStart& start) {
    discard_offer_task();
    generator_.reset();
    demand_zones_.reset();
    visits_.reset();
    service_ = start.service;
    if (start.visits) {
        visits_ = std::make_shared<DistrictVisits>();
        visits_->setup(catalog_);
    }
    if (!start.rides) return;
    const std::optional<ServiceRanges> ranges =
        service_ ? std::optional<ServiceRanges>(ServiceRanges::service()) : std::nullopt;
    const double period = service_ ? ranges->demand_period_s : Tunables::D_DEMAND_PERIOD_S;
    const uint64_t demand_seed = uint64_t(start.seed) ^ DEMAND_SEED_SALT;
    const std::shared_ptr<const DistrictData>& data = graph_->district;
    demand_zones_ = DemandZones::from_data(data, demand_seed, start.tariff.demand_cap, period);
    // A service's generator may run on the worker thread while the map and the minimap ask
    // the session's schedule on this one: it gets a schedule of its own, built from the same
    // inputs, so both give the same zones.
    std::shared_ptr<DemandZones> demand =
        service_ ? DemandZones::from_data(data, demand_seed, start.tariff.demand_cap, period) : demand_zones_;
    generator_ = std::make_shared<DistrictOfferGenerator>(
        graph_, catalog_, start.tariff, start.seed, congestion_, std::move(demand), ranges,
        service_ ? std::shared_ptr<const DistrictVisits>(visits_) : nullptr);
    if (!service_) generator_->shift_duration_s = start.shift_duration_s;
}

void DistrictSession::end_session() {
    discard_offer_task();
    visits_.reset();
}

void DistrictSession::update_visits(const glm::vec3& car_pos, double delta) {
    if (visits_) visits_->update(car_pos, delta);
}

void DistrictSession::fill_summary(ShiftSummary& summary) const {
    if (!visits_) return;
    summary.districts = visits_->order;
    summary.distance_m = visits_->distance_m;
}

std::shared_ptr<RideOffer> DistrictSession::make_offer(const glm::vec3& car_pos, double fraction, double elapsed_s) {
    if (!generator_) return nullptr;
    if (!service_) return generator_->generate(car_pos, fraction);
    generator_->visits = visits_;
    return generator_->generate(car_pos, fraction, elapsed_s);
}

std::optional<std::shared_ptr<RideOffer>> DistrictSession::start_offer_task(const glm::vec3& car_pos, double fraction,
                                                                            double elapsed_s) {
    auto order = std::make_shared<DistrictVisits>();
    if (visits_) order->order = visits_->order;
    generator_->visits = std::move(order);

    auto job = std::make_shared<OfferJob>();
    job->generator = generator_;
    job->car_pos = car_pos;
    job->fraction = fraction;
    job->demand_time_s = elapsed_s;
    // The job outlives the task: it is dropped only after the task has been waited for.
    OfferJob* raw = job.get();
    job->task_id = pool_->add_task([raw] { raw->run(); }, "ride offer");
    if (job->task_id < 0) return make_offer(car_pos, fraction, elapsed_s); // no worker thread
    job_ = std::move(job);
    return std::nullopt;
}

std::optional<std::shared_ptr<RideOffer>> DistrictSession::poll_offer_task() {
    if (!job_ || !pool_->is_task_completed(job_->task_id)) return std::nullopt;
    const std::shared_ptr<OfferJob> job = std::move(job_);
    job_.reset();
    const bool ok = pool_->wait_for_task_completion(job->task_id);
    return ok ? job->result : nullptr;
}

bool DistrictSession::discard_offer_task() {
    const std::shared_ptr<OfferJob> job = std::move(job_);
    job_.reset();
    if (job) pool_->wait_for_task_completion(job->task_id);
    return job != nullptr;
}

std::optional<DistrictLink::Spot> DistrictSession::marker_at(const glm::vec3& pos) const {
    const DistrictData& data = *graph_->district;
    const int64_t edge = graph_->nearest_edge(pos, Tunables::MARKER_SNAP_M);
    if (edge < 0 || edge >= data.edge_count()) return std::nullopt;
    const int64_t a = data.edge_a[size_t(edge)];
    const int64_t b = data.edge_b[size_t(edge)];
    const auto ground_distance = [this, &pos](int64_t node) {
        if (!graph_->has_node(node)) return std::numeric_limits<double>::infinity();
        const glm::vec3& p = graph_->positions[size_t(node)];
        return std::hypot(double(pos.x) - double(p.x), double(pos.z) - double(p.z));
    };
    const int64_t node = ground_distance(b) < ground_distance(a) ? b : a;
    if (!graph_->has_node(node)) return std::nullopt;
    std::string label = data.edge_name_text(edge);
    if (label.empty()) label = graph_->edge_name_at(graph_->positions[size_t(node)]);
    return Spot{node, std::move(label)};
}

std::optional<DistrictLink::Spot> DistrictSession::marker_at_place(const std::string& place_id) const {
    const PlacePtr place = catalog_->get_place(place_id);
    if (!place || !graph_->has_node(place->access_node)) return std::nullopt;
    return Spot{place->access_node, catalog_->name_of(place_id)};
}

} // namespace korvane
