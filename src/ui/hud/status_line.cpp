/*
 * Shows session time, earnings and average rating on one line, with a bar for the time left.
 * set_mode() picks what is visible and clears the per-second cache, after which the owner feeds
 * either show_time_left() or show_elapsed(). Both clocks share one label and one cached second.
 * Changes of text, rating, style or slot width end in fit_(), which measures the line and shows or
 * hides the rating group.
 */
#include "src/ui/hud/status_line.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box.h"
#include "engine/ui/v_box.h"
#include "src/core/strings.h"
#include "src/core/tunables.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"

namespace korvane {

namespace {

// Ownership passes to the parent; the returned pointer is only a handle that is valid while the
// parent keeps the label.
kv::Label* add_label(kv::Control* parent, const char* name, const char* variation, const std::string& text = {}) {
    auto l = UiKit::label(text, variation);
    l->set_name(name);
    return static_cast<kv::Label*>(parent->add_child(std::move(l)));
}

} // namespace

// The tunable length holds until reset() or a longer time left replaces it, and the bar starts
// full.
StatusLine::StatusLine() : kv::Panel("StatusLine"), shift_total_(Tunables::SHIFT_DURATION_S) {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_theme_type_variation(BrandTheme::PANEL_SURFACE);
    auto* column = static_cast<kv::VBox*>(add_child(UiKit::vbox(0)));
    column->set_name("Column");
    line_ = static_cast<kv::HBox*>(column->add_child(UiKit::hbox()));
    line_->set_name("Line");
    timer_label = add_label(line_, "Timer", BrandTheme::LABEL_LABEL);
    add_label(line_, "Separator", BrandTheme::LABEL_MUTED, "·")->set_horizontal_alignment(kv::HAlign::CENTER);
    earnings_label = add_label(line_, "Earnings", BrandTheme::LABEL_LABEL);
    separator_two_ = add_label(line_, "Separator", BrandTheme::LABEL_MUTED, "·");
    separator_two_->set_horizontal_alignment(kv::HAlign::CENTER);
    rating_stars = line_->add_new_child<StarRow>("RatingStar");
    rating_stars->star_count = 1;
    rating_stars->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    rating_label = add_label(line_, "Rating", BrandTheme::LABEL_LABEL, "-");
    auto bar = UiKit::bar(false);
    bar->set_name("ShiftBar");
    bar->set_range(0.0, shift_total_);
    bar->set_value(shift_total_);
    bar->hide();
    shift_bar = static_cast<kv::ProgressBar*>(column->add_child(std::move(bar)));
}

void StatusLine::_enter_tree() {
    kv::Panel::_enter_tree();
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
}

void StatusLine::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    if (auto base = theme_stylebox("panel")) {
        // Works on a copy, so the margins do not leak into other panels that use the theme's box.
        auto box = std::make_shared<kv::StyleBox>(*base);
        const float md = float(tokens.space("md")), xs = float(tokens.space("xs"));
        box->content_margin = {md, xs, md, xs};
        set_stylebox_override(box);
    }
    line_->set_separation(int(std::lround(tokens.space("sm"))));
    rating_stars->setup(float(tokens.font_size("label")), tokens.color("accent"), tokens.color("line"), 0.f);
    // Comes last because it ends in fit_(), which has to measure with the new padding, gap and
    // star size.
    show_rating_();
}

void StatusLine::set_mode(bool service, bool free) {
    // Forces the next clock call to write its text. Otherwise a service at second 12 would keep
    // the countdown's label if that had also stopped at 12.
    last_second_ = -1;
    free_ = free;
    // show_elapsed() does not touch the styles, so an urgent look left from a countdown has to be
    // cleared here.
    timer_label->set_theme_type_variation(BrandTheme::LABEL_LABEL);
    shift_bar->set_theme_type_variation(BrandTheme::BAR_THIN);
    shift_bar->set_visible(!service && !free);
    apply_visible_();
}

void StatusLine::set_enabled(bool enabled) {
    enabled_ = enabled;
    apply_visible_();
}

void StatusLine::apply_visible_() { set_visible(enabled_ && !free_); }

void StatusLine::set_slot_width(float width) {
    slot_width_ = width;
    fit_();
}

void StatusLine::reset(double total_seconds) {
    // A length that is not finite, or is below one second, becomes 1, so the bar's range never
    // collapses to nothing.
    if (!std::isfinite(total_seconds)) total_seconds = 1.0;
    shift_total_ = std::max(total_seconds, 1.0);
    shift_bar->set_range(0.0, shift_total_);
}

