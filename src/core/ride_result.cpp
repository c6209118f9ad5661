/*
 * Builds a zeroed penalty breakdown and checks that a finished record is consistent in its ranges,
 * money and penalties.
 */
#include "src/core/ride_result.h"

namespace korvane {

std::map<std::string, double> RideResult::empty_breakdown() {
    std::map<std::string, double> b;
    for (const char* key : BREAKDOWN_KEYS)
        b[key] = 0.0;
    return b;
}

bool RideResult::is_valid() const {
    if (stars < MIN_STARS || stars > MAX_STARS) return false;
    if (!(rating_exact >= 1.0 && rating_exact <= 5.0)) return false;
    if (fare < 0 || tip < 0 || damage_fee < 0 || approach_fee < 0 || waiting_fee < 0) return false;
    if (total != fare + approach_fee + waiting_fee + tip) return false;
    for (const char* key : BREAKDOWN_KEYS) {
        auto it = breakdown.find(key);
        // Every key must be present, even for a zero penalty; the negated comparison also rejects
        // NaN. Extra keys are not looked at.
        if (it == breakdown.end() || !(it->second >= 0.0)) return false;
    }
    return true;
}

} // namespace korvane
