/*
 * Builds the card's control tree once, fills it from a ride result and runs its short life on
 * screen. show_result() rebuilds texts and rows, restarts the clock and then lets fit() hide or
 * stack parts until the panel suits its slot. The clock in _process(), a press on the panel and
 * the accept key all end in dismiss(), which hides the card before it tells anyone. populate_()
 * and fit() share drop_order_, a list of raw pointers into the tree, so a rebuild of the rows has
 * to be followed by fit().
 */
#include "src/ui/cards/result_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input_map.h"
#include "engine/render/font.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box.h"
#include "engine/ui/tween.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

namespace {

// Tolerance for summed frame times: many small deltas can add up to a hair under the limit, which
// would otherwise cost one more frame.
constexpr double TIME_EPS = 1e-9;

// A label that takes the spare width of its row and ends in an ellipsis when its text is longer.
// Its minimum size therefore says little about the full text, which is why fit_stacking_()
// measures the text itself.
std::unique_ptr<kv::Label> cut_label(const std::string& name, const char* variation) {
    auto l = UiKit::label("", variation);
    l->set_name(name);
    l->set_ellipsis(true);
    l->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    return l;
}

// Two columns put the parts side by side; fit_stacking_() sets one column to stack them.
std::unique_ptr<kv::GridContainer> turning_row(const std::string& name) {
    auto g = std::make_unique<kv::GridContainer>(name, 2);
    g->mouse_filter = kv::MouseFilter::IGNORE;
    return g;
}

void clear_children(kv::Node* node) {
    while (node->child_count() > 0)
        node->remove_child(node->child(node->child_count() - 1));
}

} // namespace

// The root covers its whole rectangle but ignores the mouse; the panel made in build_() is the
// part that takes presses. The card starts hidden, with its tree already built, so show_result()
// only has to fill it.
ResultCard::ResultCard() : kv::Control(NODE_NAME) {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    hide();
    build_();
}

ResultCard::~ResultCard() = default;

void ResultCard::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(new ResultCard()); });
}

// --- parts ---

void ResultCard::build_() {
    auto panel = UiKit::panel(BrandTheme::PANEL_SURFACE);
    panel->set_name("ResultPanel");
    panel->mouse_filter = kv::MouseFilter::STOP;
    panel_ = static_cast<kv::Panel*>(add_child(std::move(panel)));
    panel_->gui_input.connect(lifetime(), [this](const kv::InputEvent& e) { on_panel_input_(e); });

    auto column = UiKit::vbox(0);
    column->set_name("Column");
    column_ = static_cast<kv::VBox*>(panel_->add_child(std::move(column)));

    stars_row_ = static_cast<kv::GridContainer*>(column_->add_child(turning_row("StarsRow")));
    stars_ = stars_row_->add_new_child<StarRow>("Stars");
    stars_->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    stars_->set_h_size_flags(kv::SIZE_SHRINK_BEGIN);
    stars_line_ = static_cast<kv::Label*>(stars_row_->add_child(cut_label("StarsLine", BrandTheme::LABEL_LABEL)));

    total_row_ = static_cast<kv::GridContainer*>(column_->add_child(turning_row("TotalRow")));
    auto total_label = UiKit::label(Strings::t("result.total"), BrandTheme::LABEL_LABEL);
    total_label->set_name("TotalLabel");
    total_label_ = static_cast<kv::Label*>(total_row_->add_child(std::move(total_label)));
    auto total = UiKit::label("", BrandTheme::LABEL_VALUE, kv::HAlign::RIGHT);
    total->set_name("Total");
    total->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    total_ = static_cast<kv::Label*>(total_row_->add_child(std::move(total)));

    auto rows = UiKit::vbox(0);
    rows->set_name("Rows");
    rows_ = static_cast<kv::VBox*>(column_->add_child(std::move(rows)));

    auto penalties = std::make_unique<kv::GridContainer>("Penalties", 2);
    penalties->mouse_filter = kv::MouseFilter::IGNORE;
    penalties_ = static_cast<kv::GridContainer*>(column_->add_child(std::move(penalties)));
    // Stays hidden until populate_() finds a penalty worth a line.
    penalties_->hide();

    quote_ = static_cast<kv::Label*>(column_->add_child(cut_label("Quote", BrandTheme::LABEL_MUTED)));

    auto bar = UiKit::bar(false);
    bar->set_name("Countdown");
    // The bar's value is the seconds left, so it starts full and drains to 0.
    bar->set_range(0.0, AUTO_S);
    bar->set_value(AUTO_S);
    bar->set_v_size_flags(kv::SIZE_SHRINK_BEGIN);
    countdown_ = static_cast<kv::ProgressBar*>(column_->add_child(std::move(bar)));
}

