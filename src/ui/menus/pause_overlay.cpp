// PauseOverlay: the nodes, showing and hiding with the game's pause, the entries' actions,
// the settings screen, layout and input.
#include "src/ui/menus/pause_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/tween.h"
#include "engine/ui/v_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Adds a child and hands it back with its own type.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    // The cast is unchecked: it relies on add_child returning the very node it was given.
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// An id without a branch falls through to the label of "menu", so a new entry in ENTRY_IDS needs a
// line here as well as an action in activate_entry.
const char* label_key_of(std::string_view id) {
    if (id == "resume") return "pause.resume";
    if (id == "settings") return "pause.settings";
    if (id == "end_service") return "pause.end_service";
    if (id == "recover") return "pause.recover";
    return "pause.menu";
}

} // namespace

PauseOverlay::PauseOverlay() : kv::Control(NODE_NAME) {
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    // The overlay has to keep handling input and focus while the game it covers is paused.
    set_pause_mode(kv::PauseMode::ALWAYS);
    mouse_filter = kv::MouseFilter::IGNORE;
}

PauseOverlay::~PauseOverlay() = default;

void PauseOverlay::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<PauseOverlay>(); });
}

const Tokens& PauseOverlay::tokens_() { return UiKit::tokens_of(this); }

kv::Button* PauseOverlay::entry_button(const std::string& id) const { return UiKit::find_list_entry(buttons_, id); }

std::vector<std::string> PauseOverlay::shown_entries() const {
    std::vector<std::string> out;
    // buttons_ is filled in ENTRY_IDS order and never sorted, which is what keeps this result in
    // list order.
    for (const auto& [id, button] : buttons_)
        if (button->visible()) out.push_back(id);
    return out;
}

kv::Node* PauseOverlay::settings_screen() const { return settings_.screen(); }

// --- life ---

void PauseOverlay::_enter_tree() {
    kv::Control::_enter_tree();
    add_to_group(GROUP);
    if (built_) return;
    built_ = true;
    // build_ comes first: refresh_for_mode walks the buttons it creates, and layout_ writes to its
    // nodes.
    build_();
    refresh_for_mode();
    layout_();
    hide();
    if (GameState* game = GameState::instance()) {
        game->paused_changed.connect(lifetime(), [this](bool paused) { on_paused_changed_(paused); });
        // A new shift can change the mode, and with it whether "end_service" belongs in the list.
        game->shift_started.connect(lifetime(), [this](int64_t) { refresh_for_mode(); });
    }
    if (kv::SceneTree* t = tree()) {
        t->window_notice.connect(lifetime(), [this](kv::WindowNotice notice) {
            if (notice == kv::WindowNotice::FOCUS_OUT) pause_for_background();
        });
    }
    UiKit::on_tokens_or_insets_changed(this, [this] { layout_(); });
    set_process_input(true);
}

void PauseOverlay::_exit_tree() {
    // The settings screen was opened from here, so it goes when the overlay leaves the tree.
    free_settings_();
    kv::Control::_exit_tree();
}

void PauseOverlay::_resized() { layout_(); }

