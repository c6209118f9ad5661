#pragma once
// RideCard: the HUD's offer card, a persistent notification card reused for every offer
// record. It shows the offer's title and lines, its accept chip and, for district offers,
// its decline chip, and drains its bar on its own clock, which may run behind the offer's
// time to live but never ahead of it. A chip answers through the centre while the record
// is live there, and asks the session itself otherwise (which refuses what it no longer
// allows).
//
// Its static text builders are those of OfferText under the names the phone's rides app
// and the minimap use.

#include <memory>
#include <string>
#include <vector>

#include "src/core/ride_offer.h"
#include "src/core/tunables.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/offer_text.h"

namespace kv {
class SceneRegistry;
}

namespace korvane {

class RideCard : public NotificationCard {
public:
    static constexpr const char* NODE_NAME = "RideCard";
    static constexpr const char* SCENE_PATH = "scenes/ride_card";
    static constexpr double MIN_TOTAL_S = 0.1;

    RideCard();
    ~RideCard() override;

    // Registers scenes/ride_card.
    static void register_scene(kv::SceneRegistry& registry);

    // Whether the card takes the accept key itself; the HUD clears it and routes the keys.
    bool own_key = true;
    kv::Button* accept_button = nullptr;
    kv::Button* decline_button = nullptr;

    // Shows an offer (null hides the card).
    void show_offer(std::shared_ptr<const RideOffer> offer);
    // Forgets the offer and the record and hides at once.
    void hide_offer();
    bool is_showing() const;
    void leave() override;
    const std::shared_ptr<const RideOffer>& offer() const { return offer_; }
    double seconds_remaining() const { return remaining_; }
    double seconds_total() const { return total_; }
    // Answers as the chip with that id ("accept" or "decline") would.
    void press(const std::string& action_id);

    // --- texts ---
    static std::string title_text(const RideOffer* offer) { return OfferText::title_line(offer); }
    // Grid offers: the two streets; district offers: the route and the facts.
    static std::vector<std::string> card_lines(const RideOffer* offer);
    static bool shows_chips(const RideOffer* offer) { return OfferText::shows_chips(offer); }
    static std::string payment_line(const RideOffer* offer) { return OfferText::payment_line(offer); }
    static std::string badge_line(const RideOffer* offer) { return OfferText::badge_line(offer); }
    static std::string decline_text(bool gamepad = false) { return OfferText::decline_text(gamepad); }
    static std::string accept_text(bool gamepad = false) { return OfferText::accept_text(gamepad); }
    static std::string demand_line(double multiplier) { return OfferText::demand_line(multiplier); }
    static bool shows_demand(double multiplier) { return OfferText::shows_demand(multiplier); }
    static std::string demand_value(double multiplier) { return OfferText::demand_value(multiplier); }
    static std::string demand_factor(double multiplier) { return OfferText::demand_factor(multiplier); }
    static std::string bridge_line(const RideOffer* offer) { return OfferText::bridge_line(offer); }
    static std::string approach_line(double approach_m, int64_t approach_fee, double free_m) {
        return OfferText::approach_line(approach_m, approach_fee, free_m);
    }
    static bool service_style(const RideOffer* offer) { return OfferText::service_style(offer); }
    static std::string trip_line(const RideOffer* offer) { return OfferText::trip_line(offer); }
    static std::string approach_time_line(const RideOffer* offer, double free_m) {
        return OfferText::approach_time_line(offer, free_m);
    }
    static int64_t minutes_up(double seconds) { return OfferText::minutes_up(seconds); }
    static std::string money_text(int64_t amount) { return OfferText::money(amount); }

    kv::Signal<> accept_pressed;
    kv::Signal<> decline_pressed;

protected:
    void _unhandled_input(const kv::InputEvent& event) override;
    void rewrite_() override;
    void refresh_content_() override;
    void rebuild_actions_() override {}
    bool wants_updates_() const override { return offer_ != nullptr; }
    void update_(double delta) override;
    void update_bar_() override;

private:
    void fill_();

    std::shared_ptr<const RideOffer> offer_;
    double remaining_ = 0.0;
    double total_ = Tunables::OFFER_TTL_S;
};

} // namespace korvane
