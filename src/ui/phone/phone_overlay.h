#pragma once
// PhoneOverlay ("PhoneOverlay"): the phone panel on the driving screen, made by the HUD in
// its safe frame. It draws a bezel, shows the phone screen's picture in a display area of the
// phone's 360:780 proportions ("Display"), slides in from its side when the phone opens and
// out when it closes, stays hidden while the full-screen map is up (set_visible_2d), and turns
// pointer and touch input on the panel into phone inputs sent through the model:
//   mouse: a left press in the display taps there, a right press anywhere steps back, the
//     wheel scrolls, a motion with the left button held drags; a left press outside the panel
//     closes the phone (and reaches nothing else);
//   touch: a finger that lifts within 8 px of where it landed taps there, one that moves
//     drags, two fingers pinch, a quick swipe to the right over a quarter of the panel steps
//     back, and a tap outside the panel closes the phone.
// Mouse events that the platform makes from touches are ignored, so a touch never clicks too.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/rect2.h"
#include "engine/ui/control.h"
#include "src/ui/kit/insets.h"
#include "src/ui/kit/ui_motion.h"

namespace kv {
class StyleBox;
class TextureRect;
class Tween;
} // namespace kv

namespace korvane {

class PhoneModel;
class PhoneScreen;
struct PhoneInput;

class PhoneOverlay : public kv::Control {
public:
    static constexpr const char* NODE_NAME = "PhoneOverlay";
    static constexpr float PANEL_INSET_PX = 0.01f;

    PhoneOverlay();
    ~PhoneOverlay() override;

    void layout(glm::vec2 screen, const Insets& insets);
    // In the HUD view; empty before the first layout.
    kv::Rect2 panel_rect() const;
    // In panel coordinates.
    kv::Rect2 display_rect() const { return display_; }
    // A panel-local point in logical phone pixels; (0, 0) when the display has no area.
    glm::vec2 to_display(glm::vec2 point) const;
    bool is_open() const { return open_; }
    void set_visible_2d(bool shown);
    bool is_animating() const;
    MotionRecord last_motion() const { return UiMotion::last(this); }
    kv::TextureRect* display() const { return display_node_; }
    // The monotonic milliseconds the touch gestures time (tests replace it).
    static std::function<int64_t()>& now_msec_source();

protected:
    void _ready() override;
    void _input(const kv::InputEvent& event) override;
    void _gui_input(const kv::InputEvent& event) override;
    void _draw(kv::Canvas& canvas) override;

private:
    struct Finger {
        glm::vec2 start{0.f};
        glm::vec2 last{0.f};
        int64_t down_msec = 0;
        bool inside = false;
        bool moved = false;
        bool pinching = false;
        bool swipe = false;
    };

    void send_(const PhoneInput& input) const;
    void restyle_();
    void place_();
    void on_state_(bool open);
    bool touch_(const kv::InputEvent& e);
    bool finger_drag_(const kv::InputEvent& e);
    bool release_(int index, glm::vec2 point);
    bool app_owns_(glm::vec2 display_point) const;

    glm::vec2 screen_{0.f};
    Insets insets_;
    bool open_ = false;
    bool shown_ = true;
    kv::Rect2 display_;
    std::map<int, Finger> fingers_;
    kv::TextureRect* display_node_ = nullptr;
    std::shared_ptr<kv::StyleBox> bezel_;
    bool started_ = false;
    std::weak_ptr<kv::Tween> motion_;
};

} // namespace korvane
