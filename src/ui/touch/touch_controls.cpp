// TouchControls: state, layout, fingers, actions and taps.
#include "src/ui/touch/touch_controls.h"

#include <algorithm>

#include "engine/input/input_map.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/ui_settings.h"

namespace korvane {

namespace {

using Spec = TouchButtonSpec;

bool in_map_mode(const std::string& id) {
    for (const char* kept : TouchControls::MAP_MODE_IDS)
        if (id == kept) return true;
    return false;
}

// Strict comparisons: rectangles that merely share an edge do not intersect, so a panel ending at
// x = 100 does not cover a button starting there.
bool intersects(const kv::Rect2& a, const kv::Rect2& b) {
    return a.has_area() && b.has_area() && a.position.x < b.end().x && b.position.x < a.end().x &&
           a.position.y < b.end().y && b.position.y < a.end().y;
}

// Null without a hub, when the hub's settings are of another class, or before a store is
// installed.
SettingsStore* store_of(Ui* ui) {
    auto* settings = ui ? dynamic_cast<UiSettings*>(ui->settings.get()) : nullptr;
    return settings ? settings->store().get() : nullptr;
}

// T must be the exact type held by the variant, hence int64_t for integers; a value of another
// type gives the fallback.
template <class T> T value_of(SettingsStore* store, const std::string& key, T fallback) {
    if (!store) return fallback;
    std::optional<SettingValue> v = store->get_value(key);
    if (v && std::holds_alternative<T>(*v)) return std::get<T>(*v);
    return fallback;
}

} // namespace

TouchControls::TouchControls() : kv::Control(NODE_NAME) {
    set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    // The control spans the whole screen, so it must let the mouse through; the child controls
    // made in `relayout` stop it over the buttons alone.
    mouse_filter = kv::MouseFilter::IGNORE;
}

TouchControls::~TouchControls() = default;

void TouchControls::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<TouchControls>(); });
}

// --- life ---

void TouchControls::_enter_tree() {
    kv::Control::_enter_tree();
    // The node may leave the tree and come back, so the signals are connected at the first entry
    // only; connecting again would run each handler twice. The hub and the game state have to
    // exist by then.
    if (!started_) {
        started_ = true;
        if (Ui* ui = Ui::instance()) {
            ui->device_changed.connect(lifetime(), [this](InputDeviceTracker::Device) { apply_visibility_(); });
            ui->insets_changed.connect(lifetime(), [this](Insets) { relayout(); });
            ui->tokens_changed.connect(lifetime(), [this] {
                apply_visibility_();
                mark_dirty_();
            });
            ui->touch_camera_changed.connect(lifetime(), [this] { relayout(); });
            if (SettingsStore* store = store_of(ui))
                store->changed.connect(lifetime(), [this](const std::string& key, const SettingValue&) {
                    if (key == Ui::TOUCH_CONTROLS_SETTING) apply_visibility_();
                    if (key.starts_with("touch/")) relayout();
                });
        }
        if (GameState* game = GameState::instance())
            game->paused_changed.connect(lifetime(), [this](bool paused) {
                // With the map open the buttons go on working under pause, so what they hold is
                // kept.
                if (paused && !map_open_) release_everything_();
            });
        resized.connect(lifetime(), [this] { relayout(); });
        visibility_changed.connect(lifetime(), [this] {
            if (!is_visible_in_tree()) release_everything_();
        });
    }
    // Physics ticks are needed only while a tap release is waiting; `tap_release_` turns them on.
    set_physics_process(false);
    set_process_input(true);
    apply_visibility_();
    relayout();
}

void TouchControls::_exit_tree() {
    release_everything_();
    kv::Control::_exit_tree();
}

bool TouchControls::in_tree_() const { return is_inside_tree() && tree() != nullptr; }

void TouchControls::apply_visibility_() {
    Ui* ui = Ui::instance();
    const bool show = ui && ui->touch_controls_visible() && !suspended_;
    if (show == visible()) return;
    set_visible(show);
    // Hiding may already have released everything through `visibility_changed`; a second pass
    // finds the sets empty and sends nothing.
    if (!show) release_everything_();
}