Tokens ResultCard::tokens_() const { return UiKit::tokens_of(this); }

void ResultCard::_enter_tree() {
    kv::Control::_enter_tree();
    Ui* ui = Ui::instance();
    set_theme(ui ? ui->theme_for(this) : BrandTheme::build(UiKit::brand()));
    set_process_input(true);
    // The card can enter the tree more than once; the flag keeps a single connection, so one
    // change of tokens restyles it once.
    if (ui && !tokens_connected_) {
        tokens_connected_ = true;
        ui->tokens_changed.connect(lifetime(), [this] {
            restyle_();
            // Row spacing and the penalty colour are read from the tokens while the rows are
            // built, so a showing card has to be rebuilt and then fitted again. A hidden one gets
            // them at its next show_result().
            if (active_) {
                populate_();
                fit();
            }
        });
    }
    restyle_();
    place_panel_(size().x > 0.f ? size().x : slot_rect_().size.x);
}

void ResultCard::restyle_() {
    const Tokens t = tokens_();
    const int sm = static_cast<int>(std::lround(t.space("sm")));
    const int xs = static_cast<int>(std::lround(t.space("xs")));
    stars_row_->set_separation(sm, sm);
    total_row_->set_separation(sm, 0);
    column_->set_separation(xs);
    rows_->set_separation(0);
    penalties_->set_separation(sm, 0);
    stars_->setup(static_cast<float>(t.font_size("label")), t.color("accent"), t.color("line"),
                  static_cast<float>(t.space("xs")));
    total_->set_font_color_override(t.color("accent"));
    countdown_->set_custom_minimum_size({0.f, static_cast<float>(BAR_PX)});
    // The theme hands out a shared box. The margins go into a copy set as this panel's override,
    // which leaves the theme's own box as it was.
    if (std::shared_ptr<kv::StyleBox> base = panel_->theme_stylebox("panel")) {
        auto box = std::make_shared<kv::StyleBox>(*base);
        const float md = static_cast<float>(t.space("md"));
        const float smf = static_cast<float>(t.space("sm"));
        box->content_margin = {md, smf, md, smf};
        panel_->set_stylebox_override(box);
    }
}

// --- showing and closing ---

void ResultCard::show_result(std::shared_ptr<const RideResult> result, std::shared_ptr<const RideOffer> offer) {
    if (!result) return;
    result_ = std::move(result);
    // Replaced even by null, so an earlier ride's offer cannot lend its demand to this result.
    offer_ = std::move(offer);
    // Empties the stars first, so that a result replacing a showing one also fills from zero.
    stars_->set_value(0.0);
    populate_();
    // Said here and not in populate_(), which runs again when the tokens change and would repeat
    // the line. A result without a passenger name shows its quote but is not spoken.
    if (!result_->passenger_name.empty()) say_quote_();
    elapsed_ = 0.0;
    countdown_->set_value(AUTO_S);
    active_ = true;
    show();
    set_process(true);
    // Needs the rows and drop_order_ that populate_() has just made.
    fit();
    animate_in_();
}

// Keeps result_ and offer_ until the next show_result(); nothing is emitted, so this also serves
// to put the card away quietly.
void ResultCard::hide_result() {
    active_ = false;
    stop_motions_();
    set_process(false);
    hide();
}

void ResultCard::dismiss() {
    if (!active_) return;
    // Hiding first clears active_, so a listener of `dismissed` already sees the card as closed,
    // and a nested dismiss() returns at once.
    hide_result();
    dismissed.emit();
    if (GameState* game = GameState::instance()) game->dismiss_result();
}

kv::Rect2 ResultCard::panel_rect() const { return active_ ? panel_->global_rect() : kv::Rect2(); }

