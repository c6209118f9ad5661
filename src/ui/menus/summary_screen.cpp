// SummaryScreen: the text helpers, the nodes, the headline and the ride list, focus, layout
// and input.
#include "src/ui/menus/summary_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input_map.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/ui_actions.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/apps/wallet_app.h"
#include "src/ui/phone/phone_model.h"

namespace korvane {

namespace {

// Adds a child and hands it back with its own type.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

std::string money_text(int64_t amount) { return Strings::t("hud.earnings", {{"amount", UiKit::format_int(amount)}}); }

// `format` must hold exactly one %zu, matching size_t. "RideRow_%zu" with 2 gives "RideRow_2";
// snprintf cuts anything beyond 63 characters instead of overrunning the buffer.
std::string numbered(const char* format, size_t n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// Stars filled up to `value` at `star_px`, in the accent colour over the line colour.
std::unique_ptr<kv::Control> stars(double value, float star_px, const Tokens& t) {
    auto row = std::make_unique<StarRow>("Stars");
    row->setup(star_px, t.color("accent"), t.color("line"), float(t.space("xs")));
    // An average that is NaN or infinite is drawn as no stars.
    row->set_value(std::isfinite(value) ? value : 0.0);
    row->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    return row;
}

} // namespace

// --- text helpers ---

std::string SummaryScreen::cancel_fees_line(int64_t fees) {
    std::string line = Strings::t("summary.cancel_fees");
    // Only the first %s is filled in. A translation without the mark is shown as it stands,
    // without the amount.
    const size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, money_text(fees));
    return line;
}

std::string SummaryScreen::distance_text(double meters) {
    // Negative, NaN and infinite lengths all count as 0.
    const double m = std::isfinite(meters) ? std::max(meters, 0.0) : 0.0;
    // Rounds to whole hundreds of metres before dividing: 12350 m gives 123.5, rounded to 124, so
    // 12.4 km is passed on.
    const double tenths = std::round(m / 100.0); // half away from zero
    return Strings::t("summary.distance_value", {{"km", UiKit::format_decimal(tenths / 10.0, 1)}});
}

std::string SummaryScreen::districts_line(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty()) out += ", ";
        // A district without a translated label appears under its raw id, so it is still listed.
        // No ids give an empty string, and the separator starts with the second one.
        const std::string key = "district.label." + id;
        out += Strings::has_key(key) ? Strings::t(key) : id;
    }
    return out;
}

// --- life ---

SummaryScreen::SummaryScreen() : kv::Control(NODE_NAME) {
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    mouse_filter = kv::MouseFilter::PASS;
    // Read once, when the screen is made; rebuild_ uses it to decide on the map credit.
    district_id_ = LaunchOptions::current().district;
}

SummaryScreen::~SummaryScreen() = default;

void SummaryScreen::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<SummaryScreen>(); });
}

const Tokens& SummaryScreen::tokens_() { return UiKit::tokens_of(this); }

void SummaryScreen::_enter_tree() {
    kv::Control::_enter_tree();
    if (built_) return;
    built_ = true;
    build_();
    if (Ui* ui = Ui::instance()) {
        // Headline and rows take colours, gaps and font sizes from the tokens while they are
        // built, so a token change needs a full rebuild. New insets only move things, and layout_
        // is enough.
        ui->tokens_changed.connect(lifetime(), [this] { rebuild_(); });
        ui->insets_changed.connect(lifetime(), [this](Insets) { layout_(); });
    }
    set_process_input(true);
    // Starts the screen in its empty state and replaces whatever was set before, so the real
    // summary has to be given after the screen has entered the tree.
    show_summary(nullptr, {});
}

void SummaryScreen::_resized() { layout_(); }

