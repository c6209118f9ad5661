#pragma once
// UiClock: the phone's time of day and status values. Every session starts at 17:50 on the
// phone and one minute of session time is one minute on its clock; the battery drains one
// percent a minute down to 25 %, and the network shows 3 or 4 bars, fixed within each 20-s
// window of session time. Session time comes from GameState (0 without a session) and
// advances with game time only. The hub holds one (`clock`).

#include <functional>
#include <string>

#include "src/ui/hub/ui_model_links.h"

namespace korvane {

class UiClock : public UiClockLink {
public:
    static constexpr int MINUTES_PER_DAY = 24 * 60;

    UiClock();

    // Session seconds; the screen and the shell read it too. Null counts as 0.
    std::function<double()> session_seconds_source;
    double session_seconds() const;
    // The hub's clock, or null when the hub has none or another kind of clock.
    static const UiClock* of_hub();

    int minutes_of_day() const;
    static std::string hhmm_text(int minutes);
    std::string status_text() const;
    // Minutes of the day that replace the session-based time; a text put before the time.
    void set_source(std::function<int()> minutes);
    void set_prefix_source(std::function<std::string()> prefix);
    void reset_default();

    static int battery_pct(double seconds);
    static int network_bars(double seconds);

private:
    std::function<int()> minutes_override_;
    std::function<std::string()> prefix_override_;
};

} // namespace korvane