void ResultCard::populate_() {
    const RideResult& r = *result_;
    // The clamp keeps the text key within the range of ratings; the fill in animate_in_() clamps
    // the same way, so stars and text agree.
    const int64_t s = std::clamp(r.stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
    char key[32];
    std::snprintf(key, sizeof key, "result.stars.%d", static_cast<int>(s));
    stars_line_->set_text(Strings::t(key));
    total_->set_text(money_text(r.total));

    const Tokens t = tokens_();
    // Holds pointers to rows that are about to be removed, so it is emptied before them and
    // refilled at the end.
    drop_order_.clear();
    std::vector<kv::Control*> provider_rows, note_rows;
    clear_children(rows_);
    for (const Row& row : rows_for(r, offer_.get())) {
        auto* line = rows_->add_new_child<kv::HBox>("Row");
        line->mouse_filter = kv::MouseFilter::IGNORE;
        line->set_separation(static_cast<int>(std::lround(t.space("sm"))));
        const char* style = row.muted ? BrandTheme::LABEL_MUTED : BrandTheme::LABEL_LABEL;
        auto* label = static_cast<kv::Label*>(line->add_child(cut_label("Label", style)));
        label->set_text(row.label);
        auto* value = static_cast<kv::Label*>(
            line->add_child(UiKit::label(row.value, row.danger ? BrandTheme::LABEL_DANGER : style, kv::HAlign::RIGHT)));
        value->set_name("Value");
        // Only provider and note rows are remembered for dropping; money rows are left out and so
        // stay visible in fit().
        if (row.kind == ROW_PROVIDER) provider_rows.push_back(line);
        if (row.kind == ROW_NOTE) note_rows.push_back(line);
    }

    clear_children(penalties_);
    // Walks the fixed key list, so the order of the lines does not depend on how the breakdown is
    // stored.
    for (const char* name : RideResult::BREAKDOWN_KEYS) {
        auto it = r.breakdown.find(name);
        // Written as a negated >= so that a NaN is skipped too. A penalty of 0.004 is left out,
        // one of 0.005 is shown.
        if (it == r.breakdown.end() || !(it->second >= MIN_PENALTY_SHOWN)) continue;
        auto caption = UiKit::label(Strings::t(std::string("result.breakdown.") + name), BrandTheme::LABEL_CAPTION);
        caption->set_name("PenaltyLabel");
        penalties_->add_child(std::move(caption));
        auto value =
            UiKit::label("-" + UiKit::format_penalty(it->second), BrandTheme::LABEL_CAPTION, kv::HAlign::RIGHT);
        value->set_name("PenaltyValue");
        value->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        value->set_font_color_override(t.color("danger"));
        penalties_->add_child(std::move(value));
    }
    const bool penalties = penalties_->child_count() > 0;
    penalties_->set_visible(penalties);

    quote_->set_text(Strings::t(quote_key(r)));
    quote_->show();

    drop_order_.push_back(quote_);
    // An empty grid stays off the list, because fit() starts by showing every part on it.
    if (penalties) drop_order_.push_back(penalties_);
    // Providers go from the last to the first, notes from the first on: with providers A, B and
    // notes N, M the order is quote, penalties, B, A, N, M.
    drop_order_.insert(drop_order_.end(), provider_rows.rbegin(), provider_rows.rend());
    drop_order_.insert(drop_order_.end(), note_rows.begin(), note_rows.end());
}

void ResultCard::stop_motions_() {
    if (fade_) fade_->kill();
    if (fill_) fill_->kill();
    fade_.reset();
    fill_.reset();
    // A fade killed halfway would leave the panel partly transparent, so full opacity is restored
    // here.
    glm::vec4 m = panel_->modulate();
    m.a = 1.f;
    panel_->set_modulate(m);
}

void ResultCard::animate_in_() {
    // Ends the tweens of a replaced result before new ones drive the same panel and stars. It also
    // sets the opacity to 1, so it has to come before the 0 below.
    stop_motions_();
    const Tokens t = tokens_();
    glm::vec4 m = panel_->modulate();
    m.a = 0.f;
    panel_->set_modulate(m);
    fade_ = UiMotion::fade(panel_, 1.f, t);
    const int64_t s = std::clamp(result_->stars, RideResult::MIN_STARS, RideResult::MAX_STARS);
    // The time grows with the rating: 4 stars ask for 0.12 * 4 + 0.1 = 0.58 s, after a delay of
    // 0.25 s.
    fill_ = UiMotion::fill(
        this, [this] { return static_cast<float>(stars_->value()); }, [this](float v) { stars_->set_value(v); },
        static_cast<float>(s), STARS_FILL_S_PER_STAR * static_cast<double>(s) + STARS_FILL_EXTRA_S, STARS_FILL_DELAY_S,
        t);
}

void ResultCard::say_quote_() {
    Ui* ui = Ui::instance();
    // Without a Ui, or with a notifier of another type, the quote is only shown on the card.
    if (auto* notifier = ui ? dynamic_cast<GameNotifier*>(ui->notifier.get()) : nullptr)
        notifier->say(result_->passenger_name, Strings::t(quote_key(*result_)));
}

MotionRecord ResultCard::last_motion() const { return UiMotion::last(panel_); }

// Reads the labels back from the tree, so rows hidden by fit() are missing. The kind is left
// empty, and muted and danger keep their defaults.
std::vector<ResultCard::Row> ResultCard::shown_rows() const {
    std::vector<Row> out;
    for (const auto& child : rows_->children()) {
        auto* line = dynamic_cast<kv::Control*>(child.get());
        if (!line || !line->visible() || line->child_count() < 2) continue;
        auto* label = dynamic_cast<kv::Label*>(line->child(0));
        auto* value = dynamic_cast<kv::Label*>(line->child(1));
        if (label && value) out.push_back({label->text(), value->text(), ""});
    }
    return out;
}

// --- per frame and input ---

void ResultCard::_process(double delta) {
    if (!active_) return;
    elapsed_ += delta;
    countdown_->set_value(std::max(AUTO_S - elapsed_, 0.0));
    if (elapsed_ >= AUTO_S - TIME_EPS) dismiss();
}

// Unlike the accept key, a press on the panel has no grace period. The event is marked consumed,
// so _unhandled_input() will not act on it as well.
void ResultCard::on_panel_input_(const kv::InputEvent& e) {
    if (!active_ || !e.pressed) return;
    const bool click = e.type == kv::InputEvent::Type::MOUSE_BUTTON && e.code == 1;
    const bool touch = e.type == kv::InputEvent::Type::TOUCH;
    if (!click && !touch) return;
    e.consumed = true;
    dismiss();
}

void ResultCard::_unhandled_input(const kv::InputEvent& e) {
    // The grace keeps a key press made just as the card appears from closing it unread. With
    // own_key cleared, the card leaves the key to its owner.
    if (!own_key || !active_ || e.consumed || elapsed_ < KEY_GRACE_S - TIME_EPS) return;
    if (!kv::InputMap::instance().event_is_action_pressed(e, "accept_ride")) return;
    e.consumed = true;
    dismiss();
}

// --- layout and fit ---

void ResultCard::_resized() {
    // panel_ is null until build_() runs at the end of the constructor.
    if (!panel_ || !is_inside_tree()) return;
    if (active_)
        fit();
    else
        place_panel_(std::min(slot_rect_().size.x, size().x > 0.f ? size().x : slot_rect_().size.x));
}

// The place the HUD layout gives the card. Without a Gui it assumes a 16:9 screen of the base
// height, and without a Ui it uses default insets.
kv::Rect2 ResultCard::slot_rect_() const {
    kv::Gui* gui = kv::Gui::find_for(this);
    const glm::vec2 screen =
        gui ? gui->size() : glm::vec2(UiTunables::BASE_HEIGHT_PX * 16.0 / 9.0, UiTunables::BASE_HEIGHT_PX);
    Insets insets;
    if (Ui* ui = Ui::instance()) insets = Ui::reference_height_of(this) > 0.0 ? ui->insets_for(screen) : ui->insets();
    return HudLayout::result_rect(screen, insets);
}

// The lowest y the panel may reach when stacked: a screen 1080 high with a bottom inset of 40
// gives 1040.
float ResultCard::safe_bottom_() const {
    kv::Gui* gui = kv::Gui::find_for(this);
    const float h = gui ? gui->size().y : static_cast<float>(UiTunables::BASE_HEIGHT_PX);
    float bottom = 0.f;
    if (Ui* ui = Ui::instance())
        bottom = Ui::reference_height_of(this) > 0.0 ? ui->insets_for(gui ? gui->size() : glm::vec2(h)).bottom
                                                     : ui->insets().bottom;
    return h - bottom;
}

float ResultCard::height_cap_(float panel_w) const {
    kv::Gui* gui = kv::Gui::find_for(this);
    const glm::vec2 screen = gui ? gui->size() : glm::vec2(0.f);
    float cap = slot_rect_().size.y;
    // Turns the area share into a height: with a share of a tenth, a 1920 x 1080 screen and a
    // panel 400 wide, the cap is 207360 / 400 = 518.4.
    if (panel_w > 0.f) cap = std::min(cap, static_cast<float>(PANEL_MAX_SHARE) * screen.x * screen.y / panel_w);
    if (size().y > 0.f) cap = std::min(cap, size().y);
    return cap;
}

// The height is the content's minimum at this moment, so call it after parts were hidden, shown or
// stacked.
void ResultCard::place_panel_(float width) {
    panel_->set_position({0.f, 0.f});
    panel_->set_size({width, panel_->combined_minimum_size().y});
}

float ResultCard::text_width_(const kv::Label* label) {
    std::shared_ptr<kv::Font> font = label->font();
    return font ? static_cast<float>(font->measure(label->text(), label->font_size())) : 0.f;
}

void ResultCard::fit() {
    if (!panel_) return;
    // Placing the panel or changing its parts may lead back here through _resized(); the flag
    // stops such a nested call.
    if (fitting_) return;
    fitting_ = true;
    const float slot_w = slot_rect_().size.x;
    const float w = size().x > 0.f ? std::min(slot_w, size().x) : slot_w;
    // Starts from the full card each time, so parts hidden by an earlier fit return when there is
    // room again.
    for (kv::Control* part : drop_order_)
        part->show();
    stars_row_->set_columns(2);
    total_row_->set_columns(2);
    const float cap = height_cap_(w);
    for (kv::Control* part : drop_order_) {
        const glm::vec2 need = panel_->combined_minimum_size();
        // Checked before each hide, so no more parts go than needed. Too much width also costs
        // parts, not just height. When the list runs out, the panel keeps what is left, even above
        // the cap.
        if (need.y <= cap && need.x <= w + FIT_SLACK_PX) break;
        part->hide();
    }
    fit_stacking_(w);
    place_panel_(w);
    fitting_ = false;
}

void ResultCard::fit_stacking_(float panel_w) {
    std::shared_ptr<kv::StyleBox> box = panel_->stylebox();
    const float margins = box ? box->margin(kv::Side::LEFT) + box->margin(kv::Side::RIGHT) : 0.f;
    const float inner = panel_w - margins;
    const float line_h = total_label_->combined_minimum_size().y * static_cast<float>(STACK_EXTRA_LINES);
    const float top = panel_->global_rect().position.y;
    // Taken once, before either row turns, so both share one allowance of extra lines. It builds
    // on the current height and not on height_cap_(), so stacking may pass that cap, but not the
    // safe bottom.
    const float limit =
        std::min(panel_->combined_minimum_size().y + line_h + FIT_SLACK_PX, std::max(safe_bottom_() - top, 0.f));
    auto turn = [&](kv::GridContainer* row, float needed) {
        if (needed <= inner + FIT_SLACK_PX) return;
        row->set_columns(1);
        // Stacking is undone when it makes the panel too tall; the row then stays side by side and
        // a cut label ends in an ellipsis.
        if (panel_->combined_minimum_size().y > limit) row->set_columns(2);
    };
    // The total turns first and so has first claim on the extra height.
    turn(total_row_, text_width_(total_label_) + text_width_(total_) + static_cast<float>(total_row_->h_separation()));
    turn(stars_row_,
         stars_->combined_minimum_size().x + text_width_(stars_line_) + static_cast<float>(stars_row_->h_separation()));
}

} // namespace korvane
