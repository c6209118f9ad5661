/*
 * Turns signals from the phone model and the notification centre into shell updates, and each
 * update into a short run of rendered frames. rebind() drops the old connections, takes both
 * objects from the hub, connects the handlers and rebuilds the shell; the handlers refresh one
 * part of it and call mark_dirty(), whose counter _process() runs down. All rendering depends on
 * active_: mark_dirty() does nothing while it is false, so set_active(true) has to come first.
 * Input arrives through send(), which queues events on gui_ or calls the current app, then empties
 * the queue before returning.
 */
#include "src/ui/phone/phone_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/tween.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_shell.h"
#include "src/ui/phone/ui_clock.h"

namespace korvane {

namespace {

using Kind = PhoneInput::Kind;

// The innermost visible scroll area whose rectangle holds the point: a deeper one replaces
// its ancestor, a later sibling's an earlier sibling's.
kv::ScrollContainer* scroll_area_at(kv::Node* node, glm::vec2 p) {
    kv::ScrollContainer* found = nullptr;
    auto* control = dynamic_cast<kv::Control*>(node);
    // A hidden control ends the search for its whole subtree, while a node that is not a control
    // is simply walked through.
    if (control != nullptr && !control->is_visible_in_tree()) return nullptr;
    if (auto* area = dynamic_cast<kv::ScrollContainer*>(node); area != nullptr && area->global_rect().contains(p))
        found = area;
    for (const auto& child : node->children())
        if (kv::ScrollContainer* inner = scroll_area_at(child.get(), p)) found = inner;
    return found;
}

} // namespace

PhoneScreen::PhoneScreen() : kv::Viewport(NODE_NAME, DEFAULT_PIXEL_SIZE) {
    use_3d = false;
    transparent_background = false;
    update_mode = kv::ViewportUpdate::DISABLED;
    size_2d_override = glm::ivec2(LOGICAL_SIZE);
    kv::Node::set_meta(Ui::REFERENCE_HEIGHT_META, UiTunables::PHONE_REFERENCE_HEIGHT);
}

PhoneScreen::~PhoneScreen() { unbind_(); }

void PhoneScreen::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<PhoneScreen>(); });
}

void PhoneScreen::_ready() {
    // Another pass through here would add a second Gui and shell and connect the token handler
    // twice.
    if (ready_once_) return;
    ready_once_ = true;
    gui_ = add_new_child<kv::Gui>("Gui");
    shell = add_new_child<PhoneShell>();
    // Tied to the screen's own lifetime rather than binding_, so this connection survives every
    // rebind().
    if (Ui* hub = Ui::instance())
        hub->tokens_changed.connect(lifetime(), [this] {
            if (shell) shell->rebuild();
            mark_dirty();
        });
    rebind();
    set_process(false);
}

void PhoneScreen::_exit_tree() {
    unbind_();
    set_active(false);
}

// --- binding ---

PhoneModel* PhoneScreen::model() const {
    // Once bound, a model that no longer exists gives null instead of falling back to the hub's.
    // The returned pointer does not keep the model alive.
    if (bound_) return dynamic_cast<PhoneModel*>(model_.lock().get());
    return PhoneModel::of_hub();
}

NotificationCenter* PhoneScreen::centre() const {
    return bound_ ? dynamic_cast<NotificationCenter*>(centre_.lock().get()) : nullptr;
}

void PhoneScreen::unbind_() {
    if (PhoneModel* m = bound_ ? model() : nullptr; m != nullptr && shell != nullptr) {
        // Only our own page step is taken back; another screen's stays.
        if (m->page_back && m->page_back.target_type() == typeid(PhoneShell::PageBack)) m->page_back = nullptr;
    }
    // Ends the connections made in rebind(), so a model that lives on no longer calls into this
    // screen.
    binding_.end();
    model_.reset();
    centre_.reset();
    bound_ = false;
}

void PhoneScreen::rebind() {
    // The handlers below use shell without a check, and it exists only after _ready(), which calls
    // this method itself.
    if (!ready_once_) return;
    unbind_();
    Ui* hub = Ui::instance();
    if (hub != nullptr) {
        model_ = hub->phone;
        centre_ = hub->notifications;
    }
    // Set before model() is asked, because an unbound screen answers from PhoneModel::of_hub() and
    // not from model_. Without a hub model_ is empty, so the screen is bound to nothing and
    // model() is null.
    bound_ = true;
    PhoneModel* m = model();
    if (m != nullptr) {
        m->state_changed().connect(binding_, [this](PhoneModel::State s) { on_state_(int(s)); });
        m->apps_changed().connect(binding_, [this] {
            shell->refresh_home();
            mark_dirty();
        });
        m->badge_changed().connect(binding_, [this](std::string) {
            shell->refresh_home();
            mark_dirty();
        });
        m->navigated().connect(binding_, [this](std::string) {
            shell->sync_page();
            mark_dirty();
        });
        m->redraw_requested().connect(binding_, [this](std::string) { mark_dirty(); });
        m->input_sent().connect(binding_, [this](PhoneInput input) { send(input); });
        // A named type instead of a lambda, so that unbind_() can recognise it through
        // target_type().
        m->page_back = PhoneShell::PageBack{shell};
    }
    if (NotificationCenter* c = centre()) {
        c->changed().connect(binding_, [this] {
            shell->refresh_banner();
            mark_dirty();
        });
        c->history_changed().connect(binding_, [this] {
            shell->refresh_history();
            mark_dirty();
        });
    }
    shell->rebuild();
    set_active(m != nullptr && m->state() != PhoneModel::State::CLOSED);
}

