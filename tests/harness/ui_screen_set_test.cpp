// The screen contract's records: numbers and groups, the two filters, and the figures of the
// staged rides that the driving, wallet and summary screens show.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "src/core/ride_result.h"
#include "src/harness/ui_screen_set.h"

namespace korvane {
namespace {

// Keeps the order of the records, so comparisons with it also check that filtering does not
// reorder screens.
std::vector<std::string> ids_of(const std::vector<UiScreenSet::Recipe>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.id);
    return out;
}

// The position in SCREEN_IDS is the screen's number less one, and the number decides the group.
// Inserting an id in the middle therefore renumbers the later screens and their files.
TEST(UiScreenSet, EveryScreenHasItsNumberAndTheGroupItsNumberGives) {
    const std::vector<UiScreenSet::Recipe> all = UiScreenSet::specs();
    ASSERT_EQ(all.size(), size_t(UiScreenSet::SCREEN_COUNT));
    std::vector<std::string> seconds;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, UiScreenSet::SCREEN_IDS[i]);
        EXPECT_EQ(all[i].nn, int(i) + 1);
        EXPECT_EQ(all[i].group, UiScreenSet::group_of_number(all[i].nn)) << all[i].id;
        // Both steps must be callable for each screen, while the second one is optional and
        // belongs to just the six listed below.
        EXPECT_TRUE(all[i].setup) << all[i].id;
        EXPECT_TRUE(all[i].leave) << all[i].id;
        if (all[i].second) seconds.push_back(all[i].id);
    }
    EXPECT_EQ(seconds, (std::vector<std::string>{"hud_ride", "phone_home", "phone_courses", "phone_messages",
                                                 "map_full", "touch_hud"}));
    EXPECT_EQ(UiScreenSet::number_of("touch_hud"), 26);
    // 0 means "no such screen", which is why numbers start at 1; a record built for an unknown id
    // carries it too instead of failing.
    EXPECT_EQ(UiScreenSet::number_of("no_such_screen"), 0);
    EXPECT_EQ(UiScreenSet::spec("no_such_screen", "hud", {}, {}, {}, {}, {}).nn, 0);
    // 0 and 27 lie just outside the numbered screens and must give an empty group rather than the
    // nearest one.
    for (int nn : {0, 27, -1})
        EXPECT_EQ(UiScreenSet::group_of_number(nn), "") << nn;
}

// A screen must pass both filters, and a filter without names lets everything through. With "hud"
// and "pause, hud_cash", pause is named but belongs to the menu group, so only hud_cash stays.
TEST(UiScreenSet, TheTwoFiltersKeepTheirNonEmptyPiecesAndCombine) {
    struct Case {
        const char* groups;
        const char* ids;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"menu", "", {"menu_main", "menu_quick", "pause", "summary"}},
        {"", "hud_ride", {"hud_ride"}},
        {" touch ,, map ", "", {"map_full", "touch_hud"}},
        {"hud", "pause, hud_cash", {"hud_cash"}},
        {"phone", "pause", {}},
        {"HUD", "", {}}, // names are exact
        {"nothing", "", {}},
        {"", " , ", {"hud_service"}}, // only blanks: every screen (the first checked here)
    };
    const std::vector<UiScreenSet::Recipe> all = UiScreenSet::specs();
    for (const Case& c : cases) {
        std::vector<std::string> kept = ids_of(UiScreenSet::filter(all, c.groups, c.ids));
        // Listing each screen here would be long, so the full count is checked first and the list
        // is then cut to one entry for the shared comparison.
        if (std::string(c.ids) == " , ") {
            EXPECT_EQ(kept.size(), all.size());
            kept.resize(1);
        }
        EXPECT_EQ(kept, c.kept) << "'" << c.groups << "' '" << c.ids << "'";
    }
}

TEST(UiScreenSet, TheStagedRidesAddUpToWhatTheScreensShow) {
    // Rides take consecutive ids from first_id, so the second wallet ride is 951, the id used
    // again further down.
    auto total = [](const std::vector<UiScreenSet::StagedRide>& rides, int64_t first_id) {
        int64_t sum = 0;
        for (size_t i = 0; i < rides.size(); ++i)
            sum += UiScreenSet::staged_result(first_id + int64_t(i), rides[i])->total;
        return sum;
    };
    EXPECT_EQ(total(UiScreenSet::DONE_RIDES, 900), 2850);
    // A cancellation fee is earned without a completed ride, so it is added apart from the ride
    // totals; changing a staged fare means changing these sums as well.
    EXPECT_EQ(total(UiScreenSet::WALLET_RIDES, 950) + UiScreenSet::WALLET_CANCEL_FEE, 5750);
    EXPECT_EQ(total(UiScreenSet::SUMMARY_RIDES, 960) + UiScreenSet::SUMMARY_CANCEL_FEE, 16300);

    const auto& s = UiScreenSet::SUMMARY_RIDES;
    const double stars = std::accumulate(s.begin(), s.end(), 0.0, [](double a, const auto& r) { return a + r.stars; });
    EXPECT_DOUBLE_EQ(stars / double(s.size()), 4.0);
    // The best ride is the one with the highest fare and tip together; approach and waiting fees
    // do not count towards it.
    const auto best = std::max_element(s.begin(), s.end(),
                                       [](const auto& a, const auto& b) { return a.fare + a.tip < b.fare + b.tip; });
    EXPECT_STREQ(best->passenger, "Hervé");
    EXPECT_EQ(best->fare + best->tip, 2700);

    const auto karim = UiScreenSet::staged_result(951, UiScreenSet::WALLET_RIDES[1]);
    EXPECT_EQ(karim->total, 1600); // fare, approach and waiting fees and tip
    EXPECT_EQ(karim->payment, "cash");
    EXPECT_DOUBLE_EQ(karim->rating_exact, 4.0);

    // The null argument is valid here and gives the standard staged ride, number 910.
    const auto result = UiScreenSet::hud_result(nullptr);
    EXPECT_EQ(result->total, 2550); // the damage fee is already out of the fare
    EXPECT_EQ(result->damage_fee, 500);
    EXPECT_EQ(result->ride_id, 910);
    EXPECT_EQ(result->passenger_name, "Mireille");
}

} // namespace
} // namespace korvane
