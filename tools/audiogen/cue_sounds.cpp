/*
 * Renders short interface cues in two ways: struck notes go through one shared helper, while
 * glides, buzzes and the swoosh are shaped directly from the Synth generators. Each cue fades its
 * parts at the edges to avoid clicks and normalizes last, since mixing changes the peak. The
 * buffers do not loop, so whatever passes the end is cut.
 */
#include "tools/audiogen/cue_sounds.h"

#include <initializer_list>

namespace korvane::audiogen {

namespace {

// Higher partials die sooner than the fundamental, so a note starts clear and turns mellow as it
// rings.
const std::vector<Synth::Partial> SOFT = {{1.0, 1.0, 0.16}, {2.0, 0.2, 0.08}, {3.0, 0.05, 0.05}};
const std::vector<Synth::Partial> BRIGHT = {{1.0, 1.0, 0.14}, {2.0, 0.4, 0.09}, {3.0, 0.2, 0.05}, {4.0, 0.1, 0.03}};

// Notes (midi, start s) of one timbre in a buffer of `seconds`, then faded out and levelled.
Synth::Buffer notes(double seconds, std::initializer_list<std::pair<double, double>> list,
                    const std::vector<Synth::Partial>& timbre, float peak = 0.5f) {
    // Each note lasts `seconds - start`, so all end with the buffer; a start must not exceed
    // `seconds`, or the length would go negative.
    Synth::Buffer out(size_t(Synth::frames(seconds)), 0.f);
    float gain = 1.f;
    for (const auto& [midi, start] : list) {
        Synth::mix_into(out, Synth::bell(Synth::midi_hz(midi), seconds - start, timbre, 0.003), Synth::frames(start),
                        gain);
        // Later notes step back: three notes get gains 1, 0.9 and 0.81.
        gain *= 0.9f;
    }
    Synth::attack_release(out, 0.0, 0.03);
    Synth::normalize(out, peak);
    return out;
}

} // namespace

Synth::Buffer CueSounds::ui_notify() { return notes(0.4, {{81, 0.0}, {86, 0.09}}, SOFT); }

Synth::Buffer CueSounds::ui_accept() { return notes(0.4, {{84, 0.0}, {91, 0.07}}, BRIGHT); }

Synth::Buffer CueSounds::ui_decline() { return notes(0.4, {{76, 0.0}, {72, 0.09}}, SOFT, 0.45f); }

Synth::Buffer CueSounds::ui_expire() { return notes(0.65, {{81, 0.0}, {79, 0.12}, {76, 0.24}}, SOFT, 0.4f); }

Synth::Buffer CueSounds::ui_message() {
    // Two bubbles: quick upward glides.
    Synth::Buffer out(size_t(Synth::frames(0.3)), 0.f);
    for (double start : {0.0, 0.11}) {
        Synth::Buffer pop = Synth::sweep(620.0, 1250.0, 0.06, 0.03);
        Synth::attack_release(pop, 0.003, 0.01);
        // A glide lasts 0.06 s and the second starts at 0.11 s, so 0.05 s of silence separates
        // them.
        Synth::mix_into(out, pop, Synth::frames(start));
    }
    Synth::normalize(out, 0.5f);
    return out;
}

Synth::Buffer CueSounds::ui_back() {
    Synth::Buffer out = Synth::sweep(1000.0, 600.0, 0.09, 0.03);
    Synth::attack_release(out, 0.002, 0.02);
    Synth::normalize(out, 0.4f);
    return out;
}

Synth::Buffer CueSounds::ui_refuse() {
    // Two low buzzes.
    Synth::Buffer out(size_t(Synth::frames(0.3)), 0.f);
    for (double start : {0.0, 0.12}) {
        // Nine odd harmonics reach 17 x 180 = 3060 Hz; the low-pass then takes the edge off the
        // upper ones.
        Synth::Buffer buzz = Synth::harmonic_tone(180.0, 0.08, 9, true);
        Synth::lowpass(buzz, 1800.0);
        Synth::attack_release(buzz, 0.004, 0.015);
        Synth::mix_into(out, buzz, Synth::frames(start));
    }
    Synth::normalize(out, 0.45f);
    return out;
}

Synth::Buffer CueSounds::ui_phone() {
    // A rising swoosh that lands on a soft tone.
    kv::Pcg32 rng(0x9403E);
    const int64_t n = Synth::frames(0.4);
    Synth::Buffer src = Synth::noise(n, rng);
    // Only the first 0.2 s is filled; the rest stays silent under the tone.
    Synth::Buffer swoosh(size_t(n), 0.f);
    // 441 frames are 10 ms, which splits the 0.2 s swoosh into 20 whole blocks. Filter centre and
    // gain are constant within a block and step up or down between blocks.
    const int64_t block = 441;
    for (int64_t b = 0; b * block < Synth::frames(0.2); ++b) {
        // k runs from 0 to 0.95. The centre climbs from 500 to 2875 Hz, while the gain rises from
        // 0 to 1 at block 16 (k = 0.8) and falls to 0.25 in block 19.
        const double k = double(b * block) / double(Synth::frames(0.2));
        Synth::Buffer part(src.begin() + b * block, src.begin() + (b + 1) * block);
        Synth::bandpass(part, 500.0 + 2500.0 * k, 2.0);
        for (size_t i = 0; i < part.size(); ++i)
            part[i] *= float(k < 0.8 ? k / 0.8 : (1.0 - k) / 0.2);
        Synth::mix_into(swoosh, part, b * block);
    }
    Synth::normalize(swoosh, 1.f);
    // Tone and swoosh both have peak 1 here, so the 0.5 below puts the swoosh at half the tone's
    // peak.
    Synth::Buffer out = notes(0.4, {{88, 0.17}}, SOFT, 1.f);
    Synth::mix_into(out, swoosh, 0, 0.5f);
    Synth::normalize(out, 0.5f);
    return out;
}

} // namespace korvane::audiogen
