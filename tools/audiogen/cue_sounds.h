#pragma once
// CueSounds: the eight interface cues of assets/audio/ui: short, soft tones that tell
// apart a notice, a message, a yes, a no, a lapse, a step back, a refusal and the phone.

#include "tools/audiogen/synth.h"

namespace korvane::audiogen {

class CueSounds {
public:
    static Synth::Buffer ui_notify();
    static Synth::Buffer ui_accept();
    static Synth::Buffer ui_decline();
    static Synth::Buffer ui_expire();
    static Synth::Buffer ui_message();
    static Synth::Buffer ui_back();
    static Synth::Buffer ui_refuse();
    static Synth::Buffer ui_phone();
};

} // namespace korvane::audiogen