// Also true while the controls are hidden only because they are suspended, so their layout still
// counts.
bool TouchControls::is_arranging() const {
    if (visible() && is_visible_in_tree()) return true;
    Ui* ui = Ui::instance();
    return suspended_ && ui && ui->touch_controls_visible();
}

glm::vec2 TouchControls::view_size_() const {
    if (kv::Gui* gui = kv::Gui::find_for(this)) return gui->size();
    return glm::vec2(kv::Platform::current().window_size());
}

glm::vec2 TouchControls::origin_() const { return global_position(); }

// --- layout ---

void TouchControls::relayout() {
    // Setters called outside the tree only store their state; `_enter_tree` lays everything out
    // from it. `all_` receives the full layout, `shown_` the buttons left after map mode and
    // covering panels, and fingers and hit areas are then brought into line with `shown_`.
    if (!in_tree_()) return;
    Ui* ui = Ui::instance();
    SettingsStore* store = store_of(ui);
    const TouchOptions options = TouchOptions::from_settings(
        value_of<bool>(store, "touch/mirror", false), value_of<int64_t>(store, "touch/size", 100),
        value_of<int64_t>(store, "touch/opacity", 70), value_of<std::string>(store, "touch/steering", "buttons"));
    opacity_ = options.opacity;
    glm::vec4 m = modulate();
    m.a = static_cast<float>(opacity_);
    set_modulate(m);

    const bool camera = camera_ || (ui && ui->touch_camera_available());
    all_ = TouchLayout::build(view_size_(), UiKit::insets_of(this), options, context_, camera, stuck_);
    shown_.clear();
    for (const Spec& s : all_) {
        if (map_open_ && !in_map_mode(s.id)) continue;
        bool covered = false;
        for (const auto& [source, rect] : covers_)
            covered = covered || intersects(s.rect, rect);
        if (!covered) shown_.push_back(s);
    }
    // Fingers whose button went away are released and stay down on no button.
    for (auto& [finger, id] : fingers_)
        if (!id.empty() && !shown_by_id_(id)) {
            // `leave_` reads the finger's id, so the id is cleared after it. It works from the
            // spec noted in `entered_`, as the button is no longer in `shown_`.
            leave_(finger);
            id.clear();
        }
    // Button rectangles are in screen pixels but children are placed relative to this control:
    // with an origin of (0, 40), a button at (500, 300) goes to (500, 260).
    const glm::vec2 origin = origin_();
    for (auto it = hits_.begin(); it != hits_.end();) {
        if (shown_by_id_(it->first)) {
            ++it;
            continue;
        }
        remove_child(it->second);
        it = hits_.erase(it);
    }
    for (const Spec& s : shown_) {
        // A new id inserts a null pointer, and the reference lets the new child be stored straight
        // into the map. `hits_` therefore has to lose its entry whenever the child is removed.
        kv::Control*& hit = hits_[s.id];
        if (!hit) {
            hit = add_new_child<kv::Control>(s.id);
            hit->mouse_filter = kv::MouseFilter::STOP;
        }
        hit->set_position(s.rect.position - origin);
        hit->set_size(s.rect.size);
    }
    mark_dirty_();
    laid_out.emit();
}

// Each source covers one rectangle at a time, and a rectangle without area withdraws it. An
// unchanged rectangle returns early, which spares a relayout for callers that report often.
void TouchControls::set_covered(const std::string& source, const kv::Rect2& rect) {
    auto it = covers_.find(source);
    if (rect.has_area()) {
        if (it != covers_.end() && it->second == rect) return;
        covers_[source] = rect;
    } else {
        if (it == covers_.end()) return;
        covers_.erase(it);
    }
    relayout();
}

void TouchControls::set_map_open(bool open) {
    if (open == map_open_) return;
    // Released while the old mode still holds, because the buttons under the fingers may vanish in
    // the new one.
    release_everything_();
    map_open_ = open;
    set_pause_mode(open ? kv::PauseMode::ALWAYS : kv::PauseMode::INHERIT);
    relayout();
}

