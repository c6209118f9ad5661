/*
 * Builds what the phone shows: a status bar, an app area holding a notification banner and one
 * page, and a row of navigation buttons. rebuild() recreates all of it from the current tokens and
 * theme, and the refresh methods do nothing until it has run once; show_page_() swaps only the
 * page, which is home, history or the current app's screen. The model and the notification centre
 * are looked up through the parent PhoneScreen at each use, so a rebind there needs no update
 * here. Nodes that leave are freed later than the call that replaces them, since one of their
 * handlers may have made that call.
 */
#include "src/ui/phone/phone_shell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/v_box.h"
#include "src/core/strings.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_icons.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/ui_clock.h"

namespace korvane {

namespace {

constexpr glm::vec2 LOGICAL = PhoneScreen::LOGICAL_SIZE;

int px(double v) { return int(std::lround(v)); }

void fill_parent(kv::Control* c) { c->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT); }

} // namespace

// The shell covers the whole view, so it lets the pointer through to the controls inside it.
PhoneShell::PhoneShell() : kv::Control(NODE_NAME) { mouse_filter = kv::MouseFilter::IGNORE; }

PhoneShell::~PhoneShell() = default;

void PhoneShell::_ready() {
    rebuild();
    set_process(false);
}

// Null when the parent is not a PhoneScreen; the lookups below then fall back to the hub's model.
PhoneScreen* PhoneShell::screen() const { return dynamic_cast<PhoneScreen*>(parent()); }

PhoneModel* PhoneShell::model_() const {
    if (PhoneScreen* s = screen()) return s->model();
    return PhoneModel::of_hub();
}

NotificationCenter* PhoneShell::centre_() const {
    // The centre bound to the screen wins, then the one the model offers; with neither there is no
    // banner.
    if (PhoneScreen* s = screen(); s != nullptr && s->centre() != nullptr) return s->centre();
    if (PhoneModel* m = model_()) return m->notification_center();
    return nullptr;
}

float PhoneShell::nav_bar_height() const {
    // The bar never gets lower than the smallest allowed target, even where its share of the
    // screen would be less. It reads tokens_, so rebuild() fetches those before building anything.
    return float(std::max(LOGICAL.y * UiTunables::PHONE_NAV_SHARE, tokens_.target_min_px()));
}

glm::vec2 PhoneShell::app_area_size() const {
    // What the two bars leave over. With a status share of 0.05 and a bar of 60 px, for example,
    // 780 gives 741 - 60 = 681.
    return {LOGICAL.x, float(LOGICAL.y * (1.0 - UiTunables::PHONE_STATUS_SHARE)) - nav_bar_height()};
}

// --- chrome ---

void PhoneShell::rebuild() {
    // The deferred freeing below needs the tree, so a shell outside it is left as it is.
    if (!is_inside_tree()) return;
    Ui* hub = Ui::instance();
    tokens_ = hub != nullptr ? hub->tokens_for(this) : UiKit::tokens_of(this);
    if (hub != nullptr) set_theme(hub->theme_for(this));
    // Cleared before the children leave, because show_page_() and drop_banner_() would otherwise
    // hide and queue nodes that have already been taken out.
    page_root_ = nullptr;
    banner_card_ = nullptr;
    banner_id_ = 0;
    // A token change can come from a control of the old page (a settings row): that control
    // and its caller still run when this returns, so the old children are taken out of the
    // tree now and freed only at the end of the frame.
    auto leaving = std::make_shared<std::vector<std::unique_ptr<kv::Node>>>();
    while (!children().empty())
        leaving->push_back(remove_child(children().back().get()));
    // The nodes sit behind a shared_ptr because a lambda holding the unique_ptrs directly could
    // not be copied.
    tree()->call_deferred([leaving] { leaving->clear(); });
    fill_parent(this);
    build_chrome_();
    // Set before the three calls below, each of which returns at once while it is false.
    // sync_page() picks home or the current app, so an open history page does not survive a
    // rebuild.
    built_ = true;
    sync_page();
    refresh_banner();
    refresh_status();
}

