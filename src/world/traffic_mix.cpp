/*
 * Picks a vehicle per spawn by adding shares to running sums and firing a type when its sum
 * reaches one. The tests run from trucks through motorcycles and taxis to loaded cars, with an
 * ordinary car as the fallback, and some later shares are rescaled for what earlier tests took.
 * The static helpers keep no state and serve to work out the motorcycle share passed in. One
 * generator supplies the start values and the looks, so the same seed and shares repeat the
 * sequence.
 */
#include "src/world/traffic_mix.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "src/district/district_data.h"
#include "src/world/traffic_manager.h"

namespace korvane {

// Random start sums shift where each type first comes up. The order of these draws is part of what
// a seed yields.
TrafficMix::TrafficMix(std::uint64_t seed) : rng_(seed ^ SEED_SALT) {
    truck_ = rng_.randf();
    moto_ = rng_.randf();
    taxi_ = rng_.randf();
    loaded_ = rng_.randf();
}

double TrafficMix::moto_share(bool near_a_market, double busy_level) {
    const double t = near_a_market ? 1.0 : std::clamp(busy_level, 0.0, 1.0);
    return MOTO_SHARE_CALM + (MOTO_SHARE_BUSY - MOTO_SHARE_CALM) * t;
}

bool TrafficMix::near_market(const glm::vec3& pos, const std::vector<glm::vec2>& markets) {
    const glm::vec2 ground(pos.x, pos.z);
    for (const glm::vec2& m : markets)
        if (glm::distance(ground, m) <= MARKET_RADIUS_M) return true;
    return false;
}

std::vector<glm::vec2> TrafficMix::market_points(const DistrictData* data) {
    std::vector<glm::vec2> points;
    if (!data) return points;
    for (const PlaceRecord& p : data->places)
        if (p.kind == "market") points.emplace_back(float(p.x), float(p.z));
    const std::string prefix = MARKET_LANDMARK_PREFIX;
    for (const LandmarkRecord& l : data->landmarks)
        if (l.id.compare(0, prefix.size(), prefix) == 0) points.emplace_back(float(l.x), float(l.z));
    return points;
}

bool TrafficMix::tick_(double& accumulator, double share) {
    accumulator += std::clamp(share, 0.0, 1.0);
    if (accumulator < 1.0) return false;
    // Taking off 1 instead of resetting keeps the overshoot: 0.97 plus a share of 0.05 gives 1.02,
    // fires and leaves 0.02.
    accumulator -= 1.0;
    return true;
}

std::uint32_t TrafficMix::private_tint_() {
    return TrafficManager::TINTS[std::size_t(rng_.randi_range(0, int64_t(TrafficManager::TINTS.size()) - 1))];
}

// A test that fires returns at once, so the later sums stand still for that spawn. The motorcycle
// share is of all spawns, hence the division by 0.95: 0.25 becomes about 0.263.
TrafficMix::Vehicle TrafficMix::next(double moto_share_now, double taxi_share) {
    using Kind = TrafficAgent::Kind;
    if (tick_(truck_, TRUCK_SHARE))
        return {"truck", Kind::CAR, MODEL_TRUCK, TRUCK_TINTS[std::size_t(rng_.randi_range(0, 5))]};
    // Only the vehicles that are not trucks reach this stage.
    if (tick_(moto_, std::clamp(moto_share_now, 0.0, 1.0) / (1.0 - TRUCK_SHARE))) {
        // One draw settles type and model together: below 0.5 duo, below 0.7 load, otherwise moto.
        const double r = rng_.randf();
        const char* type = r < DUO_SHARE ? "duo" : r < DUO_SHARE + LOAD_SHARE ? "load" : "moto";
        const char* model = r < DUO_SHARE ? MODEL_MOTO_DUO : r < DUO_SHARE + LOAD_SHARE ? MODEL_MOTO_LOAD : MODEL_MOTO;
        return {type, Kind::MOTO, model, private_tint_()};
    }
    const double taxi = std::clamp(taxi_share, 0.0, 1.0);
    if (tick_(taxi_, taxi)) return {"taxi", Kind::CAR, MODEL_TAXI, TAXI_TINT};
    // The share is of all cars left after trucks and motorcycles, so it is divided by what taxis
    // leave: with taxis at 0.2, 0.025 / 0.8 = 0.03125. The floor keeps the quotient at 0.5 or
    // less.
    if (tick_(loaded_, LOADED_CAR_SHARE / std::max(1.0 - taxi, 0.05)))
        return {"loaded", Kind::CAR, MODEL_LOADED, private_tint_()};
    const char* model = TrafficManager::CAR_MODELS[std::size_t(rng_.randi_range(0, 2))];
    return {"car", Kind::CAR, model, private_tint_()};
}

} // namespace korvane
