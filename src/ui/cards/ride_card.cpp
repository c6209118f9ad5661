/*
 * Keeps one notification card for the current ride offer and turns its chips and the accept key
 * into an answer. show_offer stores the shared offer, fill_ writes the texts from it, and update_
 * runs the countdown that update_bar_ draws. A null offer_ means there is nothing to show, and
 * that check gates filling, ticking and key handling. Chips and key all end in press, which tries
 * the notification record first and GameState second.
 */
#include "src/ui/cards/ride_card.h"

#include <algorithm>

#include "engine/input/input_map.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "src/core/game_state.h"
#include "src/core/strings.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

RideCard::RideCard() : NotificationCard(NODE_NAME) {
    persistent = true;
    default_kind = "offer";
    hide();
    set_process_input(true);
    auto accept = make_chip("", true);
    accept->set_name("AcceptChip");
    accept->pressed.connect(lifetime(), [this] { press("accept"); });
    // The action row owns the chip after the move; the kept pointer is only borrowed.
    accept_button = static_cast<kv::Button*>(actions_->add_child(std::move(accept)));
    auto decline = make_chip("", false);
    decline->set_name("DeclineChip");
    decline->pressed.connect(lifetime(), [this] { press("decline"); });
    decline_button = static_cast<kv::Button*>(actions_->add_child(std::move(decline)));
    decline_button->hide();
    actions_->show();
    show_bar_(true);
}

RideCard::~RideCard() = default;

void RideCard::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(new RideCard()); });
}

std::vector<std::string> RideCard::card_lines(const RideOffer* offer) {
    if (!offer) return {"", ""};
    if (!OfferText::shows_chips(offer))
        return {Strings::t("hud.offer.from", {{"street", offer->pickup_street}}),
                Strings::t("hud.offer.to", {{"street", offer->dest_street}})};
    std::vector<std::string> facts = {
        Strings::t("hud.offer.line_approach", {{"dist", UiKit::format_distance(offer->approach_m)}})};
    if (std::string trip = OfferText::trip_short(offer); !trip.empty()) facts.push_back(trip);
    if (std::string pay = OfferText::payment_line(offer); !pay.empty()) facts.push_back(pay);
    std::string joined;
    for (const std::string& f : facts)
        joined += (joined.empty() ? "" : OfferText::SEPARATOR) + f;
    return {OfferText::route_line(offer), joined};
}

// --- showing ---

void RideCard::show_offer(std::shared_ptr<const RideOffer> offer) {
    if (!offer) {
        hide_offer();
        return;
    }
    // Read before offer_ is replaced: a new offer on a card already showing one updates it in
    // place, without replaying the entrance.
    const bool appearing = !offer_ || !visible();
    offer_ = std::move(offer);
    // The floor keeps the bar's total above zero: a ttl of 0.04 gives a total of 0.1 with 0.04
    // remaining.
    total_ = std::max(offer_->ttl, MIN_TOTAL_S);
    remaining_ = offer_->ttl;
    fill_();
    update_bar_();
    fit_height();
    show();
    sync_processing_();
    if (appearing && is_inside_tree()) play_enter();
}

void RideCard::hide_offer() {
    offer_.reset();
    note.reset();
    stop_motion();
    hide();
}

bool RideCard::is_showing() const { return visible() && offer_ != nullptr; }

// Drops the offer before the exit motion starts, so is_showing is already false and the accept key
// is ignored while the card moves out.
void RideCard::leave() {
    offer_.reset();
    note.reset();
    play_exit();
}

void RideCard::fill_() {
    const RideOffer* o = offer_.get();
    title_->set_text(is_compact() ? OfferText::title_line_compact(o) : OfferText::title_line(o));
    const std::vector<std::string> lines = card_lines(o);
    for (int i = 0; i < 2; ++i)
        set_line_(i, lines[i]);
    apply_icon_();
    pad_ = UiKit::gamepad_active();
    set_chip_text(accept_button, chip_text(Strings::t("hud.action.accept"), "accept_ride", pad_));
    set_chip_text(decline_button, chip_text(Strings::t("hud.action.decline"), "secondary", pad_));
    decline_button->set_visible(OfferText::shows_chips(o));
    actions_->show();
}

void RideCard::refresh_content_() {
    if (offer_) fill_();
    fit_height();
}

void RideCard::rewrite_() {
    if (offer_) fill_();
}

// --- clock and bar ---

void RideCard::update_(double delta) {
    if (!offer_) return;
    // With 5.0 left, a step of 0.1 gives 4.9; if the offer's own ttl has already fallen to 4.5,
    // the card jumps down to 4.5.
    remaining_ -= delta;
    // The session counts the offer's time down in place: never run ahead of it.
    remaining_ = std::min(remaining_, offer_->ttl);
    update_bar_();
}

void RideCard::update_bar_() { apply_bar_(std::max(remaining_, 0.0), total_); }

// --- answers ---

void RideCard::press(const std::string& action_id) {
    if (action_id == "accept")
        accept_pressed.emit();
    else
        decline_pressed.emit();
    action_pressed.emit(action_id);
    if (answer_(action_id)) return;
    GameState* game = GameState::instance();
    if (!game) return;
    if (action_id == "accept")
        game->accept_offer();
    else
        game->decline_offer();
}

void RideCard::_unhandled_input(const kv::InputEvent& e) {
    if (!own_key || e.consumed || !is_showing()) return;
    if (!kv::InputMap::instance().event_is_action_pressed(e, "accept_ride")) return;
    // Marked before press runs, so a handler that checks the flag does not act on the same key
    // again.
    e.consumed = true;
    press("accept");
}

} // namespace korvane
