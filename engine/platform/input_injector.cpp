/*
 * Buffers synthetic input events and window notices in one queue, so their order among each other
 * survives until deliver() passes them on. connect() replaces both sinks together and hands out a
 * fresh token, which disconnect() compares before it clears them.
 */
#include "engine/platform/input_injector.h"

#include <utility>

namespace kv {

InputInjector& InputInjector::instance() {
    static InputInjector injector;
    return injector;
}

int InputInjector::connect(EventSink events, NoticeSink notices) {
    events_ = std::move(events);
    notices_ = std::move(notices);
    return ++token_;
}

void InputInjector::disconnect(int token) {
    if (token != token_) return;
    events_ = nullptr;
    notices_ = nullptr;
}

void InputInjector::push(const InputEvent& event) {
    Entry e;
    e.event = event;
    // An event that a handler has already consumed can be pushed again, since the queued copy
    // starts unconsumed.
    e.event.consumed = false;
    queue_.push_back(std::move(e));
}

void InputInjector::push_notice(WindowNotice notice) {
    Entry e;
    e.notice = true;
    e.window_notice = notice;
    queue_.push_back(std::move(e));
}

size_t InputInjector::deliver() {
    std::vector<Entry> batch;
    // The swap empties queue_ before a handler runs, so a push from a handler cannot invalidate
    // the loop's iterators.
    batch.swap(queue_);
    if (!events_) return 0;
    // Copies: a handler may connect other sinks while the batch runs.
    const EventSink events = events_;
    const NoticeSink notices = notices_;
    for (const Entry& e : batch) {
        if (e.notice) {
            if (notices) notices(e.window_notice);
        } else {
            events(e.event);
        }
    }
    return batch.size();
}

} // namespace kv
