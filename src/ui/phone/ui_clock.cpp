/*
 * Turns elapsed session seconds into the phone's clock text, battery level and network bars.
 * Nothing is accumulated between calls: each value is worked out afresh from the seconds, so
 * asking twice at the same moment gives the same answer. Overrides set through the two setters
 * take precedence until they are cleared, and both the session time and an override pass through
 * the same wrap into one day.
 */
#include "src/ui/phone/ui_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/format.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

const UiClock* UiClock::of_hub() {
    Ui* hub = Ui::instance();
    return hub != nullptr ? dynamic_cast<const UiClock*>(hub->clock.get()) : nullptr;
}

namespace {

// The remainder of a negative number is negative in C++, so a day is added back: -1 becomes 1439,
// which shows as 23:59.
int wrap_day(int64_t minutes) {
    const int64_t m = minutes % UiClock::MINUTES_PER_DAY;
    return int(m < 0 ? m + UiClock::MINUTES_PER_DAY : m);
}

// Whole units of `unit` seconds in max(seconds, 0); not-a-number counts as 0.
int64_t whole(double seconds, double unit) {
    // Written as a negated comparison so that not-a-number also lands here; the cap below keeps
    // the cast within 64 bits.
    if (!(seconds > 0.0)) return 0;
    return int64_t(std::floor(std::min(seconds, 1e15) / unit));
}

// A fixed integer hash (the finaliser of a 64-bit mixer).
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

} // namespace

UiClock::UiClock() {
    session_seconds_source = [] {
        const GameState* gs = GameState::instance();
        return gs != nullptr ? gs->session_elapsed_s() : 0.0;
    };
}

double UiClock::session_seconds() const { return session_seconds_source ? session_seconds_source() : 0.0; }

int UiClock::minutes_of_day() const {
    if (minutes_override_) return wrap_day(minutes_override_());
    return wrap_day(UiTunables::CLOCK_START_MINUTES + whole(session_seconds(), 60.0));
}

std::string UiClock::hhmm_text(int minutes) {
    const int m = wrap_day(minutes);
    return kv::str_format("%02d:%02d", m / 60, m % 60);
}

std::string UiClock::status_text() const {
    const std::string time = hhmm_text(minutes_of_day());
    const std::string prefix = prefix_override_ ? prefix_override_() : std::string();
    return prefix.empty() ? time : prefix + " " + time;
}

void UiClock::set_source(std::function<int()> minutes) { minutes_override_ = std::move(minutes); }

void UiClock::set_prefix_source(std::function<std::string()> prefix) { prefix_override_ = std::move(prefix); }

void UiClock::reset_default() {
    minutes_override_ = nullptr;
    prefix_override_ = nullptr;
}

int UiClock::battery_pct(double seconds) {
    const int64_t drained = whole(seconds, 60.0);
    return int(std::max<int64_t>(UiTunables::BATTERY_FLOOR_PCT, UiTunables::BATTERY_START_PCT - drained));
}

int UiClock::network_bars(double seconds) {
    const uint64_t window = uint64_t(whole(seconds, UiTunables::NETWORK_WINDOW_S));
    // The lowest bit of the hash adds 0 or 1 to 3 bars, so a window keeps its value without
    // anything being remembered.
    return 3 + int(mix(window) & 1u);
}

} // namespace korvane
