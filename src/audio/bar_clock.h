#pragma once
// BarClock: the musical clock of the music loop (static). 108 beats a minute, four beats
// a bar, eight bars a loop: a bar lasts 2.2222 s and the loop 784000 samples at 44100 Hz
// (17.7778 s), exactly eight bars. Times are seconds from the start of the loop.

#include <cstdint>

namespace korvane {

class BarClock {
public:
    static constexpr double BPM = 108.0;
    static constexpr int BEATS_PER_BAR = 4;
    static constexpr int LOOP_BARS = 8;
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int64_t LOOP_SAMPLES = 784000;
    static constexpr double BAR_TOLERANCE = 1e-9; // of a bar

    static double beat_length() { return 60.0 / BPM; }
    static double bar_length() { return BEATS_PER_BAR * 60.0 / BPM; }
    static double loop_length() { return double(LOOP_SAMPLES) / double(SAMPLE_RATE); }

    static int64_t bar_index(double t);
    // The bar within the loop, 0 .. 7, never negative.
    static int bar_in_loop(double t);
    // 0 on a bar line (within the tolerance), else the time left to the next one.
    static double time_to_next_bar(double t);
    static double quantize_to_next_bar(double t) { return t + time_to_next_bar(t); }
};

} // namespace korvane
