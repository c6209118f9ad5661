// MainMenu: the nodes, the two lists, activation and the session starts, the settings
// screen, layout and input.
#include "src/ui/menus/main_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/v_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/direction_arrow.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Adds a child and hands it back with its own type.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// The format must hold exactly one %s for the id: "Desc_%s" with "quick" gives "Desc_quick". A
// result longer than 255 characters is cut to fit the buffer.
std::string node_name(const char* format, const std::string& id) {
    char name[256];
    std::snprintf(name, sizeof name, format, id.c_str());
    return name;
}

} // namespace

// Only the district id is read here; the child nodes are made on the first entry into the tree, so
// the node accessors return null until then.
MainMenu::MainMenu() : kv::Control(NODE_NAME) {
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    mouse_filter = kv::MouseFilter::PASS;
    district_id_ = LaunchOptions::current().district;
}

MainMenu::~MainMenu() = default;

void MainMenu::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<MainMenu>(); });
}

// The hub's registry wins when there is one of the right type. Otherwise the menu makes its own on
// first use, fills it with the built-in entries and keeps it, so later calls reach the same object
// and its changed signal.
MenuEntries& MainMenu::registry_() {
    if (Ui* ui = Ui::instance())
        if (auto* r = dynamic_cast<MenuEntries*>(ui->menu_entries.get())) return *r;
    if (!own_registry_) {
        own_registry_ = std::make_unique<MenuEntries>();
        own_registry_->register_builtins();
    }
    return *own_registry_;
}

const Tokens& MainMenu::tokens_() { return UiKit::tokens_of(this); }

kv::Button* MainMenu::entry_button(const std::string& id) const { return UiKit::find_list_entry(buttons_, id); }

kv::Node* MainMenu::settings_screen() const { return settings_.screen(); }

// --- life ---

void MainMenu::_enter_tree() {
    kv::Control::_enter_tree();
    add_to_group(GROUP);
    // A menu that enters the tree again keeps its nodes and connections. Running the rest twice
    // would build a second set of nodes and connect the handlers again.
    if (built_) return;
    built_ = true;
    // Set before changed is connected below, so this switch cannot trigger a refill of a list that
    // does not exist yet. It decides between the "start" entry (grid) and the "quick" and "free"
    // entries (any other district).
    registry_().set_grid_world(district_id_ == "grid");
    build_();
    // Must come before the first fill: it sets available_h_, which refit_ compares with the height
    // the list needs.
    layout_();
    UiKit::on_tokens_or_insets_changed(this, [this] { layout_(); });
    registry_().changed.connect(lifetime(), [this] { on_registry_changed_(); });
    set_process_input(true);
    // The empty id matches no entry, so the focus goes to the first one in the list.
    show_main_list_(false, "");
}

void MainMenu::_exit_tree() {
    // A settings screen beside the menu goes with it.
    if (kv::Node* s = settings_screen(); s && !is_ancestor_of(s)) s->queue_free();
    settings_.forget();
    kv::Control::_exit_tree();
}

void MainMenu::_resized() { layout_(); }

// --- nodes ---

