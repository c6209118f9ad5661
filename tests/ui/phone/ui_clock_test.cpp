// The phone clock: time of day from session time, its text, the battery and the network bars.
#include <gtest/gtest.h>

#include <set>

#include "src/ui/phone/ui_clock.h"

namespace korvane::test {
namespace {

TEST(UiClock, SessionTimeGivesTheTimeOfDayAndTheBattery) {
    struct Case {
        double seconds;
        const char* text;
        int battery;
    };
    // The clock starts at 17:50 and counts whole minutes, so 59.9 s still shows the start. The
    // battery loses 1 per minute from 82 down to 25: 3420 s is 57 minutes, and 82 - 57 = 25, where
    // it stays. Time before the start counts as 0, and 370 minutes after it is midnight.
    const Case cases[] = {
        {0.0, "17:50", 82},    {59.9, "17:50", 82},   {60.0, "17:51", 81},         {-5.0, "17:50", 82},
        {3420.0, "18:47", 25}, {3600.0, "18:50", 25}, {370.0 * 60.0, "00:00", 25}, {3359.9, "18:45", 27},
    };
    for (const Case& c : cases) {
        UiClock clock;
        clock.session_seconds_source = [&c] { return c.seconds; };
        EXPECT_EQ(clock.status_text(), c.text) << c.seconds;
        EXPECT_EQ(UiClock::battery_pct(c.seconds), c.battery) << c.seconds;
    }
    UiClock without_source;
    without_source.session_seconds_source = nullptr;
    // 17 * 60 + 50 = 1070: without a source the clock stands at its start.
    EXPECT_EQ(without_source.minutes_of_day(), 1070);
}

TEST(UiClock, MinutesAreWrittenWithinOneDay) {
    // Values wrap in both directions: 1445 - 1440 = 5, and -1441 + 2880 = 1439, the day's last
    // minute.
    const std::pair<int, const char*> cases[] = {
        {1070, "17:50"}, {1445, "00:05"}, {-1, "23:59"}, {0, "00:00"}, {-1441, "23:59"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(UiClock::hhmm_text(minutes), text) << minutes;
}

TEST(UiClock, OverridesReplaceTheTimeAndAddAPrefix) {
    UiClock clock;
    // 1505 minutes, which is past midnight and comes back as 65.
    clock.set_source([] { return 24 * 60 + 65; });
    clock.set_prefix_source([] { return std::string("Jeu."); });
    EXPECT_EQ(clock.minutes_of_day(), 65);
    EXPECT_EQ(clock.status_text(), "Jeu. 01:05");
    // An empty prefix must not leave a space before the time.
    clock.set_prefix_source([] { return std::string(); });
    EXPECT_EQ(clock.status_text(), "01:05");
    clock.reset_default();
    clock.session_seconds_source = [] { return 0.0; };
    EXPECT_EQ(clock.status_text(), "17:50");
}

TEST(UiClock, NetworkBarsHoldWithinEachWindow) {
    std::set<int> seen;
    for (int w = 0; w < 64; ++w) {
        // The bars may change only every 20 s, so the start of a window and 19.9 s later must
        // agree.
        const int bars = UiClock::network_bars(w * 20.0);
        EXPECT_TRUE(bars == 3 || bars == 4) << w;
        EXPECT_EQ(UiClock::network_bars(w * 20.0 + 19.9), bars) << w;
        seen.insert(bars);
    }
    EXPECT_EQ(seen.size(), 2u); // both values occur
    EXPECT_EQ(UiClock::network_bars(20.0), UiClock::network_bars(39.9));
    // Time before the start gives the bars of the first window.
    EXPECT_EQ(UiClock::network_bars(-30.0), UiClock::network_bars(0.0));
}

} // namespace
} // namespace korvane::test
