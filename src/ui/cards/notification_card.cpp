// NotificationCard. Sections: parts and forms, content, chips, bar and height, motion, input.

#include "src/ui/cards/notification_card.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/theme.h"
#include "engine/ui/tween.h"
#include "engine/ui/v_box.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_icons.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Name under which shape_chip_ finds a chip's icon child again, so that each chip gets one icon
// and later calls reuse it.
constexpr const char* CHIP_ICON = "ChipIcon";
// The button states whose boxes restyle_chip_ copies. A state missing from this list gets no card
// margins of its own.
constexpr std::array<const char*, 5> CHIP_STATES = {"normal", "hover", "pressed", "hover_pressed", "disabled"};

// Hands the child to the parent, which owns it from then on, and returns a raw pointer for the
// card's fields. The cast relies on add_child returning the node it was given.
template <class T> T* adopt(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// Moves a node to the end of another parent's children.
void move_to(kv::Node* node, kv::Node* parent) {
    // Null arguments are let through because body_ stays null until the first compact layout. A
    // node already under the target is still taken out and added again, so the order of move_to
    // calls sets the order of the children.
    if (!node || !parent) return;
    std::unique_ptr<kv::Node> owned;
    if (kv::Node* old = node->parent()) owned = old->remove_child(node);
    if (owned) parent->add_child(std::move(owned));
}

std::unique_ptr<kv::Label> card_label(const char* name, const char* variation) {
    auto l = UiKit::label("", variation);
    l->set_name(name);
    l->set_ellipsis(true);
    l->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    l->set_vertical_alignment(kv::VAlign::TOP);
    return l;
}

// The whole width of a text on one line in the control's font.
float text_width(const std::shared_ptr<kv::Font>& font, const std::string& text, int size) {
    // Rounded up so that a fraction of a pixel can't make a label cut its last letter. A missing
    // font or an empty text counts as zero width.
    return font && !text.empty() ? std::ceil(static_cast<float>(font->measure(text, size))) : 0.f;
}

const NotificationCenter& builtin_kinds() {
    static const NotificationCenter kinds;
    return kinds;
}

} // namespace

// Builds the node tree at once, so that bind and the setters work before the card is in a scene.
// Theme and sizes wait for _enter_tree.
NotificationCard::NotificationCard(std::string name) : kv::Panel(std::move(name)) {
    set_theme_type_variation(BrandTheme::PANEL_SURFACE);
    mouse_filter = kv::MouseFilter::STOP;
    build_();
}

NotificationCard::~NotificationCard() = default;

// The card holds its centre weakly, so a destroyed centre falls back to the one at the Ui
// instance. The result is null when there is no Ui or its notifications object is of another type,
// and callers must check for that.
std::shared_ptr<NotificationCenter> NotificationCard::center() const {
    if (auto c = center_.lock()) return c;
    if (Ui* ui = Ui::instance()) return std::dynamic_pointer_cast<NotificationCenter>(ui->notifications);
    return nullptr;
}

Tokens NotificationCard::tokens_() const { return UiKit::tokens_of(this); }

// --- parts and forms ---

void NotificationCard::build_() {
    // A second call would add a second set of children and leave the fields pointing at the new
    // ones.
    if (row_) return;
    row_ = adopt(this, UiKit::hbox(0));
    row_->set_name("Row");
    auto icon = std::make_unique<kv::TextureRect>("Icon");
    icon->set_stretch(kv::TextureRect::Stretch::KEEP_ASPECT_CENTERED);
    icon->set_ignore_texture_size(true);
    icon->mouse_filter = kv::MouseFilter::IGNORE;
    icon->set_v_size_flags(kv::SIZE_SHRINK_BEGIN);
    icon_ = adopt(row_, std::move(icon));
    column_ = adopt(row_, UiKit::vbox(0));
    column_->set_name("Column");
    column_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    title_ = adopt(column_, card_label("Title", BrandTheme::LABEL_LABEL));
    lines_[0] = adopt(column_, card_label("Line1", BrandTheme::LABEL_MUTED));
    lines_[1] = adopt(column_, card_label("Line2", BrandTheme::LABEL_MUTED));
    // Both lines start empty and hidden. set_line_ returns early on an unchanged text, so a line
    // that never gets a text depends on this hide.
    lines_[0]->hide();
    lines_[1]->hide();
    auto holder = std::make_unique<kv::MarginContainer>("CountdownHolder");
    holder->mouse_filter = kv::MouseFilter::IGNORE;
    holder_ = adopt(column_, std::move(holder));
    holder_->hide();
    auto bar = UiKit::bar(false);
    bar->set_name("Countdown");
    bar_ = adopt(holder_, std::move(bar));
    bar_->hide();
    actions_ = adopt(column_, UiKit::hbox(0));
    actions_->set_name("Actions");
    actions_->hide();
}