void MainMenu::build_() {
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    backdrop_ = UiKit::add_backdrop(this, kv::MouseFilter::IGNORE);

    fade_ = add_new_child<kv::Control>("Fade");
    fade_->mouse_filter = kv::MouseFilter::IGNORE;
    // The strip spans the full height; its width comes from the right offset that layout_ sets.
    fade_->set_anchor(kv::Side::BOTTOM, 1.f);
    fade_->draw.connect(fade_->lifetime(), [this](kv::Canvas& canvas) {
        // The scrim colour held over 60 % of the strip, then faded out to the right.
        const glm::vec4 c = tokens_().color("bg_scrim");
        // Same colour with zero alpha, so the gradient changes only in opacity and not in hue. On
        // a strip 500 wide the solid part ends at 300 and the gradient covers the last 200.
        const glm::vec4 clear{c.r, c.g, c.b, 0.f};
        const glm::vec2 s = fade_->size();
        canvas.draw_rect({{0.f, 0.f}, {s.x * 0.6f, s.y}}, c);
        canvas.draw_gradient_rect({{s.x * 0.6f, 0.f}, {s.x * 0.4f, s.y}}, {c, clear, clear, c});
    });
    // Backdrop and fade are alternatives: the menu starts with the backdrop, and
    // set_backdrop_needed swaps them.
    fade_->hide();

    safe_frame_ = UiKit::add_safe_frame(this);

    column_ = add(safe_frame_, UiKit::vbox(0));
    column_->set_name("Column");
    column_->set_anchor(kv::Side::BOTTOM, 1.f);

    header_ = add(column_, UiKit::hbox(0));
    header_->set_name("Header");
    header_->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    const BrandConfig& brand = UiKit::brand();
    // A null texture leads to the arrow badge, whether no logo is configured or the load returned
    // none.
    std::shared_ptr<kv::Texture> logo = brand.has_logo() ? kv::Texture::load(brand.logo) : nullptr;
    if (logo) {
        auto* pic = header_->add_new_child<kv::TextureRect>("Mark");
        pic->set_texture(logo);
        pic->set_ignore_texture_size(true);
        pic->set_stretch(kv::TextureRect::Stretch::KEEP_ASPECT_CENTERED);
        mark_ = pic;
    } else {
        // Without a logo: the arrow badge, pointing up.
        mark_ = header_->add_new_child<DirectionArrow>("Mark");
    }
    mark_->mouse_filter = kv::MouseFilter::IGNORE;
    mark_->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    kv::Control* names = add(header_, UiKit::vbox(0));
    names->set_name("Names");
    names->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    names->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    title_ = add(names, UiKit::label(brand.brand_name, BrandTheme::LABEL_TITLE));
    title_->set_name("Title");
    tagline_ = add(names, UiKit::label(brand.tagline, BrandTheme::LABEL_CAPTION, kv::HAlign::LEFT, true));
    tagline_->set_name("Tagline");

    body_ = column_->add_new_child<kv::ScrollContainer>("Body");
    body_->follow_focus = true;
    body_->mouse_filter = kv::MouseFilter::PASS;
    body_->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    body_box_ = add(body_, UiKit::vbox(0));
    body_box_->set_name("BodyBox");
    add(body_box_, UiKit::spacer(0.f, 0.f, true))->set_name("SpacerAbove");
    list_ = add(body_box_, UiKit::vbox(0));
    list_->set_name("List");
    add(body_box_, UiKit::spacer(0.f, 0.f, true))->set_name("SpacerBelow");
    // On the grid credits_ stays null, and credits_label() returns null with it.
    if (district_id_ != "grid") {
        credits_ = static_cast<kv::Label*>(body_box_->add_child(
            UiKit::label(Strings::t("credits.map_data"), BrandTheme::LABEL_CAPTION, kv::HAlign::LEFT, true)));
        credits_->set_name("Credits");
    }
}

// Runs on every resize and on every change of tokens or insets, so it sets again whatever depends
// on them, entries already in the list included. A resize that arrives before the nodes exist is
// ignored. The order matters: the safe frame gives the column its room, the column's width gives
// the fade its reach, and refit_ comes last because it needs the new sizes.
void MainMenu::layout_() {
    if (!built_) return;
    const Tokens& t = tokens_();
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    const Insets in = UiKit::insets_of(this);
    const glm::vec2 frame = UiKit::fit_safe_frame(safe_frame_, in, size());

    const float pad = float(t.space("xxl"));
    const float width = UiKit::place_menu_column(column_, frame.x, pad);

    // The reach scales the column's width only, not the inset or the padding. With an inset of 20,
    // a pad of 40, a width of 400 and a reach of 1.5, the strip would end at 20 + 40 + 600 = 660.
    fade_->set_offset(kv::Side::RIGHT, in.left + pad + width * float(UiTunables::MENU_FADE_REACH));
    static_cast<kv::ColorRect*>(backdrop_)->set_color(t.color("bg_scrim"));
    fade_->queue_redraw();

    static_cast<kv::BoxContainer*>(header_)->set_separation(int(std::lround(t.space("lg"))));
    const float side = float(t.icon("lg") * 1.4);
    mark_->set_custom_minimum_size({side, side});
    // Only the arrow badge takes its size and colours through setup; a logo needs no more than the
    // minimum size above.
    if (auto* arrow = dynamic_cast<DirectionArrow*>(mark_)) arrow->setup(side, t.color("accent"), t.color("on_accent"));
    list_->set_separation(int(std::lround(t.space("xs"))));
    for (const auto& [id, button] : buttons_)
        UiKit::size_list_entry(button, t);
    for (const auto& [id, box] : desc_boxes_) {
        auto* m = static_cast<kv::MarginContainer*>(box);
        m->set_margin(kv::Side::LEFT, float(t.space("lg")));
        m->set_margin(kv::Side::RIGHT, float(t.space("lg")));
        m->set_margin(kv::Side::BOTTOM, float(t.space("sm")));
    }
    // The padding counts at the top and at the bottom: a frame 800 high with a pad of 40 leaves
    // 720 for the header and the body.
    available_h_ = frame.y - 2.f * pad;
    refit_();
}