// Creates the lasting frame only: columns, scroll areas and buttons. headline_ and ride_rows_ stay
// empty here because rebuild_ clears and refills them. The two buttons survive every rebuild, so
// their connections are made just once.
void SummaryScreen::build_() {
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    backdrop_ = UiKit::add_backdrop(this, kv::MouseFilter::STOP);
    safe_frame_ = UiKit::add_safe_frame(this);
    auto* center = safe_frame_->add_new_child<kv::CenterContainer>("Center");
    center->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    center->mouse_filter = kv::MouseFilter::IGNORE;
    body_ = add(center, UiKit::vbox(0));
    body_->set_name("Body");

    columns_ = add(body_, UiKit::hbox(0));
    columns_->set_name("Columns");
    columns_->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    left_ = add(columns_, UiKit::vbox(0));
    left_->set_name("Left");
    auto* headline_scroll = left_->add_new_child<kv::ScrollContainer>("HeadlineScroll");
    headline_scroll->follow_focus = false;
    headline_scroll->mouse_filter = kv::MouseFilter::PASS;
    headline_scroll->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    headline_ = add(headline_scroll, UiKit::vbox(0));
    headline_->set_name("Headline");
    gap_ = add(columns_, UiKit::spacer());
    gap_->set_name("ColumnGap");

    right_ = add(columns_, UiKit::vbox(0));
    right_->set_name("Right");
    add(right_, UiKit::label(Strings::t("summary.list"), BrandTheme::LABEL_LABEL))->set_name("RidesTitle");
    ride_scroll_ = right_->add_new_child<kv::ScrollContainer>("RideScroll");
    // The rows hold no buttons, so the scroll area takes focus itself; otherwise keys and pads
    // could not reach the list to scroll it.
    ride_scroll_->focus_mode = kv::FocusMode::ALL;
    ride_scroll_->mouse_filter = kv::MouseFilter::PASS;
    ride_scroll_->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    ride_scroll_->gui_input.connect(ride_scroll_->lifetime(), [this](const kv::InputEvent& e) {
        // A press is used up only if the list moved. At the bottom, Down stays unconsumed and can
        // go on to move focus to the replay button, as set in wire_focus_.
        if (!e.consumed && scroll_by_keys_(e)) e.consumed = true;
    });
    ride_rows_ = add(ride_scroll_, UiKit::vbox(0));
    ride_rows_->set_name("RideRows");
    buttons_gap_ = add(right_, UiKit::spacer());
    buttons_gap_->set_name("ButtonsGap");
    buttons_ = add(right_, UiKit::hbox(0));
    buttons_->set_name("Buttons");
    replay_ = add(buttons_, UiKit::button(Strings::t("summary.replay"), BrandTheme::BUTTON_PRIMARY));
    replay_->set_name("ReplayButton");
    menu_ = add(buttons_, UiKit::button(Strings::t("summary.menu"), BrandTheme::BUTTON_GHOST));
    menu_->set_name("MenuButton");
    for (kv::Button* b : {replay_, menu_})
        b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // One choice per summary shown: a second press before the screen is freed (a key and a
    // click in one frame) would start a second session.
    replay_->pressed.connect(replay_->lifetime(), [this] {
        if (chosen_) return;
        // Set before the signal goes out, so a press that arrives while the receiver is still
        // running is already refused.
        chosen_ = true;
        replay_requested_.emit();
    });
    menu_->pressed.connect(menu_->lifetime(), [this] {
        if (chosen_) return;
        chosen_ = true;
        menu_requested_.emit();
    });
    UiKit::wire_sounds(buttons_);
}

// --- showing ---

void SummaryScreen::show_summary(const std::shared_ptr<ShiftSummary>& summary,
                                 const std::vector<std::shared_ptr<RideResult>>& rides) {
    summary_ = summary;
    rides_ = rides;
    // A screen that is shown again must accept a choice again.
    chosen_ = false;
    GameState* game = GameState::instance();
    // Without a ride list the running shift's results are used, but only if their number matches
    // the summary: for a summary of 3 rides, 3 results are taken, while 2 leave the list empty
    // instead of showing rides that may not belong to it.
    if (rides_.empty() && summary_ && game && game->shift() &&
        int64_t(game->shift()->results.size()) == summary_->rides)
        rides_ = game->shift()->results;
    // Extra sections belong to one summary, so add_section has to be called after show_summary;
    // earlier ones are dropped here.
    sections_.clear();
    // Remembered rather than asked for on each rebuild, since a later token change may find the
    // game in another mode.
    service_ = game != nullptr && game->mode() == GameState::Mode::SERVICE;
    if (!built_) return;
    rebuild_();
    focus_later_(replay_);
    // Only the columns start transparent and fade in. The scrim and the credits line lie outside
    // them and are there at once.
    glm::vec4 m = columns_->modulate();
    m.a = 0.f;
    columns_->set_modulate(m);
    UiMotion::fade(columns_, 1.f, tokens_());
}

