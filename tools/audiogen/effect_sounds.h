#pragma once
// EffectSounds: the world's effects: the engine loop (2 s, a whole number of firing
// periods so that it loops without a seam), the horn, light and heavy impacts, the two
// chimes and the interface click.

#include "tools/audiogen/synth.h"

namespace korvane::audiogen {

class EffectSounds {
public:
    static constexpr double ENGINE_FIRING_HZ = 45.0; // 980 frames a firing, 90 firings a loop
    static constexpr double ENGINE_LOOP_S = 2.0;

    static Synth::Buffer engine_loop();
    static Synth::Buffer horn();
    static Synth::Buffer impact_light();
    static Synth::Buffer impact_heavy();
    static Synth::Buffer chime_offer();
    static Synth::Buffer chime_success();
    static Synth::Buffer ui_click();
};

} // namespace korvane::audiogen
