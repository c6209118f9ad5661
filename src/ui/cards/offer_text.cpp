/*
 * Turns a ride offer's data into the short texts shown for it, from texts looked up by key and
 * formatted numbers. A line that does not apply comes back as an empty string, which join() leaves
 * out of a title. The demand texts share one rounding, and the trip and approach time lines share
 * the service_style() gate, which also rules out a null offer.
 */
#include "src/ui/cards/offer_text.h"

#include <cmath>

#include "src/core/strings.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

namespace {

// Empty parts are skipped before the separator is added, so a missing name or factor leaves no
// doubled or dangling separator.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += OfferText::SEPARATOR;
        out += p;
    }
    return out;
}

} // namespace

// Replaces each "%s" in order. Inserted values are not scanned again, so a "%s" inside a label
// stays as text. With too few values the rest stays: "%s - %s" with only "A" gives "A - %s".
std::string OfferText::fill(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (next < values.size() && text.compare(i, 2, "%s") == 0) {
            out += values[next++];
            i += 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string OfferText::money(int64_t amount) {
    return Strings::t("hud.earnings", {{"amount", UiKit::format_int(amount)}});
}

std::string OfferText::metres(double m) {
    // Rounding a non-finite number to an integer has no usable result, so it counts as 0, as
    // negative distances do; 12.5 gives 13.
    if (!std::isfinite(m)) m = 0.0;
    return UiKit::format_int(int64_t(std::llround(std::max(m, 0.0)))) + UiKit::NO_BREAK_SPACE + "m";
}

std::string OfferText::fare_text(const RideOffer& offer) {
    return Strings::t("hud.offer.fare", {{"fare", UiKit::format_int(offer.est_fare)}});
}

// --- titles and route ---

std::string OfferText::title_line(const RideOffer* offer) {
    if (!offer) return "";
    const double m = offer->demand_multiplier;
    return join({offer->passenger_name, fare_text(*offer), shows_demand(m) ? demand_factor(m) : ""});
}

std::string OfferText::title_line_compact(const RideOffer* offer) {
    if (!offer) return "";
    const double m = offer->demand_multiplier;
    return join({fare_text(*offer), shows_demand(m) ? demand_factor(m) : "", offer->passenger_name});
}

std::string OfferText::route_line(const RideOffer* offer) {
    if (!offer) return "";
    if (!offer->pickup_label.empty() || !offer->dest_label.empty()) {
        // Equal labels are shown once instead of as a trip from a place to itself.
        if (offer->pickup_label == offer->dest_label) return offer->pickup_label;
        return fill(Strings::t("offer.from_to"), {offer->pickup_label, offer->dest_label});
    }
    if (!offer->pickup_street.empty() || !offer->dest_street.empty())
        return fill(Strings::t("offer.from_to"), {offer->pickup_street, offer->dest_street});
    return "";
}

// True also means the offer is not null; payment_line(), badge_line() and service_style() rely on
// that before reading it.
bool OfferText::shows_chips(const RideOffer* offer) { return offer && !offer->pickup_place.empty(); }

std::string OfferText::payment_line(const RideOffer* offer) {
    if (!shows_chips(offer)) return "";
    return Strings::t(offer->payment == RideOffer::PAY_CARD ? "offer.pay.card" : "offer.pay.cash");
}

std::string OfferText::badge_line(const RideOffer* offer) {
    if (!shows_chips(offer)) return "";
    return Strings::t(offer->profile_badge ? "offer.badge" : "offer.nobadge");
}

std::string OfferText::bridge_line(const RideOffer* offer) {
    return offer && offer->uses_bridge ? Strings::t("offer.bridge") : "";
}

// --- demand ---

double OfferText::demand_rounded_(double multiplier) {
    const double scale = std::pow(10.0, DEMAND_DECIMALS);
    return std::round(multiplier * scale) / scale; // halves away from zero
}

bool OfferText::shows_demand(double multiplier) {
    // Tests the rounded value, so a factor that would read as 1 is not shown: at one decimal 1.04
    // is hidden and 1.06 shows as 1.1.
    return std::isfinite(multiplier) && demand_rounded_(multiplier) > 1.0;
}

std::string OfferText::demand_value(double multiplier) {
    return UiKit::format_decimal(demand_rounded_(multiplier), DEMAND_DECIMALS);
}

std::string OfferText::demand_factor(double multiplier) {
    return std::string(MULTIPLY_SIGN) + demand_value(multiplier);
}

std::string OfferText::demand_line(double multiplier) {
    if (!shows_demand(multiplier)) return "";
    return fill(Strings::t("offer.demand"), {demand_value(multiplier)});
}

// --- approach and trip ---

std::string OfferText::approach_line(double approach_m, int64_t approach_fee, double free_m) {
    // A fee shows the line at any distance; without one the distance must reach free_m. With
    // free_m at 500, 499 gives nothing and 500 gives a line. The negated comparison also turns
    // away a NaN distance.
    if (approach_fee <= 0 && !(approach_m >= free_m)) return "";
    std::string line = fill(Strings::t("offer.approach"), {metres(approach_m)});
    if (approach_fee > 0) line += SEPARATOR + money(approach_fee);
    return line;
}

// A mode passed in takes precedence over the running game's; with neither the answer is false.
bool OfferText::service_style(const RideOffer* offer, std::optional<GameState::Mode> mode) {
    if (!shows_chips(offer)) return false;
    if (!mode) {
        const GameState* gs = GameState::instance();
        if (!gs) return false;
        mode = gs->mode();
    }
    return *mode == GameState::Mode::SERVICE;
}

std::string OfferText::trip_line(const RideOffer* offer, std::optional<GameState::Mode> mode) {
    // service_style() must come first, as it guards against a null offer. The negated test also
    // rejects a NaN duration.
    if (!service_style(offer, mode) || !(offer->est_trip_s > 0.0)) return "";
    return fill(Strings::t("offer.trip"),
                {UiKit::format_distance(offer->route_len_m), std::to_string(minutes_up(offer->est_trip_s))});
}

std::string OfferText::trip_short(const RideOffer* offer, std::optional<GameState::Mode> mode) {
    if (!service_style(offer, mode) || !(offer->est_trip_s > 0.0)) return "";
    return Strings::t("hud.offer.line_trip", {{"dist", UiKit::format_distance(offer->route_len_m)},
                                              {"min", std::to_string(minutes_up(offer->est_trip_s))}});
}

std::string OfferText::approach_time_line(const RideOffer* offer, double free_m, std::optional<GameState::Mode> mode) {
    if (!service_style(offer, mode)) return "";
    if (offer->approach_fee <= 0 && !(offer->approach_m >= free_m)) return "";
    // At least one minute is shown, because minutes_up() gives 0 for a zero, negative or
    // non-finite time.
    const int64_t minutes = std::max<int64_t>(1, minutes_up(offer->est_pickup_s));
    return fill(Strings::t("offer.approach_time"), {metres(offer->approach_m), std::to_string(minutes)});
}

// Started minutes count in full: 60 s gives 1, 61 s gives 2.
int64_t OfferText::minutes_up(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return int64_t(std::ceil(std::max(seconds, 0.0) / 60.0));
}

// --- answers ---

std::string OfferText::accept_text(bool gamepad) {
    const std::string text = Strings::t("hud.offer.accept");
    const std::string glyph = UiKit::key_glyph("accept_ride", gamepad);
    // Only the first "[E]" is replaced, and the 3 below is its length: "Take [E]" with glyph "A"
    // becomes "Take [A]". Without a glyph or the marker the text stays unchanged.
    const size_t at = text.find("[E]");
    if (glyph.empty() || at == std::string::npos) return text;
    return text.substr(0, at) + "[" + glyph + "]" + text.substr(at + 3);
}

std::string OfferText::decline_text(bool gamepad) {
    return UiKit::hint_text(Strings::t("offer.decline"), "secondary", gamepad);
}

} // namespace korvane