void PhoneShell::build_chrome_() {
    auto* background = add_new_child<kv::Panel>("Background");
    background->set_theme_type_variation(BrandTheme::PANEL_PHONE);
    background->mouse_filter = kv::MouseFilter::IGNORE;
    if (auto base = background->theme_stylebox("panel")) {
        // A copy is changed, since the box from the theme may be shared and squaring its corners
        // would show wherever else it is used.
        auto flat = std::make_shared<kv::StyleBox>(*base);
        flat->set_corner_radius_all(0.f);
        background->set_stylebox_override(flat);
    }
    fill_parent(background);

    auto* column = static_cast<kv::VBox*>(add_child(UiKit::vbox(0)));
    column->set_name("Column");
    fill_parent(column);

    status_bar = column->add_new_child<kv::MarginContainer>("StatusBar");
    status_bar->mouse_filter = kv::MouseFilter::IGNORE;
    status_bar->set_custom_minimum_size({0.f, float(LOGICAL.y * UiTunables::PHONE_STATUS_SHARE)});
    status_bar->set_margin(kv::Side::LEFT, float(px(tokens_.space("lg"))));
    status_bar->set_margin(kv::Side::RIGHT, float(px(tokens_.space("lg"))));
    status_bar->set_margin(kv::Side::TOP, 0.f);
    status_bar->set_margin(kv::Side::BOTTOM, 0.f);
    auto* row = static_cast<kv::HBox*>(status_bar->add_child(UiKit::hbox(px(tokens_.space("sm")))));
    row->set_name("StatusRow");
    clock_ = static_cast<kv::Label*>(row->add_child(UiKit::label("", BrandTheme::LABEL_LABEL)));
    clock_->set_name("Clock");
    row->add_child(UiKit::spacer(0.f, 0.f, true));
    const float icon_sm = float(tokens_.icon("sm"));
    auto signal = UiIcons::rect(SIGNAL_ICON, icon_sm, tokens_.color("muted"));
    signal->set_name("SignalIcon");
    signal->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    signal_icon_ = static_cast<kv::Control*>(row->add_child(std::move(signal)));
    auto battery = UiIcons::rect(BATTERY_ICON, icon_sm, tokens_.color("muted"));
    battery->set_name("BatteryIcon");
    battery->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    row->add_child(std::move(battery));
    battery_text_ = static_cast<kv::Label*>(row->add_child(UiKit::label("", BrandTheme::LABEL_MUTED)));
    battery_text_->set_name("BatteryText");

    auto* area = static_cast<kv::VBox*>(column->add_child(UiKit::vbox(0)));
    area->set_name("AppArea");
    // The area takes the height that the two bars leave, and the page does the same below the
    // banner.
    area->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    area->clip_contents = true;
    banner = area->add_new_child<kv::MarginContainer>("Banner");
    banner->mouse_filter = kv::MouseFilter::IGNORE;
    banner->set_margin_all(float(px(tokens_.space("sm"))));
    banner->hide();
    page_holder = area->add_new_child<kv::Control>("Page");
    page_holder->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    page_holder->clip_contents = true;
    page_holder->mouse_filter = kv::MouseFilter::IGNORE;

    // The bar is built as a direct child of the shell and then moved, so that it becomes the
    // column's last child and sits below the app area.
    build_nav_();
    column->add_child(remove_child(nav_bar));
}

void PhoneShell::build_nav_() {
    nav_bar = add_new_child<kv::HBox>("NavBar");
    nav_bar->set_separation(0);
    nav_bar->set_custom_minimum_size({0.f, nav_bar_height()});
    struct NavButton {
        const char* name;
        const char* icon;
        const char* tip;
    };
    static constexpr NavButton BUTTONS[] = {
        {"NavBack", "nav_back", "phone.back"},
        {"NavHome", "nav_home", "phone.home"},
        {"NavRecents", "nav_recents", "phone.recents"},
    };
    // One small theme shared by the three buttons; it recolours their icons without touching the
    // hub's theme.
    auto theme = std::make_shared<kv::Theme>();
    theme->set_color(BrandTheme::BUTTON_LIST, "icon_color", tokens_.color("text"));
    for (const NavButton& b : BUTTONS) {
        auto button = UiKit::button("", BrandTheme::BUTTON_LIST);
        button->set_name(b.name);
        button->set_icon(UiIcons::texture(b.icon));
        button->set_theme(theme);
        button->set_alignment(kv::HAlign::CENTER);
        button->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        button->set_custom_minimum_size({0.f, nav_bar_height()});
        button->set_meta("tooltip_text", Strings::t(b.tip));
        auto* made = static_cast<kv::Button*>(nav_bar->add_child(std::move(button)));
        // The icon takes the button's height inside its margins, at most the large icon size.
        auto box = made->theme_stylebox("normal");
        // With a bar of 56 px and a style that needs 16, for example, the room is 40 and a large
        // icon of 32 stays 32. A style taller than the bar gives 0, not a negative size.
        const float room = nav_bar_height() - (box ? box->minimum_size().y : 0.f);
        const float icon = std::clamp(room, 0.f, float(tokens_.icon("lg")));
        made->set_icon_size({icon, icon});
        const std::string name = b.name;
        // The model is looked up at each press instead of being captured, because a rebind can
        // change it while the button lives on.
        made->pressed.connect(made->lifetime(), [this, name] {
            PhoneModel* m = model_();
            if (m == nullptr) return;
            if (name == "NavBack") {
                m->back();
            } else if (name == "NavHome") {
                // History is a page of the shell alone, opened without moving the model to another
                // app, so it is closed here and not through go_home().
                if (page_ == PAGE_HISTORY)
                    pop_page();
                else
                    m->go_home();
            } else {
                m->previous_app();
            }
        });
    }
    UiKit::wire_sounds(nav_bar, false);
}

