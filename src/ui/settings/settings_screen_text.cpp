// SettingsScreen: the text view in which the licence is read, the licence action, and the
// screen's input (back, accept, scrolling the text).
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/ui_actions.h"
#include "engine/ui/v_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_screen.h"

namespace korvane {

namespace {

template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

} // namespace

// --- text view ---

void SettingsScreen::make_text_view_() {
    // Built on first use and only once; it starts hidden, and later openings just change the
    // texts.
    if (text_view != nullptr) return;
    auto* view = add(content_, UiKit::vbox(static_cast<int>(std::lround(tokens_.space("md")))));
    view->set_name("TextView");
    view->hide();
    text_view = view;
    auto* head = add(view, UiKit::hbox(static_cast<int>(std::lround(tokens_.space("lg")))));
    head->set_name("TextHead");
    text_back_button = add(head, UiKit::button(Strings::t("menu.back"), BrandTheme::BUTTON_GHOST));
    text_back_button->set_name("TextBack");
    text_back_button->focus_mode = kv::FocusMode::ALL;
    text_back_button->set_custom_minimum_size({0.f, float(tokens_.target_min_px())});
    text_back_button->pressed.connect(text_back_button->lifetime(), [this] { close_text_view(); });
    // Every direction leads back to the button itself, so the focus cannot wander to the page list
    // while the text is read.
    for (kv::Side side : {kv::Side::LEFT, kv::Side::TOP, kv::Side::RIGHT, kv::Side::BOTTOM})
        text_back_button->set_focus_neighbor(side, text_back_button);
    text_title_label = add(head, UiKit::label("", BrandTheme::LABEL_TITLE));
    text_title_label->set_name("TextTitle");
    text_title_label->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    text_scroll = view->add_new_child<kv::ScrollContainer>("TextScroll");
    text_scroll->follow_focus = false;
    text_scroll->mouse_filter = kv::MouseFilter::PASS;
    text_scroll->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    text_label = add(text_scroll, UiKit::label("", BrandTheme::LABEL_BODY, kv::HAlign::LEFT, true));
    text_label->set_name("TextBody");
}

bool SettingsScreen::is_text_view_open() const { return text_view != nullptr && text_view->visible(); }

void SettingsScreen::show_text_view(const std::string& title, const std::string& body) {
    make_text_view_();
    kv::Gui* g = rows->gui();
    // The focus owner is noted before the rows are hidden, with a token, because its row may be
    // rebuilt while the text is open.
    opener_ = g ? g->focus_owner() : nullptr;
    opener_alive_ = opener_ ? opener_->lifetime().token() : std::weak_ptr<void>();
    text_title_label->set_text(title);
    text_label->set_text(body);
    scroll->hide();
    text_view->show();
    text_scroll->set_scroll(0.f);
    // The view may be closed again before this runs, and a hidden button should not take the
    // focus.
    later_([this] {
        if (is_text_view_open()) text_back_button->grab_focus();
    });
}

void SettingsScreen::close_text_view() {
    if (!is_text_view_open()) return;
    UiSound::fire("back");
    text_view->hide();
    scroll->show();
    // Copied and cleared now, so that a view opened before the deferred call can note its own
    // opener without disturbing this one.
    kv::Control* opener = opener_;
    std::weak_ptr<void> alive = opener_alive_;
    opener_ = nullptr;
    opener_alive_.reset();
    later_([this, opener, alive] {
        // The opener gets the focus back only if it still lives inside this screen; after a
        // rebuild of the rows it does not, and the page list takes over.
        if (opener != nullptr && !alive.expired() && opener->is_inside_tree() && is_ancestor_of(opener))
            opener->grab_focus();
        else
            focus_first();
    });
}

// --- licence ---

std::string SettingsScreen::licence_text() {
    std::string why;
    const std::string path = kv::resource_path(LICENCE_PATH);
    std::optional<std::string> text = kv::read_file(path, kv::READ_FILE_MAX_BYTES, &why);
    // A missing or unreadable file costs a warning and gives an empty text, which open_licence()
    // can still work with.
    if (!text) {
        kv::log_warning("SettingsScreen: the licence text " + path + " " + why);
        return "";
    }
    return *text;
}

void SettingsScreen::open_licence() {
    // The fonts' licence, then the credit the map data asks for.
    std::string body = licence_text();
    // Trailing line ends and spaces are cut so that exactly one blank line precedes the credit:
    // "text\r\n\n" becomes "text" before "\n\n" is added. An empty licence adds no gap, and the
    // credit stands alone.
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' '))
        body.pop_back();
    if (!body.empty()) body += "\n\n";
    body += Strings::t("credits.map_data");
    show_text_view(Strings::t("settings.about.licence_text"), body);
}

