/*
 * Sequences two layers of one music loop on a shared grid of bars and sixteenth steps. Tables hold
 * the chords, bass pattern, picking and melody; small instrument functions render single notes,
 * which are mixed in at their grid position with wrapping. Both layers read the same chord table
 * and have the same length, so they line up when played together. Each layer draws its noise from
 * its own seeded generator, and the order of those draws is part of the result.
 */
#include "tools/audiogen/music_layers.h"

#include <array>
#include <cmath>

namespace korvane::audiogen {

namespace {

// Pitches are MIDI note numbers, so an octave is 12.
struct Chord {
    int root;                 // bass note
    std::array<int, 3> tones; // pad voicing
};
// One entry a bar. Neighbouring voicings stay close: from Am to F just the top tone moves, 64 to
// 65. An extra entry fails to compile, but a missing one would silently become zeros.
constexpr std::array<Chord, MusicLayers::BARS> CHORDS = {{
    {45, {57, 60, 64}}, // Am
    {41, {57, 60, 65}}, // F
    {48, {55, 60, 64}}, // C
    {43, {55, 59, 62}}, // G
    {45, {57, 60, 64}}, // Am
    {41, {57, 60, 65}}, // F
    {38, {57, 62, 65}}, // Dm
    {40, {56, 59, 64}}, // E
}};

// Start frame of a step: at(3, 6) = 3 x 98000 + 6 x 6125 = 330750. Whole frames throughout, so no
// rounding builds up over the loop.
int64_t at(int bar, int step) { return bar * MusicLayers::BAR_FRAMES + step * MusicLayers::STEP_FRAMES; }
// Length of a run of steps in seconds: 4 steps are 24500 frames, about 0.556 s.
double steps_s(int steps) { return double(steps * MusicLayers::STEP_FRAMES) / Synth::RATE; }

Synth::Buffer kick() {
    // The fast fall in pitch gives the thump; the 10 ms click on top marks the onset.
    Synth::Buffer k = Synth::sweep(120.0, 42.0, 0.35, 0.12);
    Synth::Buffer click = Synth::bell(1600.0, 0.01, {{1.0, 1.0, 0.002}}, 0.0001);
    Synth::mix_into(k, click, 0, 0.2f);
    return k;
}

Synth::Buffer snare(kv::Pcg32& rng) {
    Synth::Buffer s = Synth::noise(Synth::frames(0.25), rng);
    Synth::bandpass(s, 1900.0, 0.8);
    Synth::decay(s, 0.0005, 0.07);
    // Levels the filtered noise first, so that the 0.6 of the drum tone below is a fixed share.
    Synth::normalize(s, 1.f);
    Synth::mix_into(s, Synth::sweep(230.0, 180.0, 0.12, 0.04), 0, 0.6f);
    return s;
}

Synth::Buffer hat(kv::Pcg32& rng, double decay_s) {
    // Five decay times long: the noise has fallen to about 0.7 % (e^-5) by the end, so it needs no
    // fade-out.
    Synth::Buffer h = Synth::noise(Synth::frames(decay_s * 5), rng);
    Synth::highpass(h, 7000.0);
    Synth::decay(h, 0.0003, decay_s);
    Synth::normalize(h, 1.f);
    return h;
}

Synth::Buffer bass_note(int midi, int steps) {
    const double hz = Synth::midi_hz(midi);
    Synth::Buffer b = Synth::harmonic_tone(hz, steps_s(steps), 5, false);
    Synth::lowpass(b, 650.0);
    Synth::decay(b, 0.004, 0.35);
    // The decay alone would still be audible where a short note ends; the 25 ms release prevents a
    // click.
    Synth::attack_release(b, 0.0, 0.025);
    return b;
}

Synth::Buffer pad_note(int midi, double seconds) {
    const double hz = Synth::midi_hz(midi);
    // Two copies detuned by 0.3 % up and down beat slowly against each other: at 220 Hz about 1.3
    // times a second.
    Synth::Buffer p = Synth::harmonic_tone(hz * 1.003, seconds, 8, false);
    Synth::mix_into(p, Synth::harmonic_tone(hz * 0.997, seconds, 8, false), 0);
    Synth::lowpass(p, 1400.0);
    Synth::lowpass(p, 1400.0);
    // With its slow fade in and out a pad blends into the next bar's, which it overlaps by 0.3 s.
    Synth::attack_release(p, 0.25, 0.35);
    return p;
}

// A flute-like lead: a sine with a little of its second and third harmonics and a vibrato.
Synth::Buffer lead_note(int midi, double seconds) {
    const double hz = Synth::midi_hz(midi);
    Synth::Buffer b(size_t(Synth::frames(seconds)), 0.f);
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / Synth::RATE;
        // The vibrato grows over the first 0.25 s to 0.4 %, so short notes stay nearly straight.
        const double vib = 1.0 + 0.004 * std::min(1.0, t / 0.25) * Synth::sine(5.2 * t);
        // The phase is summed frame by frame because the frequency varies; computing it as hz x t
        // would distort the pitch. The harmonics use multiples of the same phase and so follow the
        // vibrato.
        phase += hz * vib / Synth::RATE;
        b[i] = float(Synth::sine(phase) + 0.3 * Synth::sine(2 * phase) + 0.08 * Synth::sine(3 * phase));
    }
    Synth::attack_release(b, 0.03, 0.09);
    Synth::decay(b, 0.0, 1.6);
    return b;
}

// Position on the grid, MIDI pitch, and length in steps.
struct Note {
    int bar;
    int step;
    int midi;
    int steps;
};
// A single voice: no note runs into the next or past its bar. The last note ends exactly at the
// end of the loop.
constexpr Note MELODY[] = {
    {0, 0, 76, 4}, {0, 4, 72, 2}, {0, 6, 74, 2}, {0, 8, 76, 6},                  // Am
    {1, 0, 72, 4}, {1, 4, 69, 4}, {1, 8, 72, 2}, {1, 10, 74, 2}, {1, 12, 72, 4}, // F
    {2, 0, 67, 4}, {2, 4, 72, 4}, {2, 8, 76, 4}, {2, 12, 74, 4},                 // C
    {3, 0, 74, 6}, {3, 6, 71, 2}, {3, 8, 67, 8},                                 // G
    {4, 0, 76, 4}, {4, 4, 79, 2}, {4, 6, 76, 2}, {4, 8, 81, 6},  {4, 14, 79, 2}, // Am
    {5, 0, 77, 4}, {5, 4, 76, 2}, {5, 6, 74, 2}, {5, 8, 72, 8},                  // F
    {6, 0, 74, 4}, {6, 4, 77, 4}, {6, 8, 76, 4}, {6, 12, 74, 4},                 // Dm
    {7, 0, 71, 6}, {7, 6, 68, 2}, {7, 8, 71, 4}, {7, 12, 76, 4},                 // E
};

} // namespace

