// GameState: the district offer generator of a session and the service offer task that
// runs it on a worker thread.
//
// The task owns nothing but its answer: it calls generate() on the session's generator
// with a private copy of the visit order, while the generator's graph, congestion model,
// tariff and its own demand schedule stay unchanged (the main thread uses a schedule of
// its own). The main thread polls the task each report, waits for it when it has
// completed (the join orders the worker's writes before the main thread reads them) and
// only then touches the generator again.

#include <memory>

#include "engine/core/worker_pool.h"
#include "src/district/demand_zones.h"
#include "src/district/district_graph.h"
#include "src/district/district_offer_generator.h"
#include "src/district/district_visits.h"
#include "src/core/game_state.h"
#include "src/district/place_catalog.h"
#include "src/core/service_ranges.h"

namespace korvane {

class GameState::OfferJob {
public:
    std::shared_ptr<DistrictOfferGenerator> generator;
    glm::vec3 car_pos{0.f};
    double fraction = 0.0;
    double demand_time_s = -1.0;
    kv::WorkerPool::TaskId task_id = -1;
    std::shared_ptr<RideOffer> result; // written by the task

    void run() { result = generator->generate(car_pos, fraction, demand_time_s); }
};

void GameState::build_district_generator_(int64_t seed) {
    const auto graph = std::dynamic_pointer_cast<const DistrictGraph>(road_graph_);
    if (!graph) return;
    const bool service = mode_ == Mode::SERVICE;
    const std::optional<ServiceRanges> ranges =
        service ? std::optional<ServiceRanges>(ServiceRanges::service()) : std::nullopt;
    const double period = service ? ranges->demand_period_s : Tunables::D_DEMAND_PERIOD_S;
    const TariffConfig tariff = tariff_.value_or(TariffConfig{});
    const uint64_t demand_seed = uint64_t(seed) ^ DEMAND_SEED_SALT;
    demand_zones_ = DemandZones::from_data(district_, demand_seed, tariff.demand_cap, period);
    // A service's generator may run on the worker thread while the map and the minimap
    // ask the session's schedule on this one: it gets a schedule of its own, built from
    // the same inputs, so both give the same zones.
    std::shared_ptr<DemandZones> demand =
        service ? DemandZones::from_data(district_, demand_seed, tariff.demand_cap, period) : demand_zones_;
    district_generator_ = std::make_shared<DistrictOfferGenerator>(
        graph, place_catalog_, tariff, seed, congestion_, std::move(demand), ranges,
        service ? std::shared_ptr<const DistrictVisits>(visits_) : nullptr);
    if (!service) district_generator_->shift_duration_s = shift_->duration_s;
}

std::shared_ptr<RideOffer> GameState::make_district_offer_() {
    if (!district_generator_) return nullptr;
    if (mode_ != Mode::SERVICE) return district_generator_->generate(car_pos_, evening_fraction());
    district_generator_->visits = visits_;
    return district_generator_->generate(car_pos_, evening_fraction(), session_elapsed_s());
}

void GameState::start_offer_job_() {
    auto order = std::make_shared<DistrictVisits>();
    if (visits_) order->order = visits_->order;
    district_generator_->visits = std::move(order);

    auto job = std::make_shared<OfferJob>();
    job->generator = district_generator_;
    job->car_pos = car_pos_;
    job->fraction = evening_fraction();
    job->demand_time_s = session_elapsed_s();
    // The job outlives the task: it is dropped only after the task has been waited for.
    OfferJob* raw = job.get();
    job->task_id = pool_->add_task([raw] { raw->run(); }, "ride offer");
    if (job->task_id < 0) {
        // No worker thread could be started: answer on this thread instead.
        deliver_offer_(make_district_offer_());
        return;
    }
    offer_job_ = std::move(job);
}

void GameState::poll_offer_job_() {
    if (offer_job_ && pool_->is_task_completed(offer_job_->task_id)) finish_offer_job_();
}

void GameState::finish_offer_job_() {
    const std::shared_ptr<OfferJob> job = std::move(offer_job_);
    offer_job_.reset();
    if (!job) return;
    const bool ok = pool_->wait_for_task_completion(job->task_id);
    // The session may have stopped offering (its end was requested) or a ride may exist.
    if (!shift_ || !shift_->can_offer() || ride_model_) return;
    deliver_offer_(ok ? job->result : nullptr);
}

void GameState::discard_offer_task() {
    // The offer the dropped task was computing is asked for again, or the session would
    // wait for it for good.
    if (discard_offer_job_() && shift_ && shift_->can_offer() && !ride_model_ && !offer_)
        offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
}

bool GameState::discard_offer_job_() {
    const std::shared_ptr<OfferJob> job = std::move(offer_job_);
    offer_job_.reset();
    if (job && pool_) pool_->wait_for_task_completion(job->task_id);
    return job != nullptr;
}

} // namespace korvane