void SettingsScreen::show_licence() {
    Ui* ui = Ui::instance();
    kv::SceneTree* t = ui ? ui->tree() : nullptr;
    // A screen already in the tree is reused; only without one is a new screen asked for on the
    // about page. If that fails too, nothing happens.
    kv::Node* node = t ? t->first_node_in_group(GROUP) : nullptr;
    auto* screen = dynamic_cast<SettingsScreen*>(node);
    if (screen == nullptr && ui != nullptr) screen = dynamic_cast<SettingsScreen*>(ui->open_settings_screen("about"));
    if (screen != nullptr) screen->open_licence();
}

// --- input ---

bool SettingsScreen::scroll_text_(const kv::InputEvent& e) {
    // Turns an event into a signed step, positive towards the end of the text. Up and down move a
    // small share of the reference size, the page keys 90% of the visible height: a view of 500
    // moves by 450 and keeps 50 of the old text in sight.
    kv::InputMap& map = kv::InputMap::instance();
    kv::UiActions::ensure(map);
    float step = 0.f;
    if (map.event_is_action_pressed(e, kv::UiActions::DOWN, true))
        step = std::round(float(tokens_.px(TEXT_SCROLL_STEP_SHARE)));
    else if (map.event_is_action_pressed(e, kv::UiActions::UP, true))
        step = -std::round(float(tokens_.px(TEXT_SCROLL_STEP_SHARE)));
    else if (e.type == kv::InputEvent::Type::KEY && e.pressed && e.code == KEY_PAGE_DOWN)
        step = float(TEXT_PAGE_SHARE) * text_scroll->size().y;
    else if (e.type == kv::InputEvent::Type::KEY && e.pressed && e.code == KEY_PAGE_UP)
        step = -float(TEXT_PAGE_SHARE) * text_scroll->size().y;
    else
        return false;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // At 30, a step of -100 ends at 0.
    text_scroll->set_scroll(std::clamp(text_scroll->scroll() + step, 0.f, std::max(0.f, text_scroll->max_scroll())));
    // True even when the text was already at its end, so the key is still used up.
    return true;
}

void SettingsScreen::_input(const kv::InputEvent& e) {
    if (e.consumed || closed_flag_ || !visible() || !is_text_view_open()) return;
    // A bindings row waiting for a key must receive it, even one that would scroll the text.
    if (SettingsRows::BindingsRow::waiting_row() != nullptr) return;
    if (scroll_text_(e)) e.consumed = true;
}

void SettingsScreen::_unhandled_input(const kv::InputEvent& e) {
    if (e.consumed || closed_flag_ || !visible()) return;
    // Back is tested before accept, so an event bound to both closes and presses nothing.
    if (UiKit::is_back_event(e)) {
        e.consumed = true;
        go_back();
        return;
    }
    kv::InputMap& map = kv::InputMap::instance();
    if (!map.has_action("accept_ride") || !map.event_is_action_pressed(e, "accept_ride")) return;
    kv::Gui* g = rows->gui();
    auto* b = dynamic_cast<kv::Button*>(g ? g->focus_owner() : nullptr);
    // A focused button outside this screen is left alone and the event stays unconsumed for
    // others.
    if (b == nullptr || b->disabled() || !is_ancestor_of(b)) return;
    e.consumed = true;
    b->activate();
}

} // namespace korvane
