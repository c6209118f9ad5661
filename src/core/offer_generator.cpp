/*
 * Draws a random ride offer from the road graph, using shortest-path lengths rather than
 * straight-line distances. A car position is first resolved to its nearest node; pickups within
 * range of that node are shuffled and tried in turn until one has a destination at a valid route
 * length. Pickup order, destination choice and passenger name all draw from the one seeded
 * generator, so adding or reordering a draw changes the offers that follow for the same seed.
 */
#include "src/core/offer_generator.h"

#include <utility>
#include <vector>

#include "src/core/fare_calculator.h"
#include "src/core/road_graph.h"
#include "src/core/tunables.h"

namespace korvane {

OfferGenerator::OfferGenerator(std::shared_ptr<const RoadGraph> graph, int64_t seed)
    : graph_(std::move(graph)), rng_(uint64_t(seed)) {}

std::shared_ptr<RideOffer> OfferGenerator::generate(const glm::vec3& car_pos) {
    if (!graph_) return nullptr;
    return generate_from_node(graph_->nearest_node(car_pos));
}

std::shared_ptr<RideOffer> OfferGenerator::generate_from_node(int64_t car_node) {
    if (!graph_ || !graph_->has_node(car_node)) return nullptr;
    const RoadGraph& g = *graph_;
    const std::vector<int32_t> offer_nodes = g.offer_nodes();

    std::vector<int32_t> pickups;
    for (int32_t node : offer_nodes) {
        double len = g.path_length(g.shortest_path(car_node, node));
        if (RideOffer::is_pickup_dist_valid(len)) pickups.push_back(node);
    }
    PassengerNameBag::shuffle(pickups, rng_);

    for (int32_t pickup : pickups) {
        std::vector<std::pair<int32_t, double>> dests;
        for (int32_t node : offer_nodes) {
            if (node == pickup) continue;
            double len = g.path_length(g.shortest_path(pickup, node));
            if (RideOffer::is_route_len_valid(len)) dests.emplace_back(node, len);
        }
        // A pickup without a valid destination is skipped, not fatal; null comes back only after
        // all pickups have failed.
        if (dests.empty()) continue;
        const auto& [dest, len] = dests[size_t(rng_.randi_range(0, int64_t(dests.size()) - 1))];

        auto offer = std::make_shared<RideOffer>();
        // Ids are taken only here, so failed attempts leave no gaps.
        offer->id = next_id_++;
        offer->passenger_name = names_.next(rng_);
        offer->pickup_node = pickup;
        offer->dest_node = dest;
        offer->pickup_street = g.node_street_label(pickup);
        offer->dest_street = g.node_street_label(dest);
        offer->route_len_m = len;
        offer->est_fare = FareCalculator::estimated_fare(len);
        offer->ttl = Tunables::OFFER_TTL_S;
        return offer;
    }
    return nullptr;
}

} // namespace korvane