// Moves the same nodes between the forms instead of rebuilding them, so the field pointers stay
// valid. Since move_to appends, the call order is the layout: in the normal form the holder must
// move before the actions, and in the compact form the row goes first and the holder last, to
// leave the bar at the bottom.
void NotificationCard::arrange_(bool compact, bool narrow) {
    if (!compact) {
        move_to(row_, this);
        move_to(holder_, column_);
        move_to(actions_, column_);
        if (body_) body_->hide();
        row_->set_v_size_flags(kv::SIZE_FILL);
    } else {
        // The body is made on the first compact layout and then kept. In the normal form it stays
        // as an empty, hidden child.
        if (!body_) {
            body_ = adopt(this, UiKit::vbox(0));
            body_->set_name("Body");
        }
        body_->show();
        move_to(row_, body_);
        move_to(actions_, narrow ? static_cast<kv::Node*>(body_) : row_);
        move_to(holder_, body_);
        row_->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    }
    actions_->set_v_size_flags(compact && !narrow ? kv::SIZE_SHRINK_CENTER : kv::SIZE_FILL);
    compact_ = compact;
    narrow_ = narrow;
}

// Touch controls force the compact form on every profile. Without a Ui instance the profile alone
// decides.
bool NotificationCard::wants_compact_(const Tokens& tokens) const {
    if (tokens.profile_kind == UiProfile::Kind::PHONE) return true;
    Ui* ui = Ui::instance();
    return ui && ui->touch_controls_visible();
}

// Outside the tree only the flag is stored, and the restyle_ in _enter_tree applies it later.
void NotificationCard::set_narrow(bool narrow) {
    if (narrow == narrow_) return;
    narrow_ = narrow;
    if (is_inside_tree()) {
        restyle_();
        fit_height();
    }
}

// Brings layout, wrapping, spacing, icon and chips in line with the current tokens. It runs on
// entering the tree and whenever tokens, input device or narrow form change, so it has to give the
// same result when repeated.
void NotificationCard::restyle_() {
    const Tokens t = tokens_();
    const bool compact = wants_compact_(t);
    // Must be worked out before arrange_, which overwrites compact_.
    const bool switched = compact != compact_;
    arrange_(compact, narrow_);
    // The rewrite needs the new form in place, because chips made during it read compact_ and
    // narrow_. A change of narrow alone keeps the existing chips, and the loop below reshapes
    // them.
    if (switched) rewrite_();
    const bool wrap = compact_ && narrow_;
    for (kv::Label* l : {title_, lines_[0], lines_[1]}) {
        l->set_wrap(wrap);
        l->set_max_lines(wrap ? UiTunables::NOTIFICATION_NARROW_MAX_LINES : 0);
    }
    const int sm = static_cast<int>(std::lround(t.space("sm")));
    const float xs = compact_ ? 0.f : static_cast<float>(std::lround(t.space("xs")));
    row_->set_separation(sm);
    column_->set_separation(0);
    actions_->set_separation(sm);
    holder_->set_margin(kv::Side::TOP, xs);
    holder_->set_margin(kv::Side::BOTTOM, xs);
    holder_->set_margin(kv::Side::LEFT, 0.f);
    holder_->set_margin(kv::Side::RIGHT, 0.f);
    bar_->set_custom_minimum_size({0.f, static_cast<float>(t.line_thin)});
    apply_icon_();
    // Shape comes before style: shape_chip_ sets the text or icon and the minimum size, then
    // restyle_chip_ lays the margins for the same form.
    for (kv::Button* chip : action_buttons()) {
        shape_chip_(chip);
        restyle_chip_(chip, t);
    }
    fit_height();
}

