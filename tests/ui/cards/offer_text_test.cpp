/*
 * Checks the wording built for a ride offer: demand, fare, route, payment, trip and approach. Two
 * sample offers drive most tests, one with streets only and one that adds places, distances and
 * times. Some expectations are literal French text, while others are built from the same string
 * table and helpers as the code under test, so they check the values and the layout but not the
 * table's own wording.
 */
#include "src/ui/cards/offer_text.h"

#include "src/core/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using korvane::GameState;
using korvane::OfferText;
using korvane::RideOffer;

namespace {

// Separates digit groups and units, as in "1 500" and "2,3 km". It looks like a plain space, but
// typing a plain one into an expected string makes the comparison fail.
const std::string NBSP = "\u00a0";

// The table's own wording around the parts this file composes.
std::string approach(const std::string& rest) { return OfferText::fill(korvane::Strings::t("offer.approach"), {rest}); }
// Uses the formatter under test, so the checks built on it prove where the fee appears, not how an
// amount is written.
std::string fcfa(int64_t n) { return OfferText::money(n); }

RideOffer grid_offer() {
    RideOffer o;
    o.passenger_name = "Awa";
    o.est_fare = 1500;
    o.pickup_street = "Rue Joss";
    o.dest_street = "Rue Pau";
    return o;
}

RideOffer district_offer() {
    // The streets stay set underneath, which lets the route test prove that places take
    // precedence.
    RideOffer o = grid_offer();
    o.pickup_place = "p1";
    o.pickup_label = "Akwa";
    o.dest_label = "Bonapriso";
    o.route_len_m = 2340.0;
    o.est_trip_s = 301.0;
    o.est_pickup_s = 20.0;
    o.approach_m = 120.4;
    o.approach_fee = 100;
    return o;
}

TEST(OfferText, DemandShowsFromOnePointZeroFiveRoundedToOneDecimal) {
    struct Case {
        double multiplier;
        bool shows;
        const char* value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The limit matches the rounding: 1.04 would read 1,0 and is hidden, while 1.05 reads 1,1 and
    // shows. NaN and infinity never show. The value column is compared only for cases that show.
    for (const Case& c : {Case{1.0, false, "1,0"}, Case{1.04, false, "1,0"}, Case{1.05, true, "1,1"},
                          Case{1.34, true, "1,3"}, Case{std::nan(""), false, ""}, Case{inf, false, ""}}) {
        EXPECT_EQ(OfferText::shows_demand(c.multiplier), c.shows) << c.multiplier;
        if (c.shows) {
            EXPECT_EQ(OfferText::demand_factor(c.multiplier), std::string("\u00d7") + c.value);
            EXPECT_EQ(OfferText::demand_line(c.multiplier), std::string("Forte demande \u00d7") + c.value);
        } else {
            EXPECT_EQ(OfferText::demand_line(c.multiplier), "") << c.multiplier;
        }
    }
    RideOffer o = grid_offer();
    const std::string fare = korvane::Strings::t("hud.offer.fare", {{"fare", "1" + NBSP + "500"}});
    o.demand_multiplier = 1.04;
    EXPECT_EQ(OfferText::title_line(&o), "Awa · " + fare);
    o.demand_multiplier = 1.05;
    EXPECT_EQ(OfferText::title_line(&o), "Awa · " + fare + " · \u00d71,1");
    // The compact form leads with the fare and the demand and puts the name last.
    EXPECT_EQ(OfferText::title_line_compact(&o), fare + " · \u00d71,1 · Awa");
    EXPECT_EQ(OfferText::title_line(nullptr), "");
}

TEST(OfferText, MinutesAreRoundedUpAndNeverNegative) {
    struct Case {
        double seconds;
        int64_t minutes;
    };
    // A started minute counts whole, so 60 s is 1 and 61 s is 2. Negative and NaN input gives 0.
    for (const Case& c :
         {Case{0.0, 0}, Case{-5.0, 0}, Case{1.0, 1}, Case{60.0, 1}, Case{61.0, 2}, Case{std::nan(""), 0}})
        EXPECT_EQ(OfferText::minutes_up(c.seconds), c.minutes) << c.seconds;
}

TEST(OfferText, AGridOfferShowsItsStreetsAndNoChips) {
    const RideOffer o = grid_offer();
    EXPECT_FALSE(OfferText::shows_chips(&o));
    EXPECT_EQ(OfferText::route_line(&o), "Rue Joss → Rue Pau");
    EXPECT_EQ(OfferText::payment_line(&o), "");
    EXPECT_EQ(OfferText::badge_line(&o), "");
    // The service mode alone is not enough; an offer with only streets keeps the plain style.
    EXPECT_FALSE(OfferText::service_style(&o, GameState::Mode::SERVICE));
    EXPECT_EQ(OfferText::bridge_line(&o), "");
}

TEST(OfferText, ADistrictOfferShowsPlacesChipsAndInAServiceItsTrip) {
    RideOffer o = district_offer();
    EXPECT_EQ(OfferText::route_line(&o), "Akwa → Bonapriso") << "places win over streets";
    o.dest_label = "Akwa";
    EXPECT_EQ(OfferText::route_line(&o), "Akwa") << "a trip inside one district";
    // Only the destination is empty here, and it does not fall back to the street "Rue Pau".
    o.dest_label = "";
    EXPECT_EQ(OfferText::route_line(&o), "Akwa → ") << "a half-empty pair keeps the arrow";
    o.payment = RideOffer::PAY_CARD;
    o.profile_badge = false;
    o.uses_bridge = true;
    EXPECT_EQ(OfferText::payment_line(&o), "Carte");
    EXPECT_EQ(OfferText::badge_line(&o), "Profil non complété");
    EXPECT_EQ(OfferText::bridge_line(&o), "Passe par le pont du Wouri");

    // 2340 m becomes 2,3 km, and 301 s, just over five minutes, rounds up to 6.
    EXPECT_EQ(OfferText::trip_line(&o, GameState::Mode::SERVICE),
              OfferText::fill(korvane::Strings::t("offer.trip"), {"2,3" + NBSP + "km", "6"}));
    EXPECT_EQ(OfferText::trip_short(&o, GameState::Mode::SERVICE),
              korvane::Strings::t("hud.offer.line_trip", {{"dist", "2,3" + NBSP + "km"}, {"min", "6"}}));
    EXPECT_EQ(OfferText::trip_line(&o, GameState::Mode::SHIFT), "") << "a timed shift shows no trip";
    EXPECT_EQ(OfferText::trip_short(&o, GameState::Mode::SHIFT), "");
    // The 20 s approach rounds up to 1 minute, and 120.4 m is shown as 120 m.
    EXPECT_EQ(OfferText::approach_time_line(&o, 100.0, GameState::Mode::SERVICE),
              OfferText::fill(korvane::Strings::t("offer.approach_time"), {"120" + NBSP + "m", "1"}))
        << "never 0 minutes";
}

TEST(OfferText, AShortFreeApproachIsNotMentioned) {
    // The last argument is the distance from which a free approach is mentioned: 80 m is left out,
    // while exactly 100 m is shown.
    EXPECT_EQ(OfferText::approach_line(80.0, 0, 100.0), "");
    EXPECT_EQ(OfferText::approach_line(100.0, 0, 100.0), approach("100" + NBSP + "m"));
    EXPECT_EQ(OfferText::approach_line(120.0, 100, 100.0), approach("120" + NBSP + "m") + " · " + fcfa(100));
    EXPECT_EQ(OfferText::approach_line(1234.0, 0, 100.0), approach("1" + NBSP + "234" + NBSP + "m"));

    RideOffer o = district_offer();
    // Without a fee and under 100 m, the line with the time disappears by the same rule.
    o.approach_m = 80.0;
    o.approach_fee = 0;
    EXPECT_EQ(OfferText::approach_time_line(&o, 100.0, GameState::Mode::SERVICE), "");
}

TEST(OfferText, FillTakesValuesInOrderAndNeverRescansThem) {
    // The "%s" brought in by the first value stays as text, and "b" goes to the pattern's second
    // placeholder. When values run out, as below, the remaining placeholder is left in place.
    EXPECT_EQ(OfferText::fill("%s → %s", {"a%s", "b"}), "a%s → b");
    EXPECT_EQ(OfferText::fill("%s et %s", {"seul"}), "seul et %s");
}

} // namespace