void SummaryScreen::add_section(const std::string& title_key, const std::vector<Row>& rows) {
    // Kept as data as well as built, because rebuild_ throws the nodes away and makes them again
    // from this list. The index, size minus one, gives the same node name both times: the first
    // section is Section_0.
    sections_.push_back({title_key, rows});
    if (built_) build_section_(sections_.back(), sections_.size() - 1);
}

void SummaryScreen::clear_children_(kv::Control* box) {
    // Freed at the end of the frame: a button among them may be handling its own press.
    while (!box->children().empty())
        retired_.push_back(box->remove_child(box->children().back().get()));
    if (kv::SceneTree* t = tree())
        t->call_deferred([this, token = lifetime().token()] {
            if (!token.expired()) retired_.clear();
        });
}

// Refills everything that depends on the data or the tokens. It is safe to repeat: old nodes are
// taken out first, so names such as "Title" and "Credits" are not used twice within a parent.
void SummaryScreen::rebuild_() {
    // Noted before anything changes, so a rebuild while the player is on a button can hand focus
    // back to it afterwards.
    kv::Button* had = replay_->has_focus() ? replay_ : menu_->has_focus() ? menu_ : nullptr;
    layout_();
    clear_children_(headline_);
    clear_children_(ride_rows_);
    // The credits sit directly in body_, which is not cleared as a whole because it also holds the
    // columns. The label joins the nodes that the calls above have already set aside for deletion.
    if (credits_) retired_.push_back(body_->remove_child(credits_));
    credits_ = nullptr;
    build_headline_();
    for (size_t i = 0; i < sections_.size(); ++i)
        build_section_(sections_[i], i);
    build_rides_();
    // The grid world shows no map credit; every other district does. Being added last, the line
    // comes below the columns.
    if (district_id_ != "grid") {
        credits_ = static_cast<kv::Label*>(body_->add_child(
            UiKit::label(Strings::t("credits.map_data"), BrandTheme::LABEL_CAPTION, kv::HAlign::LEFT, true)));
        credits_->set_name("Credits");
    }
    wire_focus_();
    if (had) focus_later_(had);
}

