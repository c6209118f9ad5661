#pragma once
// One offer from the moment it is presented until it is completed or cancelled.
// Shared with the whole game; only its RideModel changes it.

#include <cstdint>
#include <memory>
#include <string>

#include "src/core/ride_offer.h"

namespace korvane {

struct Ride {
    enum class State { OFFERED, TO_PICKUP, ON_BOARD, COMPLETED, CANCELLED };

    static constexpr const char* CANCEL_EXPIRED = "EXPIRED";
    static constexpr const char* CANCEL_SHIFT_ENDED = "SHIFT_ENDED";
    static constexpr const char* CANCEL_DECLINED = "DECLINED";
    static constexpr const char* CANCEL_NO_SHOW = "NO_SHOW";

    std::shared_ptr<RideOffer> offer;
    State state = State::OFFERED;
    double elapsed_s = 0.0;  // on board, cash collection not counted
    double par_time_s = 0.0; // fixed at creation
    int64_t light_hits = 0;
    int64_t heavy_hits = 0;
    int64_t hard_brakes = 0;
    double pickup_stop_dist_m = 0.0;
    double dest_stop_dist_m = 0.0;
    std::string cancel_reason;
    bool waiting = false;
    bool passenger_arrived = false;
    double waited_s = 0.0;
    int64_t waiting_fee = 0; // fixed at boarding
    int64_t cancel_fee = 0;
    bool collecting = false;
    double collect_s = 0.0;

    // The offer's payment kind.
    const std::string& payment() const;

    // "OFFERED", "TO_PICKUP", "ON_BOARD", "COMPLETED", "CANCELLED".
    static const char* state_name(State state);
};

} // namespace korvane
