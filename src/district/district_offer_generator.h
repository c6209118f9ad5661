#pragma once
// Makes the ride offers of a district world. A pickup is a place or a street spot a
// short road distance from the car; the destination is another place or spot a trip's
// length away. Among the valid pairs it prefers names the player has not just seen,
// trips that keep to the one-way rules, nearer pickups and trips, real places over
// street spots and, in a quarter of the calls, pickups inside an active demand zone.
// Offers are priced by the tariff with the congestion par factor, the demand multiplier
// and an approach fee, and carry a passenger profile.
//
// The generator takes its own copy of the catalogue's places, spots and display names
// (and of the district labels) when it is built, so generate() reads no text table and
// no catalogue. generate() only reads the graph, the congestion model and the visit
// log's order, and writes the generator's own state and its demand schedule: one call
// may run on a worker thread while the main thread leaves the generator alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "src/core/passenger_name_bag.h"
#include "src/core/ride_offer.h"
#include "src/core/service_ranges.h"
#include "src/core/tariff_config.h"
#include "src/district/district_graph.h"
#include "src/district/place_catalog.h"

namespace korvane {

class CongestionModel;
class DemandZones;
class DistrictVisits;

class DistrictOfferGenerator {
public:
    static constexpr double ZONE_OFFER_SHARE = 0.25;
    static constexpr uint64_t ZONE_SEED_SALT = 8417;
    static constexpr int MAX_REDRAWS = 8;

    DistrictOfferGenerator(std::shared_ptr<const DistrictGraph> graph, std::shared_ptr<const PlaceCatalog> catalog,
                           TariffConfig tariff, int64_t seed,
                           std::shared_ptr<const CongestionModel> congestion = nullptr,
                           std::shared_ptr<DemandZones> demand = nullptr,
                           std::optional<ServiceRanges> ranges = std::nullopt,
                           std::shared_ptr<const DistrictVisits> visits = nullptr);

    // Distance windows and weights (the shift preset unless given).
    ServiceRanges ranges;
    // Districts visited so far (only `order` is read), or null.
    std::shared_ptr<const DistrictVisits> visits;
    // Turns a shift fraction into demand time when no demand time is given.
    double shift_duration_s = Tunables::SHIFT_DURATION_S;

    // An offer for a car at car_pos, or null. shift_fraction is the evening fraction
    // (congestion); demand_time_s the session time for the demand zones, taken as
    // clamp(shift_fraction, 0, 1) x shift_duration_s when negative.
    std::shared_ptr<RideOffer> generate(const glm::vec3& car_pos, double shift_fraction = 0.0,
                                        double demand_time_s = -1.0);

    int64_t next_id() const { return next_id_; }
    double demand_time_s() const { return demand_time_s_; }
    const std::shared_ptr<const DistrictGraph>& graph() const { return graph_; }
    const std::shared_ptr<DemandZones>& demand() const { return demand_; }

private:
    // A place or street spot with its display names.
    struct Entry {
        PlacePtr rec;
        std::string name;  // the catalogue's display name
        std::string label; // the district's display name
        bool spot = false;
    };
    struct Pickup {
        const Entry* entry = nullptr;
        double dist_m = 0.0;
        bool legal = false;
        bool near = false;
    };
    using Memo = std::unordered_map<int32_t, double>;
    struct Choice {
        const Entry* pickup = nullptr;
        double approach_m = 0.0;
        std::vector<const Entry*> group;
        DistrictGraph::SearchResult tree;
        Memo bridge_memo;
        int32_t source = -1;
    };
    struct Search {
        std::optional<Choice> choice;
        int64_t trips = 0;
    };
    struct Destinations {
        int64_t count = 0;
        std::vector<const Entry*> group;
    };

    // district_offer_search.cpp
    Search search_(int32_t car_node, double s, bool zone_first);
    std::vector<Pickup> order_pickups_(std::vector<Pickup> places, std::vector<Pickup> spots) const;
    Destinations destinations_(const Entry& p, int32_t source, const DistrictGraph::SearchResult& tree,
                               const DistrictGraph::SearchResult& legal, Memo& memo, double s) const;
    double tree_bridge_m_(int32_t node, int32_t source, const DistrictGraph::SearchResult& tree, Memo& memo) const;
    double path_bridge_m_(const std::vector<int32_t>& path) const;
    bool is_bridge_step_(int32_t a, int32_t b) const;

    // district_offer_generator.cpp
    size_t draw_index_(const std::vector<const Entry*>& pool, const std::string& pickup_district);
    bool planned_in_range_(const std::vector<int32_t>& route, double s) const;
    std::shared_ptr<RideOffer> build_(Choice& choice, const Entry& dest, std::vector<int32_t> planned, int32_t car_node,
                                      double shift_fraction);
    static bool valid_node_(const DistrictGraph& g, int64_t node) { return node >= 0 && g.has_node(node); }

    std::shared_ptr<const DistrictGraph> graph_;
    std::shared_ptr<const RoadGraph> road_;
    TariffConfig tariff_;
    std::shared_ptr<const CongestionModel> congestion_;
    std::shared_ptr<DemandZones> demand_;
    std::vector<Entry> places_;
    std::vector<Entry> spots_;
    kv::Pcg32 rng_;
    kv::Pcg32 zone_rng_;
    int64_t seed_ = 0;
    int64_t next_id_ = 1;
    PassengerNameBag names_;
    bool has_previous_ = false;
    std::string prev_pickup_id_, prev_dest_id_;
    std::string prev_pickup_name_, prev_dest_name_;
    double demand_time_s_ = 0.0;
};

} // namespace korvane
