/*
 * Gives read access to a ride's payment kind and a printable name for each state.
 */
#include "src/core/ride.h"

namespace korvane {

const std::string& Ride::payment() const {
    // Static, so the returned reference stays valid when there is no offer.
    static const std::string none;
    return offer ? offer->payment : none;
}

const char* Ride::state_name(State state) {
    switch (state) {
    case State::OFFERED:
        return "OFFERED";
    case State::TO_PICKUP:
        return "TO_PICKUP";
    case State::ON_BOARD:
        return "ON_BOARD";
    case State::COMPLETED:
        return "COMPLETED";
    case State::CANCELLED:
        return "CANCELLED";
    }
    return "";
}

} // namespace korvane
