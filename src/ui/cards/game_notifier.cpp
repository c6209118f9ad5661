/*
 * Translates session signals into records posted to the notification centre, and ends those
 * records when the session moves on. The ids of the offer, wait and cash records are the only
 * state kept about them, with 0 meaning none; end_owned_ checks that a record is live before
 * dismissing it and then clears the id. Countdowns follow the session or a shared number instead
 * of being reposted. The poll call ends wait and cash records that no longer match the session's
 * state.
 */
#include "src/ui/cards/game_notifier.h"

#include <cmath>

#include "src/core/ride.h"
#include "src/core/ride_model.h"
#include "src/core/strings.h"
#include "src/core/tariff_fare.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

using Priority = PhoneNotification::Priority;

// Keeps a raw session pointer together with a weak token of its lifetime. Without a session the
// token stays empty and counts as expired, so session_ returns null in that case too.
GameNotifier::GameNotifier(NotificationCenter& centre, GameState* session, bool listen) : centre_(centre) {
    session_ptr_ = session ? session : GameState::instance();
    if (session_ptr_) session_alive_ = session_ptr_->lifetime().token();
    if (listen) connect_game();
}

void GameNotifier::provide(UiParts& parts) {
    parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
    parts.notifier = [](NotificationLink& link) -> std::shared_ptr<NotifierLink> {
        auto* centre = dynamic_cast<NotificationCenter*>(&link);
        // A link that is not a NotificationCenter yields no notifier.
        return centre ? std::make_shared<GameNotifier>(*centre) : nullptr;
    };
}

// The handlers capture this, so the connections are ended before any member is destroyed.
GameNotifier::~GameNotifier() { connections_.end(); }

GameState* GameNotifier::session_() const { return session_alive_.expired() ? nullptr : session_ptr_; }

// --- listening ---

void GameNotifier::connect_game() {
    GameState* gs = session_();
    // The listening_ flag keeps a second call from connecting every signal twice, which would post
    // each record twice.
    if (listening_ || !gs) return;
    listening_ = true;
    const kv::Lifetime& life = connections_;
    gs->offer_made.connect(life, [this](std::shared_ptr<RideOffer> o) { on_offer_made_(o); });
    gs->offer_expired.connect(life, [this](std::shared_ptr<RideOffer>) { on_offer_expired_(); });
    gs->ride_accepted.connect(life, [this](std::shared_ptr<Ride>) { on_ride_accepted_(); });
    gs->passenger_boarded.connect(
        life, [this](std::shared_ptr<Ride>, std::string) { end_owned_(wait_id_, NotificationCenter::DISMISSED); });
    // Completion ends both records, whichever of them is still live; end_owned_ does nothing for
    // an id of 0.
    gs->ride_completed.connect(life, [this](std::shared_ptr<RideResult>) {
        end_owned_(cash_id_, NotificationCenter::DISMISSED);
        end_owned_(wait_id_, NotificationCenter::DISMISSED);
    });
    gs->ride_cancelled.connect(life, [this](std::shared_ptr<Ride>, std::string reason) { on_ride_cancelled_(reason); });
    gs->ride_waiting.connect(life, [this](double left, bool paying) { on_ride_waiting_(left, paying); });
    gs->ride_cancelled_by_player.connect(
        life, [this](std::shared_ptr<Ride>, std::string reason, int64_t fee) { on_cancelled_by_player_(reason, fee); });
    gs->cash_collection_started.connect(life, [this](std::shared_ptr<Ride>) { on_cash_started_(); });
    gs->cash_collected.connect(life, [this](std::shared_ptr<Ride>, bool confirmed) { on_cash_collected_(confirmed); });
    gs->free_marker_reached.connect(life,
                                    [this](FreeMarker) { toast_(Strings::t("map.marker_reached"), "", APP_MAP); });
    gs->shift_ended.connect(life, [this](std::shared_ptr<ShiftSummary>) { forget_everything_(); });
    gs->shift_started.connect(life, [this](int64_t) { forget_everything_(); });
}

