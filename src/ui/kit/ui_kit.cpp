#include "src/ui/kit/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/spacer.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_actions.h"
#include "engine/ui/v_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/brand_config.h"
#include "src/core/game_state.h"
#include "src/core/input_setup.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/key_glyphs.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

std::function<std::shared_ptr<kv::Theme>()>& theme_source() {
    static std::function<std::shared_ptr<kv::Theme>()> f;
    return f;
}
std::function<Insets(const kv::Node*)>& insets_source() {
    static std::function<Insets(const kv::Node*)> f;
    return f;
}
std::function<int()>& pad_counter() {
    static std::function<int()> f;
    return f;
}

// The first code point of a UTF-8 text in upper case (Latin letters with their accents).
std::string first_upper(const std::string& name) {
    if (name.empty()) return " ";
    unsigned char c = static_cast<unsigned char>(name[0]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::string first = name.substr(0, std::min(len, name.size()));
    if (first.size() == 1) {
        first[0] = char(std::toupper(static_cast<unsigned char>(first[0])));
    } else if (first.size() == 2 && static_cast<unsigned char>(first[0]) == 0xC3) {
        // U+00E0..U+00FE (but U+00F7 ÷) map to U+00C0..U+00DE.
        unsigned char second = static_cast<unsigned char>(first[1]);
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7) first[1] = char(second - 0x20);
    }
    return first;
}

} // namespace

// --- brand and theme ---

const BrandConfig& UiKit::brand() {
    if (GameState* gs = GameState::instance()) return gs->brand;
    static const BrandConfig fallback{};
    return fallback;
}

std::shared_ptr<kv::Theme> UiKit::make_theme() {
    if (theme_source())
        if (auto t = theme_source()()) return t;
    return std::make_shared<kv::Theme>();
}

Insets UiKit::insets_of(const kv::Node* node) { return insets_source() ? insets_source()(node) : Insets{}; }

const Tokens& UiKit::tokens_of(const kv::Node* node) {
    if (Ui* hub = Ui::instance()) return hub->tokens_for(node);
    static Tokens fallback;
    fallback = BrandTheme::default_tokens(brand());
    return fallback;
}

void UiKit::on_tokens_changed(kv::Node* owner, std::function<void()> restyle) {
    Ui* hub = Ui::instance();
    if (!hub || !owner || !restyle) return;
    hub->tokens_changed.connect(owner->lifetime(), std::move(restyle));
}

void UiKit::on_tokens_or_insets_changed(kv::Node* owner, const std::function<void()>& relayout) {
    Ui* hub = Ui::instance();
    if (!hub || !owner || !relayout) return;
    hub->tokens_changed.connect(owner->lifetime(), relayout);
    hub->insets_changed.connect(owner->lifetime(), [relayout](Insets) { relayout(); });
}

void UiKit::set_theme_source(std::function<std::shared_ptr<kv::Theme>()> source) { theme_source() = std::move(source); }
void UiKit::set_insets_source(std::function<Insets(const kv::Node*)> source) { insets_source() = std::move(source); }

// --- builders ---

std::unique_ptr<kv::Label> UiKit::label(const std::string& text, std::string_view variation, kv::HAlign align,
                                        bool wrap) {
    auto l = std::make_unique<kv::Label>("Label", text);
    l->mouse_filter = kv::MouseFilter::IGNORE;
    l->set_vertical_alignment(kv::VAlign::CENTER);
    l->set_horizontal_alignment(align);
    l->set_wrap(wrap);
    if (!variation.empty()) l->set_theme_type_variation(std::string(variation));
    return l;
}

std::unique_ptr<kv::VBox> UiKit::vbox(int separation) {
    auto b = std::make_unique<kv::VBox>();
    b->set_separation(separation);
    b->mouse_filter = kv::MouseFilter::IGNORE;
    return b;
}

std::unique_ptr<kv::HBox> UiKit::hbox(int separation) {
    auto b = std::make_unique<kv::HBox>();
    b->set_separation(separation);
    b->mouse_filter = kv::MouseFilter::IGNORE;
    return b;
}

std::unique_ptr<kv::Panel> UiKit::panel(std::string_view variation) {
    auto p = std::make_unique<kv::Panel>();
    p->mouse_filter = kv::MouseFilter::IGNORE;
    p->set_theme_type_variation(std::string(variation));
    return p;
}

std::unique_ptr<kv::Button> UiKit::button(const std::string& text, std::string_view variation) {
    auto b = std::make_unique<kv::Button>("Button", text);
    b->focus_mode = kv::FocusMode::ALL;
    b->mouse_filter = kv::MouseFilter::STOP;
    b->set_theme_type_variation(std::string(variation));
    if (variation == BUTTON_LIST) b->set_alignment(kv::HAlign::LEFT);
    return b;
}

