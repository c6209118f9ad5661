/*
 * Switches with hysteresis: between MUSIC_NEAR_M and MUSIC_FAR_M the present state holds, so small
 * movements around one limit do not flip it, and a missing distance means low.
 */
#include "src/core/music_intensity.h"

#include "src/core/tunables.h"

namespace korvane {

bool MusicIntensity::update(std::optional<double> dest_distance_m) {
    bool want = false;
    if (dest_distance_m) {
        want = high_;
        if (!high_ && *dest_distance_m < Tunables::MUSIC_NEAR_M) want = true;
        if (high_ && *dest_distance_m > Tunables::MUSIC_FAR_M) want = false;
    }
    if (want == high_) return false;
    high_ = want;
    return true;
}

bool MusicIntensity::reset() {
    if (!high_) return false;
    high_ = false;
    return true;
}

} // namespace korvane
