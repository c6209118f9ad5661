#pragma once
// AmbientSounds: the two ambience loops, city (12 s: traffic rumble and swish that swell
// and ebb, a few distant horns) and rain (8 s: a wash of drops and single drops). Both
// are built circularly, so the end runs into the start without a seam.

#include "tools/audiogen/synth.h"

namespace korvane::audiogen {

class AmbientSounds {
public:
    static constexpr double CITY_LOOP_S = 12.0;
    static constexpr double RAIN_LOOP_S = 8.0;

    static Synth::Buffer ambience_city();
    static Synth::Buffer rain_loop();
};

} // namespace korvane::audiogen