void NotificationCard::rewrite_() { refresh(); }

// --- content ---

void NotificationCard::bind(NotificationRef n) {
    // A null record is valid: it empties the texts, hides the bar, removes the chips and, by
    // default, stops the per-frame updates.
    note = std::move(n);
    refresh_content_();
    sync_processing_();
}

void NotificationCard::refresh() {
    if (note) refresh_content_();
}

void NotificationCard::set_line_(int index, const std::string& text) {
    kv::Label* l = lines_[index];
    if (l->text() == text) return; // what limit_height hid stays hidden
    l->set_text(text);
    l->set_visible(!text.empty());
    // A new text decides the line's visibility afresh, so the mark left by limit_height is
    // dropped. The line may then exceed the height limit until limit_height is called again.
    lines_hidden_[index] = false;
}

void NotificationCard::refresh_content_() {
    // Missing data is written as empty text, not skipped, or the previous record's words would
    // remain. A record with one line therefore clears and hides Line2.
    title_->set_text(note ? note->title : std::string());
    for (int i = 0; i < 2; ++i)
        set_line_(i, note && static_cast<int>(note->lines.size()) > i ? note->lines[i] : std::string());
    apply_icon_();
    show_bar_(note && note->countdown.has_value());
    update_bar_();
    rebuild_actions_();
    // Has to come last, since the minimum height depends on which lines, bar and chips the steps
    // above left visible.
    fit_height();
}

// The record's own icon wins over the icon of its kind, but the tint comes from the kind in both
// cases. Without a record, default_kind supplies both.
void NotificationCard::apply_icon_() {
    const Tokens t = tokens_();
    const float side = static_cast<float>(t.icon("md"));
    const std::string kind = note ? note->kind : default_kind;
    std::shared_ptr<NotificationCenter> c = center();
    const NotificationCenter::KindStyle style = c ? c->kind_icon(kind) : builtin_kinds().kind_icon(kind);
    const std::string id = note && !note->icon.empty() ? note->icon : style.icon;
    // The texture is requested at whole pixels and never below 1, even if the token rounds to 0.
    icon_->set_texture(UiIcons::texture_at(id, std::max(1, static_cast<int>(std::lround(side)))));
    icon_->set_tint(t.color(style.accent.empty() ? "text" : style.accent));
    icon_->set_custom_minimum_size({side, side});
}

// --- chips ---

std::string NotificationCard::chip_text(const std::string& label, const std::string& input_action, bool gamepad) {
    return UiKit::hint_text(label, input_action, gamepad);
}

// Chips already queued for deletion are left out, so during the frame of a rebuild the callers see
// the new chips and not the old ones beside them.
std::vector<kv::Button*> NotificationCard::action_buttons() const {
    std::vector<kv::Button*> out;
    for (const auto& child : actions_->children())
        if (auto* b = dynamic_cast<kv::Button*>(child.get()); b && !b->is_queued_for_deletion()) out.push_back(b);
    return out;
}

