/*
 * Fills a row made of a back glyph, a map label and a phone label. The texts are rebuilt by
 * refresh, which runs on entering the tree and when _process finds that the pad state differs from
 * last_pad_. Whether the line shows at all is decided apart from its texts, in apply_visible_,
 * from the enabled flag, the session and the device profile.
 */
#include "src/ui/hud/hint_line.h"

#include <cmath>

#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/chip_glyph.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

namespace {

// The key hint `key` of a text such as "T : téléphone": the key's glyph, a no-break space
// and the tail; the whole text without a colon or without a key.
std::string with_key(const std::string& text, const std::string& key) {
    const UiKit::KeyHint hint = UiKit::split_key_hint(text);
    if (!hint.split || key.empty()) return text;
    return UiKit::join_key_hint(key, hint.tail);
}

bool on_pc() {
    Ui* hub = Ui::instance();
    // Without a hub there is no profile to ask, and the player counts as being on a PC.
    return !hub || hub->profile.kind == UiProfile::Kind::PC;
}

} // namespace

HintLine::HintLine() : kv::Panel("MapHint") {
    mouse_filter = kv::MouseFilter::IGNORE;
    // An undrawn box without margins overrides the theme's panel style, so the panel adds neither
    // a background nor padding around the row.
    auto empty = std::make_shared<kv::StyleBox>();
    empty->draw_center = false;
    empty->bg_color = glm::vec4(0.f);
    empty->set_content_margin_all(0.f);
    set_stylebox_override(empty);
    auto* row = static_cast<kv::HBox*>(add_child(UiKit::hbox(MAP_HINT_GAP)));
    row->set_name("Row");
    glyph_ = row->add_new_child<ChipGlyph>("BackGlyph");
    glyph_->hide();
    auto map = UiKit::label(map_hint_text(false), BrandTheme::LABEL_MUTED);
    map->set_name("MapLabel");
    map_label_ = static_cast<kv::Label*>(row->add_child(std::move(map)));
    auto phone = UiKit::label("", BrandTheme::LABEL_MUTED);
    phone->set_name("PhoneHint");
    phone_label_ = static_cast<kv::Label*>(row->add_child(std::move(phone)));
    // Hidden until refresh or set_enabled has checked the conditions in apply_visible_.
    hide();
    set_process(true);
}

std::string HintLine::map_hint_text(bool gamepad) {
    const std::string text = Strings::t("hud.map_hint");
    const UiKit::KeyHint hint = UiKit::split_key_hint(text);
    // A translation that has no key part is shown unchanged for both devices.
    if (!hint.split) return text;
    if (gamepad) return hint.tail; // drawn after the back button's glyph
    // The key written in the translation is swapped for the bound one: with open_map on K, "M :
    // carte" starts with K and keeps its tail.
    return with_key(text, UiKit::key_glyph("open_map"));
}

std::string HintLine::phone_hint_text(bool gamepad) {
    return with_key(Strings::t("hud.hint.phone"), UiKit::key_glyph("open_phone", gamepad));
}

void HintLine::_enter_tree() {
    kv::Panel::_enter_tree();
    // Guards the token connection against being made again when the panel re-enters the tree;
    // restyle and refresh still run on each entry.
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
    refresh();
}

void HintLine::_process(double /*delta*/) {
    if (UiKit::gamepad_active() != last_pad_) refresh();
}

void HintLine::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    // The outline colour lives in a small theme of the label's own; the rest comes from above.
    auto own = std::make_shared<kv::Theme>();
    own->set_color(BrandTheme::LABEL_MUTED, "font_outline_color", tokens.color("surface_solid"));
    map_label_->set_theme(own);
    map_label_->set_outline_size(int(std::lround(tokens.line_hair + tokens.line_thin)));
    glyph_->setup(ChipGlyph::Kind::BACK, tokens.color("text"), tokens.color("surface_solid"), float(tokens.icon("sm")));
}

void HintLine::refresh() { refresh(UiKit::gamepad_active()); }

void HintLine::refresh(bool gamepad) {
    // Stores the kit's state, not the argument. A caller can therefore show the other device's
    // hint, and it stays until the kit's state next changes; storing the argument would make
    // _process overwrite it on the next frame.
    last_pad_ = UiKit::gamepad_active();
    apply_visible_();
    glyph_->set_visible(gamepad);
    map_label_->set_text(map_hint_text(gamepad));
    GameState* game = GameState::instance();
    // Without a session the mode counts as a shift, which includes the phone part, though
    // apply_visible_ keeps the whole line hidden then.
    const bool phone_part = shows_phone_part(game ? game->mode() : GameState::Mode::SHIFT);
    phone_label_->set_visible(phone_part);
    phone_label_->set_text(phone_part ? phone_hint_text(gamepad) : std::string());
}

void HintLine::set_enabled(bool enabled) {
    enabled_ = enabled;
    apply_visible_();
}

void HintLine::apply_visible_() {
    GameState* game = GameState::instance();
    // Evaluated on refresh and set_enabled, so a change of district mode takes effect here at the
    // next of those calls. No session means hidden.
    set_visible(enabled_ && game && game->district_mode() && on_pc());
}

const std::string& HintLine::text_shown() const { return map_label_->text(); }
const std::string& HintLine::phone_text_shown() const { return phone_label_->text(); }
bool HintLine::is_phone_part_visible() const { return phone_label_->visible(); }

} // namespace korvane
