#pragma once
// Gui: the interface of one root (the window, or an offscreen Viewport). Add it as a child
// of the root (a Viewport's Gui takes the view's 2D size and draws into the view's canvas
// each time the view renders, stretched to the view's size); the controls of that root (its descendants, except those
// under a nested Viewport with its own Gui) are its controls. It holds their focus owner, hover and pointer capture,
// lays them out once a frame and draws them in canvas-layer order.
//
// Frame order: input (the window's Gui takes the GUI phase of SceneTree::input_event; a
// view's Gui its own queue, push_input), then the tree's process pass (tweens, game code),
// then, at the end of the frame, update(): queued input, pad repeat, layout. Drawing
// (draw / build_canvas) follows when the frame is drawn.
//
// Focus: ui_up/down/left/right move it to the explicit neighbour when set, else to the
// nearest focusable control in that direction; ui_focus_next / ui_focus_prev follow the
// explicit chain, else tree order. Keys repeat by their key-repeat (echo) events; a pad
// direction held repeats after REPEAT_DELAY_S every REPEAT_INTERVAL_S.
//
//   auto* gui = tree.root()->add_new_child<kv::Gui>();   // the window's interface
//   gui->set_size({1280, 720});
//   auto* menu = tree.root()->add_new_child<kv::VBox>("Menu");
//   ...
//   gui->layout();
//   kv::Rect2 r = *gui->rect_of("Menu/**/Play");

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/render/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_types.h"

namespace kv {

class Control;
class InputMap;
class Theme;

class Gui : public Node {
public:
    static constexpr double REPEAT_DELAY_S = 0.45;
    static constexpr double REPEAT_INTERVAL_S = 0.1;
    static constexpr int MAX_LAYOUT_PASSES = 4;

    explicit Gui(std::string name = "Gui");
    ~Gui() override;

    // The Gui that owns `node` (the nearest one up the tree), or null.
    static Gui* find_for(const Node* node);
    // Whether every interface is laid out at the end of each frame (on by default). A run that
    // never draws (--headless) turns it off: an interface is then laid out only when something
    // needs its geometry (drawing, input it receives, a call to layout()).
    static void set_layout_every_frame(bool every_frame);

    // The root's size in px (the window's, or the view's); top-level anchors resolve in it.
    void set_size(glm::vec2 size);
    glm::vec2 size() const { return size_; }

    // The theme controls fall back to before the engine default (null: none).
    void set_theme(std::shared_ptr<Theme> theme);
    const std::shared_ptr<Theme>& theme() const { return theme_; }

    // The input map the ui_* actions are read from (InputMap::instance() unless set).
    void set_input_map(InputMap* map) { map_ = map; }
    InputMap* input_map() const;

    // --- frame ---
    // Queued input, pad repeat after `delta` real seconds, then layout.
    void update(double delta);
    // Lays out the dirty top-level controls (a few passes while wrapping text settles).
    void layout();
    // Draws every visible control, canvas layer by layer, into `canvas` (not cleared).
    void draw(Canvas& canvas);
    // The Gui's own canvas, rebuilt when something asked for a redraw (for the window).
    const Canvas& build_canvas();
    bool redraw_pending() const { return redraw_; }
    void queue_redraw() { redraw_ = true; }

    // --- input ---
    // The GUI phase: pointer events to the control under the pointer, keys and pad to the
    // focus owner, then focus moves. Sets event.consumed when a control used the event.
    void gui_input(const InputEvent& e);
    // An offscreen view's input: queued, handled at the next update() (input map first).
    void push_input(const InputEvent& e);
    // Handles the queued input now, in order, instead of at the next update().
    void handle_queued_input();
    size_t queued_input() const { return queue_.size(); }

    // --- focus ---
    Control* focus_owner() const;
    void set_focus(Control* c);
    // Moves focus one step that way (neighbour, else geometry); true when it moved.
    bool move_focus(Side side);
    bool focus_step(bool forward);
    Control* hovered() const;
    // Whether a mouse button (1 left) is held, as the Gui saw its events.
    bool is_mouse_button_held(int button) const { return button >= 0 && button < 32 && (buttons_held_ >> button) & 1u; }
    // Emitted with the new focus owner (null: none) after focus changed.
    Signal<Control*> focus_changed;
    // The topmost control under the point (Gui space), or null.
    Control* control_at(glm::vec2 p) const;

    // --- lookup (lays out first, so rects are current) ---
    Control* find(std::string_view path);
    std::optional<Rect2> rect_of(std::string_view path);

    // Top-level controls in drawing order (lower canvas layers first).
    const std::vector<Control*>& top_levels();

    // Internal (Control): registration and notices.
    void add_top_level(Control* c);
    void remove_top_level(Control* c);
    void control_leaving(Control* c);
    void control_hidden(Control* c);
    void mark_layout_dirty() { layout_dirty_ = true; }
    void mark_order_dirty() { order_dirty_ = true; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void scan(Node* n);
    void deliver_pointer(Control* target, const InputEvent& e);
    void deliver_focus(const InputEvent& e);
    void navigate(const InputEvent& e);
    void update_hover(Control* now);
    void collect_focusable(std::vector<Control*>& out) const;
    Control* nearest_in_direction(Control* from, Side side) const;
    void start_repeat(Side side, const InputEvent& e);

    Node* root_ = nullptr;
    glm::vec2 size_{1280.f, 720.f};
    std::shared_ptr<Theme> theme_;
    InputMap* map_ = nullptr;
    std::vector<Control*> tops_;
    bool order_dirty_ = true;
    bool layout_dirty_ = true;
    bool redraw_ = true;
    Canvas canvas_;
    std::vector<InputEvent> queue_;
    Control* focus_ = nullptr;
    std::weak_ptr<void> focus_token_;
    Control* hover_ = nullptr;
    std::weak_ptr<void> hover_token_;
    Control* capture_ = nullptr;
    std::weak_ptr<void> capture_token_;
    bool repeating_ = false;
    Side repeat_side_ = Side::TOP;
    std::string repeat_action_;
    double repeat_left_ = 0.0;
    double last_real_time_ = -1.0;
    Connection frame_connection_;
    Connection draw_connection_;
    Connection theme_connection_;
    uint32_t buttons_held_ = 0;
};

} // namespace kv
