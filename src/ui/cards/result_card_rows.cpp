// ResultCard, the static part: the rows of a result, the quote key and the money text. The
// phone's rides and wallet apps read the same rows.

#include <algorithm>
#include <cstdio>

#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

namespace {

// One list for all cards, created on first use, so registering does not depend on the order in
// which static objects are set up.
std::vector<std::weak_ptr<const ResultCard::RowProvider>>& providers() {
    static std::vector<std::weak_ptr<const ResultCard::RowProvider>> list;
    return list;
}

// The demand of the result: the given offer's, else the session ride's offer when it is
// this result's ride, else none.
double demand_of(const RideResult& result, const RideOffer* offer) {
    if (offer) return offer->demand_multiplier;
    if (GameState* game = GameState::instance()) {
        std::shared_ptr<const Ride> ride = game->ride();
        // The ids must match: an older result read while another ride is under way would otherwise
        // show that ride's demand.
        if (ride && ride->offer && ride->offer->id == result.ride_id) return ride->offer->demand_multiplier;
    }
    return 1.0;
}

} // namespace

std::string ResultCard::money_text(int64_t amount) {
    return Strings::t("hud.earnings", {{"amount", UiKit::format_int(amount)}});
}

// Picks the variant from the ride id instead of at random, so the card and the spoken line get the
// same quote. Ride 7 with 5 stars gives 1 + 7 % 3 = 2, "dropoff.good.02"; a negative id counts as
// 0.
std::string ResultCard::quote_key(const RideResult& result) {
    const int64_t n = std::max<int64_t>(result.ride_id, 0);
    char key[32];
    if (result.stars >= 4)
        std::snprintf(key, sizeof key, "dropoff.good.%02d", static_cast<int>(1 + n % 3));
    else if (result.stars == 3)
        std::snprintf(key, sizeof key, "dropoff.ok.%02d", static_cast<int>(1 + n % 2));
    else
        std::snprintf(key, sizeof key, "dropoff.bad.%02d", static_cast<int>(1 + n % 2));
    return key;
}

std::vector<ResultCard::Row> ResultCard::rows_for(const RideResult& result, const RideOffer* offer) {
    // The order here is the order on the card. A fare of 1200 with a damage fee of 300 is listed
    // as 1500, and the damage row below takes the 300 off again.
    std::vector<Row> rows;
    // The fare before the damage deduction.
    rows.push_back({Strings::t("result.fare"), money_text(result.fare + result.damage_fee), ROW_MONEY});
    const double demand = demand_of(result, offer);
    if (OfferText::shows_demand(demand))
        rows.push_back({Strings::t("result.demand"), OfferText::demand_factor(demand), ROW_NOTE, true});
    if (result.approach_fee > 0)
        rows.push_back({Strings::t("result.approach_fee"), money_text(result.approach_fee), ROW_MONEY});
    if (result.waiting_fee > 0)
        rows.push_back({Strings::t("result.waiting_fee"), money_text(result.waiting_fee), ROW_MONEY});
    // Listed even without a tip, then in the muted style.
    rows.push_back({Strings::t("result.tip"), money_text(result.tip), ROW_MONEY, result.tip <= 0});
    if (result.damage_fee > 0)
        rows.push_back({Strings::t("result.damage"), "-" + money_text(result.damage_fee), ROW_MONEY, false, true});
    for (const auto& weak : providers()) {
        // The lock keeps the provider alive while it runs, even if its owner lets go meanwhile.
        std::shared_ptr<const RowProvider> provider = weak.lock();
        if (!provider || !*provider) continue;
        for (Row row : (*provider)(result)) {
            // Overwrites the provider's own kind, so the card can drop the row when space is
            // short; muted is kept.
            row.kind = ROW_PROVIDER;
            row.danger = false;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Compares pointers, not functions. The caller has to keep its shared_ptr, since the list alone
// does not hold the provider; expired entries are cleared on each registration.
void ResultCard::register_row_provider(const std::shared_ptr<const RowProvider>& provider) {
    if (!provider || !*provider) return;
    auto& list = providers();
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    for (const auto& w : list)
        if (w.lock() == provider) return;
    list.push_back(provider);
}

void ResultCard::clear_row_providers() { providers().clear(); }

} // namespace korvane