// Takes an int because the header only forward-declares PhoneModel and cannot name its nested
// State. Activity is settled first: on opening, the mark_dirty() at the end then counts, and on
// closing it returns at once.
void PhoneScreen::on_state_(int state) {
    const auto s = PhoneModel::State(state);
    set_active(s != PhoneModel::State::CLOSED);
    if (s == PhoneModel::State::FOCUS)
        shell->focus_first();
    else if (s == PhoneModel::State::OPEN)
        shell->clear_focus();
    mark_dirty();
}

// --- rendering on demand ---

void PhoneScreen::set_active(bool on) {
    if (on == active_) return;
    // Set before arm_clock_() and mark_dirty(), since mark_dirty() and the clock's callback both
    // give up while it is false. The status bar is refreshed too, as no clock tick has reached it
    // while inactive.
    active_ = on;
    if (on) {
        if (shell) shell->refresh_status();
        arm_clock_();
        mark_dirty();
        return;
    }
    ++clock_generation_; // a pending clock timeout is ignored
    clock_timer_.reset();
    dirty_ = 0;
    // Animations are forgotten, not paused: one still running when the phone opens again keeps the
    // screen rendering only if it is passed to track_tween() again.
    tweens_.clear();
    update_mode = kv::ViewportUpdate::DISABLED;
    set_process(false);
}

void PhoneScreen::mark_dirty() {
    if (!active_) return;
    // The counter is reset, not added to, so many changes within one frame cost no more frames
    // than a single one.
    dirty_ = UiTunables::PHONE_DIRTY_FRAMES;
    set_process(true);
}

void PhoneScreen::track_tween(const std::shared_ptr<kv::Tween>& tween) {
    if (!tween) return;
    for (const auto& t : tweens_)
        if (t.lock() == tween) return;
    tweens_.push_back(tween);
    mark_dirty();
}

void PhoneScreen::_process(double) {
    std::erase_if(tweens_, [](const std::weak_ptr<kv::Tween>& t) {
        const auto tween = t.lock();
        return !tween || !tween->is_running();
    });
    // The counter is refilled while an animation runs and starts to run down only once the list is
    // empty.
    if (!tweens_.empty()) dirty_ = UiTunables::PHONE_DIRTY_FRAMES;
    // With a count of 2, the first call renders and leaves 1, the second renders and leaves 0, and
    // the third switches rendering and processing off.
    if (dirty_ > 0) {
        --dirty_;
        update_mode = kv::ViewportUpdate::ONCE;
        request_render();
        ++render_requests;
        return;
    }
    update_mode = kv::ViewportUpdate::DISABLED;
    set_process(false);
}

// --- size ---

void PhoneScreen::set_pixel_size(glm::ivec2 pixels) {
    // Kept unscaled, so a later scale starts from the full size: 360 at 0.5 gives 180, and back at
    // 1.0 gives 360 again.
    pixel_size_ = pixels;
    apply_pixel_size_();
    mark_dirty();
}

void PhoneScreen::set_phone_render_scale(double scale) {
    render_scale_ = scale;
    if (ready_once_) apply_pixel_size_();
}

// Clamped to 1 px at least and to the preset's largest texture side at most, whatever the
// scale (a scale that is not a finite positive number counts as 1).
void PhoneScreen::apply_pixel_size_() {
    const double scale = std::isfinite(render_scale_) && render_scale_ > 0.0 ? render_scale_ : 1.0;
    Ui* hub = Ui::instance();
    // At least 1, because std::clamp needs its lower bound not to exceed its upper one.
    const int limit = std::max(1, hub != nullptr ? hub->quality.map_texture_px : UiTunables::MAP_TEXTURE_PX_DEFAULT);
    auto side = [&](int px) {
        // Each side is scaled and clamped on its own: 780 at 0.75 gives 585 if the limit allows
        // it. A product that overflows to infinity gives 1.
        const double v = std::round(double(px) * scale);
        return std::isfinite(v) ? int(std::clamp(v, 1.0, double(limit))) : 1;
    };
    const glm::ivec2 want{side(pixel_size_.x), side(pixel_size_.y)};
    if (want != size()) set_size(want);
}

// --- clock ---