// Only the handles are dropped here; records already posted are not dismissed in the centre.
void GameNotifier::disconnect_all() {
    connections_.end();
    listening_ = false;
    offer_id_ = wait_id_ = cash_id_ = 0;
}

// --- texts ---

std::string GameNotifier::offer_title(const RideOffer* offer) { return OfferText::title_line(offer); }

std::vector<std::string> GameNotifier::offer_lines(const RideOffer* offer) {
    std::vector<std::string> lines;
    if (!offer) return lines;
    const std::string route = OfferText::route_line(offer);
    if (!route.empty()) lines.push_back(route);
    // The distance and payment line is added only when the offer shows chips, so the result holds
    // zero, one or two lines.
    if (OfferText::shows_chips(offer)) {
        lines.push_back(Strings::t("hud.offer.line_approach", {{"dist", UiKit::format_distance(offer->approach_m)}}) +
                        OfferText::SEPARATOR + OfferText::payment_line(offer));
    }
    return lines;
}

// --- records ---

PhoneNotification::Action GameNotifier::session_action_(const std::string& id, const char* label_key,
                                                        const char* input_action, void (*op)(GameState&)) {
    // The action captures the token and the session pointer, not this, so it can still be run
    // after the notifier is gone. It does nothing once the session has ended.
    std::weak_ptr<void> alive = session_alive_;
    GameState* gs = session_ptr_;
    return PhoneNotification::action(id, Strings::t(label_key), input_action, [alive, gs, op] {
        if (!alive.expired() && gs) op(*gs);
    });
}

// Takes the id by reference and clears it even when the record has already ended elsewhere, so a
// stale id does not outlast this call.
void GameNotifier::end_owned_(int64_t& id, const std::string& result) {
    if (id != 0 && centre_.is_live(id)) centre_.dismiss(id, result);
    id = 0;
}

// Clears the whole centre, toasts and messages included, not just the three owned records.
void GameNotifier::forget_everything_() {
    centre_.dismiss_all();
    offer_id_ = wait_id_ = cash_id_ = 0;
}

// The id from post is not kept, so the notifier never ends or updates a toast afterwards.
void GameNotifier::toast_(const std::string& text, const std::string& icon, const std::string& app) {
    NotificationRef n = PhoneNotification::make("toast", app, Priority::NORMAL, text);
    n->icon = icon;
    centre_.post(n);
}

void GameNotifier::on_offer_made_(const std::shared_ptr<RideOffer>& offer) {
    GameState* gs = session_();
    // Offers made in free mode get no record.
    if (!gs || !offer || gs->mode() == GameState::Mode::FREE) return;
    NotificationRef n = PhoneNotification::make("offer", APP_RIDES, Priority::URGENT, offer_title(offer.get()),
                                                offer_lines(offer.get()));
    n->actions.push_back(session_action_("accept", "hud.action.accept", NotificationCenter::ACCEPT_ACTION,
                                         [](GameState& s) { s.accept_offer(); }));
    // The decline action exists only in district mode; elsewhere the offer can be accepted or left
    // to run out.
    if (gs->district_mode()) {
        n->actions.push_back(session_action_("decline", "hud.action.decline", NotificationCenter::DECLINE_ACTION,
                                             [](GameState& s) { s.decline_offer(); }));
    }
    n->countdown = PhoneNotification::Countdown{offer->ttl, offer->ttl};
    std::weak_ptr<void> alive = session_alive_;
    // Reads the time to live of whatever offer the session holds now. It gives 0 once there is no
    // offer, and no value once the session is gone, which keeps gs from being used after its end.
    n->follow = [alive, gs]() -> std::optional<double> {
        if (alive.expired()) return std::nullopt;
        const std::shared_ptr<const RideOffer> current = gs->offer();
        return current ? current->ttl : 0.0;
    };
    n->link = PhoneNotification::Link{APP_RIDES, {{"screen", "offer"}}};
    n->payload = offer;
    offer_id_ = centre_.post(n);
}

