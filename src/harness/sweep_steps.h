#pragma once
// SweepSteps: the steps the interface sweep's screen operations share, worked with one input
// driver: pressing a control (a pointer clicks or taps its centre once it is scrolled into
// view; keys and pad walk the focus to it and press it), the focus walk, backing out with a
// budget of back inputs, and the reading of what is open over the driving view.
//
// The waits run as tasks of the owner node (a node that runs while the game is paused) and
// count drawn frames. A step that can fail writes its reason ("" for success).

#include <functional>
#include <string>

#include "engine/scene/task.h"

namespace kv {
class Control;
class Node;
} // namespace kv

namespace korvane {

class InputDriver;

class SweepSteps {
public:
    static constexpr int FOCUS_MOVES_MAX = 14;
    static constexpr int SETTLE_FRAMES = 3;

    explicit SweepSteps(kv::Node* owner) : owner_(owner) {}

    // The driver of the pass under way (not owned).
    InputDriver* driver = nullptr;
    // Focus walks that did not reach their control and gave it the focus directly.
    int focus_fallbacks = 0;

    // The control that has the focus in `control`'s own view (the phone's view for a phone
    // control), or null.
    static kv::Control* focus_owner_of(const kv::Control* control);
    // The move that brings the focus from `from` toward `to`: "down" without a focus, else
    // "left"/"right" when the centres lie further apart across than down, else "down"/"up".
    static const char* move_toward(const kv::Control* from, const kv::Control* to);
    // A control that can be pressed: alive in the tree and visible in it.
    static bool pressable(const kv::Control* control);

    // Walks the focus to `control` with at most FOCUS_MOVES_MAX moves (a frame after each);
    // when it does not arrive, gives it the focus directly and counts a fallback.
    kv::Task focus(kv::Control* control);
    // Every scroll area above the control brings it into view (2 frames when there was one).
    kv::Task scroll_into_view(kv::Control* control);
    // Presses the control with the driver's method; `sent` tells whether the press went.
    kv::Task press(kv::Control* control, bool* sent);

    // Backs out until `done` holds, with at most `depth` back inputs (one more is tried to
    // tell a screen that needs more from one that never closes). The back input is `send`
    // when given; else, for the pointers, a press of the control `button` gives when given;
    // else the driver's back(). A frame wait of SETTLE_FRAMES follows each.
    kv::Task back_until(int depth, std::function<bool()> done, std::string* reason,
                        std::function<kv::Control*()> button = nullptr, std::function<bool()> send = nullptr);

    // "phone %d, paused %s, map %s, settings %s".
    static std::string open_state();
    // The phone closed, the game running, no city map open and no settings screen showing.
    static bool is_driving();
    static bool city_map_open();
    static bool settings_showing();
    // Clears the notification centre's short input guard (after an urgent card left).
    static void clear_notification_guard();

private:
    kv::Task frames_(int count);
    kv::Node* owner_;
};

} // namespace korvane
