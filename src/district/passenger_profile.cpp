#include "src/district/passenger_profile.h"

#include "engine/core/pcg32.h"

namespace korvane {

uint64_t PassengerProfile::mix(uint64_t a, uint64_t b) {
    // Unsigned arithmetic wraps by definition; the bits equal those of a wrapping signed mix.
    uint64_t x = (a + MIX_ADDEND) * MIX_MULTIPLIER;
    x ^= x >> 29;
    x = (x + b) * MIX_MULTIPLIER;
    x ^= x >> 32;
    return x;
}

PassengerProfile PassengerProfile::draw(int64_t shift_seed, int64_t offer_id) {
    kv::Pcg32 rng(mix(uint64_t(shift_seed) ^ SEED_SALT, uint64_t(offer_id)));
    const double u_badge = rng.randf();
    const double u_cash = rng.randf();
    const double u_late = rng.randf();
    const double delay = rng.randf_range(DELAY_MIN_S, DELAY_MAX_S); // drawn whether or not late
    PassengerProfile p;
    p.badge = u_badge < BADGE_SHARE;
    p.payment = u_cash < CASH_SHARE ? RideOffer::PAY_CASH : RideOffer::PAY_CARD;
    const bool late = u_late < (p.badge ? LATE_CHANCE_BADGE : LATE_CHANCE_NO_BADGE);
    p.late_delay_s = late ? delay : 0.0;
    return p;
}

} // namespace korvane