void NotificationCard::rebuild_actions_() {
    // The old chips go at the end of the frame: one of them may be the one being pressed.
    for (kv::Button* chip : action_buttons()) {
        // Hidden at once because the node lives on until the end of the frame and would otherwise
        // be drawn next to its replacement.
        chip->hide();
        chip->queue_free();
    }
    bool any = false;
    if (note) {
        const Tokens t = tokens_();
        for (const PhoneNotification::Action& a : note->actions) {
            // The input action, not the position in the list, makes a chip primary, which selects
            // both its button style and its compact icon.
            auto chip = make_chip(chip_text(a.label, a.input_action, pad_), a.input_action == "accept_ride");
            chip->set_name("Chip");
            // The id is captured by value, so the chip doesn't depend on the record's action list
            // staying unchanged. Listeners of action_pressed run before the centre is asked, and
            // if one of them ends the record, answer_ finds it no longer live and does nothing.
            chip->pressed.connect(lifetime(), [this, id = a.id] {
                action_pressed.emit(id);
                answer_(id);
            });
            kv::Button* placed = adopt(actions_, std::move(chip));
            // Styling reads boxes from the theme, which the card receives in _enter_tree. Chips
            // made earlier are styled by the restyle_ there.
            if (is_inside_tree()) restyle_chip_(placed, t);
            any = true;
        }
    }
    actions_->set_visible(any);
}

std::unique_ptr<kv::Button> NotificationCard::make_chip(const std::string& text, bool primary) {
    auto chip = std::make_unique<kv::Button>("Chip");
    chip->set_theme_type_variation(primary ? BrandTheme::BUTTON_PRIMARY : BrandTheme::BUTTON_GHOST);
    chip->focus_mode = kv::FocusMode::NONE;
    chip->mouse_filter = kv::MouseFilter::STOP;
    chip->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    chip->set_ellipsis(true);
    // The primary flag and the full text are stored on the chip itself, so shape_chip_ can redo it
    // for either form without the record. Both must be set before the shape_chip_ call below.
    chip->kv::Control::set_meta(META_PRIMARY, primary);
    set_chip_text(chip.get(), text);
    shape_chip_(chip.get());
    return chip;
}

void NotificationCard::set_chip_text(kv::Button* chip, const std::string& text) {
    if (!chip) return;
    // The text is stored even when the compact form shows none, so that switching back to the
    // normal form can restore it.
    chip->kv::Control::set_meta(META_TEXT, text);
    chip->set_text(compact_ ? std::string() : text);
}

// Switches an existing chip between a text button and a square icon button, using only its stored
// meta and the card's form flags. Each branch sets the text, minimum size and both size flags, so
// nothing of the other form is left behind.
void NotificationCard::shape_chip_(kv::Button* chip) {
    const bool* primary = chip->meta_as<bool>(META_PRIMARY);
    const std::string* text = chip->meta_as<std::string>(META_TEXT);
    auto* icon = dynamic_cast<kv::TextureRect*>(chip->find_child(CHIP_ICON));
    if (!compact_) {
        if (icon) icon->hide();
        chip->set_text(text ? *text : std::string());
        chip->set_custom_minimum_size({0.f, 0.f});
        chip->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        chip->set_v_size_flags(kv::SIZE_FILL);
        return;
    }
    const Tokens t = tokens_();
    const bool is_primary = primary && *primary;
    // The side of the square scales with the reference height, not with the text, so all compact
    // chips have the same minimum size.
    const float side = static_cast<float>(UiTunables::TOUCH_MIN * t.reference_height);
    if (!icon) {
        icon = chip->add_new_child<kv::TextureRect>(CHIP_ICON);
        icon->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
        icon->set_stretch(kv::TextureRect::Stretch::KEEP_ASPECT_CENTERED);
        icon->set_ignore_texture_size(true);
        icon->mouse_filter = kv::MouseFilter::IGNORE;
    }
    // The icon fills the middle half of the square. With a side of 48 the texture is 24 pixels and
    // the inset 12, which leaves 48 - 12 - 12 = 24.
    const int px = std::max(1, static_cast<int>(std::lround(side * 0.5f)));
    icon->set_texture(UiIcons::texture_at(is_primary ? ACCEPT_ICON : OTHER_ICON, px));
    icon->set_tint(t.color(is_primary ? "on_accent" : "text"));
    const float inset = side * 0.25f;
    icon->set_offset(kv::Side::LEFT, inset);
    icon->set_offset(kv::Side::TOP, inset);
    // The anchors span the whole chip, so right and bottom offsets must be negative to pull those
    // edges inwards.
    icon->set_offset(kv::Side::RIGHT, -inset);
    icon->set_offset(kv::Side::BOTTOM, -inset);
    icon->show();
    chip->set_text("");
    chip->set_custom_minimum_size({side, side});
    // In the narrow form the chips have a row of their own and share its width. Beside the texts
    // they keep to their square and leave the rest to the labels.
    chip->set_h_size_flags(narrow_ ? kv::SIZE_EXPAND_FILL : kv::SIZE_SHRINK_END);
    chip->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
}