void PauseOverlay::build_() {
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    backdrop_ = UiKit::add_backdrop(this, kv::MouseFilter::STOP); // nothing beneath takes a click

    safe_frame_ = UiKit::add_safe_frame(this);
    column_ = add(safe_frame_, UiKit::vbox(0));
    column_->set_name("Column");
    column_->set_anchor(kv::Side::BOTTOM, 1.f);
    auto* body = column_->add_new_child<kv::ScrollContainer>("Body");
    // Moving focus with keys or a pad scrolls the focused entry into view when the window is too
    // low for the whole list.
    body->follow_focus = true;
    body->mouse_filter = kv::MouseFilter::PASS;
    body->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    kv::Control* box = add(body, UiKit::vbox(0));
    box->set_name("BodyBox");
    add(box, UiKit::spacer(0.f, 0.f, true))->set_name("SpacerAbove");
    kv::Control* header = add(box, UiKit::vbox(0));
    header->set_name("Header");
    title_ = add(header, UiKit::label(Strings::t("pause.title"), BrandTheme::LABEL_TITLE));
    title_->set_name("Title");
    header_gap_ = add(header, UiKit::spacer());
    header_gap_->set_name("HeaderGap");
    list_ = add(box, UiKit::vbox(0));
    list_->set_name("List");
    add(box, UiKit::spacer(0.f, 0.f, true))->set_name("SpacerBelow");

    const Tokens& t = tokens_();
    for (const char* id : ENTRY_IDS) {
        auto* b = add(list_, UiKit::list_entry(id, Strings::t(label_key_of(id)), t));
        // The handler keeps its own string and goes through activate_entry, so a click and a call
        // from code pass the same checks.
        const std::string entry = id;
        b->pressed.connect(b->lifetime(), [this, entry] { activate_entry(entry); });
        UiKit::wire_sounds(b);
        buttons_.emplace_back(entry, b);
    }
    // These two depend on mode and device; they stay hidden until refresh_for_mode decides.
    entry_button("end_service")->hide();
    entry_button("recover")->hide();
}

void PauseOverlay::layout_() {
    // A resize can arrive before the first tree entry, when the node pointers below are still
    // null.
    if (!built_) return;
    const Tokens& t = tokens_();
    if (Ui* ui = Ui::instance()) set_theme(ui->theme_for(this));
    const glm::vec2 frame = UiKit::fit_safe_frame(safe_frame_, UiKit::insets_of(this), size());
    UiKit::place_menu_column(column_, frame.x, float(t.space("xxl")));
    static_cast<kv::ColorRect*>(backdrop_)->set_color(t.color("bg_scrim"));
    header_gap_->set_custom_minimum_size({0.f, float(t.space("lg"))});
    list_->set_separation(int(std::lround(t.space("xs"))));
    for (const auto& [id, button] : buttons_)
        UiKit::size_list_entry(button, t);
}

// --- showing ---

void PauseOverlay::on_paused_changed_(bool paused) {
    if (!paused) {
        hide_now_();
        return;
    }
    // Set ahead of focus_later_, whose deferred step gives up if the overlay is no longer shown.
    shown_ = true;
    show();
    mouse_filter = kv::MouseFilter::STOP;
    // The input device may have changed since the last pause, so the choice of entries is made
    // afresh before focus is placed.
    refresh_for_mode();
    focus_later_("resume");
    glm::vec4 m = safe_frame_->modulate();
    m.a = 0.f;
    safe_frame_->set_modulate(m);
    // The game is paused at this moment, so the fade must be told to run regardless or the menu
    // would stay at alpha 0. No tween may come back, hence the test.
    if (auto tween = UiMotion::fade(safe_frame_, 1.f, tokens_())) tween->set_run_while_paused(true);
}

void PauseOverlay::hide_now_() {
    // This can run twice for one closing: set_enabled(false) hides the overlay, then the caller's
    // resume arrives through paused_changed. Remembering the old state keeps the exit motion to
    // the first run.
    const bool was = shown_;
    shown_ = false;
    hide();
    mouse_filter = kv::MouseFilter::IGNORE;
    if (was) UiMotion::instant(safe_frame_, "exit");
    free_settings_();
}

void PauseOverlay::set_enabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && shown_) hide_now_(); // the callers resume the game themselves
}

void PauseOverlay::pause_for_background() {
    // With the overlay already up the game is paused, so a second request would add nothing.
    if (!enabled_ || shown_) return;
    GameState* game = GameState::instance();
    if (game == nullptr || game->shift() == nullptr || game->shift()->phase == ShiftModel::Phase::ENDED) return;
    // Only the game's state is changed here; the overlay appears through paused_changed, as for
    // any other pause.
    game->set_paused(true);
}

bool PauseOverlay::recover_available() const {
    Ui* ui = Ui::instance();
    if (ui == nullptr) return false;
    return ui->profile.is_phone() || ui->input_device.device() == InputDeviceTracker::Device::TOUCH;
}

