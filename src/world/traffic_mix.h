#pragma once
// TrafficMix: chooses the vehicle of every district traffic spawn. One share accumulator per
// vehicle type (truck, motorcycle, taxi, loaded car) makes every type come up in close
// proportion to its share over any run of spawns, without droughts or streaks. The motorcycle
// share grows with the congestion near the player and is highest within reach of a market.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "src/world/traffic_agent.h"

namespace korvane {

class DistrictData;

class TrafficMix {
public:
    static constexpr double MOTO_SHARE_CALM = 0.25;
    static constexpr double MOTO_SHARE_BUSY = 0.4;
    static constexpr double MARKET_RADIUS_M = 250.0;
    static constexpr double TRUCK_SHARE = 0.05;
    static constexpr double LOADED_CAR_SHARE = 1.0 / 40.0;
    static constexpr double DUO_SHARE = 0.5;
    static constexpr double LOAD_SHARE = 0.2;
    static constexpr std::uint32_t TAXI_TINT = 0xf2c200;
    // Off-white stands twice, so it comes up twice as often.
    static constexpr std::array<std::uint32_t, 6> TRUCK_TINTS = {0xe6e6e6, 0xe6e6e6, 0xc9c2b0,
                                                                 0xb3262e, 0x2f5fa5, 0x3d7a3d};
    static constexpr const char* MODEL_TAXI = "car_taxi";
    static constexpr const char* MODEL_LOADED = "car_traffic_loaded";
    static constexpr const char* MODEL_TRUCK = "truck_flatbed";
    static constexpr const char* MODEL_MOTO = "moto_taxi";
    static constexpr const char* MODEL_MOTO_DUO = "moto_taxi_duo";
    static constexpr const char* MODEL_MOTO_LOAD = "moto_taxi_load";
    static constexpr const char* MARKET_LANDMARK_PREFIX = "lm_marche";
    static constexpr std::uint64_t SEED_SALT = 1592619317;

    // One chosen vehicle. `type` is one of "truck", "duo", "load", "moto", "taxi", "loaded", "car".
    struct Vehicle {
        std::string type;
        TrafficAgent::Kind kind = TrafficAgent::Kind::CAR;
        std::string model;
        std::uint32_t tint = 0;
        bool operator==(const Vehicle&) const = default;
    };

    explicit TrafficMix(std::uint64_t seed = 0);

    static double moto_share(bool near_a_market, double busy_level);
    static bool near_market(const glm::vec3& pos, const std::vector<glm::vec2>& markets);
    // Market places first (kind "market"), then landmarks whose id starts with the prefix.
    static std::vector<glm::vec2> market_points(const DistrictData* data);

    Vehicle next(double moto_share, double taxi_share);

private:
    // Adds the share (clamped to 0..1) to the accumulator; fires when the sum reaches 1.
    static bool tick_(double& accumulator, double share);
    std::uint32_t private_tint_();

    kv::Pcg32 rng_;
    double truck_ = 0.0, moto_ = 0.0, taxi_ = 0.0, loaded_ = 0.0;
};

} // namespace korvane