Synth::Buffer MusicLayers::music_base() {
    kv::Pcg32 rng(0xBA5E);
    Synth::Buffer out(size_t(LOOP_FRAMES), 0.f);
    // Drum sounds are rendered once and reused for every hit. The snare draws from `rng` before
    // the shaker, so swapping these lines changes both.
    const Synth::Buffer k = kick();
    const Synth::Buffer sn = snare(rng);
    const Synth::Buffer shaker = hat(rng, 0.022);
    const float shaker_accent[] = {0.5f, 0.25f, 0.8f, 0.3f};
    struct BassStep {
        int step;
        int interval;
        int steps;
    };
    // Step, semitones above the chord's root, length in steps. In the Am bar (root 45) this plays
    // 45, 57, 45, 52, 57, 52, 45, with a rest at step 5.
    constexpr BassStep BASS[] = {{0, 0, 3}, {3, 12, 2}, {6, 0, 2}, {8, 7, 3}, {11, 12, 1}, {12, 7, 2}, {14, 0, 2}};
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& c = CHORDS[size_t(bar)];
        for (int step : {0, 8})
            Synth::mix_into(out, k, at(bar, step), 0.9f, true);
        if (bar % 2 == 1) Synth::mix_into(out, k, at(bar, 6), 0.55f, true);
        // A pickup into the repeat: it starts at frame 771750 and lasts 15435 frames, so its last
        // 3185 wrap to the start of the loop.
        if (bar == BARS - 1) Synth::mix_into(out, k, at(bar, 14), 0.6f, true);
        for (int step : {4, 12})
            Synth::mix_into(out, sn, at(bar, step), 0.45f, true);
        for (int step = 0; step < 16; ++step)
            Synth::mix_into(out, shaker, at(bar, step), 0.11f * shaker_accent[step % 4], true);
        for (const BassStep& b : BASS)
            Synth::mix_into(out, bass_note(c.root + b.interval, b.steps), at(bar, b.step), 0.55f, true);
        for (int tone : c.tones)
            Synth::mix_into(out, pad_note(tone, steps_s(16) + 0.3), at(bar, 0), 0.05f, true);
    }
    Synth::normalize(out, 0.55f);
    return out;
}

Synth::Buffer MusicLayers::music_high() {
    kv::Pcg32 rng(0x4167);
    Synth::Buffer out(size_t(LOOP_FRAMES), 0.f);
    const Synth::Buffer closed = hat(rng, 0.018);
    const Synth::Buffer open = hat(rng, 0.06);
    // The guitar figure: sixteenths picking the chord's tones an octave up.
    constexpr int PICK_STEPS[] = {0, 2, 3, 5, 6, 8, 10, 11, 13, 14};
    // Index into the chord's tones, paired entry by entry with PICK_STEPS, so both arrays need the
    // same length. The first pick of bar 0 takes tone 2: 64 + 12 = 76.
    constexpr int PICK_TONE[] = {2, 0, 1, 2, 1, 0, 2, 1, 0, 1};
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& c = CHORDS[size_t(bar)];
        for (size_t i = 0; i < std::size(PICK_STEPS); ++i) {
            // Each pluck draws fresh noise, so repeated notes differ slightly.
            Synth::Buffer p = Synth::pluck(Synth::midi_hz(c.tones[size_t(PICK_TONE[i])] + 12), 0.4, 0.75, rng);
            Synth::highpass(p, 250.0);
            // Fades the string out where its 0.4 s are cut, since it may still be ringing.
            Synth::attack_release(p, 0.0, 0.05);
            // Of the picked steps, 0 and 8 are the ones that fall on a beat and get the full
            // accent.
            const float accent = PICK_STEPS[i] % 4 == 0 ? 1.f : 0.75f;
            Synth::mix_into(out, p, at(bar, PICK_STEPS[i]), 0.32f * accent, true);
        }
        // Hats on every second step: closed on the beats, open and a little louder between them.
        for (int step = 0; step < 16; step += 2)
            Synth::mix_into(out, step % 4 == 2 ? open : closed, at(bar, step), step % 4 == 2 ? 0.1f : 0.07f, true);
    }
    for (const Note& n : MELODY)
        Synth::mix_into(out, lead_note(n.midi, steps_s(n.steps)), at(n.bar, n.step), 0.22f, true);
    Synth::normalize(out, 0.45f);
    return out;
}

} // namespace korvane::audiogen