void NotificationCard::restyle_chip_(kv::Button* chip, const Tokens& tokens) {
    // The chip's own theme holds copies of its variation's boxes with the card's margins;
    // the base boxes are read with it set aside.
    chip->set_theme(nullptr);
    auto own = std::make_shared<kv::Theme>();
    const float v = static_cast<float>(tokens.space(compact_ ? "xs" : "sm"));
    const float h = static_cast<float>(tokens.space("xs"));
    for (const char* state : CHIP_STATES) {
        std::shared_ptr<kv::StyleBox> base = chip->theme_stylebox(state);
        if (!base) continue;
        // The base box belongs to the theme and may be shared by other buttons, so the margins go
        // on a copy.
        auto box = std::make_shared<kv::StyleBox>(*base);
        box->content_margin[int(kv::Side::TOP)] = v;
        box->content_margin[int(kv::Side::BOTTOM)] = v;
        // Side margins are changed for the icon form only; the normal form keeps those of the
        // theme.
        if (compact_) {
            box->content_margin[int(kv::Side::LEFT)] = h;
            box->content_margin[int(kv::Side::RIGHT)] = h;
        }
        own->set_stylebox(chip->theme_type_variation(), state, box);
    }
    chip->set_theme(own);
}

// --- bar and height ---

double NotificationCard::countdown_left_() const {
    if (!note) return 0.0;
    if (note->follow)
        if (std::optional<double> v = note->follow()) return std::max(0.0, *v);
    return note->countdown ? std::max(0.0, note->countdown->left_s) : 0.0;
}

void NotificationCard::show_bar_(bool shown) {
    holder_->set_visible(shown);
    bar_->set_visible(shown);
}

void NotificationCard::update_bar_() {
    // Without a countdown the bar keeps its last value, which is harmless because refresh_content_
    // has hidden it.
    if (!note || !note->countdown) return;
    apply_bar_(countdown_left_(), std::max(note->countdown->total_s, 0.001));
}

void NotificationCard::apply_bar_(double left, double total) {
    // The floor on total prevents a division by zero. With 3 s left of 12 the bar stands at 0.25,
    // and a time left above the total is held at 1.
    bar_->set_value(std::clamp(left / std::max(total, 0.001), 0.0, 1.0));
    // Urgency goes by the seconds left, not by the ratio, so a short countdown can be urgent while
    // its bar is still full.
    const bool urgent = left <= UiTunables::NOTIFICATION_URGENT_BELOW_S;
    const char* style = urgent ? BrandTheme::BAR_URGENT : BrandTheme::BAR_THIN;
    // This can run every frame, so the variation is set only when it changes.
    if (bar_->theme_type_variation() != style) bar_->set_theme_type_variation(style);
}

double NotificationCard::bar_ratio() const { return bar_->value(); }

bool NotificationCard::bar_is_urgent() const { return bar_->theme_type_variation() == BrandTheme::BAR_URGENT; }

glm::vec2 NotificationCard::max_size(glm::vec2 screen) {
    return {static_cast<float>(UiTunables::NOTIFICATION_MAX_W) * screen.x,
            static_cast<float>(UiTunables::NOTIFICATION_MAX_H) * screen.y};
}

void NotificationCard::set_card_width(float width) {
    // Tells _enter_tree to leave the width alone. Without it, entering the tree would put back the
    // default share of the screen.
    width_set_ = true;
    if (custom_minimum_size().x != width) set_custom_minimum_size({width, custom_minimum_size().y});
    if (size().x != width) set_size({width, size().y});
}

