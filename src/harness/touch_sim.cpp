/*
 * Turns scripted finger actions into input events and keeps the record of the fingers that are
 * down. Each action changes the record before its event is sent, so code that handles the event
 * and reads fingers() sees the new state. drag() takes its motion from that record, and reset()
 * empties it.
 */
#include "src/harness/touch_sim.h"

#include <algorithm>

#include "engine/input/input_event.h"
#include "engine/platform/input_injector.h"

namespace korvane {

namespace {

void send(const kv::InputEvent& e) {
    kv::InputInjector& injector = kv::InputInjector::instance();
    injector.push(e);
    injector.deliver();
}

} // namespace

// Handed out by reference, so the callers edit the one record in place.
std::vector<TouchSim::Finger>& TouchSim::down_() {
    static std::vector<Finger> fingers;
    return fingers;
}

void TouchSim::record_(int index, glm::vec2 pos) {
    auto& all = down_();
    auto it = std::find_if(all.begin(), all.end(), [index](const Finger& f) { return f.index == index; });
    if (it != all.end())
        it->pos = pos;
    else
        all.push_back({index, pos});
}

void TouchSim::touch(int index, glm::vec2 pos, bool pressed) {
    if (pressed) {
        record_(index, pos);
    } else {
        std::erase_if(down_(), [index](const Finger& f) { return f.index == index; });
    }
    send(kv::InputEvent::touch(index, pressed, pos.x, pos.y));
}

void TouchSim::drag(int index, glm::vec2 pos, glm::vec2 relative) {
    glm::vec2 move = relative;
    // A finger recorded at (10,10) and dragged to (30,15) moves by (20,5). This has to come before
    // record_(), which overwrites the old position.
    if (move == glm::vec2(0.f)) {
        const auto& all = down_();
        auto it = std::find_if(all.begin(), all.end(), [index](const Finger& f) { return f.index == index; });
        if (it != all.end()) move = pos - it->pos;
    }
    record_(index, pos);
    send(kv::InputEvent::drag(index, pos.x, pos.y, move.x, move.y));
}

void TouchSim::tap(glm::vec2 pos, int index) {
    touch(index, pos, true);
    touch(index, pos, false);
}

void TouchSim::reset() {
    std::vector<Finger> lifted;
    // The record is emptied before the releases go out, so a handler that touches again during
    // delivery cannot disturb the loop over `lifted`.
    lifted.swap(down_());
    for (const Finger& f : lifted)
        send(kv::InputEvent::touch(f.index, false, f.pos.x, f.pos.y));
}

std::map<int, glm::vec2> TouchSim::fingers() {
    std::map<int, glm::vec2> out;
    for (const Finger& f : down_())
        out[f.index] = f.pos;
    return out;
}

} // namespace korvane
