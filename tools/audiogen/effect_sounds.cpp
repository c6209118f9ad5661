/*
 * Synthesises the engine, horn, impacts, chimes and click by layering decaying sweeps, bells and
 * filtered noise. The first layer usually sets the length of the buffer, and later layers are
 * added into it without extending it. The engine is the one loop here: its pulses wrap and its
 * final filter is circular, while the one-shot sounds simply end. Levels are set by a closing
 * normalize, so the gains before it matter only relative to each other.
 */
#include "tools/audiogen/effect_sounds.h"

#include <cmath>

namespace korvane::audiogen {

namespace {

// The upper ratios 3.01 and 4.2 are not whole multiples, which gives the chimes a slight metallic
// colour.
const std::vector<Synth::Partial> BELL = {{1.0, 1.0, 0.45}, {2.0, 0.35, 0.25}, {3.01, 0.15, 0.15}, {4.2, 0.08, 0.08}};

} // namespace

Synth::Buffer EffectSounds::engine_loop() {
    kv::Pcg32 rng(0xE461);
    Synth::Buffer out(size_t(Synth::frames(ENGINE_LOOP_S)), 0.f);
    // 44100 / 45 is exactly 980 frames. A firing rate that does not divide RATE would be truncated
    // here and drift away from the hum below.
    const int64_t firing = int64_t(Synth::RATE / ENGINE_FIRING_HZ); // 980
    const int64_t count = int64_t(out.size()) / firing;             // 90
    // Each firing: a short rasp of low-passed noise and two damped body tones; a pattern of
    // six slightly uneven strengths keeps it from sounding like a buzzer.
    const float strength[] = {1.0f, 0.86f, 0.95f, 0.9f, 1.0f, 0.82f};
    // Two firings' worth of noise, used in turn by even and odd firings, so that neighbouring
    // rasps differ.
    Synth::Buffer rasp_src = Synth::noise(firing * 2, rng);
    for (int64_t k = 0; k < count; ++k) {
        // A pulse lasts 0.06 s, or 2646 frames, so it rings on under the next two firings. The
        // last pulses therefore spill over the end and must wrap.
        Synth::Buffer pulse = Synth::sweep(95.0, 80.0, 0.06, 0.018);
        Synth::Buffer body = Synth::sweep(190.0, 170.0, 0.04, 0.010);
        Synth::mix_into(pulse, body, 0, 0.45f);
        Synth::Buffer rasp(rasp_src.begin() + (k % 2) * firing, rasp_src.begin() + (k % 2) * firing + firing);
        Synth::lowpass(rasp, 900.0);
        Synth::decay(rasp, 0.001, 0.008);
        Synth::mix_into(pulse, rasp, 0, 0.5f);
        // 90 firings hold 15 full patterns of six, so the pattern also continues evenly across the
        // seam.
        Synth::mix_into(out, pulse, k * firing, strength[k % 6], true);
    }
    // A steady hum under the firings: the firing rate and its octave.
    for (size_t i = 0; i < out.size(); ++i) {
        // 45 Hz and 90 Hz make 90 and 180 whole cycles in 2 s, so the hum needs no wrapping.
        const double t = double(i) / Synth::RATE;
        out[i] += float(0.25 * Synth::sine(ENGINE_FIRING_HZ * t) + 0.12 * Synth::sine(2 * ENGINE_FIRING_HZ * t));
    }
    // Circular, so that the filter's start-up does not leave a mark at the loop point.
    Synth::lowpass(out, 2500.0, true);
    Synth::normalize(out, 0.7f);
    return out;
}

Synth::Buffer EffectSounds::horn() {
    // Two reed tones a minor third apart, square-ish and mellowed.
    Synth::Buffer out = Synth::harmonic_tone(415.3, 0.65, 12, true);
    Synth::Buffer high = Synth::harmonic_tone(493.9, 0.65, 12, true);
    Synth::mix_into(out, high, 0, 0.9f);
    Synth::lowpass(out, 2800.0);
    // Fading after the filter makes the horn start at zero and end close to it, without clicks.
    Synth::attack_release(out, 0.012, 0.07);
    Synth::normalize(out, 0.7f);
    return out;
}

Synth::Buffer EffectSounds::impact_light() {
    kv::Pcg32 rng(0x1A11);
    Synth::Buffer out = Synth::noise(Synth::frames(0.4), rng);
    Synth::bandpass(out, 1500.0, 0.9);
    Synth::decay(out, 0.0005, 0.05);
    // Uneven ratios such as 2.3 and 3.7 make this a dull knock instead of a clear note.
    Synth::Buffer knock = Synth::bell(230.0, 0.4, {{1.0, 1.0, 0.07}, {2.3, 0.5, 0.04}, {3.7, 0.3, 0.03}}, 0.0005);
    Synth::mix_into(out, knock, 0, 0.8f);
    // A small rattle of the panels just after.
    Synth::Buffer rattle = Synth::noise(Synth::frames(0.12), rng);
    Synth::bandpass(rattle, 3200.0, 2.0);
    Synth::decay(rattle, 0.002, 0.03);
    // Starts 45 ms in and ends at 0.165 s, well inside the 0.4 s buffer.
    Synth::mix_into(out, rattle, Synth::frames(0.045), 0.4f);
    Synth::normalize(out, 0.7f);
    return out;
}

Synth::Buffer EffectSounds::impact_heavy() {
    kv::Pcg32 rng(0x4EA7);
    // The longest layer goes first because its 1 s is the length of the whole sound.
    Synth::Buffer out = Synth::sweep(75.0, 38.0, 1.0, 0.22); // the thud of the body
    Synth::Buffer crunch = Synth::noise(Synth::frames(0.6), rng);
    Synth::lowpass(crunch, 1400.0);
    Synth::decay(crunch, 0.001, 0.14);
    Synth::mix_into(out, crunch, 0, 0.9f);
    Synth::Buffer metal =
        Synth::bell(310.0, 1.0, {{1.0, 0.6, 0.35}, {1.47, 0.5, 0.3}, {2.36, 0.4, 0.22}, {3.9, 0.25, 0.15}}, 0.001);
    // Delayed by 5 ms, so the last 5 ms of this equally long ring are cut off.
    Synth::mix_into(out, metal, Synth::frames(0.005), 0.35f);
    // Debris settling: a few late clicks.
    for (int i = 0; i < 7; ++i) {
        Synth::Buffer bit = Synth::bell(rng.randf_range(1800.0, 4200.0), 0.05, {{1.0, 1.0, 0.008}}, 0.0002);
        // The latest click starts at 0.6 s and lasts 0.05 s, so it ends before the buffer does.
        Synth::mix_into(out, bit, Synth::frames(rng.randf_range(0.12, 0.6)), float(rng.randf_range(0.08, 0.2)));
    }
    Synth::normalize(out, 0.9f);
    return out;
}

Synth::Buffer EffectSounds::chime_offer() {
    // Two rising notes, E5 then A5.
    Synth::Buffer out = Synth::bell(Synth::midi_hz(76), 1.0, BELL);
    // 0.16 + 0.84 = 1.0 s: the second note ends exactly with the first, and one fade serves both.
    Synth::mix_into(out, Synth::bell(Synth::midi_hz(81), 0.84, BELL), Synth::frames(0.16));
    Synth::attack_release(out, 0.0, 0.05);
    Synth::normalize(out, 0.6f);
    return out;
}

Synth::Buffer EffectSounds::chime_success() {
    // An arpeggio up the C major chord to the octave.
    Synth::Buffer out(size_t(Synth::frames(1.4)), 0.f);
    const double notes[] = {72, 76, 79, 84};
    // Note i starts at 0.11 x i and is shortened by as much; the top note starts at 0.33 s, lasts
    // 1.07 s and is the loudest.
    for (int i = 0; i < 4; ++i)
        Synth::mix_into(out, Synth::bell(Synth::midi_hz(notes[i]), 1.4 - 0.11 * i, BELL), Synth::frames(0.11 * i),
                        i == 3 ? 1.f : 0.8f);
    Synth::attack_release(out, 0.0, 0.08);
    Synth::normalize(out, 0.6f);
    return out;
}

Synth::Buffer EffectSounds::ui_click() {
    kv::Pcg32 rng(0xC11C);
    Synth::Buffer out = Synth::bell(2400.0, 0.04, {{1.0, 1.0, 0.004}, {1.9, 0.3, 0.002}}, 0.0002);
    Synth::Buffer tick = Synth::noise(Synth::frames(0.004), rng);
    // With no attack the tick is at full strength from its first frame, which gives the click its
    // hard edge.
    Synth::decay(tick, 0.0, 0.0008);
    Synth::mix_into(out, tick, 0, 0.3f);
    Synth::normalize(out, 0.5f);
    return out;
}

} // namespace korvane::audiogen
