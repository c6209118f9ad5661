/*
 * Runs one 2D interface: it finds the controls under its parent node, lays them out, draws them
 * and routes input to them. Layout, drawing, hit-testing and focus search all walk one sorted list
 * of top-level controls. Each frame update() handles queued input, repeats held focus moves and
 * then, by default, lays out. Pointer events go to the control under the pointer or the one
 * holding capture, other events to the focus owner and then to navigation. Focus, hover and
 * capture are raw pointers paired with lifetime tokens, because handlers can free controls.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/input/input_map.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_actions.h"

namespace kv {

namespace {

// One switch for every Gui in the process. When off, update() skips layout, but drawing, pointer
// input, focus moves and find() still run it on demand.
std::atomic<bool> layout_every_frame{true};

// Maps a root node to the Gui that serves it, so find_for() can walk up from a node and stop at
// the nearest one.
std::unordered_map<const Node*, Gui*>& registry() {
    static std::unordered_map<const Node*, Gui*> map;
    return map;
}

template <class T> T* alive(T* p, const std::weak_ptr<void>& token) { return p && !token.expired() ? p : nullptr; }

// Indexed by Side, and navigate() casts the index back to Side, so the order must match that enum.
constexpr std::array<const char*, 4> SIDE_ACTIONS = {UiActions::LEFT, UiActions::UP, UiActions::RIGHT, UiActions::DOWN};

// Child indices from the top of the tree, for ordering controls in tree order.
std::vector<size_t> tree_path(const Node* n) {
    std::vector<size_t> path;
    for (; n && n->parent(); n = n->parent()) {
        const auto& kids = n->parent()->children();
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == n) {
                path.push_back(i);
                break;
            }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

Gui::Gui(std::string name) : Node(std::move(name)) {}

Gui::~Gui() {
    if (root_) {
        auto it = registry().find(root_);
        // Another Gui under the same parent may have taken over the entry, which then has to stay.
        if (it != registry().end() && it->second == this) registry().erase(it);
    }
}

Gui* Gui::find_for(const Node* node) {
    const auto& reg = registry();
    if (reg.empty()) return nullptr;
    for (const Node* n = node; n; n = n->parent()) {
        auto it = reg.find(n);
        if (it != reg.end()) return it->second;
    }
    return nullptr;
}

void Gui::_enter_tree() {
    root_ = parent();
    if (!root_) return;
    registry()[root_] = this;
    scan(root_);
    SceneTree* t = tree();
    // Only a Gui directly under the tree's root takes events straight from the tree; any Gui also
    // handles what push_input() queues.
    if (root_ == t->root()) t->set_gui_input_handler([this](const InputEvent& e) { gui_input(e); });
    last_real_time_ = t->real_time();
    if (auto* view = dynamic_cast<Viewport*>(root_)) {
        set_size(glm::vec2(view->size_2d()));
        draw_connection_ = view->draw_2d.connect(lifetime(), [this, view](Canvas& canvas) {
            set_size(glm::vec2(view->size_2d()));
            draw(canvas);
        });
    }
    frame_connection_ = t->process_frame_finished.connect(lifetime(), [this] {
        double now = tree()->real_time();
        double delta = std::max(0.0, now - last_real_time_);
        last_real_time_ = now;
        update(delta);
    });
}

void Gui::_exit_tree() {
    frame_connection_.disconnect();
    draw_connection_.disconnect();
    SceneTree* t = tree();
    if (t && root_ == t->root()) t->set_gui_input_handler(nullptr);
    if (root_) {
        auto it = registry().find(root_);
        if (it != registry().end() && it->second == this) registry().erase(it);
    }
    for (Control* c : tops_)
        c->gui_ = nullptr;
    tops_.clear();
    focus_ = hover_ = capture_ = nullptr;
    root_ = nullptr;
}

// Descends through plain nodes to the first control on each branch. That control becomes top-level
// and its whole subtree gets this Gui, except a nested root with a Gui of its own, which is
// skipped with everything below it.
void Gui::scan(Node* n) {
    for (const auto& child : n->children()) {
        Node* k = child.get();
        if (k == this) continue;
        auto it = registry().find(k);
        if (it != registry().end() && it->second != this) continue; // a view with its own Gui
        if (auto* c = dynamic_cast<Control*>(k)) {
            std::vector<Node*> stack{c};
            while (!stack.empty()) {
                Node* m = stack.back();
                stack.pop_back();
                if (registry().count(m) && m != root_) continue;
                if (auto* mc = dynamic_cast<Control*>(m)) mc->gui_ = this;
                for (const auto& g : m->children())
                    stack.push_back(g.get());
            }
            add_top_level(c);
        } else {
            scan(k);
        }
    }
}

void Gui::add_top_level(Control* c) {
    if (std::find(tops_.begin(), tops_.end(), c) != tops_.end()) return;
    tops_.push_back(c);
    c->layout_dirty_ = true;
    order_dirty_ = layout_dirty_ = redraw_ = true;
}

void Gui::remove_top_level(Control* c) {
    auto it = std::find(tops_.begin(), tops_.end(), c);
    if (it == tops_.end()) return;
    tops_.erase(it);
    redraw_ = true;
}

// Compares addresses and calls nothing on c: lost focus is announced by the focus_changed signal
// with null, not by a focus_changed() call on the control.
void Gui::control_leaving(Control* c) {
    if (focus_ == c) {
        focus_ = nullptr;
        focus_changed.emit(nullptr);
    }
    if (hover_ == c) hover_ = nullptr;
    if (capture_ == c) capture_ = nullptr;
    remove_top_level(c);
}

// Takes in descendants too: hiding a panel drops focus, hover or capture held inside it. Focus and
// hover go through set_focus() and update_hover(), so the control that loses them is told.
void Gui::control_hidden(Control* c) {
    Control* f = focus_owner();
    if (f && (f == c || c->is_ancestor_of(f))) set_focus(nullptr);
    Control* h = hovered();
    if (h && (h == c || c->is_ancestor_of(h))) update_hover(nullptr);
    if (capture_ && (capture_ == c || c->is_ancestor_of(capture_))) capture_ = nullptr;
}

// Sorts by canvas layer, then by tree path, giving back-to-front order. Paths compare element by
// element, so within a layer {0, 2} comes before {0, 2, 1} and that before {1}; a control on no
// layer counts as layer 0. layout() and draw() iterate over a copy, as the control code they run
// may change the list.
const std::vector<Control*>& Gui::top_levels() {
    if (order_dirty_) {
        order_dirty_ = false;
        std::vector<std::pair<std::pair<int, std::vector<size_t>>, Control*>> keyed;
        for (Control* c : tops_) {
            const CanvasLayer* l = CanvasLayer::of(c);
            keyed.push_back({{l ? l->layer() : 0, tree_path(c)}, c});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        tops_.clear();
        for (auto& k : keyed)
            tops_.push_back(k.second);
    }
    return tops_;
}

void Gui::set_size(glm::vec2 size) {
    if (size == size_) return;
    size_ = size;
    for (Control* c : tops_)
        c->layout_dirty_ = true;
    layout_dirty_ = redraw_ = true;
}

void Gui::set_theme(std::shared_ptr<Theme> theme) {
    theme_ = std::move(theme);
    auto restyle = [this] {
        for (Control* c : std::vector<Control*>(tops_))
            c->propagate_theme_changed();
    };
    theme_connection_.disconnect();
    if (theme_) theme_connection_ = theme_->changed.connect(lifetime(), restyle);
    restyle();
}

InputMap* Gui::input_map() const { return map_ ? map_ : &InputMap::instance(); }

// --- frame ---

void Gui::update(double delta) {
    if (auto* view = dynamic_cast<Viewport*>(root_)) set_size(glm::vec2(view->size_2d()));
    handle_queued_input();
    if (repeating_ && delta > 0.0) {
        repeat_left_ -= delta;
        // Adds the interval instead of resetting, so a long frame makes up missed moves: with 0.25
        // s left, a 0.5 s frame and an interval of 0.25 s, the timer goes to -0.25, then 0, then
        // 0.25, which is two moves.
        while (repeating_ && repeat_left_ <= 0.0) {
            move_focus(repeat_side_);
            repeat_left_ += REPEAT_INTERVAL_S;
        }
    }
    if (layout_every_frame) layout();
}

void Gui::set_layout_every_frame(bool every_frame) { layout_every_frame = every_frame; }

// Flags are cleared before the work, so a control that asks for layout while being laid out gets
// another pass. MAX_LAYOUT_PASSES stops controls that keep asking; what is left stays flagged for
// the next call.
void Gui::layout() {
    for (int pass = 0; pass < MAX_LAYOUT_PASSES && layout_dirty_; ++pass) {
        layout_dirty_ = false;
        for (Control* c : std::vector<Control*>(top_levels())) {
            if (!c->layout_dirty_) continue;
            c->layout_dirty_ = false;
            // A hidden control loses its flag without being laid out, so showing it has to queue
            // layout again.
            if (c->visible()) c->layout_in_parent(size_);
        }
    }
}

void Gui::draw(Canvas& canvas) {
    layout();
    // A view whose 2D content has a size of its own stretches it to the view.
    glm::mat3 stretch(1.f);
    if (auto* view = dynamic_cast<Viewport*>(root_); view && size_.x > 0.f && size_.y > 0.f) {
        // Content 960 wide in a view 1920 wide gives k.x = 2. The stretch is applied after the
        // layer's offset, so an offset of 10 then lands at 20.
        const glm::vec2 k = glm::vec2(view->size()) / size_;
        stretch[0][0] = k.x;
        stretch[1][1] = k.y;
    }
    for (Control* c : std::vector<Control*>(top_levels())) {
        const CanvasLayer* l = CanvasLayer::of(c);
        if (l && !l->visible()) continue;
        glm::mat3 t(1.f);
        if (l) t[2] = glm::vec3(l->offset(), 1.f);
        c->draw_tree(canvas, stretch * t, glm::vec4(1.f));
    }
    canvas.set_transform(glm::mat3(1.f));
    canvas.set_modulate(glm::vec4(1.f));
    redraw_ = false;
}

const Canvas& Gui::build_canvas() {
    layout();
    if (redraw_) {
        canvas_.clear();
        draw(canvas_);
    }
    return canvas_;
}

// --- input ---

void Gui::push_input(const InputEvent& e) {
    queue_.push_back(e);
    // Only touches and drags with code 0 get a mouse twin, queued right behind them, so controls
    // that handle just the mouse work by touch. Twins are marked emulated, and an emulated event
    // gets no further twin.
    if (e.emulated || e.code != 0) return;
    if (e.type == InputEvent::Type::TOUCH) {
        InputEvent m = InputEvent::mouse_button(1, e.pressed, e.x, e.y);
        m.emulated = true;
        m.synthetic = e.synthetic;
        queue_.push_back(m);
    } else if (e.type == InputEvent::Type::DRAG) {
        InputEvent m = InputEvent::mouse_motion(e.x, e.y, e.dx, e.dy);
        m.emulated = true;
        m.synthetic = e.synthetic;
        queue_.push_back(m);
    }
}

void Gui::handle_queued_input() {
    // Events pushed while these are handled wait for the next call.
    if (queue_.empty()) return;
    std::vector<InputEvent> events = std::move(queue_);
    queue_.clear();
    for (const InputEvent& e : events)
        gui_input(e);
}

Control* Gui::control_at(glm::vec2 p) const {
    const auto& tops = const_cast<Gui*>(this)->top_levels();
    for (size_t i = tops.size(); i-- > 0;) {
        Control* c = tops[i];
        const CanvasLayer* l = CanvasLayer::of(c);
        if (l && !l->visible()) continue;
        if (Control* hit = c->control_at(p)) return hit;
    }
    return nullptr;
}

void Gui::gui_input(const InputEvent& e) {
    if (e.consumed) return;
    switch (e.type) {
    case InputEvent::Type::MOUSE_MOTION: {
        // Hit-testing reads rects, so pending layout has to run first.
        layout();
        Control* hit = control_at({e.x, e.y});
        update_hover(hit);
        // Hover follows the pointer, but motion goes to the capturing control, so a drag continues
        // outside its rect.
        Control* cap = alive(capture_, capture_token_);
        deliver_pointer(cap ? cap : hit, e);
        return;
    }
    case InputEvent::Type::MOUSE_BUTTON: {
        if (e.code >= 0 && e.code < 32) {
            if (e.pressed)
                buttons_held_ |= 1u << e.code;
            else
                buttons_held_ &= ~(1u << e.code);
        }
        layout();
        Control* hit = control_at({e.x, e.y});
        Control* cap = alive(capture_, capture_token_);
        if (e.pressed) {
            if (hit && hit->can_take_focus(true)) set_focus(hit);
            // A press of button 1 captures the control it hits: press on A, move over B, release,
            // and A gets the release even though B is under the pointer.
            if (e.code == 1 && hit) {
                capture_ = hit;
                capture_token_ = hit->lifetime().token();
            }
            deliver_pointer(hit, e);
        } else {
            Control* target = (e.code == 1 && cap) ? cap : hit;
            if (e.code == 1) capture_ = nullptr;
            deliver_pointer(target, e);
        }
        return;
    }
    case InputEvent::Type::TOUCH:
    case InputEvent::Type::DRAG: {
        layout();
        deliver_pointer(control_at({e.x, e.y}), e);
        return;
    }
    case InputEvent::Type::KEY:
    case InputEvent::Type::PAD_BUTTON:
    case InputEvent::Type::PAD_AXIS:
    case InputEvent::Type::ACTION:
        // The focused control reads the ui_* actions too, before any navigation made them.
        UiActions::ensure(*input_map());
        deliver_focus(e);
        if (!e.consumed) navigate(e);
        return;
    }
}

void Gui::deliver_pointer(Control* target, const InputEvent& e) {
    // The wheel goes on up past controls that stop the pointer until one uses it (a
    // scrolling list of buttons scrolls under the pointer's button).
    const bool wheel = e.type == InputEvent::Type::MOUSE_BUTTON && e.code >= 4 && e.code <= 7;
    for (Control* c = target; c && !e.consumed; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::IGNORE) continue;
        // The handler may free the control, so the token is checked before c is touched again or
        // its parent is read.
        std::weak_ptr<void> token = c->lifetime().token();
        c->deliver_gui_input(e);
        if (token.expired()) return;
        if (c->mouse_filter == MouseFilter::STOP && !wheel) e.consumed = true;
    }
}

void Gui::deliver_focus(const InputEvent& e) {
    Control* f = focus_owner();
    if (!f || !f->is_visible_in_tree()) return;
    // Unlike in deliver_pointer(), mouse_filter plays no part, so the event climbs until a handler
    // consumes it.
    for (Control* c = f; c && !e.consumed; c = c->parent_control()) {
        std::weak_ptr<void> token = c->lifetime().token();
        c->deliver_gui_input(e);
        if (token.expired()) return;
    }
}

void Gui::start_repeat(Side side, const InputEvent& e) {
    (void)e;
    repeating_ = true;
    repeat_side_ = side;
    repeat_action_ = SIDE_ACTIONS[size_t(side)];
    repeat_left_ = REPEAT_DELAY_S;
}

void Gui::navigate(const InputEvent& e) {
    InputMap* map = input_map();
    UiActions::ensure(*map);
    const bool pad = e.device() == InputDevice::GAMEPAD;
    // A held pad direction ends on its release (button up, or the stick back in its dead zone).
    if (repeating_ && pad) {
        bool ends = map->event_is_action_released(e, repeat_action_);
        // An axis event that no longer matches the held action ends the repeat only when its axis
        // is bound to that action, so movement on another axis leaves it running.
        if (e.type == InputEvent::Type::PAD_AXIS && !map->event_is_action(e, repeat_action_))
            for (const InputBinding& b : map->action_get_events(repeat_action_))
                if (b.kind == InputBinding::Kind::PAD_AXIS && b.code == e.code) ends = true;
        if (ends) repeating_ = false;
    }
    // Comes after the release check, so a held direction ends even when nothing has focus.
    if (!focus_owner()) return;
    for (size_t i = 0; i < SIDE_ACTIONS.size(); ++i) {
        if (!map->event_is_action_pressed(e, SIDE_ACTIONS[i], true)) continue;
        e.consumed = true;
        // A stick past the dead zone sends a stream of events: only the first one moves.
        if (e.type == InputEvent::Type::PAD_AXIS && repeating_ && repeat_action_ == SIDE_ACTIONS[i]) return;
        move_focus(Side(i));
        if (pad) start_repeat(Side(i), e);
        return;
    }
    if (map->event_is_action_pressed(e, UiActions::FOCUS_NEXT, true)) {
        e.consumed = true;
        focus_step(true);
    } else if (map->event_is_action_pressed(e, UiActions::FOCUS_PREV, true)) {
        e.consumed = true;
        focus_step(false);
    }
}

// --- focus ---

Control* Gui::focus_owner() const { return alive(focus_, focus_token_); }
Control* Gui::hovered() const { return alive(hover_, hover_token_); }

void Gui::set_focus(Control* c) {
    Control* old = focus_owner();
    if (c == old) return;
    focus_ = c;
    focus_token_ = c ? c->lifetime().token() : std::weak_ptr<void>();
    redraw_ = true;
    if (old) old->focus_changed(false);
    // The old owner's handler may have moved focus or freed c, so c is told only if it still has
    // focus, and the signal reports the owner at that point.
    if (c && focus_owner() == c) c->focus_changed(true);
    focus_changed.emit(focus_owner());
}

void Gui::update_hover(Control* now) {
    Control* old = hovered();
    if (now == old) return;
    hover_ = now;
    hover_token_ = now ? now->lifetime().token() : std::weak_ptr<void>();
    if (old) old->set_hovered(false);
    if (now) now->set_hovered(true);
}

// Gathers focusable controls in tree order, parents before children. Children are pushed in
// reverse so the first is popped first, and a hidden control drops its whole subtree.
void Gui::collect_focusable(std::vector<Control*>& out) const {
    std::vector<Control*> stack;
    const auto& tops = const_cast<Gui*>(this)->top_levels();
    for (Control* top : tops) {
        stack.push_back(top);
        while (!stack.empty()) {
            Control* c = stack.back();
            stack.pop_back();
            if (!c->visible()) continue;
            if (c->can_take_focus(false)) out.push_back(c);
            const auto& kids = c->children();
            for (size_t i = kids.size(); i-- > 0;)
                if (auto* k = dynamic_cast<Control*>(kids[i].get())) stack.push_back(k);
        }
    }
}

Control* Gui::nearest_in_direction(Control* from, Side side) const {
    std::vector<Control*> all;
    collect_focusable(all);
    const Rect2 a = from->global_rect();
    const int axis = (side == Side::LEFT || side == Side::RIGHT) ? 0 : 1, cross = 1 - axis;
    const float dir = (side == Side::RIGHT || side == Side::BOTTOM) ? 1.f : -1.f;
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Control* c : all) {
        if (c == from) continue;
        const Rect2 b = c->global_rect();
        // Only what lies ahead: its centre past ours, and its near edge past our middle.
        float along = (b.center()[axis] - a.center()[axis]) * dir;
        if (along <= 0.5f) continue;
        float near_edge = dir > 0 ? b.position[axis] : b.end()[axis];
        if ((near_edge - a.center()[axis]) * dir < 0.f) continue;
        float gap = dir > 0 ? b.position[axis] - a.end()[axis] : a.position[axis] - b.end()[axis];
        gap = std::max(gap, 0.f);
        float side_gap = std::max({0.f, b.position[cross] - a.end()[cross], a.position[cross] - b.end()[cross]});
        // Controls in line with this one (overlapping across the move) come first; past
        // them, the nearest by distance with the sideways gap counting three times.
        float score = gap + 3.f * side_gap + 0.01f * std::abs(b.center()[cross] - a.center()[cross]);
        // The penalty ranks controls off to the side behind those in line. Moving right from x
        // 0..100, y 0..40: one at x 120 in the same row scores 20, one at x 110, y 50..90 scores
        // 10 + 30 + 0.5 plus 1e6, so the first wins.
        if (side_gap > 0.f) score += 1e6f;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

bool Gui::move_focus(Side side) {
    Control* from = focus_owner();
    if (!from) return false;
    layout();
    if (Control* n = from->focus_neighbor(side)) {
        // A control that is its own neighbour blocks the move on that side.
        if (n == from) return false;
        // A set neighbour that cannot take focus now falls through to the search by position.
        if (n->can_take_focus(false)) {
            set_focus(n);
            return true;
        }
    }
    Control* c = nearest_in_direction(from, side);
    if (!c) return false;
    set_focus(c);
    return true;
}

bool Gui::focus_step(bool forward) {
    Control* from = focus_owner();
    if (from) {
        Control* n = forward ? from->focus_next() : from->focus_previous();
        if (n && n->can_take_focus(false)) {
            set_focus(n);
            return true;
        }
    }
    std::vector<Control*> all;
    collect_focusable(all);
    if (all.empty()) return false;
    // Without an owner, or with one no longer in the list, the search gives end() and the step
    // enters at the first control, or at the last when going back. Otherwise it wraps at both
    // ends.
    auto it = std::find(all.begin(), all.end(), from);
    Control* to = nullptr;
    if (it == all.end())
        to = forward ? all.front() : all.back();
    else if (forward)
        to = std::next(it) == all.end() ? all.front() : *std::next(it);
    else
        to = it == all.begin() ? all.back() : *std::prev(it);
    if (to == from) return false;
    set_focus(to);
    return true;
}

// --- lookup ---

Control* Gui::find(std::string_view path) {
    // Pending layout runs first so that rects read from the result are current, which rect_of()
    // relies on.
    layout();
    return Control::find(root_, path);
}

std::optional<Rect2> Gui::rect_of(std::string_view path) {
    Control* c = find(path);
    if (!c) return std::nullopt;
    return c->global_rect();
}

} // namespace kv