std::unique_ptr<kv::Button> UiKit::list_entry(const std::string& id, const std::string& text, const Tokens& tokens) {
    auto b = button(text, BUTTON_LIST);
    char name[256];
    std::snprintf(name, sizeof name, ENTRY_NAME_FORMAT, id.c_str());
    b->set_name(name);
    b->set_meta(META_ENTRY_ID, id);
    auto* bar = b->add_new_child<kv::ColorRect>(ACCENT_BAR);
    bar->set_anchors_preset(kv::LayoutPreset::LEFT_WIDE);
    bar->mouse_filter = kv::MouseFilter::IGNORE;
    bar->hide();
    kv::Button* raw = b.get();
    b->focus_entered.connect(b->lifetime(), [raw] {
        if (auto* a = kv::Control::find(raw, ACCENT_BAR)) a->show();
    });
    b->focus_exited.connect(b->lifetime(), [raw] {
        if (auto* a = kv::Control::find(raw, ACCENT_BAR)) a->hide();
    });
    size_list_entry(raw, tokens);
    return b;
}

float UiKit::target_min_px(const kv::Node* node, const Tokens& tokens) {
    double side = tokens.target_min_px();
    if (tokens.profile_kind == UiProfile::Kind::PHONE)
        if (const kv::Gui* gui = node ? kv::Gui::find_for(node) : nullptr)
            side = std::max(side, std::ceil(UiTunables::TOUCH_MIN * double(gui->size().y)));
    return float(side);
}

void UiKit::size_list_entry(kv::Button* entry, const Tokens& tokens) {
    if (!entry) return;
    glm::vec2 min = entry->custom_minimum_size();
    entry->set_custom_minimum_size({min.x, target_min_px(entry, tokens)});
    auto* bar = dynamic_cast<kv::ColorRect*>(kv::Control::find(entry, ACCENT_BAR));
    if (!bar) return;
    bar->set_color(tokens.color("accent"));
    float w = float(std::max(2.0, tokens.px(UiTunables::MENU_ACCENT_BAR_SHARE)));
    bar->set_offset(kv::Side::LEFT, 0.f);
    bar->set_offset(kv::Side::TOP, 0.f);
    bar->set_offset(kv::Side::RIGHT, w);
    bar->set_offset(kv::Side::BOTTOM, 0.f);
}

kv::Button* UiKit::find_list_entry(const std::vector<std::pair<std::string, kv::Button*>>& entries,
                                   std::string_view id) {
    for (const auto& [entry, button] : entries)
        if (entry == id) return button;
    return nullptr;
}

std::unique_ptr<kv::ProgressBar> UiKit::bar(bool thin_urgent) {
    auto p = std::make_unique<kv::ProgressBar>();
    p->set_range(0.0, 1.0);
    p->set_step(0.0);
    p->set_value(1.0);
    p->set_show_percentage(false);
    p->mouse_filter = kv::MouseFilter::IGNORE;
    p->set_theme_type_variation(thin_urgent ? BAR_URGENT : BAR_THIN);
    return p;
}

std::unique_ptr<kv::Spacer> UiKit::spacer(float min_w, float min_h, bool expand) {
    return std::make_unique<kv::Spacer>("Spacer", glm::vec2(min_w, min_h), expand);
}

std::unique_ptr<kv::Panel> UiKit::avatar(const std::string& name, float diameter) {
    auto p = panel(PANEL_RAISED);
    p->set_name("Avatar");
    p->set_custom_minimum_size({diameter, diameter});
    auto l = label(first_upper(name), LABEL_BODY, kv::HAlign::CENTER);
    l->set_v_size_flags(kv::SIZE_FILL);
    l->set_h_size_flags(kv::SIZE_FILL);
    p->add_child(std::move(l));
    return p;
}

// --- full-screen screens ---

kv::ColorRect* UiKit::add_backdrop(kv::Node* parent, kv::MouseFilter mouse) {
    auto* backdrop = parent->add_new_child<kv::ColorRect>("Backdrop");
    backdrop->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    backdrop->mouse_filter = mouse;
    return backdrop;
}

kv::Control* UiKit::add_safe_frame(kv::Node* parent) {
    auto* frame = parent->add_new_child<kv::Control>("SafeFrame");
    frame->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    frame->mouse_filter = kv::MouseFilter::IGNORE;
    return frame;
}

glm::vec2 UiKit::fit_safe_frame(kv::Control* frame, const Insets& in, glm::vec2 screen) {
    frame->set_offset(kv::Side::LEFT, in.left);
    frame->set_offset(kv::Side::TOP, in.top);
    frame->set_offset(kv::Side::RIGHT, -in.right);
    frame->set_offset(kv::Side::BOTTOM, -in.bottom);
    return {std::max(0.f, screen.x - in.left - in.right), std::max(0.f, screen.y - in.top - in.bottom)};
}

