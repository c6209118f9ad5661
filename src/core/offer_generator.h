#pragma once
// Makes the ride offers of the grid town: a pickup junction a short drive from the
// car, a destination junction a moderate drive further, with the simple grid fare.
// Main thread only.

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "src/core/passenger_name_bag.h"
#include "src/core/ride_offer.h"

namespace korvane {

class RoadGraph;

class OfferGenerator {
public:
    OfferGenerator(std::shared_ptr<const RoadGraph> graph, int64_t seed);

    // An offer for a car at that position (its nearest node); null when none can be made.
    std::shared_ptr<RideOffer> generate(const glm::vec3& car_pos);
    // An offer for a car standing at that node; null when none can be made.
    std::shared_ptr<RideOffer> generate_from_node(int64_t car_node);

    const std::shared_ptr<const RoadGraph>& graph() const { return graph_; }
    int64_t next_id() const { return next_id_; }

private:
    std::shared_ptr<const RoadGraph> graph_;
    kv::Pcg32 rng_;
    int64_t next_id_ = 1;
    PassengerNameBag names_;
};

} // namespace korvane
