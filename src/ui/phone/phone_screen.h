#pragma once
// PhoneScreen: the phone's display, an offscreen 2D view of its own ("PhoneScreen") holding
// the phone shell. Its content is always laid out at 360 x 780 logical phone pixels and
// stretched to its pixel size (the overlay's display size times the device scale, times the
// quality's render scale). The hub makes one on first use (scenes/phone_screen) and keeps it
// as its child, so it outlives worlds and HUDs.
//
// It renders only when asked: each mark_dirty() renders the next two frames and then stops;
// a tracked animation keeps it rendering every frame until two frames after its end. It is
// active while the phone is not closed, and a closed phone never renders. The status bar is
// refreshed at each whole minute of session time. The screen pauses with the game.
//
// send() turns one PhoneInput into interface input inside the view (arrow keys, Enter,
// Escape, pointer moves, clicks and wheel steps at logical positions), or into the current
// app's pinch and drag hooks; the view has handled that input when send() returns.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/lifetime.h"
#include "engine/render/viewport.h"
#include "src/ui/hub/ui_model_links.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_input.h"

namespace kv {
class Gui;
class SceneRegistry;
class SceneTreeTimer;
class Tween;
} // namespace kv

namespace korvane {

class NotificationCenter;
class PhoneModel;
class PhoneShell;

class PhoneScreen : public kv::Viewport, public PhoneScreenLink {
public:
    static constexpr const char* NODE_NAME = "PhoneScreen";
    static constexpr const char* SCENE_PATH = "scenes/phone_screen";
    static constexpr glm::ivec2 DEFAULT_PIXEL_SIZE{UiTunables::PHONE_LOGICAL_WIDTH_PX,
                                                   UiTunables::PHONE_LOGICAL_HEIGHT_PX};
    static constexpr glm::vec2 LOGICAL_SIZE{DEFAULT_PIXEL_SIZE};
    static constexpr double SCROLL_FACTOR = 1.0;
    static constexpr int KEY_ENTER = 40, KEY_ESCAPE = 41, KEY_RIGHT = 79, KEY_LEFT = 80, KEY_DOWN = 81, KEY_UP = 82;
    static constexpr int WHEEL_UP = 4, WHEEL_DOWN = 5;

    PhoneScreen();
    ~PhoneScreen() override;

    static void register_scene(kv::SceneRegistry& registry);

    PhoneShell* shell = nullptr;
    // Frames rendered on demand since the screen was made.
    int64_t render_requests = 0;

    void rebind() override;
    void mark_dirty();
    void track_tween(const std::shared_ptr<kv::Tween>& tween);
    void set_active(bool on);
    bool is_active() const { return active_; }
    void set_pixel_size(glm::ivec2 pixels);
    glm::ivec2 pixel_size() const { return pixel_size_; }
    void set_phone_render_scale(double scale) override;
    double phone_render_scale() const { return render_scale_; }
    void send(const PhoneInput& input);

    // The bound model (the hub's phone when none is bound), or null.
    PhoneModel* model() const;
    NotificationCenter* centre() const;
    // Frames still to render, and the clock's wait before its next refresh (-1 when unarmed).
    int dirty_frames() const { return dirty_; }
    double clock_wait_s() const;
    kv::Gui* view_gui() const { return gui_; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void unbind_();
    void arm_clock_();
    void on_state_(int state);
    void push_key_(int code);
    void push_pointer_click_(glm::vec2 at, int button);
    void apply_pixel_size_();

    kv::Gui* gui_ = nullptr;
    bool ready_once_ = false;
    bool active_ = false;
    int dirty_ = 0;
    glm::ivec2 pixel_size_ = DEFAULT_PIXEL_SIZE;
    double render_scale_ = 1.0;
    std::weak_ptr<PhoneLink> model_;
    std::weak_ptr<NotificationLink> centre_;
    bool bound_ = false;
    kv::Lifetime binding_;
    std::vector<std::weak_ptr<kv::Tween>> tweens_;
    std::shared_ptr<kv::SceneTreeTimer> clock_timer_;
    uint64_t clock_generation_ = 0;
};

} // namespace korvane
