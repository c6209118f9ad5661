#pragma once
// TouchControls: the layer of on-screen driving buttons (scenes/touch_controls, root
// "TouchControls"), made by the driving HUD inside its safe frame. It lays its buttons out
// with TouchLayout, draws them, and turns fingers (and the left mouse button, as finger 99)
// into the game's named input actions: hold buttons and the steering strip press their
// actions with a strength while a finger is on them; tap buttons send one press and one
// release as action events, the release no sooner than TAP_HOLD_TICKS fixed-rate ticks
// after the press so that the car's poll sees it. A finger sliding onto a hold button or
// the strip enters it; a tap button is only ever pressed by landing on it. Every change of
// map mode, suspension, context or visibility and the game's pause release everything.
//
// All rectangles are in screen pixels of the layer's view; hit nodes (children named by the
// button ids) and drawing subtract the layer's origin on screen.
//
//   touch_controls.cpp       state, layout, fingers, actions and taps
//   touch_controls_draw.cpp  the faces

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/rect2.h"
#include "engine/ui/control.h"
#include "src/ui/kit/shape_mesh.h"
#include "src/ui/touch/touch_layout.h"

namespace kv {
class SceneRegistry;
}

namespace korvane {

class TouchControls : public kv::Control {
public:
    static constexpr const char* NODE_NAME = "TouchControls";
    static constexpr const char* SCENE_PATH = "scenes/touch_controls";
    static constexpr const char* MAP_MODE_IDS[] = {"map", "pause"};
    static constexpr int MOUSE_FINGER = 99;
    static constexpr const char* COVER_PHONE = "phone";
    static constexpr const char* COVER_RESULT = "result";

    TouchControls();
    ~TouchControls() override;

    static void register_scene(kv::SceneRegistry& registry);

    // Announced after every relayout.
    kv::Signal<> laid_out;

    void relayout();
    // A rectangle with area covers the buttons it intersects; an empty one removes the cover.
    void set_covered(const std::string& source, const kv::Rect2& rect);
    void set_map_open(bool open);
    bool is_map_open() const { return map_open_; }
    void set_suspended(bool suspended);
    bool is_suspended() const { return suspended_; }
    void set_context(const std::string& context);
    const std::string& context() const { return context_; }
    void set_stuck(bool stuck);
    void set_camera_enabled(bool enabled);

    // Every arranged button, covered and map-hidden ones included.
    std::map<std::string, kv::Rect2> layout_rects() const;
    // The shown buttons, in layout order.
    const TouchLayout::Specs& layout_specs() const { return shown_; }
    kv::Rect2 button_rect(const std::string& id) const;
    bool is_held(const std::string& id) const;
    int fingers_active() const;
    // Visible, or suspended while the hub shows touch controls (the HUD keeps their room).
    bool is_arranging() const;
    // The colours the faces were painted with: "outline", "accent", "surface", "text".
    std::map<std::string, glm::vec4> ui_colors() const { return colors_; }
    // The mesh of the faces as last built (tests).
    const ShapeMesh& faces() const { return faces_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _input(const kv::InputEvent& event) override;
    void _physics_process(double delta) override;
    void _draw(kv::Canvas& canvas) override;

private:
    // touch_controls.cpp
    bool in_tree_() const;
    void apply_visibility_();
    glm::vec2 view_size_() const;
    glm::vec2 origin_() const;
    const TouchButtonSpec* shown_at_(glm::vec2 p) const;
    const TouchButtonSpec* shown_by_id_(const std::string& id) const;
    void on_touch_(int finger, glm::vec2 p, bool pressed, const kv::InputEvent& event);
    void on_drag_(int finger, glm::vec2 p, const kv::InputEvent& event);
    void enter_(int finger, const TouchButtonSpec& spec, bool landed, float x);
    void leave_(int finger);
    void steer_(const TouchButtonSpec& strip, float x);
    void press_(const std::string& action, float strength);
    void release_(const std::string& action);
    void tap_press_(const std::string& action);
    void tap_release_(const std::string& action);
    void send_tap_release_(const std::string& action);
    void send_(const std::string& action, bool pressed, float strength);
    void release_everything_();
    void mark_dirty_();
    // touch_controls_draw.cpp
    void rebuild_faces_();

    TouchLayout::Specs all_;
    TouchLayout::Specs shown_;
    std::map<std::string, kv::Control*> hits_;
    std::map<int, std::string> fingers_;
    std::map<std::string, int> holders_;
    std::map<std::string, TouchButtonSpec> entered_;
    std::set<std::string> held_actions_;
    std::map<std::string, uint64_t> tap_frames_;
    std::map<std::string, int> pending_;
    float strip_x_ = 0.f;
    bool camera_ = false;
    bool stuck_ = false;
    std::string context_ = TouchLayout::DRIVING;
    double opacity_ = 0.7;
    bool map_open_ = false;
    bool suspended_ = false;
    bool started_ = false;
    std::map<std::string, kv::Rect2> covers_;

    ShapeMesh faces_;
    bool dirty_ = true;
    glm::vec2 faces_origin_{-1.f};
    std::map<std::string, glm::vec4> colors_;
};

} // namespace korvane
