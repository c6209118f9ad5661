// CoursesApp: the four panels (idle, offer, ride, result) and the ride panel's refresh.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/button.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/core/tariff_config.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/phone/apps/courses_app.h"

namespace korvane {

namespace {

std::unique_ptr<kv::Label> named_label(const char* name, const std::string& text, const char* style, bool wrap = true) {
    auto l = UiKit::label(text, style, kv::HAlign::LEFT, wrap);
    l->set_name(name);
    l->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    return l;
}

// A label at the left and its value at the right.
std::unique_ptr<kv::HBox> value_row(const char* name, const char* label_name, const std::string& label,
                                    const char* label_style, const char* value_name, const std::string& value,
                                    const char* value_style, int gap) {
    auto row = UiKit::hbox(gap);
    row->set_name(name);
    row->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    auto left = UiKit::label(label, label_style, kv::HAlign::LEFT, true);
    left->set_name(label_name);
    // The label takes the spare width and wraps, which pushes the value to the right edge at its
    // own size.
    left->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    row->add_child(std::move(left));
    auto right = UiKit::label(value, value_style, kv::HAlign::RIGHT);
    right->set_name(value_name);
    row->add_child(std::move(right));
    return row;
}

// Follows the same rule as update_offer_bar_: the ratio is held within 0 to 1, and the style is
// written only when it changes, because refreshes can come on each tick.
void set_bar(kv::ProgressBar* bar, double ratio, bool urgent) {
    bar->set_value(std::clamp(ratio, 0.0, 1.0));
    const char* style = urgent ? BrandTheme::BAR_URGENT : BrandTheme::BAR_THIN;
    if (bar->theme_type_variation() != style) bar->set_theme_type_variation(style);
}

double free_approach_m() {
    const GameState* game = GameState::instance();
    // Without a session or a tariff, the default of a fresh TariffConfig is used, so the approach
    // line can still be worded.
    return game && game->tariff() ? game->tariff()->approach_free_m : TariffConfig{}.approach_free_m;
}

} // namespace

// The content box takes ownership. The returned pointer is good until clear_content_ removes the
// control, and callers may cast it back only to the type they passed in.
kv::Control* CoursesApp::add_(std::unique_ptr<kv::Control> control) {
    return static_cast<kv::Control*>(content_->add_child(std::move(control)));
}

// Makes an unconnected button; the caller connects its press and sets its visibility.
std::unique_ptr<kv::Button> CoursesApp::make_button_(const std::string& name, const std::string& text, bool primary) {
    auto b = UiKit::button(text, primary ? BrandTheme::BUTTON_PRIMARY : BrandTheme::BUTTON_GHOST);
    b->set_name(name);
    b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // On the phone profile the button is at least as tall as the minimum touch target. Rounding up
    // keeps it from falling short: 44.2 becomes 45. The width is left to the expand flag.
    if (tokens_.profile_kind == UiProfile::Kind::PHONE)
        b->set_custom_minimum_size({0.f, float(std::ceil(tokens_.target_min_px()))});
    UiKit::wire_sounds(b.get(), false);
    return b;
}

// --- idle ---

void CoursesApp::build_idle_() {
    const GameState* game = GameState::instance();
    const std::shared_ptr<const ShiftModel> shift = game ? game->shift() : nullptr;
    // Counts the results in the shift's ledger, so a ride still under way is not included; with no
    // shift the count is 0.
    const size_t rides = shift ? shift->results.size() : 0;
    add_(named_label("Title", Strings::t("app.courses.title"), BrandTheme::LABEL_TITLE, false));
    // Only exactly 1 takes the singular text; 0 goes through the other one with n = 0.
    add_(named_label("RideCount",
                     rides == 1 ? Strings::t("app.courses.rides.one")
                                : Strings::t("app.courses.rides.other", {{"n", std::to_string(rides)}}),
                     BrandTheme::LABEL_BODY));
    // Worked out once per build. tick_ does nothing on the idle page, so the hint does not follow
    // the car until the panel is built again.
    if (const std::string hint = zone_hint(); !hint.empty())
        add_(named_label("ZoneHint", hint, BrandTheme::LABEL_ACCENT));
    add_(named_label("IdleText", Strings::t("app.courses.idle"), BrandTheme::LABEL_MUTED));
}

// --- offer ---

void CoursesApp::build_offer_(const std::shared_ptr<const RideOffer>& offer) {
    const GameState* game = GameState::instance();
    const RideOffer* o = offer.get();
    // Read once here, so the key hints on the offer buttons keep the input device of this moment
    // until the panel is rebuilt. The ride panel reads it again on each refresh.
    const bool pad = UiKit::gamepad_active();
    const int sm = int(std::lround(tokens_.space("sm")));
    // Both fields must be set before update_offer_bar_ below, which returns early without an offer
    // and divides by the length. The lower limit keeps that division valid: an offer with a ttl of
    // 0 gets a length of 0.1 and an empty bar instead of 0 / 0.
    shown_offer_ = offer;
    bar_length_s_ = std::max(offer->ttl, MIN_BAR_S);

    add_(named_label("OfferTitle", Strings::t("app.courses.offer.title"), BrandTheme::LABEL_CAPTION));
    add_(named_label("Passenger", offer->passenger_name, BrandTheme::LABEL_TITLE));
    add_(named_label("Fare", OfferText::fare_text(*offer), BrandTheme::LABEL_VALUE, false));
    if (const std::string demand = OfferText::demand_line(offer->demand_multiplier); !demand.empty())
        add_(named_label("Demand", demand, BrandTheme::LABEL_ACCENT));

    auto bar = UiKit::bar(false);
    bar->set_name("Countdown");
    bar->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // The thickness is rounded to a whole number but never below 1: a line of 0.4 would round to 0
    // and vanish.
    bar->set_custom_minimum_size({0.f, float(std::max(1.0, std::round(tokens_.line_thin)))});
    // From here on tick_ takes its offer branch.
    countdown_ = static_cast<kv::ProgressBar*>(add_(std::move(bar)));
    // Gives the bar its value and style now instead of leaving it unset until the first tick.
    update_offer_bar_();

    std::unique_ptr<kv::BoxContainer> buttons;
    // The phone profile stacks the buttons so each gets the full width; other profiles put them
    // side by side.
    if (tokens_.profile_kind == UiProfile::Kind::PHONE)
        buttons = UiKit::vbox(sm);
    else
        buttons = UiKit::hbox(sm);
    buttons->set_name("Buttons");
    buttons->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    const std::weak_ptr<void> alive = life_.token();
    auto accept =
        make_button_("AcceptButton", UiKit::hint_text(Strings::t("hud.action.accept"), "accept_ride", pad), true);
    // Two lifetimes matter: the connection ends with the button, and the token stops a button that
    // outlives the app from calling into it.
    accept->pressed.connect(accept->lifetime(), [this, alive] {
        if (!alive.expired()) press_accept_();
    });
    buttons->add_child(std::move(accept));
    // Outside district mode there is no decline button; the offer can be accepted or left to run
    // out.
    if (game && game->district_mode()) {
        auto decline =
            make_button_("DeclineButton", UiKit::hint_text(Strings::t("hud.action.decline"), "secondary", pad), false);
        decline->pressed.connect(decline->lifetime(), [this, alive] {
            if (!alive.expired()) press_decline_();
        });
        buttons->add_child(std::move(decline));
    }
    add_(std::move(buttons));

    // Placed after the buttons, so accepting does not need scrolling past the details.
    auto details = UiKit::vbox(sm);
    details->set_name("Details");
    details->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    auto line = [&](const char* name, const std::string& text, const char* style) {
        // An empty text adds no label, so the lines below can be passed on without checking each
        // one for content.
        if (!text.empty()) details->add_child(named_label(name, text, style));
    };
    line("Route", OfferText::route_line(o), BrandTheme::LABEL_BODY);
    // One known street is enough for the line; the other may then be filled in empty.
    if (!offer->pickup_street.empty() || !offer->dest_street.empty())
        line("Streets", OfferText::fill(Strings::t("offer.from_to"), {offer->pickup_street, offer->dest_street}),
             BrandTheme::LABEL_MUTED);
    if (offer->approach_fee > 0)
        line("ApproachFee", Strings::t("app.courses.offer.fee", {{"amount", OfferText::money(offer->approach_fee)}}),
             BrandTheme::LABEL_BODY);
    const double free_m = free_approach_m();
    std::string approach = OfferText::approach_time_line(o, free_m);
    // The line with a travel time is preferred; when it comes back empty, the one made from the
    // approach distance takes its place.
    if (approach.empty()) approach = OfferText::approach_line(offer->approach_m, 0, free_m);
    line("Approach", approach, BrandTheme::LABEL_MUTED);
    line("Bridge", OfferText::bridge_line(o), BrandTheme::LABEL_MUTED);
    line("Trip", OfferText::trip_line(o), BrandTheme::LABEL_MUTED);
    if (OfferText::shows_chips(o)) {
        auto chips = std::make_unique<kv::FlowContainer>("Chips");
        chips->set_separation(sm, sm);
        chips->mouse_filter = kv::MouseFilter::IGNORE;
        chips->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        // The braced list holds its own copies of both strings until the loop ends, so the
        // reference stays valid.
        for (const std::string& text : {OfferText::payment_line(o), OfferText::badge_line(o)}) {
            auto chip = UiKit::panel(BrandTheme::PANEL_TAG);
            chip->set_name("Chip");
            chip->mouse_filter = kv::MouseFilter::IGNORE;
            chip->add_child(UiKit::label(text, BrandTheme::LABEL_CAPTION));
            chips->add_child(std::move(chip));
        }
        details->add_child(std::move(chips));
    }
    add_(std::move(details));
}

// --- ride ---

void CoursesApp::build_ride_(const Ride& ride) {
    // Set here as well as in the ride_accepted handler: the app may have been closed when the ride
    // was accepted, and the completed result can be paired with its offer only if this is known.
    ride_offer_ = ride.offer;
    const int sm = int(std::lround(tokens_.space("sm")));
    const std::weak_ptr<void> alive = life_.token();
    add_(named_label("Passenger", ride.offer ? ride.offer->passenger_name : "", BrandTheme::LABEL_CAPTION));
    // The labels start empty and refresh_ride_ fills them at the end. A non-null title is also the
    // sign, for tick_ and refresh_ride_, that the ride panel is up.
    ride_.title = static_cast<kv::Label*>(add_(named_label("RideTitle", "", BrandTheme::LABEL_TITLE)));
    ride_.remaining = static_cast<kv::Label*>(add_(named_label("Remaining", "", BrandTheme::LABEL_VALUE, false)));
    ride_.fare = static_cast<kv::Label*>(add_(named_label("RideFare", "", BrandTheme::LABEL_LABEL)));

    // Builds a hidden column with a label and a bar, and hands both back through the out pointers.
    // The label is named after the box, so "Wait" gives "WaitLabel". The pointers stay valid when
    // the box is moved into the page, because moving its owner does not move the nodes.
    auto box = [&](const char* name, const char* bar_name, kv::Label** label, kv::ProgressBar** bar) {
        auto b = UiKit::vbox(sm);
        b->set_name(name);
        b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        *label = static_cast<kv::Label*>(
            b->add_child(named_label((std::string(name) + "Label").c_str(), "", BrandTheme::LABEL_ACCENT)));
        auto p = UiKit::bar(false);
        p->set_name(bar_name);
        p->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        p->set_custom_minimum_size({0.f, float(std::max(1.0, std::round(tokens_.line_thin)))});
        *bar = static_cast<kv::ProgressBar*>(b->add_child(std::move(p)));
        // Hidden until refresh_ride_ finds that the session is waiting or collecting.
        b->hide();
        return b;
    };
    ride_.wait = add_(box("Wait", "WaitBar", &ride_.wait_label, &ride_.wait_bar));
    // Kept in a local instead of being added at once, because the button must go in below the bar
    // before ownership passes to the page.
    auto cash = box("Cash", "CashBar", &ride_.cash_label, &ride_.cash_bar);
    auto cash_button = make_button_("CashButton", "", true);
    cash_button->pressed.connect(cash_button->lifetime(), [this, alive] {
        if (!alive.expired()) press_cash_();
    });
    ride_.cash_button = static_cast<kv::Button*>(cash->add_child(std::move(cash_button)));
    ride_.cash = add_(std::move(cash));
    auto cancel = make_button_("CancelButton", "", false);
    cancel->pressed.connect(cancel->lifetime(), [this, alive] {
        if (!alive.expired()) press_cancel_();
    });
    cancel->hide();
    ride_.cancel_button = static_cast<kv::Button*>(add_(std::move(cancel)));
    // Must come last: it writes to the widgets made above without checking each one, and it sets
    // the texts and visibility at once instead of at the next refresh.
    refresh_ride_();
}

void CoursesApp::refresh_ride_() {
    // Signals and ticks can arrive when the page is gone or shows another panel; there is nothing
    // to update then.
    if (!built_() || !ride_.title) return;
    const GameState* game = GameState::instance();
    const std::shared_ptr<const Ride> ride = game ? game->ride() : nullptr;
    // A ride can only come from a session, so past this line game is not null and is used
    // unchecked.
    if (!ride || !ride->offer) return;
    const RideOffer& offer = *ride->offer;
    const bool pad = UiKit::gamepad_active();
    if (ride->state == Ride::State::ON_BOARD) {
        // The destination's label comes first, its street when there is no label. Both are members
        // of the offer, so the reference needs no copy; ride keeps the offer alive.
        const std::string& name = offer.dest_label.empty() ? offer.dest_street : offer.dest_label;
        ride_.title->set_text(Strings::t("app.courses.ride.dest", {{"name", name}}));
    } else {
        ride_.title->set_text(Strings::t("app.courses.ride.pickup", {{"name", offer.passenger_name}}));
    }
    ride_.remaining->set_text(
        Strings::t("app.courses.ride.remaining", {{"dist", UiKit::format_distance(remaining_m())}}));
    ride_.fare->set_text(Strings::t("app.courses.ride.fare", {{"amount", OfferText::money(offer.est_fare)}}));

    const bool waiting = game->is_waiting();
    ride_.wait->set_visible(waiting);
    if (waiting && game->tariff()) {
        const TariffConfig& tariff = *game->tariff();
        // Free waiting time left, never below zero: with 60 s free, 45 s waited leaves 15, while
        // 75 s waited leaves 0 and turns paying on.
        const double free_left = std::max(tariff.free_wait_s - ride->waited_s, 0.0);
        const bool paying = free_left <= 0.0;
        // The ratio comes from the same helper as the HUD's choice card, so the two bars agree;
        // the label text is this panel's own.
        const ChoiceCard::View view =
            ChoiceCard::wait_view(&tariff, free_left, paying, ride->waited_s, game->can_cancel_ride(), pad);
        ride_.wait_label->set_text(Strings::t("app.courses.ride.waiting", {{"name", offer.passenger_name}}));
        // Urgent through the whole paid wait, and already in the last seconds of the free one.
        set_bar(ride_.wait_bar, view.ratio, paying || free_left <= UiTunables::NOTIFICATION_URGENT_BELOW_S);
    }

    const bool collecting = game->is_collecting();
    ride_.cash->set_visible(collecting);
    if (collecting) {
        const ChoiceCard::View view = ChoiceCard::cash_view(game->cash_seconds_left(), pad);
        ride_.cash_label->set_text(Strings::t("hud.notify.cash"));
        set_bar(ride_.cash_bar, view.ratio, view.seconds <= UiTunables::NOTIFICATION_URGENT_BELOW_S);
        // Set again on each refresh, so the key hint follows a change between gamepad and other
        // input while the cash is being collected.
        ride_.cash_button->set_text(UiKit::hint_text(Strings::t("hud.action.cash"), "accept_ride", pad));
    }

    // Asked anew on each refresh, since the right to cancel can come and go during a ride; the
    // text is only worth setting while the button shows.
    const bool can_cancel = game->can_cancel_ride();
    ride_.cancel_button->set_visible(can_cancel);
    if (can_cancel) ride_.cancel_button->set_text(UiKit::hint_text(Strings::t("hud.action.cancel"), "secondary", pad));
}

// --- result ---

void CoursesApp::build_result_(const RideResult& result, const RideOffer* offer) {
    const int sm = int(std::lround(tokens_.space("sm")));
    add_(named_label("ResultTitle", Strings::t("app.courses.result.title"), BrandTheme::LABEL_TITLE));

    // Clamped before use because the number picks both the stars drawn and the text key: a 4 reads
    // "result.stars.4", and a value out of range would name a key outside the rating scale.
    const int64_t stars = std::clamp<int64_t>(result.stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
    auto stars_row = UiKit::hbox(sm);
    stars_row->set_name("StarsRow");
    stars_row->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    auto* star_row = stars_row->add_new_child<StarRow>("Stars");
    star_row->setup(float(tokens_.font_size("label")), tokens_.color("accent"), tokens_.color("line"));
    star_row->set_value(double(stars));
    star_row->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    // Large enough for any int: 13 characters of prefix, at most 11 for the number and the closing
    // null make 25.
    char key[32];
    std::snprintf(key, sizeof key, "result.stars.%d", int(stars));
    stars_row->add_child(named_label("StarsLine", Strings::t(key), BrandTheme::LABEL_LABEL));
    add_(std::move(stars_row));

    add_(value_row("TotalRow", "TotalLabel", Strings::t("result.total"), BrandTheme::LABEL_LABEL, "Total",
                   OfferText::money(result.total), BrandTheme::LABEL_ACCENT, sm));
    // offer is null when the result could not be paired with one, so rows_for has to work from the
    // result alone then. Danger outranks muted when a row has both flags.
    for (const ResultCard::Row& row : ResultCard::rows_for(result, offer)) {
        const char* style =
            row.danger ? BrandTheme::LABEL_DANGER : (row.muted ? BrandTheme::LABEL_MUTED : BrandTheme::LABEL_LABEL);
        add_(value_row("Row", "RowLabel", row.label, style, "RowValue", row.value, style, sm));
    }
    // Walks the fixed key list instead of the map, so the penalties keep the same order on each
    // result and other keys in the breakdown are not shown.
    for (const char* penalty : RideResult::BREAKDOWN_KEYS) {
        auto it = result.breakdown.find(penalty);
        // Written as a negated comparison so that a NaN is skipped too, along with penalties below
        // the smallest amount shown.
        if (it == result.breakdown.end() || !(it->second >= ResultCard::MIN_PENALTY_SHOWN)) continue;
        // The breakdown holds penalties as positive amounts, so the minus sign is added here for
        // display.
        add_(value_row("Penalty", "PenaltyLabel", Strings::t(std::string("result.breakdown.") + penalty),
                       BrandTheme::LABEL_MUTED, "PenaltyValue", "-" + UiKit::format_penalty(it->second),
                       BrandTheme::LABEL_DANGER, sm));
    }
}

} // namespace korvane