// Rows appear in the order of the calls below. summary_ may be null, as on first entry, so each
// read of `s` has a test or a zero in its place: the screen then shows the title, zero earnings,
// zero rides and the "no rides" line.
void SummaryScreen::build_headline_() {
    const Tokens& t = tokens_();
    const int sm = int(std::lround(t.space("sm")));
    headline_->set_separation(sm);
    auto add_label = [this](const std::string& name, const std::string& text, const char* style, bool wrap = false) {
        kv::Control* l = add(headline_, UiKit::label(text, style, kv::HAlign::LEFT, wrap));
        l->set_name(name);
        return static_cast<kv::Label*>(l);
    };
    auto add_row = [&](const std::string& name, const std::string& caption, std::unique_ptr<kv::Control> value) {
        kv::Control* row = add(headline_, UiKit::hbox(sm));
        row->set_name(name);
        kv::Control* c = add(row, UiKit::label(caption, BrandTheme::LABEL_MUTED));
        c->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        row->add_child(std::move(value));
        return row;
    };
    auto value_label = [](const std::string& text) {
        return std::unique_ptr<kv::Control>(UiKit::label(text, BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT).release());
    };
    const ShiftSummary* s = summary_.get();
    add_label("Title", Strings::t("summary.title"), BrandTheme::LABEL_TITLE);
    add_label("EarningsCaption", Strings::t("summary.earnings"), BrandTheme::LABEL_CAPTION);
    kv::Label* earnings = add_label("Earnings", money_text(s ? s->total_earnings : 0), BrandTheme::LABEL_VALUE);
    earnings->set_font_color_override(t.color("accent"));
    if (s && s->cancel_fees > 0)
        add_label("CancelFees", cancel_fees_line(s->cancel_fees), BrandTheme::LABEL_CAPTION, true);
    add(headline_, UiKit::spacer(0.f, float(t.space("sm"))))->set_name("Gap");
    const int64_t ride_count = s ? s->rides : 0;
    add_row("RidesRow", Strings::t("summary.rides"), value_label(std::to_string(ride_count)));
    // With no rides there is no average to show, so the row is left out instead of displaying zero
    // stars.
    if (s && s->rides > 0) {
        auto pair = UiKit::hbox(int(std::lround(t.space("xs"))));
        add(pair.get(), stars(s->avg_rating, float(t.font_size("label")), t));
        add(pair.get(), UiKit::label(UiKit::format_decimal(s->avg_rating, 1), BrandTheme::LABEL_LABEL));
        add_row("RatingRow", Strings::t("summary.avg_rating"), std::move(pair));
    }
    // Duration, distance and districts are shown for service mode only; there the first two appear
    // even without a summary, as zero.
    if (service_) {
        add_row("DurationRow", Strings::t("summary.duration"), value_label(UiKit::format_time(s ? s->duration_s : 0)));
        add_row("DistanceRow", Strings::t("summary.distance"), value_label(distance_text(s ? s->distance_m : 0)));
        if (s && !s->districts.empty()) {
            add_label("DistrictsLine", Strings::t("summary.districts"), BrandTheme::LABEL_MUTED);
            add_label("DistrictsValue", districts_line(s->districts), BrandTheme::LABEL_LABEL, true);
        }
    }
    if (s && s->best_ride) {
        const RideResult& best = *s->best_ride;
        kv::Control* block = add(headline_, UiKit::vbox(sm));
        block->set_name("BestRide");
        add(block, UiKit::spacer(0.f, float(t.space("sm"))));
        add(block, UiKit::label(Strings::t("summary.best_ride"), BrandTheme::LABEL_MUTED));
        kv::Control* line = add(block, UiKit::hbox(sm));
        auto* name = add(line, UiKit::label(best.passenger_name, BrandTheme::LABEL_LABEL));
        // The name takes the spare width and is cut with an ellipsis, so a long one cannot push
        // the stars and the amount out of the column.
        name->set_ellipsis(true);
        name->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        add(line, stars(double(best.stars), float(t.font_size("caption")), t));
        add(line, UiKit::label(money_text(best.total), BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT));
    }
    // ride_count is 0 both for a missing summary and for one without rides, so this one test
    // covers both.
    if (ride_count == 0) add_label("NoRides", Strings::t("summary.no_rides"), BrandTheme::LABEL_BODY, true);
}

// Appends to the end of the headline, so sections follow the built-in rows in the order they were
// added. Titles are Strings keys, whereas the rows' labels and values are shown as given and must
// already be translated.
void SummaryScreen::build_section_(const Section& section, size_t index) {
    const Tokens& t = tokens_();
    kv::Control* block = add(headline_, UiKit::vbox(int(std::lround(t.space("xs")))));
    block->set_name(numbered("Section_%zu", index));
    add(block, UiKit::spacer(0.f, float(t.space("sm"))));
    add(block, UiKit::label(Strings::t(section.title_key), BrandTheme::LABEL_LABEL));
    for (const Row& r : section.rows) {
        kv::Control* row = add(block, UiKit::hbox(int(std::lround(t.space("sm")))));
        add(row, UiKit::label(r.label, BrandTheme::LABEL_MUTED))->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        add(row, UiKit::label(r.value, BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT));
    }
}

