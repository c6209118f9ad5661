#pragma once
// DistrictSession: the session's link to a district world (see DistrictLink). Made for one
// district road graph: its place catalogue and congestion model, then per session the
// district offer generator with its demand schedule and, for services and free drives, a
// visit log. A service's offer runs as one task on a worker thread from a private copy of
// the visit order, by the generator alone, over data that stays unchanged while the task
// runs; everything that replaces what a task reads first waits for it.

#include <memory>

#include "src/core/district_link.h"

namespace kv {
class WorkerPool;
}

namespace korvane {

class DistrictGraph;
class DistrictOfferGenerator;

class DistrictSession : public DistrictLink {
public:
    explicit DistrictSession(std::shared_ptr<const DistrictGraph> graph);
    ~DistrictSession() override;

    // The factory the composition root installs: a session for every DistrictGraph.
    static Factory factory();

    void keep_offers_of(DistrictLink& previous) override;

    std::shared_ptr<const DistrictData> district() const override;
    std::shared_ptr<const PlaceCatalog> place_catalog() const override { return catalog_; }
    std::shared_ptr<const CongestionModel> congestion() const override { return congestion_; }

    void start_session(const SessionStart& start) override;
    void end_session() override;
    std::shared_ptr<const DemandZones> demand_zones() const override { return demand_zones_; }
    std::shared_ptr<const DistrictVisits> visits() const override { return visits_; }
    void update_visits(const glm::vec3& car_pos, double delta) override;
    void fill_summary(ShiftSummary& summary) const override;

    bool has_offers() const override { return generator_ != nullptr; }
    std::shared_ptr<RideOffer> make_offer(const glm::vec3& car_pos, double fraction, double elapsed_s) override;
    std::optional<std::shared_ptr<RideOffer>> start_offer_task(const glm::vec3& car_pos, double fraction,
                                                               double elapsed_s) override;
    bool offer_task_running() const override { return job_ != nullptr; }
    std::optional<std::shared_ptr<RideOffer>> poll_offer_task() override;
    bool discard_offer_task() override;

    std::optional<Spot> marker_at(const glm::vec3& pos) const override;
    std::optional<Spot> marker_at_place(const std::string& place_id) const override;

private:
    class OfferJob;

    std::shared_ptr<const DistrictGraph> graph_;
    std::shared_ptr<PlaceCatalog> catalog_;
    std::shared_ptr<CongestionModel> congestion_;
    std::shared_ptr<DemandZones> demand_zones_;
    std::shared_ptr<DistrictVisits> visits_;
    std::shared_ptr<DistrictOfferGenerator> generator_;
    bool service_ = false;
    std::shared_ptr<OfferJob> job_;
    std::unique_ptr<kv::WorkerPool> pool_;
};

} // namespace korvane