// --- lists ---

void MainMenu::fill_(const std::vector<MenuEntries::Public>& list) {
    // The old entries leave the list now and are freed at the end of the frame: one of them
    // may be the button whose press is being handled.
    while (!list_->children().empty())
        retired_.push_back(list_->remove_child(list_->children().back().get()));
    // The token guards against the menu being destroyed before the deferred call runs. Without a
    // tree the old entries stay in retired_ until a later clear or the menu's own end.
    if (kv::SceneTree* t = tree()) {
        t->call_deferred([this, token = lifetime().token()] {
            if (!token.expired()) retired_.clear();
        });
    }
    // These hold plain pointers to the entries just taken out, so all three are emptied together
    // before the new ones go in.
    buttons_.clear();
    descriptions_.clear();
    desc_boxes_.clear();
    const Tokens& t = tokens_();
    std::vector<kv::Button*> chain;
    for (const MenuEntries::Public& e : list) {
        auto* b = add(list_, UiKit::list_entry(e.id, Strings::t(e.label_key), t));
        UiKit::size_list_entry(b, t); // again, now that it is in the window
        // The lambda needs its own copy of the id, because the list that e refers to belongs to
        // the caller and is gone when the button is pressed.
        const std::string id = e.id;
        b->pressed.connect(b->lifetime(), [this, id] { activate_entry(id); });
        b->focus_entered.connect(b->lifetime(), [this] { on_entry_focused_(); });
        // The back entry is wired differently because activate_entry fires its "back" sound
        // itself.
        UiKit::wire_sounds(b, id != BACK_ID);
        buttons_.emplace_back(id, b);
        chain.push_back(b);
        // An entry without a description gets no box, so descriptions_ and desc_boxes_ can hold
        // fewer ids than buttons_.
        if (e.desc_key.empty()) continue;
        auto* box = list_->add_new_child<kv::MarginContainer>(node_name("DescBox_%s", id));
        box->mouse_filter = kv::MouseFilter::IGNORE;
        box->set_margin(kv::Side::LEFT, float(t.space("lg")));
        box->set_margin(kv::Side::RIGHT, float(t.space("lg")));
        box->set_margin(kv::Side::BOTTOM, float(t.space("sm")));
        auto* desc = add(box, UiKit::label(Strings::t(e.desc_key), BrandTheme::LABEL_CAPTION, kv::HAlign::LEFT, true));
        desc->set_name(node_name("Desc_%s", id));
        descriptions_[id] = desc;
        desc_boxes_[id] = box;
    }
    // The focus chain is wired once all buttons exist, in list order.
    UiKit::wire_list_focus(chain);
    refit_();
}

// Two separate causes: the full list was too tall at the last refit_, or the hub's profile is a
// phone. Without a hub only the first can apply.
bool MainMenu::compact_() const {
    if (squeezed_) return true;
    Ui* ui = Ui::instance();
    return ui != nullptr && ui->profile.is_phone();
}

void MainMenu::apply_descriptions_() {
    const bool compact = compact_();
    for (const auto& [id, box] : desc_boxes_) {
        kv::Button* b = entry_button(id);
        box->set_visible(!compact || (b != nullptr && b->has_focus()));
    }
}