float NotificationCard::natural_width(bool narrow) const {
    float texts = 0.f;
    for (const kv::Label* l : {title_, lines_[0], lines_[1]})
        if (l->visible()) texts = std::max(texts, text_width(l->font(), l->text(), l->font_size()));
    float widest_chip = 0.f;
    int chips = 0;
    for (kv::Button* chip : action_buttons()) {
        if (!chip->visible()) continue;
        const float text = text_width(chip->theme_font(), chip->text(), chip->theme_font_size());
        // The text width is added on top of the minimum size, since chips may shorten their text
        // with an ellipsis. A compact chip has empty text and adds nothing here.
        widest_chip = std::max(widest_chip, chip->combined_minimum_size().x + text);
        ++chips;
    }
    const float sep = static_cast<float>(row_->separation());
    // The chips share the row equally, so each needs the width of the widest. Chips of 60 and 90
    // with a separation of 8 need 2 * 90 + 8 = 188, not 158.
    const float actions =
        actions_->visible() && chips > 0
            ? static_cast<float>(chips) * widest_chip + static_cast<float>((chips - 1) * actions_->separation())
            : 0.f;
    const float icon = icon_->visible() ? icon_->combined_minimum_size().x + sep : 0.f;
    float content = 0.f;
    // The normal form ignores the narrow argument. In compact, take an icon part of 32, texts of
    // 200, actions of 104 and a separation of 8: narrow stacks them and needs max(232, 104) = 232,
    // wide sets them side by side and needs 232 + 8 + 104 = 344.
    if (!compact_) {
        content = icon + std::max({texts, actions, holder_->combined_minimum_size().x});
    } else if (narrow) {
        content = std::max(icon + texts, actions);
    } else {
        content = icon + texts + (actions > 0.f ? sep + actions : 0.f);
    }
    std::shared_ptr<kv::StyleBox> box = stylebox();
    return (box ? box->minimum_size().x : 0.f) + content;
}

void NotificationCard::fit_height() {
    bool chip_shown = false;
    if (actions_->visible())
        for (kv::Button* chip : action_buttons())
            chip_shown = chip_shown || chip->visible();
    // In the compact form visible chips take the place of the kind icon. This must be settled
    // before the minimum height is read, because a visible icon counts towards it.
    icon_->set_visible(!(compact_ && chip_shown));
    const float min_h = combined_minimum_size().y;
    // The tolerance keeps rounding noise from causing a new resize on every call.
    if (std::abs(size().y - min_h) > 0.1f) set_size({size().x, min_h});
}

void NotificationCard::limit_height(float max_height) {
    for (int i = 0; i < 2; ++i) {
        // Everything hidden by an earlier call comes back first, or a card could not regain its
        // lines once there is more room. Only visibility changes here; the card's size follows at
        // the next fit_height.
        if (lines_hidden_[i]) lines_[i]->show();
        lines_hidden_[i] = false;
    }
    if (max_height <= 0.f) return;
    for (int i = 1; i >= 0; --i) {
        // The minimum is measured again after each hidden line, so no more is hidden than needed.
        // The title is never hidden, so the card may stay taller than the limit.
        if (combined_minimum_size().y <= max_height + 0.01f) break;
        // An empty line is already hidden and must not be marked, or the next call would show it
        // as a blank row.
        if (!lines_[i]->visible()) continue;
        lines_[i]->hide();
        lines_hidden_[i] = true;
    }
}

// --- motion ---

void NotificationCard::sync_processing_() { set_process(is_inside_tree() && !exiting_ && wants_updates_()); }

// Outside the tree the card is simply shown, with no motion and no entered signal. enter_started_
// stays set after the motion has finished and is cleared by play_exit.
void NotificationCard::play_enter() {
    enter_started_ = true;
    exiting_ = false;
    if (!is_inside_tree()) {
        show();
        return;
    }
    motion_ = UiMotion::enter(this, "right", tokens_());
    motion_->finished.connect(lifetime(), [this] {
        entered.emit();
        sync_processing_();
    });
    sync_processing_();
}