void GameNotifier::on_offer_expired_() {
    // The expiry is logged only if the record was still live, so an offer that was already
    // answered or dismissed is not logged as expired.
    if (offer_id_ != 0 && centre_.is_live(offer_id_)) {
        centre_.expire(offer_id_);
        centre_.log_offer_end(offer_id_, NotificationCenter::EXPIRED);
    }
    offer_id_ = 0;
}

void GameNotifier::on_ride_accepted_() {
    // Also covers acceptance from outside the card, as the record is ended here if it is still
    // live. An open phone moves on to the ride screen; a closed one stays closed.
    end_owned_(offer_id_, NotificationCenter::ANSWERED);
    Ui* ui = Ui::instance();
    if (ui && ui->phone && ui->phone->state() != PhoneState::CLOSED)
        ui->phone->open_app(APP_RIDES, {{"screen", "ride"}});
}

void GameNotifier::on_ride_cancelled_(const std::string& reason) {
    // A declined offer is handled in on_cancelled_by_player_, which logs it without a toast.
    if (reason == Ride::CANCEL_DECLINED) return;
    if (reason == Ride::CANCEL_EXPIRED) {
        toast_(Hud::cancel_toast_text(reason, 0), "kind_warning");
    } else if (reason == Ride::CANCEL_NO_SHOW) {
        // No toast here, because on_cancelled_by_player_ receives the fee and posts the text that
        // includes it.
        end_owned_(wait_id_, NotificationCenter::ANSWERED);
    } else {
        end_owned_(offer_id_, NotificationCenter::DISMISSED);
        end_owned_(wait_id_, NotificationCenter::DISMISSED);
        end_owned_(cash_id_, NotificationCenter::DISMISSED);
        toast_(Hud::cancel_toast_text(reason, 0), "kind_warning");
    }
}

// Handles both the first report of a wait and the later ones: it posts a record when none is live
// and otherwise updates the existing one in place.
void GameNotifier::on_ride_waiting_(double seconds_left_free, bool paying) {
    GameState* gs = session_();
    if (!gs || !gs->is_waiting()) return;
    const TariffConfig tariff = gs->tariff() ? *gs->tariff() : TariffConfig{};
    // A non-finite time counts as 0, which keeps the conversion to a whole number below well
    // defined.
    const double left = std::isfinite(seconds_left_free) ? std::max(seconds_left_free, 0.0) : 0.0;
    *wait_left_s_ = left;
    std::string title;
    if (paying) {
        const std::shared_ptr<const Ride> ride = gs->ride();
        const int64_t fee = TariffFare::waiting_fee(tariff, ride ? ride->waited_s : 0.0);
        title = Strings::t("hud.notify.wait_paid", {{"amount", OfferText::money(fee)}});
    } else {
        title = Strings::t("hud.notify.wait_free", {{"s", std::to_string(int64_t(std::ceil(left)))}});
    }
    const bool can_cancel = gs->can_cancel_ride();
    // Builds the list on demand, since it is needed only for a new record or when the right to
    // cancel changes.
    auto actions = [&] {
        std::vector<PhoneNotification::Action> list;
        if (can_cancel)
            list.push_back(session_action_("cancel", "hud.action.cancel", NotificationCenter::DECLINE_ACTION,
                                           [](GameState& s) { s.cancel_ride(); }));
        return list;
    };

    // If the record was ended elsewhere while the wait goes on, this returns null and a new record
    // replaces it under a new id.
    NotificationRef n = wait_id_ != 0 ? centre_.get_live(wait_id_) : nullptr;
    if (!n) {
        n = PhoneNotification::make("wait", APP_RIDES, Priority::URGENT, title);
        n->countdown = PhoneNotification::Countdown{tariff.free_wait_s, left};
        // Holds the shared number weakly: the countdown follows each new report while the notifier
        // lives, and gives no value after it is destroyed.
        std::weak_ptr<double> followed = wait_left_s_;
        n->follow = [followed]() -> std::optional<double> {
            if (std::shared_ptr<double> s = followed.lock()) return *s;
            return std::nullopt;
        };
        n->link = PhoneNotification::Link{APP_RIDES, {{"screen", "ride"}}};
        n->actions = actions();
        wait_id_ = centre_.post(n);
        return;
    }
    // The centre is refreshed only for a new title or a changed action. As the title holds whole
    // seconds, going from 12.8 to 12.3 leaves it at 13 and triggers no refresh, while the
    // countdown is still updated.
    bool changed = false;
    if (n->title != title) {
        n->title = title;
        changed = true;
    }
    if (n->countdown) n->countdown->left_s = left;
    // Compares what the record offers with what the session allows now, so the cancel action is
    // added or removed when that changes.
    if (n->has_action("cancel") != can_cancel) {
        n->actions = actions();
        changed = true;
    }
    if (changed) centre_.refresh(n->id);
}