void MainMenu::on_entry_focused_() {
    // A pointer press gives its button the focus before the release is judged; moving the
    // descriptions now would slide that button out from under the pointer and lose the press.
    kv::Gui* g = gui();
    // Outside compact mode the descriptions show whatever has the focus, so nothing would move and
    // there is no need to wait.
    if (g != nullptr && g->is_mouse_button_held(1) && compact_()) {
        descriptions_held_ = true;
        return;
    }
    apply_descriptions_();
}

void MainMenu::release_descriptions_() {
    descriptions_held_ = false;
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    // After the release has reached the button (and perhaps started a session).
    t->call_deferred([this, token = lifetime().token()] {
        // A new press between the release and this call can set the hold again; the update is then
        // left to that press's own release.
        if (!token.expired() && !descriptions_held_) apply_descriptions_();
    });
}

// Each fit starts from the unsqueezed state and measures the list with its full descriptions.
// Measuring the squeezed list instead would make it seem to fit, and the menu could not tell when
// there is room to open again. On a phone the list is compact in both passes.
void MainMenu::refit_() {
    squeezed_ = false;
    apply_descriptions_();
    const float gap = float(column_->separation());
    const float need = header_->combined_minimum_size().y + gap + body_box_->combined_minimum_size().y;
    // The slack absorbs rounding in the layout: with 600 available, a need of 600.4 still fits and
    // 601 squeezes.
    if (need > available_h_ + SQUEEZE_SLACK_PX) {
        squeezed_ = true;
        apply_descriptions_();
    }
}

void MainMenu::show_main_list_(bool fade, const std::string& focus_id) {
    quick_open_ = false;
    fill_(registry_().entries());
    if (fade) fade_in_list_();
    if (buttons_.empty()) return;
    // The wanted entry may be hidden or gone by now; the first entry takes the focus in its place.
    focus_later_(entry_button(focus_id) ? focus_id : buttons_.front().first);
}

void MainMenu::open_quick_list_() {
    quick_open_ = true;
    std::vector<MenuEntries::Public> list = MenuEntries::quick_entries();
    // fill_ shows the list as it comes and does not sort it, so the back entry is last because it
    // is pushed last.
    list.push_back({BACK_ID, "menu.back", "", 3});
    fill_(list);
    fade_in_list_();
    focus_later_(MenuEntries::QUICK_SERVICE);
}

// The focus returns to the entry that opened the quick list.
void MainMenu::close_quick_list_() { show_main_list_(true, "quick"); }

void MainMenu::fade_in_list_() {
    if (!is_inside_tree()) return;
    glm::vec4 m = list_->modulate();
    m.a = 0.f;
    list_->set_modulate(m);
    UiMotion::fade(list_, 1.f, tokens_());
}

// The focus is given in a deferred call, and the latest request wins: after "quick" and then
// "settings" in one frame, the first call finds "settings" pending and does nothing. The button is
// looked up by id at that moment, because the list may have been refilled since the request.
void MainMenu::focus_later_(const std::string& id) {
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    pending_focus_ = id;
    t->call_deferred([this, id, token = lifetime().token()] {
        if (token.expired() || pending_focus_ != id) return;
        pending_focus_.clear();
        if (kv::Button* b = entry_button(id); b && b->is_inside_tree()) b->grab_focus();
    });
}

// The quick list does not come from the registry, so a change is ignored while it shows; closing
// it reads the registry afresh. Otherwise the refill replaces all buttons, so the focused id is
// carried over, and a button that really has the focus wins over a pending one.
void MainMenu::on_registry_changed_() {
    if (!is_inside_tree() || quick_open_) return;
    std::string focused = pending_focus_; // a focus not given yet counts as given
    for (const auto& [id, button] : buttons_)
        if (button->has_focus()) focused = id;
    show_main_list_(false, focused);
}

// --- activation ---