void TouchControls::set_suspended(bool suspended) {
    if (suspended == suspended_) return;
    release_everything_();
    suspended_ = suspended;
    apply_visibility_();
}

void TouchControls::set_context(const std::string& context) {
    if (context == context_) return;
    release_everything_();
    context_ = context;
    relayout();
}

// Unlike `set_context`, this keeps held buttons down: `relayout` releases just the fingers whose
// button went away.
void TouchControls::set_stuck(bool stuck) {
    if (stuck == stuck_) return;
    stuck_ = stuck;
    relayout();
}

void TouchControls::set_camera_enabled(bool enabled) {
    if (enabled == camera_) return;
    camera_ = enabled;
    relayout();
}

// Includes buttons that are covered or hidden by the map, whereas `button_rect` gives an empty
// rectangle for those.
std::map<std::string, kv::Rect2> TouchControls::layout_rects() const {
    std::map<std::string, kv::Rect2> out;
    for (const Spec& s : all_)
        out[s.id] = s.rect;
    return out;
}

kv::Rect2 TouchControls::button_rect(const std::string& id) const {
    const Spec* s = shown_by_id_(id);
    return s ? s->rect : kv::Rect2();
}

bool TouchControls::is_held(const std::string& id) const {
    auto it = holders_.find(id);
    return it != holders_.end() && it->second > 0;
}

int TouchControls::fingers_active() const {
    int n = 0;
    for (const auto& [finger, id] : fingers_)
        if (!id.empty()) ++n;
    return n;
}

// Where buttons overlap, the earlier one in the layout gets the finger.
const TouchButtonSpec* TouchControls::shown_at_(glm::vec2 p) const {
    for (const Spec& s : shown_)
        if (s.rect.contains(p)) return &s;
    return nullptr;
}

const TouchButtonSpec* TouchControls::shown_by_id_(const std::string& id) const {
    for (const Spec& s : shown_)
        if (s.id == id) return &s;
    return nullptr;
}

// --- input ---

void TouchControls::_input(const kv::InputEvent& event) {
    if (!is_visible_in_tree()) return;
    using T = kv::InputEvent::Type;
    const glm::vec2 p(event.x, event.y);
    switch (event.type) {
    case T::TOUCH:
        on_touch_(event.code, p, event.pressed, event);
        return;
    case T::DRAG:
        on_drag_(event.code, p, event);
        return;
    case T::MOUSE_BUTTON:
        // An emulated click duplicates a touch handled as such, so over a button it is consumed
        // without pressing anything. Button 1 of a real mouse acts as one more finger.
        if (event.emulated) {
            if (shown_at_(p)) event.consumed = true;
        } else if (event.code == 1) {
            on_touch_(MOUSE_FINGER, p, event.pressed, event);
        }
        return;
    case T::MOUSE_MOTION:
        if (event.emulated && shown_at_(p)) event.consumed = true;
        return;
    default:
        return;
    }
}

void TouchControls::on_touch_(int finger, glm::vec2 p, bool pressed, const kv::InputEvent& event) {
    auto known = fingers_.find(finger);
    if (pressed) {
        // A second press without a lift in between first leaves the old button, or its holder
        // count would never return to zero.
        if (known != fingers_.end()) leave_(finger);
        const Spec* target = shown_at_(p);
        // A finger that lands beside the buttons is noted too, with an empty id, so that it can
        // slide onto one later.
        fingers_[finger] = target ? target->id : "";
        if (target) {
            enter_(finger, *target, true, p.x);
            event.consumed = true;
        }
    } else if (known != fingers_.end()) {
        if (!known->second.empty()) event.consumed = true;
        leave_(finger);
        fingers_.erase(finger);
    }
    queue_redraw();
}

