#pragma once
// DistrictLink: what a session asks of a district world: the district's data, places and
// congestion, an offer generator and a visit log per session, the service offers computed
// on a worker thread, and the free-mode marker spots. src/district implements it
// (DistrictSession); the composition root installs the factory that opens one for each
// district road graph the world hands to the session.
//
// Threads: the offer task runs the session's generator on a worker thread; the link polls
// and waits for it on the main thread, and never touches the generator meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "src/core/tariff_config.h"

namespace korvane {

class CongestionModel;
class DemandZones;
class DistrictData;
class DistrictVisits;
class PlaceCatalog;
class RoadGraph;
struct RideOffer;
struct ShiftSummary;

class DistrictLink {
public:
    // A link for a district's road graph, or null for any other graph.
    using Factory = std::function<std::shared_ptr<DistrictLink>(const std::shared_ptr<RoadGraph>& graph)>;

    // What a session start tells the district.
    struct SessionStart {
        bool service = false; // a service (its own ranges, demand period and visit order)
        bool visits = false;  // keep a visit log (services and free drives)
        bool rides = false;   // the session makes offers
        int64_t seed = 0;
        double shift_duration_s = 0.0;
        TariffConfig tariff;
    };

    // A road-graph node and the street or place name a marker shows there.
    struct Spot {
        int64_t node = -1;
        std::string label;
    };

    virtual ~DistrictLink() = default;

    // --- the district ---
    virtual std::shared_ptr<const DistrictData> district() const = 0;
    virtual std::shared_ptr<const PlaceCatalog> place_catalog() const = 0;
    virtual std::shared_ptr<const CongestionModel> congestion() const = 0;

    // --- a session ---
    // Carries on the offers of `previous` (its generator, over its own graph) when the world
    // changes during a session; the visit log and the demand schedule start over.
    virtual void keep_offers_of(DistrictLink& previous) = 0;
    // Drops the previous session's generator, demand schedule and visit log first.
    virtual void start_session(const SessionStart& start) = 0;
    // Drops the session's visit log (the generator stays until the next start).
    virtual void end_session() = 0;
    virtual std::shared_ptr<const DemandZones> demand_zones() const = 0;
    virtual std::shared_ptr<const DistrictVisits> visits() const = 0;
    virtual void update_visits(const glm::vec3& car_pos, double delta) = 0;
    // A service's districts and distance into its summary (nothing without a visit log).
    virtual void fill_summary(ShiftSummary& summary) const = 0;

    // --- offers ---
    virtual bool has_offers() const = 0;
    // An offer on this thread, or null.
    virtual std::shared_ptr<RideOffer> make_offer(const glm::vec3& car_pos, double fraction, double elapsed_s) = 0;
    // Starts the offer task; when no worker could start, the answer made on this thread.
    virtual std::optional<std::shared_ptr<RideOffer>> start_offer_task(const glm::vec3& car_pos, double fraction,
                                                                       double elapsed_s) = 0;
    virtual bool offer_task_running() const = 0;
    // The task's answer once it has completed (null when it failed), else nothing.
    virtual std::optional<std::shared_ptr<RideOffer>> poll_offer_task() = 0;
    // Waits for a running task and drops its answer; true when there was one.
    virtual bool discard_offer_task() = 0;

    // --- free-mode markers ---
    // The node of the street nearest to pos, within the marker snap distance.
    virtual std::optional<Spot> marker_at(const glm::vec3& pos) const = 0;
    virtual std::optional<Spot> marker_at_place(const std::string& place_id) const = 0;

    // Main thread only. An empty factory opens nothing (district graphs then play as plain
    // road graphs).
    static void set_factory(Factory factory);
    static std::shared_ptr<DistrictLink> open(const std::shared_ptr<RoadGraph>& graph);
};

} // namespace korvane
