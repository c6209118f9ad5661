// MapView: the per-frame step, the free-driving cursor and marker, the toast and the input.

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/render/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"

namespace korvane {

namespace {

// Physical keys (scancodes) and pad buttons the map reads.
constexpr int KEY_EQUALS = 46, KEY_MINUS = 45, KEY_KP_PLUS = 87, KEY_KP_MINUS = 86, KEY_DELETE = 76;
constexpr int KEY_RIGHT = 79, KEY_LEFT = 80, KEY_DOWN = 81, KEY_UP = 82;
constexpr int PAD_DPAD_UP = 11, PAD_DPAD_DOWN = 12;
constexpr int PAD_AXIS_LEFT_X = 0, PAD_AXIS_LEFT_Y = 1;
constexpr int MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 3, WHEEL_UP = 4, WHEEL_DOWN = 5;

bool action_pressed(const kv::InputEvent& e, const char* action) {
    return kv::InputMap::instance().event_is_action_pressed(e, action);
}

} // namespace

// Forgets a press, drag, pan or touch gesture that is still under way. handle_event fills
// held_keys_ and sticks_ from events rather than by polling, so a key or stick still held here
// counts as released until its next event.
void MapView::reset_input_() {
    pressed_ = dragging_ = panning_ = false;
    gesture_.reset();
    held_keys_ = {};
    sticks_.clear();
}

// --- frame ---

void MapView::_process(double delta) {
    if (!active_) return;
    if (!compact_ && screen_size_() != laid_out_screen_) full_sequence_();
    tick(delta);
}

void MapView::tick(double delta) {
    // The countdown comes before the active check, so a direct call to tick still runs the toast
    // down on an inactive view.
    if (toast_left_ > 0.0) {
        toast_left_ = std::max(toast_left_ - delta, 0.0);
        if (toast_left_ <= 0.0) hide_toast_();
    }
    if (!active_) return;
    const bool free = is_free_fullscreen_();
    // The cursor moves first because move_cursor may pan the map. sync_center_ then settles the
    // centre and update_pane_ places the pane from it.
    if (free)
        if (const glm::vec2 dir = cursor_direction(); dir != glm::vec2(0.f)) move_cursor(dir, delta);
    sync_center_();
    update_pane_();
    overlay_clock_ += delta;
    // refresh_overlays zeroes the clock itself, so a refresh from placing or clearing a marker
    // also restarts the period.
    if (overlay_clock_ >= OVERLAY_PERIOD_S) refresh_overlays();
    if (free && cursor_plane_) cursor_plane_->queue_redraw();
}

// --- cursor ---

double MapView::cursor_speed_px_s(double zoom) { return CURSOR_SPEED_PX_S / std::sqrt(std::max(zoom, 1.0)); }

// held_keys_ is ordered right, left, down, up, the same as arrows[] in handle_event, so opposite
// keys cancel out. The sticks of several devices add up, each tested against the dead zone by its
// whole length rather than per axis.
glm::vec2 MapView::cursor_direction() const {
    glm::vec2 dir(float(held_keys_[0]) - float(held_keys_[1]), float(held_keys_[2]) - float(held_keys_[3]));
    for (const auto& [device, stick] : sticks_)
        if (glm::length(stick) > STICK_DEADZONE) dir += stick;
    const float len = glm::length(dir);
    // Right and down together give (1, 1), length 1.41, which is scaled to (0.71, 0.71) so
    // diagonals are no faster. Shorter vectors stay as they are, so a half-pushed stick moves the
    // cursor slowly.
    return len > 1.f ? dir / len : dir;
}

void MapView::set_cursor_px(glm::vec2 px) { cursor_ = glm::clamp(px, glm::vec2(0.f), frame_.size); }

void MapView::set_cursor_world(const glm::vec3& world) { set_cursor_px(world_to_map(world)); }

// What the frame edge cuts off the step becomes a pan. In a frame 1000 px wide, a step from 995 to
// 1010 stops at 1000 and leaves an overshoot of 10; pan_by(-10) then shifts the map left,
// revealing what lies to the right.
void MapView::move_cursor(glm::vec2 dir, double delta) {
    const glm::vec2 wanted = cursor_ + dir * float(cursor_speed_px_s(zoom_level()) * delta);
    set_cursor_px(wanted);
    const glm::vec2 overshoot = wanted - cursor_;
    if (overshoot != glm::vec2(0.f)) pan_by(-overshoot);
}

void MapView::paint_cursor(kv::Canvas& canvas) {
    if (!active_ || !is_free_fullscreen_() || !has_tokens_) return;
    const glm::vec2 c = cursor_;
    const glm::vec2 arms[] = {{1.f, 0.f}, {-1.f, 0.f}, {0.f, 1.f}, {0.f, -1.f}};
    // The wide dark pass is finished before the thin ink pass starts, so no dark arm covers an ink
    // one.
    for (int pass = 0; pass < 2; ++pass)
        for (glm::vec2 a : arms)
            canvas.draw_line(c + a * 5.f, c + a * 16.f, pass ? colors_.ink : colors_.dark, pass ? 2.f : 5.f);
    canvas.draw_disc(c, 2.f, colors_.ink);
}

// --- marker ---

bool MapView::place_marker() {
    GameState* game = GameState::instance();
    if (!game || !data_ || compact_ || game->mode() != GameState::Mode::FREE) return false;
    int picked = -1;
    // Starting from the pick radius means a landmark further away can't win. On equal distances
    // the later landmark is taken.
    float best = PLACE_PICK_PX;
    for (size_t i = 0; i < data_->landmarks.size(); ++i) {
        const LandmarkRecord& l = data_->landmarks[i];
        if (!std::isfinite(l.x) || !std::isfinite(l.z)) continue;
        const float d = glm::distance(cursor_, world_to_map(glm::vec3(float(l.x), 0.f, float(l.z))));
        if (d <= best) {
            best = d;
            picked = int(i);
        }
    }
    // The landmark's id is tried first. If none is near, or the game refuses it, the ground point
    // under the cursor is tried, and the toast appears when that fails too.
    bool ok = picked >= 0 && game->set_free_marker_place(data_->landmarks[size_t(picked)].id);
    if (!ok) ok = game->set_free_marker_at(cursor_world());
    if (ok)
        hide_toast_();
    else
        show_toast_(Strings::t("map.no_road"));
    // Refreshing here shows the new pin without waiting for the next overlay period.
    refresh_overlays();
    return ok;
}

void MapView::clear_marker() {
    GameState* game = GameState::instance();
    if (!game || compact_ || game->mode() != GameState::Mode::FREE) return;
    game->clear_free_marker();
    refresh_overlays();
}

// --- toast ---

std::string MapView::toast_text() const { return toast_left_ > 0.0 && toast_label_ ? toast_label_->text() : ""; }

void MapView::show_toast_(const std::string& text) {
    if (!toast_ || !toast_label_) return;
    toast_label_->set_text(text);
    toast_->set_visible(true);
    toast_left_ = NO_ROAD_SECONDS;
    // The toast's rectangle comes from its minimum size, so the layout has to follow the text
    // change.
    layout_caption_();
}

void MapView::hide_toast_() {
    toast_left_ = 0.0;
    if (toast_) toast_->set_visible(false);
}

// --- input ---

void MapView::_gui_input(const kv::InputEvent& event) {
    if (compact_ && handle_event(event)) event.consumed = true;
}

// Returns 1 to zoom in, -1 to zoom out and 0 for other input. soft marks the directional inputs,
// which handle_event may pass on; it means something only beside a non-zero step. Key echoes are
// ignored, so a held key zooms once.
int MapView::zoom_input_(const kv::InputEvent& e, bool& soft) const {
    using Type = kv::InputEvent::Type;
    soft = false;
    if (e.type == Type::KEY && e.pressed && !e.echo) {
        if (e.code == KEY_EQUALS || e.code == KEY_KP_PLUS) return 1;
        if (e.code == KEY_MINUS || e.code == KEY_KP_MINUS) return -1;
    }
    if (e.type == Type::MOUSE_BUTTON && e.pressed && (e.code == WHEEL_UP || e.code == WHEEL_DOWN))
        return e.code == WHEEL_UP ? 1 : -1;
    if (e.type == Type::PAD_BUTTON && e.pressed && (e.code == PAD_DPAD_UP || e.code == PAD_DPAD_DOWN)) {
        soft = true;
        return e.code == PAD_DPAD_UP ? 1 : -1;
    }
    if (compact_) {
        soft = true;
        if (action_pressed(e, "ui_up")) return 1;
        if (action_pressed(e, "ui_down")) return -1;
    }
    return 0;
}

bool MapView::handle_event(const kv::InputEvent& e) {
    using Type = kv::InputEvent::Type;
    if (!active_) return false;
    if (e.type == Type::TOUCH || e.type == Type::DRAG) return handle_touch(e);
    if ((e.type == Type::MOUSE_BUTTON || e.type == Type::MOUSE_MOTION) && e.emulated) return false;
    // Recording an arrow doesn't consume it: the same event goes on to the zoom and action checks
    // below.
    if (e.type == Type::KEY && !e.echo) {
        const int arrows[] = {KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_UP};
        for (size_t i = 0; i < 4; ++i)
            if (e.code == arrows[i]) held_keys_[i] = e.pressed;
    }
    if (e.type == Type::PAD_AXIS && (e.code == PAD_AXIS_LEFT_X || e.code == PAD_AXIS_LEFT_Y))
        sticks_[e.device_id][e.code == PAD_AXIS_LEFT_X ? 0 : 1] = std::clamp(e.axis_value, -1.f, 1.f);
    bool soft = false;
    if (const int step = zoom_input_(e, soft); step != 0) {
        const int before = state_->zoom_index();
        state_->set_zoom(before + step);
        // On a compact map, a directional step that leaves the zoom index unchanged is reported as
        // unhandled, so it stays available to others. Wheel and key steps are consumed even at the
        // end of the range.
        return !(compact_ && soft && state_->zoom_index() == before);
    }
    if (e.type == Type::MOUSE_BUTTON || e.type == Type::MOUSE_MOTION) return handle_mouse_(e);
    if (is_free_fullscreen_()) {
        if (action_pressed(e, "accept_ride")) {
            place_marker();
            return true;
        }
        if (action_pressed(e, "secondary") || (e.type == Type::KEY && e.pressed && !e.echo && e.code == KEY_DELETE)) {
            clear_marker();
            return true;
        }
    }
    return false;
}

bool MapView::handle_mouse_(const kv::InputEvent& e) {
    using Type = kv::InputEvent::Type;
    // The position is taken relative to the frame's corner, the same space as cursor_ and
    // world_to_map.
    const glm::vec2 at = glm::vec2(e.x, e.y) - global_rect().position - frame_.position;
    const bool inside = at.x >= 0.f && at.y >= 0.f && at.x <= frame_.size.x && at.y <= frame_.size.y;
    if (e.type == Type::MOUSE_MOTION) {
        if (pressed_) {
            if (dragging_) {
                pan_by({e.dx, e.dy});
            } else if (glm::distance(at, press_at_) > DRAG_START_PX) {
                dragging_ = true;
                // The first pan covers the whole way from the press point, so the distance spent
                // reaching the threshold isn't lost. Later motion adds its own deltas.
                pan_by(at - press_at_);
            }
            return true;
        }
        if (panning_) {
            pan_by({e.dx, e.dy});
            return true;
        }
        if (is_free_fullscreen_() && inside) set_cursor_px(at);
        return false;
    }
    if (e.code == MOUSE_LEFT) {
        if (e.pressed) {
            if (!inside) return false;
            pressed_ = true;
            dragging_ = false;
            press_at_ = at;
            return true;
        }
        // A release counts only after a press that began inside the frame. It places a marker if
        // the pointer never passed the drag threshold in between.
        if (!pressed_) return false;
        const bool was_drag = dragging_;
        pressed_ = dragging_ = false;
        if (!was_drag && is_free_fullscreen_()) {
            set_cursor_px(at);
            place_marker();
        }
        return true;
    }
    if (e.code == MOUSE_MIDDLE || e.code == MOUSE_RIGHT) {
        if (!e.pressed) {
            panning_ = false;
            return false;
        }
        // A pan starts only inside the frame, while a release ends it anywhere and is left
        // unhandled.
        panning_ = inside;
        return inside;
    }
    return false;
}

// An active view reports each touch event as handled, even when the gesture yields no action yet.
bool MapView::handle_touch(const kv::InputEvent& e) {
    if (!active_) return false;
    for (const MapGesture::Action& a : gesture_.feed(e)) {
        if (a.kind == MapGesture::Action::Kind::ZOOM) {
            for (int i = 0; i < std::abs(a.steps); ++i)
                a.steps > 0 ? state_->zoom_in() : state_->zoom_out();
        } else if (a.kind == MapGesture::Action::Kind::PAN) {
            pan_by(a.delta);
        } else {
            const glm::vec2 local = a.pos - global_rect().position;
            // Listeners get the tap in view coordinates, whether or not it falls inside the frame.
            // The marker below uses frame coordinates and needs the tap inside.
            tapped.emit(local);
            const glm::vec2 at = local - frame_.position;
            if (is_free_fullscreen_() && at.x >= 0.f && at.y >= 0.f && at.x <= frame_.size.x && at.y <= frame_.size.y) {
                set_cursor_px(at);
                place_marker();
            }
        }
    }
    return true;
}

} // namespace korvane