void TouchControls::on_drag_(int finger, glm::vec2 p, const kv::InputEvent& event) {
    auto known = fingers_.find(finger);
    // A finger can be unknown here after `release_everything_` forgot it. It counts as being on no
    // button, so moving over a hold button presses that button again.
    if (known == fingers_.end()) known = fingers_.emplace(finger, "").first;
    // A copy, since the map entry is overwritten below.
    const std::string current = known->second;
    if (const Spec* on = current.empty() ? nullptr : shown_by_id_(current); on && on->kind == Spec::AXIS) {
        // A finger that is steering may stray above and below the strip by STRIP_SLOP times its
        // height. Were that 0.5, a strip from y = 600 to 680 would keep the finger from 560 to
        // 720. Sideways there is no extra room, and only a finger already on the strip gets this
        // margin.
        const kv::Rect2 slop(on->rect.position.x,
                             on->rect.position.y - float(TouchLayout::STRIP_SLOP) * on->rect.size.y, on->rect.size.x,
                             on->rect.size.y * float(1.0 + 2.0 * TouchLayout::STRIP_SLOP));
        if (slop.contains(p)) {
            steer_(*on, p.x);
            event.consumed = true;
            return;
        }
    }
    const Spec* target = shown_at_(p);
    const std::string target_id = target ? target->id : "";
    if (target_id == current) {
        if (!current.empty()) event.consumed = true;
        return;
    }
    if (!current.empty()) event.consumed = true;
    leave_(finger);
    fingers_[finger] = "";
    // Sliding onto a tap button does not fire it; the finger then stays on no button until it
    // reaches one of another kind.
    if (target && target->kind != Spec::TAP) {
        fingers_[finger] = target_id;
        enter_(finger, *target, false, p.x);
        event.consumed = true;
    }
}

void TouchControls::enter_(int, const TouchButtonSpec& spec, bool landed, float x) {
    // Counts the fingers on each button: with two fingers down the count is 2, lifting one leaves
    // 1 and the action stays pressed, lifting the other releases it. The spec is noted with the
    // first finger.
    if (holders_[spec.id]++ == 0) entered_[spec.id] = spec;
    if (spec.kind == Spec::HOLD) {
        press_(spec.action, 1.f);
    } else if (spec.kind == Spec::AXIS) {
        steer_(spec, x);
    } else if (landed) {
        tap_press_(spec.action);
    }
    mark_dirty_();
}

// Leaves `fingers_` untouched: each caller must clear, replace or erase the finger's entry
// afterwards, or the same finger would be counted out twice.
void TouchControls::leave_(int finger) {
    auto f = fingers_.find(finger);
    if (f == fingers_.end() || f->second.empty()) return;
    const std::string id = f->second;
    auto h = holders_.find(id);
    if (h == holders_.end() || h->second <= 0) return;
    if (--h->second > 0) return;
    holders_.erase(h);
    auto e = entered_.find(id);
    if (e == entered_.end()) return;
    // The spec as it was when the button was entered, so the action that was pressed is the one
    // released even if the layout has changed since.
    const Spec spec = e->second;
    entered_.erase(e);
    if (spec.kind == Spec::HOLD) {
        release_(spec.action);
    } else if (spec.kind == Spec::AXIS) {
        release_("steer_left");
        release_("steer_right");
    } else {
        tap_release_(spec.action);
    }
    mark_dirty_();
}

// The distance from the strip's centre becomes the steering strength. On a strip from x = 100 to
// 300, x = 250 gives (250 - 200) / 100 = 0.5 to the right and x = 150 gives 0.5 to the left. The
// half width is at least 1, which avoids dividing by zero, and the opposite side is released first
// so that both are never held at once.
void TouchControls::steer_(const TouchButtonSpec& strip, float x) {
    strip_x_ = x;
    queue_redraw();
    const float half = std::max(1.f, strip.rect.size.x * 0.5f);
    const float value = std::clamp((x - strip.rect.center().x) / half, -1.f, 1.f);
    if (value > 0.f) {
        release_("steer_left");
        press_("steer_right", value);
    } else if (value < 0.f) {
        release_("steer_right");
        press_("steer_left", -value);
    } else {
        release_("steer_left");
        release_("steer_right");
    }
}

