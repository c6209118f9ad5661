/*
 * Builds the view records of a passenger wait and a cash collection, and shows them on one card
 * that switches between the two modes. Each update reads the bound note, the session's ride and
 * its tariff, makes a fresh View and passes it to show_wait or show_cash. Both run show_common_
 * first and finish_ last, with their own lines and chips set in between. Chip presses go through
 * press, which falls back to calling the session itself.
 */
#include "src/ui/cards/choice_card.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_model.h"
#include "src/core/strings.h"
#include "src/core/tariff_fare.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Rounds up so that a countdown reads 0 only once the time is used up: 12.2 gives 13, 0.1 gives 1,
// and negative values give 0.
int64_t whole_seconds_up(double seconds) { return static_cast<int64_t>(std::ceil(std::max(seconds, 0.0))); }

} // namespace

// Both chips are created once, hidden and without a label; show_wait and show_cash fill in the
// label and pick which one is visible. The raw pointers kept here refer to buttons that actions_
// has taken over.
ChoiceCard::ChoiceCard() : NotificationCard(NODE_NAME) {
    persistent = true;
    hide();
    auto cancel = make_chip("", false);
    cancel->set_name("CancelChip");
    cancel->pressed.connect(lifetime(), [this] { press("cancel"); });
    cancel_button = static_cast<kv::Button*>(actions_->add_child(std::move(cancel)));
    cancel_button->hide();
    auto cash = make_chip("", true);
    cash->set_name("CashChip");
    cash->pressed.connect(lifetime(), [this] { press("confirm_cash"); });
    cash_button = static_cast<kv::Button*>(actions_->add_child(std::move(cash)));
    cash_button->hide();
    actions_->show();
    show_bar_(true);
}

ChoiceCard::~ChoiceCard() = default;

// --- texts and views ---

std::string ChoiceCard::cancel_text(bool pad) { return UiKit::hint_text(Strings::t("ride.cancel"), "secondary", pad); }

std::string ChoiceCard::cash_text(bool pad) {
    return UiKit::hint_text(Strings::t("ride.cash_confirm"), "accept_ride", pad);
}

std::string ChoiceCard::fee_text(int64_t amount) {
    return OfferText::fill(Strings::t("ride.cancel_fee"), {OfferText::money(amount)});
}

std::string ChoiceCard::seconds_text(double seconds) {
    std::string text = Strings::t("ride.seconds_left");
    const size_t at = text.find("%d");
    // A translation without the %d placeholder is returned as it stands, with no number in it.
    if (at != std::string::npos) text.replace(at, 2, std::to_string(whole_seconds_up(seconds)));
    return text;
}

// Works from its arguments alone, reading no session, so other screens can use it. While paying,
// the value is the fee so far and the bar stays full; during the free wait, the value is the time
// left and the bar drains.
ChoiceCard::View ChoiceCard::wait_view(const TariffConfig* tariff, double seconds_left_free, bool paying,
                                       double waited_s, bool can_cancel, bool pad) {
    const TariffConfig defaults;
    const TariffConfig& cfg = tariff ? *tariff : defaults;
    View v;
    v.title = Strings::t(paying ? "ride.wait_paid" : "ride.wait_free");
    v.paying = paying;
    v.can_cancel = can_cancel;
    v.cancel_text = cancel_text(pad);
    v.fee_text = fee_text(cfg.cancel_fee_fcfa);
    v.seconds = std::max(seconds_left_free, 0.0);
    if (paying) {
        const std::string amount = OfferText::money(TariffFare::waiting_fee(cfg, waited_s));
        v.value = amount;
        v.ratio = 1.0;
        v.card_title = Strings::t("hud.notify.wait_paid", {{"amount", amount}});
    } else {
        v.value = seconds_text(seconds_left_free);
        // With free_wait_s at 60 and 15 seconds left the ratio is 0.25. The 0.001 floor prevents a
        // division by zero when the tariff gives no free wait.
        v.ratio = std::clamp(seconds_left_free / std::max(cfg.free_wait_s, 0.001), 0.0, 1.0);
        v.card_title = Strings::t("hud.notify.wait_free", {{"s", std::to_string(whole_seconds_up(seconds_left_free))}});
    }
    return v;
}

ChoiceCard::View ChoiceCard::cash_view(double seconds_left, bool pad) {
    View v;
    v.title = cash_text(pad);
    v.value = seconds_text(seconds_left);
    v.ratio = std::clamp(seconds_left / RideModel::CASH_AUTO_S, 0.0, 1.0);
    v.card_title = Strings::t("hud.notify.cash");
    v.seconds = std::max(seconds_left, 0.0);
    return v;
}

