#pragma once
// OrientationGate: the game is played in landscape only. While the main window is taller
// than it is wide this layer covers the whole screen with an opaque scrim and the message
// "orient.rotate", takes every pointer and touch press (keys and pad buttons go through),
// and pauses a running session when it shows. A session that starts while it shows (a pad
// can start one from the menu beneath) is paused as well. Hiding never resumes: the player
// resumes from the pause overlay. The hub makes one at start-up as its child and applies
// the main window's size at start-up and after every resize.
//
// Nodes: Root (full screen, stops the pointer) > Backdrop (scrim), Center > Message.

#include <glm/vec2.hpp>

#include "engine/ui/canvas_layer.h"
#include "src/ui/hub/ui_screen_links.h"

namespace kv {
class Control;
class ColorRect;
class Label;
} // namespace kv

namespace korvane {

struct UiParts;

class OrientationGate : public kv::CanvasLayer, public OrientationGateLink {
public:
    static constexpr const char* NODE_NAME = "OrientationGate";
    static constexpr int LAYER_INDEX = 100;
    static constexpr const char* TEXT_KEY = "orient.rotate";
    static constexpr float MESSAGE_WIDTH_SHARE = 0.8f;

    OrientationGate();
    ~OrientationGate() override;

    // Fills the hub's maker of the gate.
    static void provide(UiParts& parts);

    // Portrait: narrower than tall (a square is not).
    static bool should_show(glm::vec2 size) { return size.x < size.y; }
    void apply(glm::vec2 view_size) override;
    bool is_showing() const { return showing_; }

    kv::Control* root() const { return root_; }
    kv::Label* message() const { return message_; }
    kv::ColorRect* backdrop() const { return backdrop_; }

protected:
    void _enter_tree() override;

private:
    void build_();
    void apply_tokens_();
    void set_message_width_();
    void pause_running_session_();

    bool showing_ = false;
    bool built_ = false;
    glm::vec2 view_size_{0.f};
    kv::Control* root_ = nullptr;
    kv::ColorRect* backdrop_ = nullptr;
    kv::Label* message_ = nullptr;
};

} // namespace korvane
