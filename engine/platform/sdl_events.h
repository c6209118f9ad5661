#pragma once
// SDL events to InputEvents:
// - keys by physical scancode (echo for key repeat, SDL modifier bits);
// - mouse buttons 1 left, 2 right, 3 middle, 8/9 the side buttons; the wheel as a press
//   and release of button 4 (up), 5 (down), 6 (left) or 7 (right); motion with its delta;
//   mouse events that SDL makes up from touches are dropped (the touches come as such);
// - game controllers, opened and closed as they are plugged in and out; buttons and
//   axes by SDL's indices, axes in [-1, 1]; unplugging releases what the pad held;
// - fingers as TOUCH (down/up) and DRAG (moved), numbered from 0 (lowest free number),
//   positions and deltas in window pixels.
// A close request of the window (or SDL's quit) is reported by poll(); it and the other
// window notices (focus lost or the application sent to the background, the system's back
// button) are kept for take_notices().

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/input_event.h"
#include "engine/scene/window_notice.h"

union SDL_Event;
struct _SDL_GameController;

namespace kv {

class SdlEvents {
public:
    using Sink = std::function<void(const InputEvent&)>;

    SdlEvents();
    ~SdlEvents();
    SdlEvents(const SdlEvents&) = delete;
    SdlEvents& operator=(const SdlEvents&) = delete;

    // Drains SDL's queue, handing each input event to `sink`. True when quitting was asked.
    bool poll(const Sink& sink);
    // One SDL event: appends the input events it stands for; true for a quit request.
    bool translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // The window notices since the last call, oldest first.
    std::vector<WindowNotice> take_notices();

    // Size of the window in window units, for touch positions (kept up to date by resize events).
    void set_window_size(glm::ivec2 size) { window_size_ = size; }
    size_t open_pads() const { return pads_.size(); }

    // A raw SDL axis value (-32768..32767) in [-1, 1].
    static float axis_value(int raw);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        uint32_t buttons = 0; // held buttons, one bit per index
        uint32_t axes = 0;    // axes away from rest, one bit per index
    };
    void add_pad(int device_index);
    void remove_pad(int32_t instance_id, std::vector<InputEvent>& out);
    int finger_index(int64_t finger_id, bool create);

    std::map<int32_t, Pad> pads_;
    std::map<int64_t, int> fingers_;
    std::vector<WindowNotice> notices_;
    glm::ivec2 window_size_{1, 1};
};

} // namespace kv
