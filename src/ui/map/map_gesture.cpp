/*
 * Remembers the fingers that are down, in the order they landed, and measures each event against
 * reference points kept from earlier ones. A press or a release sets the references that the next
 * drags read: anchor_ for a single finger, base_ and last_centroid_ for a pair. Drags then produce
 * pans and zooms, and the release of a lone finger may produce a tap.
 */
#include "src/ui/map/map_gesture.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace korvane {

void MapGesture::reset() { *this = MapGesture(); }

int MapGesture::find_(int finger) const {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].first == finger) return int(i);
    return -1;
}

// Reads both entries without a check, so call it only while two fingers are down.
glm::vec2 MapGesture::centroid_() const { return (fingers_[0].second + fingers_[1].second) * 0.5f; }

int MapGesture::pinch_steps_(double distance) {
    int in = 0, out = 0;
    // From a base of 100, a distance of 125 counts one step and moves the base to 125; closing to
    // 100 gives the ratio 0.8 and moves it back. The epsilon lets a ratio that rounding left just
    // short of the step still count.
    while (distance / base_ >= ZOOM_IN_RATIO - RATIO_EPSILON) {
        base_ *= ZOOM_IN_RATIO;
        ++in;
    }
    // With a distance of 0 the ratio stays 0 whatever the base, so the floor at MIN_PINCH_PX is
    // what ends this loop.
    while (base_ > MIN_PINCH_PX && distance / base_ <= ZOOM_OUT_RATIO + RATIO_EPSILON) {
        base_ = std::max(base_ * ZOOM_OUT_RATIO, MIN_PINCH_PX);
        ++out;
    }
    return in - out;
}

std::vector<MapGesture::Action> MapGesture::feed(const kv::InputEvent& event) {
    using Type = kv::InputEvent::Type;
    std::vector<Action> actions;
    const glm::vec2 pos(event.x, event.y);
    const int index = find_(event.code);
    if (event.type == Type::TOUCH && event.pressed) {
        if (index >= 0 || fingers_.size() >= MAX_FINGERS) return actions;
        fingers_.emplace_back(event.code, pos);
        dragging_ = false;
        tap_possible_ = fingers_.size() == 1;
        if (fingers_.size() == 1) {
            anchor_ = pos;
        } else {
            base_ = std::max(double(glm::distance(fingers_[0].second, fingers_[1].second)), MIN_PINCH_PX);
            last_centroid_ = centroid_();
        }
    } else if (event.type == Type::DRAG) {
        if (index < 0) return actions;
        fingers_[size_t(index)].second = pos;
        if (fingers_.size() == 1) {
            if (dragging_) {
                actions.push_back({Action::Kind::PAN, {}, {event.dx, event.dy}, 0});
            } else if (glm::distance(pos, anchor_) > TAP_SLOP_PX) {
                dragging_ = true;
                tap_possible_ = false;
                // The first pan carries the whole way from the anchor, so the pixels spent getting
                // past the slop are not lost; later pans use the event's own delta.
                actions.push_back({Action::Kind::PAN, {}, pos - anchor_, 0});
            }
        } else {
            const glm::vec2 c = centroid_();
            if (c != last_centroid_) actions.push_back({Action::Kind::PAN, {}, c - last_centroid_, 0});
            last_centroid_ = c;
            const int steps = pinch_steps_(glm::distance(fingers_[0].second, fingers_[1].second));
            if (steps != 0) actions.push_back({Action::Kind::ZOOM, {}, {}, steps});
        }
    } else if (event.type == Type::TOUCH) {
        if (index < 0) return actions;
        if (fingers_.size() == 1) {
            if (tap_possible_ && !dragging_) actions.push_back({Action::Kind::TAP, pos, {}, 0});
            fingers_.clear();
            dragging_ = false;
            tap_possible_ = false;
        } else {
            fingers_.erase(fingers_.begin() + index);
            // The finger that stays starts afresh from where it is: it must pass the slop again
            // before it pans, and its release is no tap.
            anchor_ = fingers_.front().second;
            dragging_ = false;
            tap_possible_ = false;
        }
    }
    return actions;
}

} // namespace korvane
