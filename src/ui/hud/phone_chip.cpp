/*
 * Draws a square ghost button with a corner dot and keeps both in step with state that it polls.
 * The constructor builds the dot, wires the press to open_requested and turns on processing;
 * entering the tree applies the token styles, and refresh() then runs frame by frame. The unread
 * source is one function shared by all chips, while the phone's state is read through the hub
 * instance.
 */
#include "src/ui/hud/phone_chip.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_icons.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Held in a function so that it is built on first use, which lets a source be installed before any
// chip exists.
std::function<bool()>& unread_source() {
    static std::function<bool()> f;
    return f;
}

constexpr const char* STATES[] = {"normal", "hover", "pressed", "hover_pressed", "disabled"};

} // namespace

PhoneChip::PhoneChip() : kv::Button("PhoneChip") {
    set_theme_type_variation(BrandTheme::BUTTON_GHOST);
    focus_mode = kv::FocusMode::NONE;
    mouse_filter = kv::MouseFilter::STOP;
    set_h_size_flags(kv::SIZE_SHRINK_END);
    set_icon(UiIcons::texture(ICON));
    set_alignment(kv::HAlign::CENTER);
    set_meta("accessible_name", Strings::t("phone.chip"));
    dot_ = add_new_child<kv::Panel>("UnreadDot");
    dot_->mouse_filter = kv::MouseFilter::IGNORE;
    dot_->hide();
    pressed.connect(lifetime(), [this] { open_requested.emit(); });
    set_process(true);
}

void PhoneChip::set_unread_source(std::function<bool()> source) { unread_source() = std::move(source); }

// The source is tested first because calling an empty std::function throws.
bool PhoneChip::has_unread() { return unread_source() && unread_source()(); }

// A missing hub or phone counts as closed, so the chip can show before either exists.
bool PhoneChip::phone_closed_() {
    Ui* hub = Ui::instance();
    return !hub || !hub->phone || hub->phone->state() == PhoneState::CLOSED;
}

void PhoneChip::_enter_tree() {
    kv::Button::_enter_tree();
    // The token callback is registered once; without the flag, entering the tree again would add a
    // second restyle per change.
    if (!styled_once_) {
        styled_once_ = true;
        UiKit::on_tokens_changed(this, [this] { restyle(); });
    }
    restyle();
    refresh();
}

void PhoneChip::_process(double /*delta*/) { refresh(); }

void PhoneChip::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    const float side = float(tokens.px(UiTunables::PHONE_CHIP_SHARE));
    set_custom_minimum_size({side, side});
    const float xs = float(tokens.space("xs"));
    // The icon fills the square inside the padding: a side of 48 with an xs of 4 gives 40. Padding
    // wider than the chip gives 0, not a negative size.
    set_icon_size({std::max(side - 2.f * xs, 0.f), std::max(side - 2.f * xs, 0.f)});
    // The chip's five state boxes and icon colour, in a theme of its own over the shared one.
    own_theme_ = std::make_shared<kv::Theme>();
    // The chip's own theme comes off first, so the lookups below find the shared boxes and not the
    // copies made by the previous restyle.
    set_theme(nullptr);
    for (const char* state : STATES) {
        auto base = theme_stylebox(state);
        // A copy is changed, since the box found belongs to the shared theme and other buttons may
        // use it.
        auto box = base ? std::make_shared<kv::StyleBox>(*base) : std::make_shared<kv::StyleBox>();
        box->set_content_margin_all(xs);
        if constexpr (UiTunables::HUD_TAG_BACKING) {
            box->bg_color = tokens.color("surface");
            box->draw_center = true;
        }
        own_theme_->set_stylebox(BrandTheme::BUTTON_GHOST, state, box);
    }
    own_theme_->set_color(BrandTheme::BUTTON_GHOST, "icon_color", tokens.color("text"));
    set_theme(own_theme_);

    const float dot = side * float(UiTunables::PHONE_CHIP_DOT_SHARE);
    auto dot_box = std::make_shared<kv::StyleBox>();
    dot_box->bg_color = tokens.color("accent");
    // Half the side makes the square a circle, within the tokens' largest radius: a dot of 12 gets
    // a radius of 6 if the cap allows it.
    dot_box->set_corner_radius_all(float(std::lround(std::min(double(dot) / 2.0, tokens.radius_max))));
    dot_box->set_content_margin_all(0.f);
    dot_box->anti_aliased = true;
    dot_->set_stylebox_override(dot_box);
    dot_->set_anchor(kv::Side::LEFT, 1.f);
    dot_->set_anchor(kv::Side::RIGHT, 1.f);
    // Both side anchors sit on the right edge, so offsets of -dot and 0 keep the dot inside the
    // chip's corner at any width.
    dot_->set_offset(kv::Side::LEFT, -dot);
    dot_->set_offset(kv::Side::RIGHT, 0.f);
    dot_->set_offset(kv::Side::TOP, 0.f);
    dot_->set_offset(kv::Side::BOTTOM, dot);
    dot_->set_custom_minimum_size({dot, dot});
}

void PhoneChip::set_enabled(bool enabled) {
    enabled_ = enabled;
    refresh();
}

// The dot follows the source even while the chip is hidden, so it is already right when the phone
// closes.
void PhoneChip::refresh() {
    dot_->set_visible(has_unread());
    set_visible(enabled_ && phone_closed_());
}

bool PhoneChip::has_unread_dot() const { return dot_->visible(); }

// The icon colour comes first, but a missing box adds nothing, so later positions are not fixed.
std::vector<glm::vec4> PhoneChip::ui_colors() const {
    std::vector<glm::vec4> colors{theme_color("icon_color")};
    if (auto box = theme_stylebox("normal")) {
        colors.push_back(box->bg_color);
        colors.push_back(box->border_color);
    }
    if (auto box = dot_->stylebox()) colors.push_back(box->bg_color);
    return colors;
}

} // namespace korvane