// --- actions and taps ---

void TouchControls::press_(const std::string& action, float strength) {
    // Outside a tree the global input map serves instead. An action is recorded as held only once
    // it was really pressed in a map.
    kv::InputMap* map = tree() ? tree()->input_map() : &kv::InputMap::instance();
    if (!map) return;
    map->action_press(action, strength);
    held_actions_.insert(action);
}

void TouchControls::release_(const std::string& action) {
    // Only actions pressed through `press_` are released, so `steer_` can release either side
    // without checking which one was held.
    if (held_actions_.erase(action) == 0) return;
    kv::InputMap* map = tree() ? tree()->input_map() : &kv::InputMap::instance();
    if (map) map->action_release(action);
}

// Taps travel as input events, so that event handlers see them, while held buttons set their
// action directly in the input map.
void TouchControls::send_(const std::string& action, bool pressed, float strength) {
    kv::InputEvent e = kv::InputEvent::action_event(action, pressed, strength);
    e.synthetic = true;
    if (kv::SceneTree* t = tree()) {
        t->dispatch_input(e);
    } else {
        kv::InputMap::instance().parse_event(e);
    }
}

void TouchControls::tap_press_(const std::string& action) {
    // When the previous tap of this action still awaits its release, that release goes out first;
    // otherwise two presses would follow each other with none between them.
    if (pending_.erase(action) > 0) send_tap_release_(action);
    send_(action, true, 1.f);
    tap_frames_[action] = tree() ? tree()->physics_frame_count() : 0;
}

void TouchControls::tap_release_(const std::string& action) {
    auto noted = tap_frames_.find(action);
    int wait = 0;
    if (noted != tap_frames_.end() && tree()) {
        // Keeps a short tap down for TAP_HOLD_TICKS physics frames, so code that polls actions in
        // the physics step can notice it. Were that 3, a tap pressed at frame 100 and lifted at
        // 101 would wait 2 more ticks. The cap of 1000 keeps a long hold within the range of int.
        const uint64_t elapsed = tree()->physics_frame_count() - noted->second;
        wait = TouchLayout::TAP_HOLD_TICKS - static_cast<int>(std::min<uint64_t>(elapsed, 1000));
    }
    if (wait <= 0) {
        send_tap_release_(action);
        return;
    }
    pending_[action] = wait;
    set_physics_process(true);
}

void TouchControls::_physics_process(double) {
    // Due actions are collected first: erasing inside the loop would invalidate its iterator, and
    // sending a release runs input handlers that may start or end other taps.
    std::vector<std::string> due;
    for (auto& [action, wait] : pending_)
        if (--wait <= 0) due.push_back(action);
    for (const std::string& action : due) {
        pending_.erase(action);
        send_tap_release_(action);
    }
    if (pending_.empty()) set_physics_process(false);
}

void TouchControls::send_tap_release_(const std::string& action) {
    // An entry in `tap_frames_` means that a press still lacks its release, so it goes as the
    // release is sent.
    tap_frames_.erase(action);
    send_(action, false, 0.f);
}

void TouchControls::release_everything_() {
    // Iterates over a copy, because `release_` erases from `held_actions_`.
    for (const std::string& action : std::vector<std::string>(held_actions_.begin(), held_actions_.end()))
        release_(action);
    // A tap waiting for its release is in both maps and one whose finger is still down only in
    // `tap_frames_`; the set gives each action a single release.
    std::set<std::string> taps;
    for (const auto& [action, wait] : pending_)
        taps.insert(action);
    for (const auto& [action, frame] : tap_frames_)
        taps.insert(action);
    pending_.clear();
    for (const std::string& action : taps)
        send_tap_release_(action);
    // Fingers still on the screen are forgotten as well, so lifting one later does nothing.
    fingers_.clear();
    holders_.clear();
    entered_.clear();
    set_physics_process(false);
    mark_dirty_();
}

void TouchControls::mark_dirty_() {
    dirty_ = true;
    queue_redraw();
}

} // namespace korvane
