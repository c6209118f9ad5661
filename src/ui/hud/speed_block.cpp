/*
 * Shows a rounded speed with its unit and an optional street name, and works out how much room the
 * block needs. Setters store the wanted state and touch the labels, while restyle() derives
 * padding and the unit's lift from the tokens and the compact flag. The size queries build on each
 * other: natural_size() measures the column and box, one_line_size() takes away extra street
 * lines, and street_size_in_lines() searches for the width that a given line count needs. Only the
 * street label's own flags decide whether it counts in the last two.
 */
#include "src/ui/hud/speed_block.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/v_box.h"
#include "src/core/strings.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Trims ordinary and no-break spaces from both ends.
std::string trim_spaces(std::string s) {
    // The no-break space takes more than one byte in UTF-8, so it is matched and erased as a
    // string, not as a single char.
    static const std::string NBSP = "\u00a0";
    // Each pass removes one space from one end, so mixed runs of both kinds are handled; an empty
    // string falls through to the return.
    for (;;) {
        if (!s.empty() && s.front() == ' ') {
            s.erase(0, 1);
        } else if (s.rfind(NBSP, 0) == 0) {
            s.erase(0, NBSP.size());
        } else if (!s.empty() && s.back() == ' ') {
            s.pop_back();
        } else if (s.size() >= NBSP.size() && s.compare(s.size() - NBSP.size(), NBSP.size(), NBSP) == 0) {
            s.erase(s.size() - NBSP.size());
        } else {
            return s;
        }
    }
}

// Without a font the descent is 0, which leaves the unit unlifted or lifted by the number's
// descent alone.
int descent_of(std::string_view role, int size) {
    auto font = UiFonts::for_role(role);
    return font ? font->metrics(size).descent : 0;
}

} // namespace

SpeedBlock::SpeedBlock() : kv::Panel("SpeedBlock") {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_theme_type_variation(BrandTheme::PANEL_SURFACE);
    column_ = static_cast<kv::VBox*>(add_child(UiKit::vbox(0)));
    column_->set_name("Column");
    auto* readout = static_cast<kv::HBox*>(column_->add_child(UiKit::hbox(0)));
    readout->set_name("Readout");
    readout->set_alignment(kv::BoxContainer::Alignment::END);
    auto value = UiKit::label("0", BrandTheme::LABEL_VALUE, kv::HAlign::RIGHT);
    value->set_name("SpeedValue");
    speed_label = static_cast<kv::Label*>(readout->add_child(std::move(value)));
    unit_lift_ = readout->add_new_child<kv::MarginContainer>("UnitLift");
    unit_lift_->mouse_filter = kv::MouseFilter::IGNORE;
    // Sits at the bottom of the row, so the bottom margin set in restyle() raises the unit from
    // there.
    unit_lift_->set_v_size_flags(kv::SIZE_SHRINK_END);
    auto unit = UiKit::label(unit_text(), BrandTheme::LABEL_MUTED);
    unit->set_name("SpeedUnit");
    unit_label = static_cast<kv::Label*>(unit_lift_->add_child(std::move(unit)));
    street_label = static_cast<kv::Label*>(column_->add_child(make_street_label()));
}

std::unique_ptr<kv::Label> SpeedBlock::make_street_label() {
    auto l = UiKit::label("", BrandTheme::LABEL_MUTED, kv::HAlign::RIGHT);
    l->set_name("StreetLabel");
    l->clip_contents = true;
    l->set_ellipsis(true);
    l->hide();
    return l;
}

// Formats the speed text with an empty number and trims the gap left beside the unit, so " km/h"
// becomes "km/h".
std::string SpeedBlock::unit_text() { return trim_spaces(Strings::t("hud.speed", {{"kmh", ""}})); }

void SpeedBlock::_enter_tree() {
    kv::Panel::_enter_tree();
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
}

void SpeedBlock::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    const char* role = compact_ ? "title" : "value";
    // Both texts rest on the bottom of the row, so the larger descent would put the number's
    // baseline higher. A number descent of 12 against 5 for the unit gives a lift of 7; a smaller
    // number descent gives 0.
    const int lift = std::max(0, int(std::lround(double(descent_of(role, tokens.font_size(role))) -
                                                 double(descent_of("label", tokens.font_size("label"))))));
    unit_lift_->set_margin(kv::Side::BOTTOM, float(lift));
    unit_lift_->set_margin(kv::Side::LEFT, float(std::lround(tokens.space("sm"))));
    unit_lift_->set_margin(kv::Side::TOP, 0.f);
    unit_lift_->set_margin(kv::Side::RIGHT, 0.f);
    if (compact_) {
        if (auto base = theme_stylebox("panel")) {
            // The theme's box is copied because other panels may share it; only this block gets
            // the tighter margins.
            auto box = std::make_shared<kv::StyleBox>(*base);
            const float xs = float(tokens.space("xs")), sm = float(tokens.space("sm"));
            box->content_margin = {sm, xs, sm, xs};
            set_stylebox_override(box);
        }
    } else {
        // Dropping the override brings back the theme's own padding after a compact spell.
        set_stylebox_override(nullptr);
    }
}