void SummaryScreen::build_rides_() {
    const Tokens& t = tokens_();
    ride_rows_->set_separation(int(std::lround(t.space("sm"))));
    // The list explains that it is empty, so the column is not left blank.
    if (rides_.empty()) {
        add(ride_rows_, UiKit::label(Strings::t("summary.list.empty"), BrandTheme::LABEL_MUTED, kv::HAlign::LEFT, true))
            ->set_name("RidesEmpty");
        return;
    }
    for (size_t i = 0; i < rides_.size(); ++i) {
        // Every pointer in rides_ is dereferenced without a test, so callers must not pass null
        // results.
        const RideResult& r = *rides_[i];
        kv::Control* panel = add(ride_rows_, UiKit::panel(BrandTheme::PANEL_RAISED));
        panel->set_name(numbered("RideRow_%zu", i));
        kv::Control* line = add(panel, UiKit::hbox(int(std::lround(t.space("md")))));
        kv::Control* who = add(line, UiKit::vbox(0));
        who->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        auto* name = add(who, UiKit::label(r.passenger_name, BrandTheme::LABEL_LABEL));
        name->set_ellipsis(true);
        auto* route = add(who, UiKit::label(route_text_(r), BrandTheme::LABEL_CAPTION));
        route->set_ellipsis(true);
        kv::Control* pay = add(line, UiKit::vbox(0));
        add(pay, UiKit::label(money_text(r.total), BrandTheme::LABEL_LABEL, kv::HAlign::RIGHT));
        // Keeps the drawn stars within the range a ride can have; the stored result is not
        // altered.
        const int64_t shown = std::clamp(r.stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
        add(pay, stars(double(shown), float(t.font_size("caption")), t))->set_h_size_flags(kv::SIZE_SHRINK_END);
    }
}

// The route line the phone's wallet remembered when the ride was accepted, else its length.
std::string SummaryScreen::route_text_(const RideResult& r) {
    const PhoneModel* phone = PhoneModel::of_hub();
    // Hub, phone app or remembered route may each be missing. All of these end in an empty text,
    // which selects the ride's length below.
    const auto* wallet =
        phone != nullptr ? dynamic_cast<const WalletApp*>(phone->app(WalletApp::APP_ID).get()) : nullptr;
    std::string text = wallet != nullptr ? wallet->route_text_of(r.ride_id) : std::string();
    return text.empty() ? UiKit::format_distance(r.route_len_m) : text;
}

void SummaryScreen::wire_focus_() {
    // A neighbour that is the control itself stops focus at that edge, so it cannot wander to
    // controls beneath the screen. Up from either button leads to the list, and Down from the list
    // leads to replay, whichever button the player came from.
    replay_->set_focus_neighbor(kv::Side::LEFT, replay_);
    replay_->set_focus_neighbor(kv::Side::RIGHT, menu_);
    replay_->set_focus_neighbor(kv::Side::TOP, ride_scroll_);
    replay_->set_focus_neighbor(kv::Side::BOTTOM, replay_);
    menu_->set_focus_neighbor(kv::Side::LEFT, replay_);
    menu_->set_focus_neighbor(kv::Side::RIGHT, menu_);
    menu_->set_focus_neighbor(kv::Side::TOP, ride_scroll_);
    menu_->set_focus_neighbor(kv::Side::BOTTOM, menu_);
    ride_scroll_->set_focus_neighbor(kv::Side::TOP, ride_scroll_);
    ride_scroll_->set_focus_neighbor(kv::Side::LEFT, ride_scroll_);
    ride_scroll_->set_focus_neighbor(kv::Side::RIGHT, ride_scroll_);
    ride_scroll_->set_focus_neighbor(kv::Side::BOTTOM, replay_);
}

void SummaryScreen::focus_later_(kv::Button* button) {
    kv::SceneTree* t = tree();
    if (t == nullptr || button == nullptr) return;
    // The token is the button's, not the screen's, because the button is all the lambda uses. It
    // may also have left the tree by then, where it could not take focus.
    t->call_deferred([button, token = button->lifetime().token()] {
        if (!token.expired() && button->is_inside_tree()) button->grab_focus();
    });
}

// --- layout ---

void SummaryScreen::layout_() {
    if (!built_) return;
    const Tokens& t = tokens_();
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    glm::vec4 scrim = t.color("bg_scrim");
    // The summary sets its own scrim strength; only the colour comes from the token.
    scrim.a = float(UiTunables::SUMMARY_SCRIM_ALPHA);
    static_cast<kv::ColorRect*>(backdrop_)->set_color(scrim);
    const glm::vec2 frame = UiKit::fit_safe_frame(safe_frame_, UiKit::insets_of(this), size());
    const float pad = float(t.space("xxl"));
    // The width is what remains inside the padding, up to a limit. If the frame is 1280, the
    // padding 40 and the limit 1000, then min(1200, 1000) gives 1000. A frame of 60 would give
    // -20, which the outer max turns into 0.
    const float w = std::max(0.f, std::min(frame.x - 2.f * pad, float(t.px(UiTunables::SUMMARY_WIDTH))));
    const float h = std::max(0.f, std::min(frame.y - 2.f * pad, frame.y * float(UiTunables::SUMMARY_HEIGHT_SHARE)));
    body_->set_custom_minimum_size({w, h});
    body_->set_separation(int(std::lround(t.space("lg"))));
    // The gap between the columns is taken off before the split, so the parts add up: with w 1000
    // and pad 40, the columns share 960 and the gap brings the sum back to 1000.
    const float share = std::max(0.f, w - pad);
    left_->set_custom_minimum_size({share * float(UiTunables::SUMMARY_LEFT_SHARE), 0.f});
    right_->set_custom_minimum_size({share * float(1.0 - UiTunables::SUMMARY_LEFT_SHARE), 0.f});
    gap_->set_custom_minimum_size({pad, 0.f});
    buttons_gap_->set_custom_minimum_size({0.f, float(t.space("lg"))});
    static_cast<kv::BoxContainer*>(buttons_)->set_separation(int(std::lround(t.space("md"))));
    // Both buttons keep at least the smallest height that can be pressed comfortably under the
    // current tokens.
    for (kv::Button* b : {replay_, menu_})
        b->set_custom_minimum_size({0.f, UiKit::target_min_px(b, t)});
}

// --- input ---

bool SummaryScreen::scroll_by_keys_(const kv::InputEvent& e) {
    kv::InputMap& map = kv::InputMap::instance();
    // The actions have to exist in the map before the tests below can ask for them.
    kv::UiActions::ensure(map);
    float step = 0.f;
    if (map.event_is_action_pressed(e, kv::UiActions::DOWN, true)) step = float(tokens_().target_min_px());
    if (map.event_is_action_pressed(e, kv::UiActions::UP, true)) step = -float(tokens_().target_min_px());
    // Page keys are matched by key code, and their step follows the visible height, so it grows
    // with the window. The sign gives the direction: positive is down.
    if (e.type == kv::InputEvent::Type::KEY && e.pressed && (e.code == KEY_PAGE_DOWN || e.code == KEY_PAGE_UP))
        step = (e.code == KEY_PAGE_DOWN ? 1.f : -1.f) * PAGE_SHARE * ride_scroll_->size().y;
    if (step == 0.f) return false;
    const float before = ride_scroll_->scroll();
    // Holds the target within the list: from 90 with a step of 48 and a maximum of 100 it becomes
    // 100, and the next press stays there and returns false. A list shorter than its area has the
    // range 0 to 0.
    const float after = std::clamp(before + step, 0.f, std::max(0.f, ride_scroll_->max_scroll()));
    ride_scroll_->set_scroll(after);
    return ride_scroll_->scroll() != before; // the list keeps whole pixels
}

void SummaryScreen::_unhandled_input(const kv::InputEvent& e) {
    // Visibility is tested before the helper runs, so a hidden summary neither takes focus nor
    // uses up a press meant for something else.
    if (!e.consumed && is_visible_in_tree() && UiKit::accept_presses_focus(e, this)) e.consumed = true;
}

} // namespace korvane