// Only visible buttons enter the focus chain, so navigation cannot land on a hidden one. Outside
// service mode, on a device that is neither a phone nor used by touch, the chain is resume,
// settings, menu: three of the five.
void PauseOverlay::refresh_for_mode() {
    GameState* game = GameState::instance();
    const bool service = game != nullptr && game->mode() == GameState::Mode::SERVICE;
    std::vector<kv::Button*> chain;
    for (const auto& [id, button] : buttons_) {
        bool show_it = true;
        if (id == "end_service") show_it = service;
        if (id == "recover") show_it = recover_available();
        button->set_visible(show_it);
        if (show_it) chain.push_back(button);
    }
    UiKit::wire_list_focus(chain);
}

void PauseOverlay::focus_later_(const std::string& id) {
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    // Focus waits for a deferred call, by which time the overlay may be destroyed, closed again,
    // or the entry hidden. The token is tested first because every later test reads this object.
    t->call_deferred([this, id, token = lifetime().token()] {
        if (token.expired() || !shown_) return;
        if (kv::Button* b = entry_button(id); b && b->is_visible_in_tree()) b->grab_focus();
    });
}

// --- entries ---

bool PauseOverlay::activate_entry(const std::string& id) {
    kv::Button* b = entry_button(id);
    // Hidden entries are refused here too, so code cannot end a service in a mode that does not
    // offer it.
    if (b == nullptr || !b->visible()) return false;
    GameState* game = GameState::instance();
    if (id == "settings") {
        open_settings_();
        return true;
    }
    // Settings works without a game. For the other entries a missing game still counts as handled,
    // though nothing happens.
    if (game == nullptr) return true;
    if (id == "resume") {
        game->set_paused(false);
    } else if (id == "end_service") {
        // The session may end during the call (the summary follows); the game resumes after.
        game->request_end_service();
        game->set_paused(false);
    } else if (id == "recover") {
        recover_requested.emit();
        game->set_paused(false);
    } else if (id == "menu") {
        // The entry script notices the dropped session on its next frame and shows the menu.
        game->set_paused(false);
        // The pause is lifted first, so the return to the menu does not begin with the game still
        // paused.
        game->return_to_menu();
    }
    return true;
}

void PauseOverlay::open_settings_() {
    // The callback puts focus back on the entry the player came from; focus_later_ ignores it if
    // the overlay has closed meanwhile.
    settings_.open(*this, *this, "PauseOverlay", [this] { focus_later_("settings"); });
}

void PauseOverlay::free_settings_() {
    // queue_free delays the deletion, so a screen that is still handling its own input is not
    // destroyed under itself. With no screen open only the slot is reset.
    if (kv::Node* s = settings_screen()) s->queue_free();
    settings_.forget();
}

// --- input ---

void PauseOverlay::_unhandled_input(const kv::InputEvent& e) {
    // While settings is open a back press belongs to that screen; acting on it here would resume
    // the game as well.
    if (e.consumed || !enabled_ || settings_screen() != nullptr) return;
    kv::InputMap& map = kv::InputMap::instance();
    const bool pause_press = map.has_action("pause") && map.event_is_action_pressed(e, "pause");
    if (pause_press || (shown_ && UiKit::is_back_event(e))) {
        GameState* game = GameState::instance();
        // Pausing needs a running session; resuming always works.
        if (!shown_ &&
            (game == nullptr || game->shift() == nullptr || game->shift()->phase == ShiftModel::Phase::ENDED))
            return;
        e.consumed = true;
        if (shown_) UiSound::fire("back");
        // shown_ is not touched here: set_paused leads to paused_changed, which shows or hides the
        // overlay. Shown means resume (false), hidden means pause (true).
        if (game != nullptr) game->set_paused(!shown_);
        return;
    }
    // Reached only by presses that neither pause nor resume, so an accept press can bring focus
    // back to the menu when no entry holds it.
    if (shown_ && UiKit::accept_presses_focus(e, this)) e.consumed = true;
}

} // namespace korvane