float UiKit::place_menu_column(kv::Control* column, float frame_w, float pad) {
    const float width = frame_w * float(UiTunables::MENU_COLUMN_WIDTH_SHARE);
    column->set_offset(kv::Side::LEFT, pad);
    column->set_offset(kv::Side::TOP, pad);
    column->set_offset(kv::Side::RIGHT, pad + width);
    column->set_offset(kv::Side::BOTTOM, -pad);
    column->set_custom_minimum_size({width, 0.f});
    return width;
}

// --- focus and sounds ---

void UiKit::wire_list_focus(const std::vector<kv::Button*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        kv::Button* b = buttons[i];
        if (!b) continue;
        b->set_focus_neighbor(kv::Side::TOP, i > 0 ? buttons[i - 1] : b);
        b->set_focus_neighbor(kv::Side::BOTTOM, i + 1 < buttons.size() ? buttons[i + 1] : b);
        b->set_focus_neighbor(kv::Side::LEFT, b);
        b->set_focus_neighbor(kv::Side::RIGHT, b);
    }
}

void UiKit::wire_sounds(kv::Control* control, bool press) {
    if (!control) return;
    std::vector<kv::Node*> stack{control};
    while (!stack.empty()) {
        kv::Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children())
            stack.push_back(c.get());
        auto* ctl = dynamic_cast<kv::Control*>(n);
        if (!ctl || ctl->has_meta(META_SOUNDS_WIRED)) continue;
        if (auto* b = dynamic_cast<kv::Button*>(ctl)) {
            b->set_meta(META_SOUNDS_WIRED, true);
            b->focus_entered.connect(b->lifetime(), [b] {
                kv::Gui* g = b->gui();
                if (g && g->is_mouse_button_held(1)) return;
                if (!b->is_visible_in_tree()) return;
                if (UiSound* s = UiSound::current()) s->focus_tick();
            });
            if (press) b->pressed.connect(b->lifetime(), [] { UiSound::fire("select", 1.0); });
        } else if (auto* s = dynamic_cast<kv::HSlider*>(ctl)) {
            s->set_meta(META_SOUNDS_WIRED, true);
            s->drag_ended.connect(s->lifetime(), [](bool) { UiSound::fire("select", 1.0); });
        }
    }
}

// --- input tests ---

bool UiKit::is_back_event(const kv::InputEvent& e) {
    kv::InputMap& map = kv::InputMap::instance();
    kv::UiActions::ensure(map);
    for (const char* action : {kv::UiActions::CANCEL, "secondary", "pause"})
        if (map.has_action(action) && map.event_is_action_pressed(e, action)) return true;
    return e.type == kv::InputEvent::Type::KEY && e.pressed && !e.echo && e.code == KEY_BACKSPACE;
}

bool UiKit::accept_presses_focus(const kv::InputEvent& e, kv::Control* scope) {
    if (!scope) return false;
    kv::InputMap& map = kv::InputMap::instance();
    if (!map.has_action("accept_ride") || !map.event_is_action_pressed(e, "accept_ride")) return false;
    kv::Gui* g = scope->gui();
    kv::Control* focus = g ? g->focus_owner() : nullptr;
    auto* b = dynamic_cast<kv::Button*>(focus);
    if (!b || b->disabled() || !scope->is_ancestor_of(b)) return false;
    b->pressed.emit();
    return true;
}

// --- glyphs and hints ---

std::string UiKit::key_glyph(const std::string& action, bool gamepad) {
    kv::InputMap& map = kv::InputMap::instance();
    InputSetup::ensure_registered(map);
    if (!map.has_action(action)) return "";
    for (const kv::InputBinding& b : map.action_get_events(action)) {
        if (gamepad && b.kind == kv::InputBinding::Kind::PAD_BUTTON) return KeyGlyphs::pad_button_glyph(b.code);
        if (!gamepad && b.kind == kv::InputBinding::Kind::KEY) return physical_key_label(b.code);
    }
    return "";
}

std::string UiKit::physical_key_label(int code) { return KeyGlyphs::physical_key_label(code); }

std::string UiKit::hint_text(const std::string& text, const std::string& action, bool gamepad) {
    std::string glyph = key_glyph(action, gamepad);
    return glyph.empty() ? text : text + " [" + glyph + "]";
}

bool UiKit::gamepad_active() { return pad_counter() && pad_counter()() > 0; }

void UiKit::set_pad_counter(std::function<int()> counter) { pad_counter() = std::move(counter); }

} // namespace korvane
