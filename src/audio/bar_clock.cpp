/*
 * Places times on the bar grid, treating a time within a tiny tolerance of a bar line as on it.
 */
#include "src/audio/bar_clock.h"

#include <cmath>

namespace korvane {

int64_t BarClock::bar_index(double t) { return int64_t(std::floor(t / bar_length() + BAR_TOLERANCE)); }

int BarClock::bar_in_loop(double t) {
    // The remainder keeps the sign: bar -1 gives -1, wrapped to 7.
    const int64_t m = bar_index(t) % LOOP_BARS;
    return int(m < 0 ? m + LOOP_BARS : m);
}

double BarClock::time_to_next_bar(double t) {
    const double bars = t / bar_length();
    if (std::abs(bars - std::round(bars)) <= BAR_TOLERANCE) return 0.0;
    return (std::ceil(bars) - bars) * bar_length();
}

} // namespace korvane
