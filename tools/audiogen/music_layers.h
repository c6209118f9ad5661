#pragma once
// MusicLayers: the two layers of the music loop, eight bars at 108 beats a minute in
// A minor (Am F C G Am F Dm E), exactly 784000 frames at 44100 Hz (a beat is 24500
// frames). The base layer carries drums, bass and pads; the high layer adds a plucked
// guitar figure, hi-hats and a lead melody over the same chords. Notes that ring past
// the end of the loop continue at its start, so the loop has no seam.

#include <cstdint>

#include "tools/audiogen/synth.h"

namespace korvane::audiogen {

class MusicLayers {
public:
    static constexpr int64_t BEAT_FRAMES = 24500;
    static constexpr int64_t BAR_FRAMES = 4 * BEAT_FRAMES;
    static constexpr int64_t STEP_FRAMES = BEAT_FRAMES / 4; // a sixteenth
    static constexpr int BARS = 8;
    static constexpr int64_t LOOP_FRAMES = BARS * BAR_FRAMES; // 784000

    static Synth::Buffer music_base();
    static Synth::Buffer music_high();
};

} // namespace korvane::audiogen