// --- status ---

void PhoneShell::refresh_status() {
    if (!built_) return;
    const UiClock* clock = UiClock::of_hub();
    // Without a clock the battery and signal are those of second 0, and the time shown is the
    // fixed start time.
    const double s = clock != nullptr ? clock->session_seconds() : 0.0;
    clock_->set_text(clock != nullptr ? clock->status_text() : UiClock::hhmm_text(UiTunables::CLOCK_START_MINUTES));
    battery_text_->set_text(Strings::t("phone.status.battery", {{"pct", std::to_string(UiClock::battery_pct(s))}}));
    const int bars = UiClock::network_bars(s);
    glm::vec4 m = signal_icon_->modulate();
    // One bar gives SIGNAL_MIN_ALPHA and four give full opacity, in equal steps: with a minimum of
    // 0.4, two bars give 0.4 + 0.6 / 3 = 0.6. Only the alpha changes, so the icon keeps the rest
    // of its tint.
    m.a = SIGNAL_MIN_ALPHA + (1.f - SIGNAL_MIN_ALPHA) * float(bars - 1) / 3.f;
    signal_icon_->set_modulate(m);
}

// --- pages ---

void PhoneShell::show_page_(const std::string& id, std::unique_ptr<kv::Control> root) {
    // The old page may be running one of its buttons' handlers: it is freed at the end of
    // the frame, hidden and renamed so that no lookup finds it meanwhile.
    if (page_root_ != nullptr) {
        page_root_->hide();
        page_root_->set_name("LeavingPage");
        page_root_->queue_free();
    }
    page_ = id;
    // A null root leaves the slot empty, and focus_first() then searches the whole shell.
    page_root_ = root ? static_cast<kv::Control*>(page_holder->add_child(std::move(root))) : nullptr;
    if (page_root_ != nullptr) fill_parent(page_root_);
}

void PhoneShell::sync_page() {
    if (!built_) return;
    PhoneModel* m = model_();
    const PhoneAppRef app = m != nullptr ? m->app(m->current_app()) : nullptr;
    // No model, no current app or an id the model does not know all lead to home.
    if (!app) {
        show_home_();
        return;
    }
    // The app's screen is built anew on each call, so anything held only in the old page's
    // controls is lost. Focus is set afterwards, once the new controls are in the tree; m cannot
    // be null there, because app came from it.
    show_page_(PAGE_APP, app->build_screen(app_area_size(), tokens_));
    if (m->keyboard_focus()) focus_first();
}

void PhoneShell::show_home_() {
    show_page_(PAGE_HOME, build_home_());
    if (PhoneModel* m = model_(); m != nullptr && m->keyboard_focus()) focus_first();
}

void PhoneShell::show_history_() {
    show_page_(PAGE_HISTORY, build_history_());
    // No model signal goes with this page change, so the shell has to ask for the frames itself.
    // sync_page() leaves that to its callers.
    if (PhoneScreen* s = screen()) s->mark_dirty();
    if (PhoneModel* m = model_(); m != nullptr && m->keyboard_focus()) focus_first();
}

bool PhoneShell::pop_page() {
    // False means that nothing was closed and nothing changed.
    if (page_ != PAGE_HISTORY) return false;
    show_home_();
    if (PhoneScreen* s = screen()) s->mark_dirty();
    return true;
}

void PhoneShell::refresh_home() {
    if (!built_ || page_ != PAGE_HOME) return;
    std::string focused;
    if (kv::Gui* g = gui()) {
        kv::Control* f = g->focus_owner();
        // Walks up from the focused control to see whether it belongs to the page. Focus
        // elsewhere, such as on a navigation button, leaves the name empty and is not disturbed.
        for (const kv::Node* n = f; n != nullptr && f != nullptr; n = n->parent()) {
            if (n == page_root_) {
                focused = f->name();
                break;
            }
        }
    }
    show_page_(PAGE_HOME, build_home_());
    // The old control is on its way out, so focus is carried over by name; this works only if the
    // home page gives an item the same name each time. If the item is gone, nothing takes the
    // focus here.
    if (!focused.empty())
        if (kv::Control* again = kv::Control::find(page_root_, "**/" + focused)) again->grab_focus();
}

