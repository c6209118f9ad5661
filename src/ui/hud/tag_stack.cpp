/*
 * Stacks hidden text tags and shows each on request, with an accent pulse as it appears. The three
 * mode tags share one simple path through set_tag_(). The recover hint has more to it: its text
 * follows the bound key, its width is cut to the slot, and it shows only when both wanted and
 * enabled. Since the hint's panel may be destroyed before the stack, later access goes through
 * live_recover_().
 */
#include "src/ui/hud/tag_stack.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "src/core/strings.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Tags start hidden and shrink to their own width, so a short text does not stretch across the
// stack.
std::unique_ptr<kv::Panel> make_tag(const char* name, const std::string& text) {
    auto tag = UiKit::panel(BrandTheme::PANEL_TAG);
    tag->set_name(name);
    tag->set_h_size_flags(kv::SIZE_SHRINK_BEGIN);
    auto label = UiKit::label(text, BrandTheme::LABEL_LABEL, kv::HAlign::CENTER);
    label->set_name("Text");
    tag->add_child(std::move(label));
    tag->hide();
    return tag;
}

// Accepts null, so callers can pass on a hint that is gone. The lookup depends on the child name
// "Text" given in make_tag().
kv::Label* label_of(kv::Panel* tag) { return tag ? tag->find_child_as<kv::Label>("Text") : nullptr; }

} // namespace

TagStack::TagStack() : kv::VBox("TagStack") {
    mouse_filter = kv::MouseFilter::IGNORE;
    overtime_banner = static_cast<kv::Panel*>(add_child(make_tag("OvertimeBanner", Strings::t("hud.overtime"))));
    last_ride_banner = static_cast<kv::Panel*>(add_child(make_tag("LastRideBanner", Strings::t("hud.last_ride"))));
    free_tag = static_cast<kv::Panel*>(add_child(make_tag("FreeTag", Strings::t("hud.free_mode"))));
    recover_hint = static_cast<kv::Panel*>(add_child(make_recover_hint()));
    // The token expires with the panel, which is how live_recover_() can tell that the raw pointer
    // must no longer be used.
    recover_alive_ = recover_hint->lifetime().token();
}

// Swaps the key part of the translated hint for the glyph of the bound key and keeps the tail. A
// text that does not split, or a key without a glyph, leaves the translation as it is.
std::string TagStack::recover_text() {
    const std::string text = Strings::t("hud.recover_hint");
    const UiKit::KeyHint hint = UiKit::split_key_hint(text);
    if (!hint.split) return text;
    const std::string key = UiKit::key_glyph("recover");
    if (key.empty()) return text;
    return UiKit::join_key_hint(key, hint.tail);
}

std::unique_ptr<kv::Panel> TagStack::make_recover_hint() {
    // Whole until a slot width is given (fit_recover); then cut with an ellipsis.
    auto tag = make_tag("RecoverHint", recover_text());
    if (kv::Label* l = label_of(tag.get())) l->clip_contents = true;
    return tag;
}

void TagStack::_enter_tree() {
    kv::VBox::_enter_tree();
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
}

kv::Panel* TagStack::live_recover_() const { return recover_alive_.expired() ? nullptr : recover_hint; }
kv::Label* TagStack::recover_label_() const { return label_of(live_recover_()); }

void TagStack::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    if constexpr (UiTunables::HUD_TAG_BACKING) {
        for (kv::Panel* tag : {overtime_banner, last_ride_banner, free_tag, live_recover_()}) {
            // The recover hint is null here once its panel has gone; the other tags are still
            // styled.
            if (!tag) continue;
            auto base = tag->theme_stylebox("panel");
            if (!base) continue;
            auto box = std::make_shared<kv::StyleBox>(*base);
            box->bg_color = tokens.color("surface");
            box->draw_center = true;
            tag->set_stylebox_override(box);
        }
    }
    // Runs after the boxes are replaced, since the fit reads their margins. A negative width means
    // that no slot has been given, so the text stays whole.
    if (recover_slot_width_ >= 0.f) fit_recover(recover_slot_width_);
}

void TagStack::set_tag_(kv::Panel* tag, bool shown) {
    if (!tag) return;
    // Read before the visibility changes, so only a step from hidden to shown pulses; calls
    // repeated while the tag is up stay quiet.
    const bool appearing = shown && !tag->visible();
    tag->set_visible(shown);
    if (appearing && is_inside_tree()) {
        const Tokens tokens = UiKit::tokens_of(this);
        UiMotion::pulse_color(tag, tokens.color("accent"), tokens);
    }
}

void TagStack::show_free(bool shown) { set_tag_(free_tag, shown); }
void TagStack::show_overtime(bool shown) { set_tag_(overtime_banner, shown); }
void TagStack::show_last_ride(bool shown) { set_tag_(last_ride_banner, shown); }

void TagStack::show_recover(bool shown) {
    // The wish is stored apart from the switch, so a hint asked for while disabled appears as soon
    // as set_recover_enabled(true) is called.
    recover_wanted_ = shown;
    if (shown) refresh_recover_text(); // the key bound now, whatever it was when the tag was made
    set_tag_(live_recover_(), recover_wanted_ && recover_enabled_);
}

void TagStack::set_recover_enabled(bool enabled) {
    recover_enabled_ = enabled;
    set_tag_(live_recover_(), recover_wanted_ && recover_enabled_);
}

void TagStack::refresh_recover_text() {
    if (kv::Label* l = recover_label_()) l->set_text(recover_text());
    // Another key can make the text longer or shorter, so the old minimum width no longer holds.
    if (recover_slot_width_ >= 0.f) fit_recover(recover_slot_width_);
}

void TagStack::fit_recover(float slot_width) {
    kv::Panel* tag = live_recover_();
    kv::Label* l = recover_label_();
    if (!tag || !l) return;
    // Remembered so that restyle() and text changes can fit again without the caller.
    recover_slot_width_ = slot_width;
    l->set_ellipsis(true);
    float needed = 0.f;
    if (auto font = l->font()) needed = std::ceil(float(font->measure(l->text(), l->font_size())));
    float chrome = 0.f;
    if (auto box = tag->stylebox()) chrome = box->margin(kv::Side::LEFT) + box->margin(kv::Side::RIGHT);
    // Takes the text's width or the room inside the margins, whichever is less. A text of 180 in a
    // slot of 200 with margins of 12 and 12 gets 176 and is cut; in a slot of 300 it gets its full
    // 180. A slot narrower than the margins gives 0.
    l->set_custom_minimum_size({std::min(needed, std::max(slot_width - chrome, 0.f)), 0.f});
}

bool TagStack::is_free_visible() const { return free_tag->is_visible_in_tree(); }
bool TagStack::is_last_ride_visible() const { return last_ride_banner->visible(); }
// A hint whose panel has gone counts as not visible.
bool TagStack::is_recover_visible() const {
    kv::Panel* tag = live_recover_();
    return tag && tag->visible();
}

} // namespace korvane
