#pragma once
// The passenger of a district offer: whether their profile is complete, how they pay
// and how long they keep the driver waiting at the pickup. Decided from the session
// seed and the offer id alone, so a replayed session gives every offer the same
// passenger whatever else happens in between.

#include <cstdint>
#include <string>

#include "src/core/ride_offer.h"

namespace korvane {

struct PassengerProfile {
    static constexpr double BADGE_SHARE = 0.7;
    static constexpr double CASH_SHARE = 0.7;
    static constexpr double LATE_CHANCE_BADGE = 0.1;
    static constexpr double LATE_CHANCE_NO_BADGE = 0.3;
    static constexpr double DELAY_MIN_S = 4.0;
    static constexpr double DELAY_MAX_S = 14.0;
    static constexpr uint64_t SEED_SALT = 0x9A55F11EULL;
    static constexpr uint64_t MIX_ADDEND = 0x61C88647ULL;
    static constexpr uint64_t MIX_MULTIPLIER = 0x2545F4914F6CDD1DULL;

    bool badge = true;
    std::string payment = RideOffer::PAY_CASH; // RideOffer::PAY_CASH or PAY_CARD
    double late_delay_s = 0.0;                 // 0 for a passenger on time

    // The profile of offer `offer_id` in the session seeded with `shift_seed`.
    static PassengerProfile draw(int64_t shift_seed, int64_t offer_id);
    // Two rounds of multiply and xor-shift over 64 bits, wrapping (negative inputs stand
    // for their two's-complement bits).
    static uint64_t mix(uint64_t a, uint64_t b);

    bool operator==(const PassengerProfile&) const = default;
};

} // namespace korvane
