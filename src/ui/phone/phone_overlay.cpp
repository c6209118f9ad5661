/*
 * Shows the phone screen's texture in a bezelled panel over the game and turns mouse and touch
 * events into PhoneInput for the hub's model. layout() supplies the window size, place_() derives
 * the panel and display rectangles from it, and the pointer code uses those to convert positions.
 * Events reach _input() first, which handles touches and clicks outside; real mouse events on the
 * panel go on to _gui_input(). The overlay does not change its own open state: it closes the model
 * and follows the state signal back. `open_` mirrors the model, while `shown_` is what the host
 * allows.
 */
#include "src/ui/phone/phone_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/input/input_event.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/tween.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"

namespace korvane {

namespace {

constexpr glm::vec2 LOGICAL = PhoneScreen::LOGICAL_SIZE;
constexpr int LEFT_BUTTON = 1, RIGHT_BUTTON = 2, WHEEL_UP = 4, WHEEL_DOWN = 5;

bool is_mouse(const kv::InputEvent& e) {
    return e.type == kv::InputEvent::Type::MOUSE_BUTTON || e.type == kv::InputEvent::Type::MOUSE_MOTION;
}

} // namespace

// Starts hidden and lets the mouse through, so a closed phone blocks nothing beneath it. The
// display child ignores the mouse as well, leaving events to the panel, and takes its size from
// place_() rather than from the texture.
PhoneOverlay::PhoneOverlay() : kv::Control(NODE_NAME) {
    mouse_filter = kv::MouseFilter::IGNORE;
    hide();
    auto display = std::make_unique<kv::TextureRect>("Display");
    display->set_stretch(kv::TextureRect::Stretch::SCALE);
    display->set_ignore_texture_size(true);
    display->mouse_filter = kv::MouseFilter::IGNORE;
    display_node_ = static_cast<kv::TextureRect*>(add_child(std::move(display)));
}

PhoneOverlay::~PhoneOverlay() = default;

// Returned by reference so that the clock can be replaced. touch_() and release_() must read the
// same source, as the swipe time is their difference.
std::function<int64_t()>& PhoneOverlay::now_msec_source() {
    static std::function<int64_t()> source = [] { return int64_t(kv::ticks_msec()); };
    return source;
}

void PhoneOverlay::send_(const PhoneInput& input) const {
    if (PhoneModel* m = PhoneModel::of_hub()) m->send(input);
}

void PhoneOverlay::_ready() {
    // A second call would connect the signals twice.
    if (started_) return;
    started_ = true;
    Ui* hub = Ui::instance();
    if (hub != nullptr) {
        if (auto* screen = dynamic_cast<PhoneScreen*>(hub->phone_screen()))
            display_node_->set_texture(screen->texture());
        hub->tokens_changed.connect(lifetime(), [this] {
            restyle_();
            place_();
        });
    }
    if (PhoneModel* m = PhoneModel::of_hub())
        m->state_changed().connect(lifetime(),
                                   [this](PhoneModel::State s) { on_state_(s != PhoneModel::State::CLOSED); });
    restyle_();
    set_process_input(true);
    // The phone may have been opened before this node was ready, and that signal was missed. The
    // open state is taken over here without a motion.
    if (PhoneModel* m = PhoneModel::of_hub(); m != nullptr && m->state() != PhoneModel::State::CLOSED) {
        open_ = true;
        mouse_filter = kv::MouseFilter::STOP;
        place_();
        set_visible(shown_);
    }
}

void PhoneOverlay::restyle_() {
    const Tokens& t = UiKit::tokens_of(this);
    bezel_ = std::make_shared<kv::StyleBox>();
    bezel_->bg_color = t.color("raised");
    bezel_->border_color = t.color("outline");
    // Widths and radii are rounded to whole pixels, so 1.5 becomes 2.
    bezel_->set_border_width_all(float(std::lround(t.line_hair)));
    bezel_->set_corner_radius_all(float(std::lround(t.radius_max)));
    bezel_->anti_aliased = true;
    queue_redraw();
}

// --- placement ---

void PhoneOverlay::layout(glm::vec2 screen, const Insets& insets) {
    screen_ = screen;
    insets_ = insets;
    // While the phone is closed the size is just remembered; on_state_() places the panel when it
    // opens.
    if (open_) place_();
}

// In window coordinates, the same as the events' positions. The inset is taken from both sides:
// with an inset of 4, a width of 300 becomes 292. The negated test also turns away a NaN size.
kv::Rect2 PhoneOverlay::panel_rect() const {
    if (!(screen_.x > 0.f && screen_.y > 0.f)) return {};
    const PhoneModel* m = PhoneModel::of_hub();
    kv::Rect2 r = HudLayout::phone_rect(screen_, insets_, m != nullptr ? m->side : PhoneModel::SIDE_RIGHT);
    r.position += glm::vec2(PANEL_INSET_PX);
    r.size = glm::max(r.size - glm::vec2(2.f * PANEL_INSET_PX), glm::vec2(0.f));
    return r;
}

void PhoneOverlay::place_() {
    if (!(screen_.x > 0.f && screen_.y > 0.f)) return;
    const kv::Rect2 r = panel_rect();
    set_anchors_preset(kv::LayoutPreset::TOP_LEFT);
    // Node positions count from the parent's origin, which lies at the left and top insets.
    // Without the subtraction the panel would be shifted by the insets a second time.
    set_position(r.position - glm::vec2(insets_.left, insets_.top));
    set_size(r.size);
    const float b = float(UiTunables::PHONE_BEZEL_SHARE) * r.size.x;
    const float w = std::max(r.size.x - 2.f * b, 1.f);
    // The height follows the 360 x 780 shape but stays within the bezel. In a 300 x 640 panel with
    // a 10 px bezel, w is 280 and h is min(606.7, 620) = 606.7, centred with about 16.7 px above
    // and below.
    const float h = std::min(w * LOGICAL.y / LOGICAL.x, std::max(r.size.y - 2.f * b, 1.f));
    display_ = kv::Rect2((r.size - glm::vec2(w, h)) * 0.5f, glm::vec2(w, h));
    display_node_->set_position(display_.position);
    display_node_->set_size(display_.size);
    // The device pixels behind each logical pixel of the window.
    float device = 1.f;
    if (kv::Gui* g = gui(); g != nullptr && tree() != nullptr && g->parent() == tree()->root())
        device = std::max(1.f, kv::Platform::current().content_scale());
    if (Ui* hub = Ui::instance())
        if (auto* screen = dynamic_cast<PhoneScreen*>(hub->phone_screen())) {
            screen->set_pixel_size({int(std::lround(w * device)), int(std::lround(h * device))});
            // Fetched after set_pixel_size(), so that the display has the texture that belongs to
            // the new size.
            display_node_->set_texture(screen->texture());
        }
    queue_redraw();
}

// Takes a point relative to the panel. With the display at (10, 20) and 180 x 390 in size, (100,
// 215) is its middle and gives (180, 390). A point on the bezel gives values outside the logical
// screen; the result is not clamped.
glm::vec2 PhoneOverlay::to_display(glm::vec2 point) const {
    if (!(display_.size.x > 0.f && display_.size.y > 0.f)) return glm::vec2(0.f);
    return (point - display_.position) / display_.size * LOGICAL;
}

void PhoneOverlay::_draw(kv::Canvas& canvas) {
    if (bezel_) bezel_->draw(canvas, kv::Rect2(glm::vec2(0.f), size()));
}

// --- opening and closing ---

bool PhoneOverlay::is_animating() const {
    const auto tween = motion_.lock();
    return tween && tween->is_running();
}

// A change between open and keyboard focus is no change here, so no motion plays. The fingers are
// forgotten on closing, so that a touch begun on this phone cannot end as a tap on the next one.
void PhoneOverlay::on_state_(bool open) {
    const Tokens& t = UiKit::tokens_of(this);
    const PhoneModel* m = PhoneModel::of_hub();
    const std::string side = m != nullptr ? m->side : PhoneModel::SIDE_RIGHT;
    if (open && !open_) {
        open_ = true;
        place_();
        mouse_filter = kv::MouseFilter::STOP;
        // A phone opened while the host hides it plays no motion; set_visible_2d() shows it later.
        if (!shown_) return;
        motion_ = UiMotion::enter(this, side, t);
    } else if (!open && open_) {
        open_ = false;
        mouse_filter = kv::MouseFilter::IGNORE;
        fingers_.clear();
        if (visible()) motion_ = UiMotion::exit(this, side, t);
    }
}

void PhoneOverlay::set_visible_2d(bool shown) {
    shown_ = shown;
    if (open_) {
        if (shown) set_modulate({modulate().r, modulate().g, modulate().b, 1.f});
        set_visible(shown);
        return;
    }
    // The host hides the overlay while the closing motion may still be running. The tween is
    // stopped first, then position and opacity are put back, so the next opening does not start
    // from a half-finished motion.
    if (!shown && visible()) {
        if (const auto tween = motion_.lock()) tween->kill();
        motion_.reset();
        place_();
        set_modulate({modulate().r, modulate().g, modulate().b, 1.f});
        hide();
    }
}

// --- pointer on the panel ---

void PhoneOverlay::_gui_input(const kv::InputEvent& e) {
    // Emulated mouse events stem from touches, which _input() has already dealt with; handling
    // them here would send each tap twice.
    if (!open_ || e.emulated) return;
    const glm::vec2 local = glm::vec2(e.x, e.y) - panel_rect().position;
    if (e.type == kv::InputEvent::Type::MOUSE_BUTTON && e.pressed) {
        if (e.code == LEFT_BUTTON) {
            if (display_.contains(local)) send_(PhoneInput::tap(to_display(local)));
        } else if (e.code == RIGHT_BUTTON) {
            send_(PhoneInput::back());
        } else if (e.code == WHEEL_UP || e.code == WHEEL_DOWN) {
            const float f = 1.f;
            send_(PhoneInput::scroll({0.f, e.code == WHEEL_UP ? -f : f}).at_pos(to_display(local)));
        }
        // Any press on the panel is consumed, also one on the bezel that sent nothing, so it does
        // not reach what lies behind.
        e.consumed = true;
        return;
    }
    if (e.type == kv::InputEvent::Type::MOUSE_MOTION) {
        kv::Gui* g = gui();
        if (g != nullptr && g->is_mouse_button_held(LEFT_BUTTON)) {
            // Converts window movement to logical pixels: on a display 180 wide the factor is 2,
            // so 5 px become 10. The floor of 1 avoids a division by zero.
            const glm::vec2 scale = LOGICAL / glm::max(display_.size, glm::vec2(1.f));
            send_(PhoneInput::drag(to_display(local), glm::vec2(e.dx, e.dy) * scale));
        }
        e.consumed = true;
    }
}

// --- before the interface: touches, made-up mouse events, clicks outside ---

void PhoneOverlay::_input(const kv::InputEvent& e) {
    if (e.consumed) return;
    if (!open_) {
        fingers_.clear();
        return;
    }
    bool taken = false;
    if (e.type == kv::InputEvent::Type::TOUCH) {
        taken = touch_(e);
    } else if (e.type == kv::InputEvent::Type::DRAG) {
        taken = finger_drag_(e);
    } else if (is_mouse(e) && e.emulated) {
        // The touch behind this event was handled already, so inside the panel the event is just
        // swallowed.
        taken = panel_rect().contains({e.x, e.y});
    } else if (e.type == kv::InputEvent::Type::MOUSE_BUTTON && e.pressed && e.code == LEFT_BUTTON &&
               !panel_rect().contains({e.x, e.y})) {
        // The click that closes the phone is consumed and does not also act on the game.
        if (PhoneModel* m = PhoneModel::of_hub()) m->close();
        taken = true;
    }
    if (taken) e.consumed = true;
}

bool PhoneOverlay::app_owns_(glm::vec2 display_point) const {
    const PhoneModel* m = PhoneModel::of_hub();
    const PhoneAppRef app = m != nullptr ? m->app(m->current_app()) : nullptr;
    return app && app->owns_touch(display_point);
}

// Fingers that land outside are recorded too, because their release may close the phone. Whether a
// swipe may become a back step is settled at the press, by asking the current app if it owns that
// point.
bool PhoneOverlay::touch_(const kv::InputEvent& e) {
    const glm::vec2 p{e.x, e.y};
    if (!e.pressed) return release_(e.code, p);
    const kv::Rect2 panel = panel_rect();
    Finger f;
    f.start = f.last = p;
    f.down_msec = now_msec_source()();
    f.inside = panel.contains(p);
    f.swipe = f.inside && !app_owns_(to_display(p - panel.position));
    fingers_[e.code] = f;
    return f.inside;
}

bool PhoneOverlay::finger_drag_(const kv::InputEvent& e) {
    auto it = fingers_.find(e.code);
    if (it == fingers_.end()) return false;
    Finger& f = it->second;
    // Kept before `last` is overwritten; the pinch factor needs the distance from before this
    // move.
    const glm::vec2 previous = f.last;
    const glm::vec2 p{e.x, e.y};
    f.last = p;
    const float slop = float(UiTunables::PHONE_TOUCH_SLOP_PX);
    // Once set, this stays set, so a finger that wanders off and returns does not count as a tap.
    if (glm::distance(p, f.start) > slop) f.moved = true;
    // A finger that landed outside does not steer the phone, even after it slides onto the panel.
    if (!f.inside) return false;
    const kv::Rect2 panel = panel_rect();
    if (f.moved) {
        for (auto& [index, other] : fingers_) {
            if (index == e.code || !other.inside) continue;
            f.pinching = other.pinching = true;
            const float was = glm::distance(previous, other.last);
            const float now = glm::distance(p, other.last);
            // The factor is the new distance over the old: from 100 to 110 px gives 1.1. Fingers
            // almost on top of each other are left out, as the ratio would leap.
            if (was > 1.f && now > 0.f)
                send_(PhoneInput::pinch(to_display((p + other.last) * 0.5f - panel.position), now / was));
            return true;
        }
    }
    // `pinching` lasts until the finger lifts, so the one that stays down after a pinch does not
    // start to drag the page.
    if (f.moved && !f.pinching)
        send_(PhoneInput::drag(to_display(p - panel.position),
                               glm::vec2(e.dx, e.dy) * LOGICAL.x / std::max(display_.size.x, 1.f)));
    return true;
}

bool PhoneOverlay::release_(int index, glm::vec2 point) {
    auto it = fingers_.find(index);
    if (it == fingers_.end()) return false;
    const Finger f = it->second;
    fingers_.erase(it);
    const kv::Rect2 panel = panel_rect();
    if (f.pinching) return f.inside;
    if (!f.inside) {
        // Only a still finger that also lifts outside closes the phone; a drag outside is left to
        // the game.
        if (f.moved || panel.contains(point)) return false;
        if (PhoneModel* m = PhoneModel::of_hub()) m->close();
        return true;
    }
    const glm::vec2 travel = point - f.start;
    const int64_t held = now_msec_source()() - f.down_msec;
    // The swipe is tested before the tap. It must be quick, long enough and mostly level: with 90
    // px to the right, a vertical travel of 40 passes and 50 does not, the bound being 45.
    if (f.swipe && held <= UiTunables::PHONE_SWIPE_BACK_MSEC &&
        travel.x >= float(UiTunables::PHONE_SWIPE_BACK_SHARE) * panel.size.x && std::abs(travel.y) < 0.5f * travel.x) {
        send_(PhoneInput::back());
    } else if (!f.moved && display_.contains(f.start - panel.position)) {
        // Uses the point where the finger landed, so a small slip within the slop still hits what
        // was pressed.
        send_(PhoneInput::tap(to_display(f.start - panel.position)));
    }
    return true;
}

} // namespace korvane