// --- showing ---

bool ChoiceCard::show_common_(const View& view, bool paying, Mode new_mode) {
    // Must be read before mode is overwritten. A change from WAIT to CASH does not count as
    // appearing, so the entry animation plays only when coming from NONE.
    const bool appearing = mode == Mode::NONE;
    mode = new_mode;
    default_kind = mode == Mode::WAIT ? "wait" : "cash";
    title_->set_text(view.card_title);
    apply_icon_();
    show_bar_(true);
    bar_->set_value(std::clamp(view.ratio, 0.0, 1.0));
    // Paid waiting is urgent whatever the seconds say; otherwise the style changes once the time
    // left reaches the threshold.
    const bool urgent = paying || view.seconds <= UiTunables::NOTIFICATION_URGENT_BELOW_S;
    const char* style = urgent ? BrandTheme::BAR_URGENT : BrandTheme::BAR_THIN;
    if (bar_->theme_type_variation() != style) bar_->set_theme_type_variation(style);
    show();
    // Stored before returning because the callers build their chip labels from pad_ right
    // afterwards.
    pad_ = UiKit::gamepad_active();
    return appearing;
}

// Runs after the lines and chips are set, so that fit_height measures the final content.
void ChoiceCard::finish_(bool appearing, bool paying) {
    paying_ = paying;
    actions_->show();
    fit_height();
    sync_processing_();
    if (appearing && is_inside_tree()) play_enter();
}

// Without the right to cancel, both the fee line and the chip disappear, so a fee is never shown
// without its button.
void ChoiceCard::show_wait(const View& view) {
    const bool appearing = show_common_(view, view.paying, Mode::WAIT);
    set_line_(0, view.can_cancel ? view.fee_text : std::string());
    set_line_(1, "");
    set_chip_text(cancel_button, chip_text(Strings::t("hud.action.cancel"), "secondary", pad_));
    cancel_button->set_visible(view.can_cancel);
    cash_button->hide();
    finish_(appearing, view.paying);
}

void ChoiceCard::show_cash(const View& view) {
    const bool appearing = show_common_(view, false, Mode::CASH);
    set_line_(0, "");
    set_line_(1, "");
    set_chip_text(cash_button, chip_text(Strings::t("hud.action.cash"), "accept_ride", pad_));
    cash_button->show();
    cancel_button->hide();
    finish_(appearing, false);
}

void ChoiceCard::hide_card() {
    mode = Mode::NONE;
    note.reset();
    paying_ = false;
    stop_motion();
    hide();
}

// Clears the mode and the note before the exit animation, so is_showing turns false and updates
// are no longer wanted while the card is still moving out.
void ChoiceCard::leave() {
    mode = Mode::NONE;
    note.reset();
    paying_ = false;
    play_exit();
}

// --- the session's view ---

void ChoiceCard::rebuild_from_session_() {
    if (!note) return;
    GameState* game = GameState::instance();
    if (note->kind == "wait") {
        const double left = countdown_left_();
        std::shared_ptr<const Ride> ride = game ? game->ride() : nullptr;
        const TariffConfig* tariff = game && game->tariff() ? &*game->tariff() : nullptr;
        // Paying is derived from the countdown reaching zero, and the right to cancel from the
        // note having any action, so the notifier's changes to the record show up here on the next
        // rebuild.
        show_wait(wait_view(tariff, left, left <= 0.0, ride ? ride->waited_s : 0.0, !note->actions.empty(),
                            UiKit::gamepad_active()));
    } else if (note->kind == "cash") {
        show_cash(cash_view(countdown_left_(), UiKit::gamepad_active()));
    }
}

void ChoiceCard::refresh_content_() { rebuild_from_session_(); }

void ChoiceCard::update_(double /*delta*/) { rebuild_from_session_(); }

// --- answers ---

void ChoiceCard::press(const std::string& action_id) {
    // Listeners are told first, whatever happens to the answer. If answer_ takes the press, the
    // session is not called again here; otherwise "cancel" cancels the ride and any other id
    // confirms the cash.
    if (action_id == "cancel") cancel_pressed.emit();
    action_pressed.emit(action_id);
    if (answer_(action_id)) return;
    GameState* game = GameState::instance();
    if (!game) return;
    if (action_id == "cancel")
        game->cancel_ride();
    else
        game->confirm_cash();
}

} // namespace korvane