bool MainMenu::activate_entry(const std::string& id) {
    // The return value tells whether the id led to an action. While the quick list is open its ids
    // are dealt with here alone, and the registry is not asked.
    if (started_) return false; // the session has begun; the menu is being freed
    if (quick_open_) {
        if (id == MenuEntries::QUICK_SERVICE || id == MenuEntries::QUICK_SHIFT) {
            start_(id);
        } else if (id == BACK_ID) {
            UiSound::fire("back");
            close_quick_list_();
        } else {
            return false;
        }
        return true;
    }
    if (!entry_button(id)) return false;
    MenuEntries& registry = registry_();
    // Read before activate, because the handler may remove its own entry from the registry.
    const bool handled = registry.has_handler(id);
    if (!registry.activate(id)) return false;
    if (handled) return true;
    // Built-in entries carry no handler: for "quick", activate only confirms that the entry is
    // visible, and the action follows here. An id without a handler that is not named below yields
    // false.
    if (id == "quick") {
        open_quick_list_();
    } else if (id == "free" || id == "start") {
        start_(id);
    } else if (id == "settings") {
        open_settings_();
    } else if (id == "quit") {
        quit_requested.emit();
        if (quits_tree && tree()) tree()->quit(0);
    } else {
        return false;
    }
    return true;
}

// The flag goes up before the first signal, so a receiver that activates an entry again is
// refused. "start" and the quick shift have no signal of their own and both end in start_shift.
// Without a GameState the signals still go out.
void MainMenu::start_(const std::string& kind) {
    // The entry script frees this menu at the end of the frame: it is still whole until then.
    started_ = true;
    if (kind == MenuEntries::QUICK_SERVICE) service_requested.emit();
    if (kind == "free") free_requested.emit();
    start_requested_.emit();
    GameState* game = GameState::instance();
    if (!game) return;
    if (kind == MenuEntries::QUICK_SERVICE)
        game->start_service();
    else if (kind == "free")
        game->start_free();
    else
        game->start_shift();
}

void MainMenu::open_settings_() {
    // Under a canvas layer the screen becomes the menu's sibling, which is why _exit_tree has to
    // free it separately; otherwise it is the menu's child. When it closes, the focus goes back to
    // its entry.
    kv::Node* host = dynamic_cast<kv::CanvasLayer*>(parent()) ? parent() : this;
    settings_.open(*this, *host, "MainMenu", [this] { focus_later_("settings"); });
}

// --- input ---

void MainMenu::_input(const kv::InputEvent& e) {
    // Checked before the early return below, and for a release at any position, so a pointer let
    // go away from the entry also ends the hold.
    if (descriptions_held_ && e.type == kv::InputEvent::Type::MOUSE_BUTTON && e.code == 1 && !e.pressed)
        release_descriptions_();
    if (e.type != kv::InputEvent::Type::MOUSE_MOTION || settings_screen() != nullptr) return;
    // Hovering moves the focus, so pointer and pad share one current entry. The focus is grabbed
    // only when the entry lacks it, not on each motion within it.
    for (const auto& [id, button] : buttons_) {
        if (!button->is_visible_in_tree() || !button->global_rect().contains({e.x, e.y})) continue;
        if (!button->has_focus()) button->grab_focus();
        return;
    }
}

void MainMenu::_unhandled_input(const kv::InputEvent& e) {
    if (e.consumed || settings_screen() != nullptr || !is_visible_in_tree()) return;
    // Back is consumed only while the quick list is open; in the main list it passes on to others.
    if (quick_open_ && UiKit::is_back_event(e)) {
        e.consumed = true;
        close_quick_list_();
        return;
    }
    if (e.type == kv::InputEvent::Type::PAD_BUTTON && e.pressed && e.code == PAD_A) {
        kv::Gui* g = gui();
        auto* b = dynamic_cast<kv::Button*>(g ? g->focus_owner() : nullptr);
        // The focus owner may be a button elsewhere in the window, so only one inside this menu is
        // pressed.
        if (b && !b->disabled() && is_ancestor_of(b)) {
            e.consumed = true;
            b->pressed.emit();
        }
    }
}

// The choice is stored even before the nodes exist, hence the null checks.
void MainMenu::set_backdrop_needed(bool needed) {
    backdrop_needed_ = needed;
    if (backdrop_) backdrop_->set_visible(needed);
    if (fade_) fade_->set_visible(!needed);
}

} // namespace korvane