void NotificationCard::play_exit() {
    enter_started_ = false;
    exiting_ = true;
    // Updates stop at once, so the bar stands still while the card moves out.
    set_process(false);
    auto done = [this] {
        // The flag is cleared before exited is emitted, so a listener sees a card that is no
        // longer leaving and may bind or show it again. persistent is read after the signal, so a
        // listener can still change it.
        exiting_ = false;
        exited.emit();
        if (!persistent) queue_free();
    };
    // With no motion to wait for, exited is emitted before play_exit returns.
    if (!is_inside_tree()) {
        hide();
        done();
        return;
    }
    motion_ = UiMotion::exit(this, "right", tokens_());
    motion_->finished.connect(lifetime(), done);
}

void NotificationCard::leave() { play_exit(); }

void NotificationCard::stop_motion() {
    if (motion_) motion_->kill();
    motion_.reset();
    // The tween recorded in the card's meta is killed as well, because it may be a different one
    // from motion_. Position and opacity are written only after both are stopped, so neither can
    // overwrite them.
    if (auto* running = meta_as<std::shared_ptr<kv::Tween>>(UiMotion::META_TWEEN); running && *running)
        (*running)->kill();
    if (auto* rest = meta_as<glm::vec2>(UiMotion::META_REST)) set_position(*rest);
    glm::vec4 m = modulate();
    m.a = 1.f;
    set_modulate(m);
    exiting_ = false;
    // Updates stay off until bind, play_enter or entering the tree calls sync_processing_ again.
    set_process(false);
}

// Opacity counts only between play_enter and play_exit. A card that has not started, or is already
// leaving, reports 0 even though it may still be visible.
float NotificationCard::shown_fraction() const { return enter_started_ ? std::clamp(modulate().a, 0.f, 1.f) : 0.f; }

// --- tree and input ---

void NotificationCard::_enter_tree() {
    kv::Panel::_enter_tree();
    Ui* ui = Ui::instance();
    static const std::shared_ptr<kv::Theme> fallback = BrandTheme::build(UiKit::brand());
    set_theme(ui ? ui->theme_for(this) : fallback);
    pad_ = UiKit::gamepad_active();
    // A card can enter the tree more than once. The flag keeps a second entry from connecting
    // again and running each handler twice.
    if (ui && !hub_connected_) {
        hub_connected_ = true;
        ui->tokens_changed.connect(lifetime(), [this] { restyle_(); });
        ui->device_changed.connect(lifetime(), [this](InputDeviceTracker::Device) {
            pad_ = UiKit::gamepad_active();
            restyle_();
            // restyle_ rewrites the content only on a form switch, so the refresh is needed to
            // give the chips the hints of the new device.
            refresh();
        });
    }
    restyle_();
    // Applies only if set_card_width was never called. Without a Gui, a screen width of 1280 is
    // assumed.
    if (!width_set_) {
        kv::Gui* gui = kv::Gui::find_for(this);
        const float w = static_cast<float>(UiTunables::NOTIFICATION_MAX_W) * (gui ? gui->size().x : 1280.f);
        set_size({w, size().y});
    }
    sync_processing_();
}

void NotificationCard::_process(double delta) {
    if (exiting_) return;
    update_(delta);
}

void NotificationCard::update_(double /*delta*/) { update_bar_(); }

bool NotificationCard::answer_(const std::string& action_id) {
    std::shared_ptr<NotificationCenter> c = center();
    // The local pointer keeps the centre alive during the call, since the card itself holds it
    // only weakly.
    if (!note || !c || !c->is_live(note->id) || !note->has_action(action_id)) return false;
    c->answer(note->id, action_id);
    return true;
}

void NotificationCard::_gui_input(const kv::InputEvent& e) {
    // Other buttons and the release return before consumed is set, so they stay open to other
    // handlers. An unbound card still emits activated, with a null record.
    if (e.type != kv::InputEvent::Type::MOUSE_BUTTON || e.code != 1 || !e.pressed) return;
    e.consumed = true;
    activated.emit(note);
}

} // namespace korvane