void StatusLine::show_time_left(double t) {
    if (!std::isfinite(t)) return;
    // Time added beyond the known length stretches the range: with a total of 300, a t of 330
    // makes the bar full at 330.
    if (t > shift_total_) {
        shift_total_ = t;
        shift_bar->set_range(0.0, shift_total_);
    }
    // The bar moves on every call, ahead of the whole-second check, so it glides while the text
    // steps.
    shift_bar->set_value(t);
    // Rounds up, so 0.2 s left still counts as second 1 and 0 is reached only when time is out.
    // Clamping at 0 keeps the value clear of the -1 marker.
    const long long whole = (long long)std::ceil(std::max(t, 0.0));
    if (whole == last_second_) return;
    last_second_ = whole;
    timer_label->set_text(Strings::t("hud.timer", {{"time", UiKit::format_time(t)}}));
    // The limit falls on a whole-second step: 30.4 counts as 31 and is calm, 29.8 counts as 30 and
    // is urgent. Checking only when the second changes therefore misses no switch.
    const bool urgent = t <= URGENT_TIME_S;
    timer_label->set_theme_type_variation(urgent ? BrandTheme::LABEL_DANGER : BrandTheme::LABEL_LABEL);
    shift_bar->set_theme_type_variation(urgent ? BrandTheme::BAR_URGENT : BrandTheme::BAR_THIN);
    fit_();
}

void StatusLine::show_elapsed(double e) {
    if (!std::isfinite(e)) return;
    const long long whole = (long long)std::ceil(std::max(e, 0.0));
    if (whole == last_second_) return;
    last_second_ = whole;
    timer_label->set_text(Strings::t("hud.service_time", {{"time", UiKit::format_time(e)}}));
    fit_();
}

void StatusLine::show_earnings(int64_t total) {
    const std::string text = Strings::t("hud.earnings", {{"amount", UiKit::format_int(total)}});
    // Compared before the label is overwritten, so that repeating the same total does not pulse; a
    // return to zero does not pulse either.
    const bool changed = text != earnings_label->text();
    earnings_label->set_text(text);
    fit_();
    if (changed && total > 0) {
        const Tokens tokens = UiKit::tokens_of(this);
        UiMotion::pulse_color(earnings_label, tokens.color("accent"), tokens);
    }
}

void StatusLine::add_rating(double r) {
    // One NaN would spoil the average for the rest of the session, so it is dropped.
    if (!std::isfinite(r)) return;
    ratings_.push_back(r);
    show_rating_();
}

void StatusLine::clear_ratings() {
    ratings_.clear();
    show_rating_();
}

void StatusLine::show_rating_() {
    if (ratings_.empty()) {
        rating_stars->set_value(0.0);
        rating_label->set_text("-");
    } else {
        const double avg = std::accumulate(ratings_.begin(), ratings_.end(), 0.0) / double(ratings_.size());
        // The single star takes a fraction of 5: ratings of 5, 4 and 4 average 4.33 and fill about
        // 0.87 of it.
        rating_stars->set_value(avg / 5.0);
        rating_label->set_text(UiKit::format_decimal(avg, 1));
    }
    fit_();
}

std::vector<kv::Control*> StatusLine::rating_group_() const { return {separator_two_, rating_stars, rating_label}; }

// Decides from the width of the full line, whether or not the group is showing now. Hidden members
// are added back with one gap each: 200 visible plus hidden widths of 10, 16 and 30 and three gaps
// of 8 need 280. Counting only what is visible would make the group flip on and off at each call.
// A slot width of 0 or less means no limit.
void StatusLine::fit_() {
    bool show_group = true;
    if (slot_width_ > 0.f) {
        float needed = line_->combined_minimum_size().x;
        if (auto box = stylebox()) needed += box->minimum_size().x;
        for (kv::Control* c : rating_group_())
            if (!c->visible()) needed += c->combined_minimum_size().x + float(line_->separation());
        // The tolerance absorbs fractions of a pixel: a need of 280 still fits a slot of 279.6.
        show_group = needed <= slot_width_ + FIT_TOLERANCE_PX;
    }
    for (kv::Control* c : rating_group_())
        c->set_visible(show_group);
}

std::string StatusLine::timer_text() const { return timer_label->text(); }

glm::vec4 StatusLine::timer_color() const { return timer_label->theme_color("font_color"); }

bool StatusLine::is_countdown_visible() const { return shift_bar->is_visible_in_tree(); }
bool StatusLine::is_timer_visible() const { return timer_label->is_visible_in_tree(); }
bool StatusLine::is_earnings_visible() const { return earnings_label->is_visible_in_tree(); }
// fit_() switches the group as one, so the label stands for all three. This reads its own flag,
// not that of its parents.
bool StatusLine::is_rating_group_visible() const { return rating_label->visible(); }

} // namespace korvane
