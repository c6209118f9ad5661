#pragma once
// OfferText: the French texts of a ride offer for the offer notification, the offer card,
// the result card's demand row, the minimap's demand label and the phone's rides app.
// Static builders without side effects over a RideOffer (null means no offer); "" means
// nothing to show.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/game_state.h"
#include "src/core/ride_offer.h"

namespace korvane {

class OfferText {
public:
    static constexpr const char* MULTIPLY_SIGN = "\u00d7";
    static constexpr int DEMAND_DECIMALS = 1;
    static constexpr const char* SEPARATOR = " \u00b7 ";

    // Name · ≈ fare FCFA, then · ×1,3 when the demand shows.
    static std::string title_line(const RideOffer* offer);
    // The fare first, for narrow cards: ≈ fare FCFA · ×1,3 · name.
    static std::string title_line_compact(const RideOffer* offer);
    // "≈ 1 500 FCFA": the estimated fare.
    static std::string fare_text(const RideOffer& offer);
    // Place labels (one alone when both are equal), else the streets, else "".
    static std::string route_line(const RideOffer* offer);
    // A district offer: it names its pickup place.
    static bool shows_chips(const RideOffer* offer);
    static std::string payment_line(const RideOffer* offer);
    static std::string badge_line(const RideOffer* offer);
    static std::string bridge_line(const RideOffer* offer);

    static bool shows_demand(double multiplier);
    // "1,3": the multiplier rounded to one decimal.
    static std::string demand_value(double multiplier);
    // "×1,3".
    static std::string demand_factor(double multiplier);
    static std::string demand_line(double multiplier);

    // "" for a free approach shorter than `free_m`; else "Approche : 120 m", with
    // " · 100 FCFA" when there is a fee.
    static std::string approach_line(double approach_m, int64_t approach_fee, double free_m);

    // Chips show and the session runs an open service. Without `mode` the session's own.
    static bool service_style(const RideOffer* offer, std::optional<GameState::Mode> mode = std::nullopt);
    static std::string trip_line(const RideOffer* offer, std::optional<GameState::Mode> mode = std::nullopt);
    static std::string trip_short(const RideOffer* offer, std::optional<GameState::Mode> mode = std::nullopt);
    // The approach's metres and its minutes (at least 1), for a long or paid approach.
    static std::string approach_time_line(const RideOffer* offer, double free_m,
                                          std::optional<GameState::Mode> mode = std::nullopt);

    // ceil(max(seconds, 0) / 60).
    static int64_t minutes_up(double seconds);
    // "Accepter [E]" with the accept key's (or pad button's) glyph.
    static std::string accept_text(bool gamepad = false);
    // "Refuser [glyph]", or "Refuser" without a glyph.
    static std::string decline_text(bool gamepad = false);

    // Whole metres in French grouping, then a no-break space and "m".
    static std::string metres(double m);
    // "1 500 FCFA".
    static std::string money(int64_t amount);
    // Fills the "%s" of a text in order with `values` (never scanning a value again).
    static std::string fill(const std::string& text, const std::vector<std::string>& values);

private:
    static double demand_rounded_(double multiplier);
};

} // namespace korvane