void SpeedBlock::set_speed(double kmh) {
    // NaN and infinity read as 0, since rounding them to an integer has no defined result.
    if (!std::isfinite(kmh)) kmh = 0.0;
    const long long shown = std::llround(std::max(kmh, 0.0));
    // Text is rebuilt only when the whole number changes: 49.6 and 50.3 both show 50. The initial
    // -1 matches no shown speed, so the first call writes.
    if (shown == last_kmh_) return;
    last_kmh_ = shown;
    const std::string number = std::to_string(shown);
    speed_text_ = Strings::t("hud.speed", {{"kmh", number}});
    speed_label->set_text(number);
}

void SpeedBlock::set_street(const std::string& name) {
    if (name == street_) return;
    street_ = name;
    street_label->set_text(name);
    apply_street_();
}

void SpeedBlock::set_street_enabled(bool enabled) {
    street_enabled_ = enabled;
    apply_street_();
}

// The name and the switch are kept apart, so a street set while disabled appears once enabled, and
// an empty name takes no row.
void SpeedBlock::apply_street_() { street_label->set_visible(street_enabled_ && !street_.empty()); }

void SpeedBlock::set_compact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    speed_label->set_theme_type_variation(compact ? BrandTheme::LABEL_TITLE : BrandTheme::LABEL_VALUE);
    // The number's role has changed, and both the unit's lift and the padding depend on it.
    restyle();
}

void SpeedBlock::set_slot_width(float width, double share) {
    // Rounded down to whole pixels so the block stays within its share: a width of 401 at 0.5
    // gives 200. The minimum height is left as it was.
    const float w = std::floor(std::max(width, 0.f) * float(share));
    set_custom_minimum_size({w, custom_minimum_size().y});
}

glm::vec2 SpeedBlock::natural_size() const {
    glm::vec2 size = column_->combined_minimum_size();
    if (auto box = stylebox()) size += box->minimum_size();
    return size;
}

glm::vec2 SpeedBlock::one_line_size() const {
    glm::vec2 size = natural_size();
    auto font = street_label->font();
    if (!street_label->visible() || !street_label->wrap() || !font) return size;
    // A wrapped name is as tall as its lines at the label's present width.
    const float line_h = float(font->metrics(street_label->font_size()).line_height);
    // Takes off the lines beyond the first: a label 60 high with lines of 20 loses 40. A label no
    // taller than one line loses nothing.
    size.y -= std::max(0.f, street_label->combined_minimum_size().y - line_h);
    return size;
}

glm::vec2 SpeedBlock::street_size_in_lines(int lines) const {
    const glm::vec2 one = one_line_size();
    auto font = street_label->font();
    if (!street_label->visible() || !font || street_.empty()) return one;
    const int size = street_label->font_size();
    const int whole = font->measure(street_, size);
    // The narrowest width at which the name breaks into `lines` lines at most.
    lines = std::max(lines, 1);
    // Bisects between an even split and the full width. For a name 300 wide on 2 lines it starts
    // at 150 to 300 and tries 225: if that fits, hi becomes 225, otherwise lo becomes 226. This
    // relies on a wider label never needing more lines.
    int lo = whole / lines, hi = whole;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (font->wrap(street_, size, mid).size() <= size_t(lines))
            hi = mid;
        else
            lo = mid + 1;
    }
    // The broken lines are measured again because they can be narrower than the width found.
    int widest = 0;
    for (const std::string& line : font->wrap(street_, size, hi))
        widest = std::max(widest, font->measure(line, size));
    glm::vec2 box(0.f);
    if (auto b = stylebox()) box = b->minimum_size();
    const float line_h = float(font->metrics(size).line_height);
    // Height is reserved for the full line count even if the name needs fewer: 3 lines of 20 add
    // 40. The width does not drop below that of the one-line form.
    return {std::max(one.x, std::ceil(float(widest) + box.x)), one.y + float(lines - 1) * line_h};
}

void SpeedBlock::set_street_lines(int lines) {
    // Out-of-range counts are pulled in, so 0 becomes 1 and 5 becomes 3. A single line turns
    // wrapping off and leaves the cut to the ellipsis.
    street_lines_ = std::clamp(lines, 1, STREET_LINES_MAX);
    street_label->set_wrap(street_lines_ > 1);
    street_label->set_max_lines(street_lines_ > 1 ? street_lines_ : 0);
}

void SpeedBlock::pulse_hard_brake() {
    const Tokens tokens = UiKit::tokens_of(this);
    UiMotion::pulse_color(speed_label, tokens.color("danger"), tokens);
}

} // namespace korvane