void GameNotifier::on_cancelled_by_player_(const std::string& reason, int64_t fee) {
    if (reason == Ride::CANCEL_DECLINED) {
        // Only logs the end of the offer and drops the id; the record itself is not dismissed
        // here.
        if (offer_id_ != 0) centre_.log_offer_end(offer_id_, NotificationCenter::DECLINED);
        offer_id_ = 0;
        return;
    }
    const std::string text = Hud::cancel_toast_text(reason, fee);
    // A reason without a text gives no toast. The cash icon is kept for the no-show, and other
    // reasons get no icon.
    if (!text.empty()) toast_(text, reason == Ride::CANCEL_NO_SHOW ? "kind_cash" : "");
}

void GameNotifier::on_cash_started_() {
    GameState* gs = session_();
    if (!gs) return;
    NotificationRef n = PhoneNotification::make("cash", APP_RIDES, Priority::URGENT, Strings::t("hud.notify.cash"));
    n->actions.push_back(session_action_("confirm_cash", "hud.action.cash", NotificationCenter::ACCEPT_ACTION,
                                         [](GameState& s) { s.confirm_cash(); }));
    // The total is the full automatic period while the time left comes from the session, so a
    // collection already under way starts with a partly drained countdown.
    n->countdown = PhoneNotification::Countdown{RideModel::CASH_AUTO_S, gs->cash_seconds_left()};
    std::weak_ptr<void> alive = session_alive_;
    n->follow = [alive, gs]() -> std::optional<double> {
        if (alive.expired()) return std::nullopt;
        return gs->cash_seconds_left();
    };
    n->link = PhoneNotification::Link{APP_RIDES, {{"screen", "ride"}}};
    cash_id_ = centre_.post(n);
}

void GameNotifier::on_cash_collected_(bool confirmed) {
    // The result tells a confirmation by the player from a collection that ended without one; the
    // toast is the same for both.
    end_owned_(cash_id_, confirmed ? NotificationCenter::ANSWERED : NotificationCenter::DISMISSED);
    toast_(Hud::cash_toast_text(), "kind_cash");
}

// --- lines and polling ---

void GameNotifier::say(const std::string& sender, const std::string& text) {
    Ui* ui = Ui::instance();
    // The thread is optional, but the notification is posted either way.
    if (ui && ui->threads) ui->threads->add_line(sender, text);
    NotificationRef n = PhoneNotification::make("message", APP_MESSAGES, Priority::NORMAL,
                                                Strings::t("hud.notify.message", {{"name", sender}}), {text});
    n->link = PhoneNotification::Link{APP_MESSAGES, {}};
    centre_.post(n);
}

void GameNotifier::poll() {
    GameState* gs = session_();
    if (!listening_ || !gs) return;
    // A safety net for a session that leaves a state without a signal that ends the record. The
    // offer is not checked here; its record ends through the signals.
    if (wait_id_ != 0 && !gs->is_waiting()) end_owned_(wait_id_, NotificationCenter::DISMISSED);
    if (cash_id_ != 0 && !gs->is_collecting()) end_owned_(cash_id_, NotificationCenter::DISMISSED);
}

} // namespace korvane