void PhoneShell::refresh_history() {
    if (built_ && page_ == PAGE_HISTORY) show_page_(PAGE_HISTORY, build_history_());
}

// --- focus ---

void PhoneShell::focus_first() {
    kv::Control* from = page_root_ != nullptr ? page_root_ : this;
    // A depth-first search with an explicit stack, visiting controls in tree order. If nothing
    // qualifies, the focus stays where it was.
    std::vector<kv::Node*> stack{from};
    while (!stack.empty()) {
        kv::Node* n = stack.back();
        stack.pop_back();
        auto* c = dynamic_cast<kv::Control*>(n);
        // Skipping a hidden control skips everything beneath it, whereas a disabled button is
        // passed over but its children are still searched.
        if (c != nullptr && !c->is_visible_in_tree()) continue;
        if (c != nullptr && c->focus_mode == kv::FocusMode::ALL) {
            auto* b = dynamic_cast<kv::Button*>(c);
            if (b == nullptr || !b->disabled()) {
                c->grab_focus();
                return;
            }
        }
        const auto& kids = n->children();
        // Pushed last to first, so that the first child comes off the stack first: A, B, C go in
        // as C, B, A. The test before the decrement keeps the unsigned index from wrapping below
        // 0.
        for (size_t i = kids.size(); i-- > 0;)
            stack.push_back(kids[i].get());
    }
}

void PhoneShell::clear_focus() {
    if (kv::Gui* g = gui()) g->set_focus(nullptr);
}

// --- banner ---

void PhoneShell::drop_banner_() {
    // A chip of the card may be answering right now: freed at the end of the frame.
    if (banner_card_ != nullptr) {
        banner_card_->hide();
        banner_card_->set_name("LeavingCard");
        banner_card_->queue_free();
    }
    // Forgotten at once although the node still exists until later, so the next refresh_banner()
    // makes a new card instead of reusing the leaving one.
    banner_card_ = nullptr;
    banner_id_ = 0;
}

void PhoneShell::refresh_banner() {
    if (!built_) return;
    NotificationCenter* c = centre_();
    const std::vector<NotificationRef> shown = c != nullptr ? c->visible() : std::vector<NotificationRef>{};
    // Only the first visible notification is shown; an empty list or a null first entry takes the
    // banner down and stops the per-frame work.
    if (shown.empty() || !shown.front()) {
        drop_banner_();
        banner->hide();
        set_process(false);
        return;
    }
    const NotificationRef& n = shown.front();
    // The same notification updates its card in place, and only a different id replaces the card.
    if (banner_card_ != nullptr && banner_id_ == n->id) {
        banner_card_->refresh();
    } else {
        drop_banner_();
        auto card = std::make_unique<NotificationCard>();
        card->set_narrow(true);
        banner_card_ = static_cast<NotificationCard*>(banner->add_child(std::move(card)));
        banner_card_->bind(n);
        banner_id_ = n->id;
        // The handler outlives the local list, so it keeps the id and looks the notification up
        // again when the card is activated.
        const int64_t id = n->id;
        banner_card_->activated.connect(banner_card_->lifetime(),
                                        [this, id](NotificationRef) { open_notification_link_(id); });
    }
    banner->show();
    // A countdown changes with time and not through a signal, so _process() runs for as long as
    // the shown notification has one.
    set_process(n->countdown.has_value());
}

void PhoneShell::open_notification_link_(int64_t id) {
    NotificationCenter* c = centre_();
    PhoneModel* m = model_();
    if (c == nullptr || m == nullptr) return;
    NotificationRef n;
    // Searches the history, so a notification that is no longer visible can still be opened. The
    // loop runs to the end, so the last entry with this id is taken.
    for (const NotificationRef& h : c->history())
        if (h && h->id == id) n = h;
    if (!n) return;
    // The app named by the link comes before the one that posted the notification. That id is used
    // to mark the app's notifications read, not just this one; an empty id marks none.
    const std::string app_id = n->link ? n->link->app_id : n->app_id;
    m->open_link(n->link);
    if (!app_id.empty()) c->mark_read(app_id);
}

void PhoneShell::_process(double) {
    // Requests a frame on every tick while a countdown is shown. On a closed phone this has no
    // effect, because mark_dirty() ignores an inactive screen.
    if (PhoneScreen* s = screen()) s->mark_dirty();
}

} // namespace korvane
