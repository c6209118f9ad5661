/*
 * Hands one requested picture from the drawing side to the asker through a single static state
 * that has no lock.
 */
#include "src/app/screen_grab.h"

#include <utility>

namespace korvane {

namespace {

struct GrabState {
    bool available = false;
    bool wanted = false;
    std::optional<kv::Image> image;
};

GrabState& state() {
    static GrabState s;
    return s;
}

} // namespace

void ScreenGrab::set_available(bool available) { state().available = available; }

bool ScreenGrab::available() { return state().available; }

void ScreenGrab::request() {
    state().wanted = true;
    state().image.reset();
}

bool ScreenGrab::wanted() { return state().wanted; }

void ScreenGrab::deliver(kv::Image image) {
    state().wanted = false;
    state().image = std::move(image);
}

std::optional<kv::Image> ScreenGrab::take() {
    std::optional<kv::Image> out = std::move(state().image);
    // A moved-from optional still holds a value, so without this reset the next take() would
    // return an emptied picture.
    state().image.reset();
    return out;
}

} // namespace korvane