double PhoneScreen::clock_wait_s() const { return clock_timer_ ? clock_timer_->time_left : -1.0; }

void PhoneScreen::arm_clock_() {
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    const UiClock* clock = UiClock::of_hub();
    const double s = clock != nullptr ? clock->session_seconds() : 0.0;
    // Seconds into the current minute: 125 s gives 5 and a wait of 55 s. fmod keeps the sign, so
    // -10 becomes 50 and the wait is 10 s. The minimum wait stops a time just short of the minute
    // from re-arming the timer in quick succession.
    double into = std::isfinite(s) ? std::fmod(s, 60.0) : 0.0;
    if (into < 0.0) into += 60.0;
    const double wait = std::max(60.0 - into, UiTunables::PHONE_CLOCK_MIN_WAIT_S);
    // The callback keeps its own copy of the number, so a timer replaced by a later arm_clock_()
    // finds a mismatch and does nothing.
    const uint64_t generation = ++clock_generation_;
    clock_timer_ = t->create_timer(wait, false);
    clock_timer_->timeout.connect(lifetime(), [this, generation] {
        if (generation != clock_generation_ || !active_) return;
        if (shell) shell->refresh_status();
        mark_dirty();
        // The next wait is worked out from session time again, so a late timeout does not shift
        // the ones after it.
        arm_clock_();
    });
}

// --- input ---

void PhoneScreen::push_key_(int code) {
    gui_->push_input(kv::InputEvent::key(code, true));
    gui_->push_input(kv::InputEvent::key(code, false));
}

void PhoneScreen::push_pointer_click_(glm::vec2 at, int button) {
    // The motion comes first, so the view has the pointer at this spot before the button goes
    // down.
    gui_->push_input(kv::InputEvent::mouse_motion(at.x, at.y));
    gui_->push_input(kv::InputEvent::mouse_button(button, true, at.x, at.y));
    gui_->push_input(kv::InputEvent::mouse_button(button, false, at.x, at.y));
}

void PhoneScreen::send(const PhoneInput& input) {
    if (!is_inside_tree() || gui_ == nullptr || shell == nullptr) return;
    PhoneModel* m = model();
    const PhoneAppRef app = m != nullptr ? m->app(m->current_app()) : nullptr;
    switch (input.kind) {
    case Kind::UP:
    case Kind::DOWN:
    case Kind::LEFT:
    case Kind::RIGHT:
    case Kind::CONFIRM:
        // With nothing focused, the first key only places the focus and is not passed on, so a
        // confirm cannot press something the player has not seen selected.
        if (gui_->focus_owner() == nullptr) {
            shell->focus_first();
            break;
        }
        push_key_(input.kind == Kind::UP      ? KEY_UP
                  : input.kind == Kind::DOWN  ? KEY_DOWN
                  : input.kind == Kind::LEFT  ? KEY_LEFT
                  : input.kind == Kind::RIGHT ? KEY_RIGHT
                                              : KEY_ENTER);
        break;
    case Kind::BACK:
        // The model gets the first chance to step back; Escape reaches the view only when it had
        // nothing to do.
        if (m == nullptr || !m->back()) push_key_(KEY_ESCAPE);
        break;
    case Kind::TAP:
        push_pointer_click_(input.pos, 1);
        break;
    case Kind::SCROLL: {
        // Without a position the wheel turns at the centre, (180, 390). The size of the delta is
        // ignored: each input is one wheel step, and a delta of 0 counts as down.
        const glm::vec2 at = input.has_pos ? input.pos : LOGICAL_SIZE * 0.5f;
        push_pointer_click_(at, input.delta.y >= 0.f ? WHEEL_DOWN : WHEEL_UP);
        break;
    }
    case Kind::DRAG: {
        if (!(app && app->owns_touch(input.pos))) {
            // Rectangles can be stale after a page was swapped, so the layout is brought up to
            // date before the search. The delta is subtracted to make the content follow the
            // finger: a drag of -12 px raises the scroll by 12.
            gui_->layout();
            if (kv::ScrollContainer* area = scroll_area_at(shell, input.pos))
                area->set_scroll(area->scroll() - std::round(input.delta.y));
        }
        // The motion and the app's hook follow even when a scroll area has already moved.
        kv::InputEvent motion = kv::InputEvent::mouse_motion(input.pos.x, input.pos.y, input.delta.x, input.delta.y);
        gui_->push_input(motion);
        if (app) app->on_drag(input.pos, input.delta);
        break;
    }
    case Kind::PINCH:
        if (app) app->on_pinch(input.pos, input.amount);
        break;
    }
    // The view acts on the input now, in the same input pass as the key or tap that sent it,
    // as every on-screen interface does: a caller that looks after the send sees its effect.
    gui_->handle_queued_input();
    // Focus and pressed looks can change without any signal from the model, so every input asks
    // for frames.
    mark_dirty();
}

} // namespace korvane
