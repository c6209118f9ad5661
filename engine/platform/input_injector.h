#pragma once
// InputInjector: the platform's second source of input, beside the devices. Events and window
// notices pushed here are buffered like the events a device queues, and the main loop hands
// them on with each frame's device events, to the same place (the scene tree's input entry and
// its window notices), so whatever reads input cannot tell them from a device's. Callers that
// need an effect at once ask for the buffer to be delivered now (deliver()).
//
// Events are taken as given: build them as SdlEvents does (a key by its scancode, a pad
// button or axis of pad 0, a left mouse button at a window point, a finger's touch or drag);
// a touch of finger 0 then also reaches the interface as a left-button press, as on a phone.
//
//   InputInjector::instance().push(InputEvent::key(SDL_SCANCODE_E, true));  // next frame
//   InputInjector::instance().push(InputEvent::touch(0, true, 640, 360));
//   InputInjector::instance().deliver();                                   // now

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/scene/window_notice.h"

namespace kv {

class InputInjector {
public:
    using EventSink = std::function<void(const InputEvent&)>;
    using NoticeSink = std::function<void(WindowNotice)>;

    // The one injector of the process. Main thread only.
    static InputInjector& instance();

    // Where delivered input goes (the main loop connects its scene tree; tests their own).
    // Returns a token; disconnect(token) removes the sinks only while they are still that
    // connection's, so a later connection is never cut by an earlier owner.
    int connect(EventSink events, NoticeSink notices);
    void disconnect(int token);
    bool connected() const { return static_cast<bool>(events_); }

    void push(const InputEvent& event);
    void push_notice(WindowNotice notice);
    // Hands the buffer to the sinks in the order it was pushed (input pushed meanwhile by a
    // handler waits for the next delivery) and returns how many entries went. Without sinks
    // the buffer is dropped.
    size_t deliver();
    size_t pending() const { return queue_.size(); }
    void clear() { queue_.clear(); }

private:
    struct Entry {
        bool notice = false;
        InputEvent event;
        WindowNotice window_notice = WindowNotice::CLOSE_REQUEST;
    };
    std::vector<Entry> queue_;
    EventSink events_;
    NoticeSink notices_;
    int token_ = 0;
};

} // namespace kv
