// WalletApp: the remembered route lines, the page and its content, the one-second tick.
#include "src/ui/phone/apps/wallet_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_result.h"
#include "src/core/shift_model.h"
#include "src/core/strings.h"
#include "src/district/district_visits.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/menus/summary_screen.h"

namespace korvane {

namespace {

// Rounds to the nearest whole pixel, halves away from zero: 12.5 gives 13.
int px(double v) { return int(std::lround(v)); }

// Gives the child to the parent and returns it under its own type, so callers can go on setting it
// up. The pointer is borrowed and lasts only as long as the parent's tree keeps the node.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

std::string money_text(int64_t amount) { return Strings::t("hud.earnings", {{"amount", UiKit::format_int(amount)}}); }

// A repeating timer of game time that calls `fire` every period while it is in the tree and
// the tree runs.
class RepeatTick : public kv::Node {
public:
    RepeatTick(double period_s, std::function<void()> fire)
        : kv::Node("Tick"), period_s_(period_s), fire_(std::move(fire)) {
        set_process(true);
    }

protected:
    void _process(double delta) override {
        waited_s_ += delta;
        if (waited_s_ < period_s_) return;
        // The remainder carries over, so the ticks do not drift: with a period of 1 s, 0.7 s plus
        // a frame of 0.4 s fires once and keeps 0.1 s. A frame of 3.2 s also fires only once and
        // keeps 0.2 s. The period must be above zero, as fmod by zero gives NaN.
        waited_s_ = std::fmod(waited_s_, period_s_);
        fire_();
    }

private:
    double period_s_;
    double waited_s_ = 0.0;
    std::function<void()> fire_;
};

std::unique_ptr<StarRow> star_row(const char* name, int count, double value, int size_px, const Tokens& t) {
    auto row = std::make_unique<StarRow>(name);
    row->star_count = count;
    row->setup(float(size_px), t.color("accent"), t.color("line"), float(t.space("xs")));
    row->set_value(value);
    row->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    return row;
}

// A muted caption at the left and its value at the right end.
kv::HBox* add_row(kv::Node* parent, const char* name, const std::string& caption, const Tokens& t) {
    kv::HBox* row = add(parent, UiKit::hbox(px(t.space("sm"))));
    row->set_name(name);
    // The expanding caption takes the spare width, which pushes whatever the caller adds next to
    // the right end.
    add(row, UiKit::label(caption, BrandTheme::LABEL_MUTED))->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    return row;
}

kv::Label* add_value(kv::Node* row, const std::string& text) {
    return add(row, UiKit::label(text, BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT));
}

} // namespace

WalletApp::WalletApp() {
    id = APP_ID;
    title_key = "app.wallet.title";
    icon_id = "app_wallet";
    GameState* gs = GameState::instance();
    if (gs == nullptr) return;
    // Tied to life_, not to the open page, so rides accepted while the wallet is closed are
    // remembered too.
    gs->ride_accepted.connect(life_, [this](const std::shared_ptr<Ride>& ride) {
        if (ride) remember_offer(ride->offer);
    });
    // Route lines belong to one session; the map is emptied here and nowhere else.
    gs->shift_started.connect(life_, [this](int64_t) { routes_.clear(); });
}

WalletApp::~WalletApp() = default;

int64_t WalletApp::total() {
    const GameState* gs = GameState::instance();
    return gs != nullptr ? gs->earnings() : 0;
}

void WalletApp::remember_offer(const std::shared_ptr<const RideOffer>& offer) {
    if (!offer) return;
    // Keeps finished text instead of the offer, so the line outlives the offer and stays in the
    // wording it was made with. A second offer with the same id replaces the first. Lookups use a
    // result's ride_id, so that must equal the offer's id.
    routes_[offer->id] = OfferText::route_line(offer.get());
}

std::string WalletApp::route_text_of(int64_t ride_id) const {
    auto it = routes_.find(ride_id);
    return it != routes_.end() ? it->second : std::string();
}

PhoneApp::Availability WalletApp::availability(const Context& ctx) const {
    return ctx.mode == GameState::Mode::FREE ? Availability::HIDDEN : Availability::AVAILABLE;
}

// --- page ---

std::unique_ptr<kv::Control> WalletApp::build_screen(glm::vec2 size, const Tokens& tokens) {
    // A copy, because rebuild_ runs again on later signals, when the caller's reference may be
    // gone.
    tokens_ = tokens;
    retired_.clear();
    auto root = std::make_unique<kv::Control>(ROOT_NAME);
    root->set_custom_minimum_size({size.x, 0.f});
    root->mouse_filter = kv::MouseFilter::IGNORE;
    auto* scroll = root->add_new_child<kv::ScrollContainer>("WalletScroll");
    scroll->follow_focus = true;
    scroll->focus_mode = kv::FocusMode::NONE;
    scroll->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    auto* margin = scroll->add_new_child<kv::MarginContainer>("WalletMargin");
    margin->set_margin_all(float(px(tokens.space("lg"))));
    margin->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    margin->mouse_filter = kv::MouseFilter::IGNORE;
    content_ = add(margin, UiKit::vbox(px(tokens.space("md"))));
    content_->set_name("WalletContent");
    content_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // The tick node belongs to the screen's tree, which the caller owns and which may outlive this
    // app; the token stops the callback from using a dead `this`.
    const std::weak_ptr<void> alive = life_.token();
    // Hangs on the root, not on content_, so that rebuild_ does not remove the timer along with
    // the lines.
    root->add_child(std::make_unique<RepeatTick>(TICK_S, [this, alive] {
        if (!alive.expired()) tick_();
    }));
    // The root and its token must be set before rebuild_, which returns at once while has_screen_
    // is false.
    root_ = root.get();
    root_alive_ = root->lifetime().token();
    rebuild_();
    return root;
}

bool WalletApp::has_screen_() const { return root_ != nullptr && !root_alive_.expired(); }

// Clears every pointer into the page together, so that a late rebuild_ or tick_ returns early. The
// tree itself is left to its owner; only the retired lines are destroyed here.
void WalletApp::drop_screen_() {
    root_ = nullptr;
    root_alive_.reset();
    content_ = nullptr;
    duration_ = nullptr;
    tokens_.reset();
    retired_.clear();
}

std::string WalletApp::duration_text_() const {
    const GameState* gs = GameState::instance();
    const auto shift = gs != nullptr ? gs->shift() : nullptr;
    return UiKit::format_time(shift ? shift->summary()->duration_s : 0.0);
}

// Replaces all the lines of the page from the current session state, and does nothing without a
// live page. Each path that changes the content ends in request_redraw, the early returns
// included.
void WalletApp::rebuild_() {
    if (!has_screen_() || !tokens_) return;
    const Tokens& t = *tokens_;
    // The old lines are kept until the next rebuild: nothing of this frame points at them then.
    retired_.clear();
    // remove_child hands back ownership, and retired_ takes it, so the old nodes leave the tree
    // without being destroyed yet.
    while (content_->child_count() > 0)
        retired_.push_back(content_->remove_child(content_->child(content_->child_count() - 1)));
    // The old label now sits in retired_; without this, tick_ would write to a detached label, or
    // to a destroyed one after the next rebuild. It is set again only in SERVICE mode.
    duration_ = nullptr;

    add(content_, UiKit::label(Strings::t("app.wallet.total"), BrandTheme::LABEL_CAPTION));
    kv::Label* total_label = add(content_, UiKit::label(money_text(total()), BrandTheme::LABEL_VALUE));
    total_label->set_name("Total");
    total_label->set_font_color_override(t.color("accent"));

    const GameState* gs = GameState::instance();
    const auto shift = gs != nullptr ? gs->shift() : nullptr;
    auto add_empty = [&] {
        add(content_, UiKit::label(Strings::t("app.wallet.empty"), BrandTheme::LABEL_MUTED, kv::HAlign::LEFT, true))
            ->set_name("Empty");
    };
    if (!shift) {
        add_empty();
        request_redraw();
        return;
    }
    const std::shared_ptr<ShiftSummary> summary = shift->summary();
    add_value(add_row(content_, "RidesRow", Strings::t("app.wallet.rides"), t), std::to_string(summary->rides));
    // Without a counted ride there is no average to show, so the row is left out.
    if (summary->rides > 0) {
        kv::HBox* row = add_row(content_, "AverageRow", Strings::t("app.wallet.average"), t);
        // One star filled with the value 1.0 serves as an icon; the number beside it carries the
        // rating.
        add(row, star_row("AverageStar", 1, 1.0, t.font_size("label"), t));
        add_value(row, UiKit::format_decimal(summary->avg_rating, 1));
    }
    // gs needs no null test here: a shift can only have come from an existing GameState.
    if (gs->mode() == GameState::Mode::SERVICE) {
        duration_ = add_value(add_row(content_, "DurationRow", Strings::t("app.wallet.duration"), t), duration_text_());
        duration_->set_name("Duration");
        if (const auto visits = gs->visits())
            add_value(add_row(content_, "DistanceRow", Strings::t("app.wallet.distance"), t),
                      SummaryScreen::distance_text(visits->distance_m));
    }
    if (summary->cancel_fees > 0)
        add(content_, UiKit::label(SummaryScreen::cancel_fees_line(summary->cancel_fees), BrandTheme::LABEL_MUTED,
                                   kv::HAlign::LEFT, true))
            ->set_name("CancelFees");
    // Tested apart from the missing shift, so a session without completed rides still shows its
    // counts and fees above the empty line.
    if (shift->results.empty()) {
        add_empty();
        request_redraw();
        return;
    }
    const float caption_px = float(t.font_size("caption"));
    for (size_t i = 0; i < shift->results.size(); ++i) {
        // Reads the results from the back: with three of them, i = 0 takes index 2 and i = 2 takes
        // index 0. The subtraction cannot wrap, since i stays below the size.
        const RideResult& r = *shift->results[shift->results.size() - 1 - i];
        char name[32];
        // Fits even the largest 64-bit index: 8 characters of prefix, 20 digits and the terminator
        // make 29 of 32 bytes.
        std::snprintf(name, sizeof name, "RideRow_%zu", i);
        kv::Panel* panel = add(content_, UiKit::panel(BrandTheme::PANEL_RAISED));
        panel->set_name(name);
        kv::HBox* line = add(panel, UiKit::hbox(px(t.space("md"))));
        kv::VBox* who = add(line, UiKit::vbox(0));
        who->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        add(who, UiKit::label(r.passenger_name, BrandTheme::LABEL_LABEL))->set_ellipsis(true);
        std::string route = route_text_of(r.ride_id);
        // A ride whose offer was not remembered shows its distance instead.
        if (route.empty()) route = UiKit::format_distance(r.route_len_m);
        kv::Label* route_label = add(who, UiKit::label(route, BrandTheme::LABEL_CAPTION));
        route_label->set_name("Route");
        route_label->set_ellipsis(true);
        kv::VBox* pay = add(line, UiKit::vbox(0));
        add(pay, UiKit::label(money_text(r.total), BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT));
        // A rating outside the range is drawn as the nearest limit; the stored result stays as it
        // is.
        const int64_t shown = std::clamp(r.stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
        add(pay, star_row("Stars", 5, double(shown), int(caption_px), t))->set_h_size_flags(kv::SIZE_SHRINK_END);
    }
    request_redraw();
}

// Refreshes only the duration label, so the ride lines are not rebuilt each second. Where the page
// has no duration row, duration_ is null and the tick does nothing.
void WalletApp::tick_() {
    if (duration_ == nullptr || !has_screen_()) return;
    const GameState* gs = GameState::instance();
    if (gs == nullptr || !gs->shift()) return;
    const std::string text = duration_text_();
    // An unchanged text asks for no redraw.
    if (text == duration_->text()) return;
    duration_->set_text(text);
    request_redraw();
}

// --- open and closed ---

void WalletApp::on_opened() {
    // A repeated open keeps the existing connections. When there is no GameState the flag stays
    // false, so a later open tries again.
    if (listening_) return;
    GameState* gs = GameState::instance();
    if (gs == nullptr) return;
    listening_ = true;
    completed_ = gs->ride_completed.connect(life_, [this](const std::shared_ptr<RideResult>&) { rebuild_(); });
    earned_ = gs->earnings_changed.connect(life_, [this](int64_t) { rebuild_(); });
}

void WalletApp::on_closed() {
    // Assigning empty connections ends both subscriptions before the page is dropped; the
    // accepted-ride and shift-start ones live on with the object.
    completed_ = kv::ScopedConnection();
    earned_ = kv::ScopedConnection();
    listening_ = false;
    drop_screen_();
}

} // namespace korvane
