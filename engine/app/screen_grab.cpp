/*
 * A one-slot mailbox between a requester and the drawing code: request() raises the flag and
 * empties the slot, deliver() lowers the flag and fills it, take() empties it again.
 */
#include "engine/app/screen_grab.h"

#include <utility>

namespace kv {

namespace {

struct GrabState {
    bool available = false;
    bool wanted = false;
    std::optional<Image> image;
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

void ScreenGrab::deliver(Image image) {
    state().wanted = false;
    state().image = std::move(image);
}

std::optional<Image> ScreenGrab::take() {
    std::optional<Image> out = std::move(state().image);
    // A moved-from optional still holds a value, so without this reset a second take() would
    // return a hollow image.
    state().image.reset();
    return out;
}

} // namespace kv
